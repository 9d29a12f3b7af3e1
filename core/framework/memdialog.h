// Dialogs built in memory: a description of a window and its controls, shown as a modal
// window of buttons, and modeless dialogs from templates.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// A control of a described dialog; nClass 128 is a button (the class number of dialog templates).
struct MemControl {
  int id = 0;
  int cls = 0;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
};
// The description CREATEDIALOG gives and APPENDDIALOG adds to.
struct MemDialog {
  std::string title;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::vector<MemControl> controls;
};

// A modeless dialog from template cTemplate of hModule, its messages going to bProc.
HWND CREATEDIALOG(HINSTANCE hModule, const std::string& cTemplate, HWND hParent, const xb::Value& bProc);
// A new description.
MemDialog CREATEDIALOG(const std::string& cTitle, DWORD nStyle, int x, int y, int cx, int cy);
void APPENDDIALOG(MemDialog& aDlg, int nId, int nClass, DWORD nStyle, int x, int y, int cx, int cy,
                  const std::string& cText);
// Shows the description as a window of class "ModalDlg" with a modal frame and its buttons,
// runs the message loop until WM_QUIT (MODALEXEC) and removes the window; 0.
int MODALDIALOG(const MemDialog& aDlg, HINSTANCE hInst = nullptr, HWND hParent = nullptr);
// The procedure of those windows: every message goes on to the default.
LRESULT CALLBACK MODALDLGPROC(HWND h, UINT m, WPARAM w, LPARAM l);

}  // namespace fw
