// WDIALOG, the library's dialog: rebuilt from its resource template in memory and created as a
// modeless child of the frame's MDI client (with retries), with its controls bound to command
// callbacks, MDI activation emulated between the dialogs of the client, and its push buttons
// owner-drawn in the library's colours (id 1 green, id 2 orange, others blue, grey disabled).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/framework/dialog.h"
#include "core/framework/gdi.h"
#include "core/ui/templates.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

class WDIALOG;
class WControlWindow;

// Library messages between a dialog and its owner-drawn buttons.
enum DialogMessage : UINT {
  kMsgEndHover = 1525,
  kMsgRestoreFocus = 1527,
  kMsgFocusRestored = 1528,
  kMsgButtonText = 2021,  // lParam: address of the new zero-terminated text
};

// A control's callback: (dialog, control, notification code) → its result.
using ControlBlock = std::function<std::int32_t(WDIALOG&, WControlWindow&, int)>;

// Where Init places a window built from a template, by its outer rectangle in the MDI client:
// at the corner; against the desktop's width (pixels), at the top; with its corner at
// (400 - width / 2, 200 - height / 2) dialog units of the template.
enum class DialogPosition { TopLeft = 0, TopRight = 1, Centre = 2 };

// The look of the owner-drawn push buttons by id and enabled state.
enum class ButtonScheme { Blue, Green, Orange, Grey };
enum class ButtonFade;
ButtonScheme button_scheme(int id, bool enabled);

// One owner-drawn push button: its window, hover state and the pictures drawn for it.
struct SpecialButton {
  int id = 0;
  HWND hwnd = nullptr;
  int state = 0;  // 1 while the mouse is over it
  // Cached pictures (memory device context and bitmap): [0] hot, [1] normal.
  struct Picture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
  };
  std::array<Picture, 2> pictures{};
  std::string cached_text;  // what the pictures show
  bool cached_enabled = true;
  void free_pictures();
};

class WDIALOG : public fw::QZ_WDIALOG {
 public:
  WDIALOG();
  ~WDIALOG() override;

  struct InitOptions {
    std::optional<DlgTemplate> aTemplate;  // none: created from the resource by name
    DialogPosition nPos = DialogPosition::TopLeft;
    bool lVisible = true;
    HWND hParent = nullptr;  // a window given as the parent; none: the frame's
  };
  // Creates the window; false without one (missing template after a box, or ten failures).
  bool Init(const std::string& cDlgName, const InitOptions& options);
  bool from_template() const { return from_template_; }

  // Binds a control with its callbacks (any may be empty); the dialog.
  WDIALOG& Add(WControlWindow* oCtrl, ControlBlock xCmd = {}, ControlBlock xValid = {},
               ControlBlock xWhen = {});
  // The dialog's procedure (the framework's, after the library's own messages); derived
  // windows extend it.
  LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override;

  struct CommandResult {
    bool ran_callback = false;
    std::int32_t result = 0;
  };
  CommandResult OnCommand(WPARAM wParam, LPARAM lParam);
  // Closes as Cancel does.
  void ENDDIALOG() { CLOSEIT(IDCANCEL, 0); }
  virtual int OK(int = 0) {
    ENDDIALOG();
    return 1;
  }
  virtual int Cancel() { return 1; }
  int MSGBOX(const std::string& cText, const std::string& cTitle = "", UINT nFlags = 0);
  // 1 when the dialog was destroyed.
  int CLOSEIT(WPARAM wParam, LPARAM lParam);
  std::string Text() const;
  void _Text(const std::string& text);

  // Owner-drawn buttons, in the look Button_Style selects: 3 (Init's) the cached pictures of
  // NICE_ICON, 1 a horizontal and 2 a vertical fade, 0 none.
  std::optional<LRESULT> OnDRAWITEM(WPARAM wParam, LPARAM lParam) override;
  void OnDRAWITEM1(SpecialButton& b, HDC dc);
  void OnDRAWITEM2(SpecialButton& b, HDC dc);
  // Draws picture nKind (1 hot, 2 normal) of the button onto dc (the button's own when none).
  void NICE_ICON(SpecialButton& b, int nKind, bool lFirst, HDC dc = nullptr);
  void FIRST_PAINT(SpecialButton& b);
  SpecialButton* special_button(int id);
  SpecialButton* special_button(HWND h);

  // --- members
  HWND hWnd_Public = nullptr;
  struct Bound {
    WControlWindow* control;
    ControlBlock cmd, valid, when;
    bool running = false;  // the command callback runs
  };
  std::vector<Bound> aItems;
  std::string cnID_aDlg;
  xb::Value Cargo;
  std::vector<SpecialButton> Special_Buttons;
  int Act_Spec_Button = -1;  // index of the button under the mouse; -1 none
  int Button_Style = 3;
  std::array<fw::GdiObject<HPEN>, 5> v_Pen;

  // A window built from a template lives in the MDI client at the place Init gives it; the
  // framework's stored positions are for its own top-level dialogs.
  void SetWnd() override;
  void GetWnd() override;

 private:
  void prepare_template(DlgTemplate& t) const;
  void place(DialogPosition nPos, const DlgHeader& h);
  void free_button_pictures();
  void draw_faded(SpecialButton& b, HDC dc, ButtonFade fade);
  void subclass_button(SpecialButton& b);
  LRESULT DLGPROC2(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void child_activate(HWND h);
  void activate_next(HWND h);
  bool restore_wanted() const;

  std::shared_ptr<WDIALOG*> alive_;
  bool from_template_ = false;
  // The focus when a restore was asked: the restore posted then (its WM_SETFOCUS marked by an
  // lParam the system leaves 0) happens only while restore_wanted().
  static constexpr LPARAM kRestoreMark = 1527;
  HWND focus_at_restore_ = nullptr;
};

// The usage log of opened windows (the shell installs it); the dialog's name.
using DialogLog = std::function<void(const std::string& cDialog)>;
DialogLog set_dialog_log(DialogLog log);
void NEW_LOG_DIAG(const std::string& cDialog);

// Runs a resource dialog modally over the frame; the value it ended with.
std::int32_t DIALOG_BOX(HINSTANCE hInst, const std::string& cDlgName,
                        const std::function<std::int32_t(HWND, UINT, WPARAM, LPARAM)>& bDlgProc);

}  // namespace ui
