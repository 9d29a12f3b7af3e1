// WAPP, the library's application object: the message loop of the whole program (EXEC22), the
// mouse wheel routed to the control under the cursor, menu commands run through the items of
// the current menu, and a close request. MDIFrame makes it the multiple-document frame: the
// MDI client in which every application dialog lives, the active child dialog, and the layout
// of the client area between toolbar and status bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/framework/app.h"
#include "core/framework/dialog.h"
#include "platform/win32/windows.h"

namespace fw {
class QZ_StatusBar;
}

namespace ui {

// The last mouse move the frame saw (wParam, lParam and their signed halves).
struct MouseMessage {
  std::int32_t lParam = 0, wParam = 0;
  int lo_lparam = 0, hi_lparam = 0, lo_wparam = 0, hi_wparam = 0;
};
extern MouseMessage L_MOUSEMOVE;

class WAPP : public fw::QZ_APP {
 public:
  // The framework's Init without the test for another running instance.
  bool INIT(fw::AppOptions options);

  LRESULT WndProc(std::int32_t nOld, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  // A menu or accelerator command: the item of the current menu with that id runs its action
  // when the user may run it (not greyed, not disabled).
  std::optional<LRESULT> OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The program's message loop; the quit message's wParam.
  int Exec22();
  // Asks the frame to close through its normal close path.
  void QUIT();

  // The grid part the wheel last scrolled, ended with SB_ENDSCROLL at the next timer message.
  HWND wheel_grid = nullptr;
};

// What MDIFrame::Init takes.
struct MDIFrameOptions {
  std::string class_name;
  std::string caption;
  std::string std_icon;                 // icon resource of the class; "" none
  std::string menu;                     // menu resource; "" none
  int window_menu = 1;                  // position of the window menu in the menu bar
  int first_child_id = 1000;            // id of the first MDI child
  std::string resource_module = "BLINTEP32.dll";
};

class MDIFrame : public WAPP {
 public:
  ~MDIFrame() override;
  bool Init(const MDIFrameOptions& options);
  bool InitMDI(int nWindowMenu, int nFirstChildId);
  // The MDI client fills the area between the toolbar and the status bars.
  void UpdateClient(bool lRedraw = true);
  void OnSize() override { UpdateClient(); }
  bool _RegisterClass() override;

  // Whether h is a dialog of the MDI client (not none, not the frame, not the client).
  bool is_child_dialog(HWND h) const { return h && h != hwnd && h != hMDIClient; }

  HINSTANCE hInst = nullptr;
  HMENU hMenu = nullptr;
  HWND hMDIClient = nullptr;
  RECT aClient{0, 0, 0, 0};
  std::string cStdIcon;
  bool LISMDI = false;
  HWND ACTIVE_CHILD = nullptr;  // the active dialog of the MDI client
  HWND NEXT_ACTIVE = nullptr;   // activated when the active one is destroyed
  fw::QZ_WDIALOG*& TOOLBAR = oToolBar;  // the library's name for the frame's toolbar strip
  fw::QZ_StatusBar* STATUSBAR = nullptr;
};

// The application object as the library's frame; null when none lives.
MDIFrame* frame();
WAPP* wapp();

// The window under the wheel that takes the wheel message, handled; the grid part scrolled
// (to be ended with SB_ENDSCROLL), else null.
HWND WHEELMESSAGE(const MSG& aMsg);

}  // namespace ui
