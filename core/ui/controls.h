// Control objects bound to the controls of a dialog's template by id. The object reads and
// writes its control through messages; combo and list boxes keep a cargo value (usually a
// record's code) parallel to every item text, in the control's own item order.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

class WDIALOG;

class WWindowBase {
 public:
  virtual ~WWindowBase() = default;
  virtual void Axit() {}
  void Show(int n = SW_SHOWNORMAL) { ShowWindow(hWnd, n); }
  void SetFocus() { ::SetFocus(hWnd); }
  std::string Text() const;
  void _Text(const std::string& text) { SetWindowTextA(hWnd, text.c_str()); }
  bool Visible() const { return IsWindowVisible(hWnd) != FALSE; }
  void _Visible(bool l) { ShowWindow(hWnd, l ? SW_SHOW : SW_HIDE); }

  HWND hWnd = nullptr;
  xb::Value Cargo;
  WDIALOG* oParent = nullptr;
  int nId = 0;
};

// Thrown when a control id is not in the dialog (a programming error for the error handler).
class MissingControl : public std::runtime_error {
 public:
  explicit MissingControl(int id);
  int id;
};

class WControlWindow : public WWindowBase {
 public:
  // Binds the object to control nId of oDlg (cText, when given, becomes its text); with
  // lCreate the control is created. Throws MissingControl for an id the dialog lacks.
  WControlWindow(WDIALOG* oDlg, int nId, std::optional<std::string> cText = std::nullopt,
                 bool lCreate = false);
  // Binds a control kept by id before its dialog had a window.
  virtual void OnInitDialog();
  virtual bool Valid() { return true; }

 protected:
  virtual const char* WndClass() const = 0;
  virtual DWORD WndStyle() const = 0;
  void Create(const std::string& cText, int id);
  // The object's window was bound now.
  virtual void on_bound() {}
};

class WPushButton : public WControlWindow {
 public:
  using WControlWindow::WControlWindow;

 protected:
  const char* WndClass() const override { return "Button"; }
  DWORD WndStyle() const override { return 0x50010000; }
};

class WEdit : public WControlWindow {
 public:
  using WControlWindow::WControlWindow;
  bool CanUndo() const { return SendMessageA(hWnd, EM_CANUNDO, 0, 0) != 0; }
  void Copy() { SendMessageA(hWnd, WM_COPY, 0, 0); }
  void Cut() { SendMessageA(hWnd, WM_CUT, 0, 0); }
  void Paste() { SendMessageA(hWnd, WM_PASTE, 0, 0); }
  void Undo() { SendMessageA(hWnd, EM_UNDO, 0, 0); }
  std::string CurItem() const;             // the selected text
  void _CurItem(const std::string& text);  // replaces the selection
  int Len() const { return int(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0)); }
  int TextLength() const { return Len(); }
  bool Modified() const { return SendMessageA(hWnd, EM_GETMODIFY, 0, 0) != 0; }
  void _Modified(bool l) { SendMessageA(hWnd, EM_SETMODIFY, l, 0); }
  // Positions are 1-based.
  int Position() const { return Selection().first; }
  void _Position(int n) { _Selection(std::pair{n, n}); }
  std::pair<int, int> Selection() const;
  // None selects everything.
  void _Selection(std::optional<std::pair<int, int>> sel);

 protected:
  const char* WndClass() const override { return "Edit"; }
  DWORD WndStyle() const override { return 0x50810080; }
};

class WMLEdit : public WEdit {
 public:
  using WEdit::WEdit;
  void GoTo(int nLine);
  void GoTop() { GoTo(1); }
  void GoBottom() { GoTo(LastRec() + 1); }
  int LastRec() const { return int(SendMessageA(hWnd, EM_GETLINECOUNT, 0, 0)) - 1; }
  int RecCount() const { return LastRec(); }
  int RecNo() const;
  void _RecNo(int n) { GoTo(n); }
  void Skip(int n = 1) { GoTo(RecNo() + n); }

 protected:
  DWORD WndStyle() const override { return 0x50811084; }
};

class WRadioButton : public WControlWindow {
 public:
  using WControlWindow::WControlWindow;
  bool Checked() const { return SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Checking unchecks the rest of the group.
  void _Checked(bool l);
  std::vector<int> anGroupIds;

 protected:
  const char* WndClass() const override { return "Button"; }
  DWORD WndStyle() const override { return 0x50000009; }

 private:
  const std::vector<int>& group();
};

class WCheckBox : public WControlWindow {
 public:
  using WControlWindow::WControlWindow;
  bool Checked() const { return SendMessageA(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void _Checked(bool l) { SendMessageA(hWnd, BM_SETCHECK, l ? BST_CHECKED : BST_UNCHECKED, 0); }

 protected:
  const char* WndClass() const override { return "Button"; }
  DWORD WndStyle() const override { return 0x50010003; }
};

}  // namespace ui
