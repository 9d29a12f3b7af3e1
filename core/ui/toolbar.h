// The main window's toolbar strip (a dialog along the top of the frame), the frame's status
// bar with its standard font, the help-text tip of flat buttons, and fading windows in by
// layered-window transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

#include "core/framework/statusbar.h"
#include "core/framework/tip.h"
#include "core/ui/wdialog.h"
#include "platform/win32/windows.h"

namespace ui {

class WToolbarDialog : public WDIALOG {
 public:
  ~WToolbarDialog() override;
  // The client height, kept in nHeight.
  int Height();
  void _Height(int n) { nHeight = n; }
  // Positions the strip (nHeight 0: its height).
  void Move(int x, int y, int nWidth, int nHeight = 0);
  // The strip shows or hides and the frame lays its client area out again.
  void _Visible(bool l);
  static constexpr DWORD WndStyle() { return 0x50800000; }

  // The visual-styles library from the system folder; lTheme says whether it is there.
  bool INITTHEME();
  bool FinalizeTheme();

  bool lTheme = false;
  HMODULE hModTheme = nullptr;
  std::vector<HANDLE> aThemes;
  int nHeight = 0;

 protected:
  std::optional<LRESULT> OnSETFOCUS(WPARAM, LPARAM) override;
};

// The tip that flat buttons show their help text in.
class WTOOLBARTIP {
 public:
  WTOOLBARTIP(const std::string& cText, int x, int y);
  fw::QZ_Tip tip;
};

// The frame's status bar, in the standard font.
class XSTATUS_BAR : public fw::QZ_StatusBar {
 public:
  // The standard font as the 14 font fields CREATEFONT takes: the system tip font made
  // 8-point Arial, weight 400.
  static xb::Value Standardfont(HDC hDC);

 protected:
  void InitFont() override;
};

// Windows fade in (the frame, the login, RUN_TRANSPARENCY): XDOTRANSPARENCY 1 and not in a
// remote session.
bool fading_allowed();
// Opacity steps of the frame's and the login's fade-in, 0, 10, ... 250.
inline constexpr int kFadeStep = 10;

// Makes the window layered at opacity nAlpha (clamped to 0..255); the system's answer.
bool SETTRANSPARENCY(HWND hWnd, int nAlpha);
// Back to an ordinary window, redrawn with its frame and children.
void REMOVETRANSPARENCY(HWND hWnd);
// Fades the window in from nFrom by nStep when fading is on (XDOTRANSPARENCY 1, not in a
// remote session); at the end the window is an ordinary one again.
void RUN_TRANSPARENCY(HWND hWnd, int nFrom = 0, int nStep = 5);

}  // namespace ui
