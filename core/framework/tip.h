// QZ_Tip: the framework's tooltip, a borderless popup with one line of text next to the mouse
// pointer. It is moved and retexted, never recreated; hiding parks it at a negative y.
#pragma once

#include <string>

#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace fw {

// The window class of every tip.
inline constexpr char kTipClass[] = "TIPFENSTER";

// The register-once latch of the tip class "TIPFENSTER": false for the first caller only, who
// then registers the class.
bool GET_LREGISTER();
// Registers "TIPFENSTER" unless some tip has already done it.
void register_tip_class(HINSTANCE inst);
// A tip's box from `top` to the bottom of a cx x cy window: filled in the tooltip colour,
// outlined light, with a dark right and bottom edge.
void paint_tip_box(HDC dc, int top, int cx, int cy);

// The screen under a tip, saved where it shows and put back when it moves or goes.
class ScreenBackup {
 public:
  ScreenBackup();
  ~ScreenBackup();
  ScreenBackup(const ScreenBackup&) = delete;
  ScreenBackup& operator=(const ScreenBackup&) = delete;
  // Saves the cx x cy screen under the window's top left corner.
  void save(HWND hWnd, int cx, int cy);
  // Puts the saved screen back (nothing when none is saved).
  void restore();

 private:
  HDC dc_ = nullptr;
  GdiObject<HBITMAP> bitmap_;
  HGDIOBJ old_ = nullptr;
  RECT where_{};
};

class QZ_Tip {
 public:
  QZ_Tip() = default;
  ~QZ_Tip();
  QZ_Tip(const QZ_Tip&) = delete;
  QZ_Tip& operator=(const QZ_Tip&) = delete;

  // False when the window cannot be created. nLook: 1 box, 2 rounded box.
  bool Init(const std::string& cText = "", int x = 0, int y = 0, int nLook = 1);
  // Shows cText at (x, y); a negative y hides the tip.
  void MoveTip(const std::string& cText, int x, int y);
  void _Text(const std::string& text) { MoveTip(text, x, y); }
  void _Look(int n) { nLook = n; }
  void InitFont();

  std::string cText;
  int x = 0, y = 0;
  int Tcx = 0, Tcy = 0;
  int cx = 0, cy = 0;
  HWND hWnd = nullptr;
  RECT aScreen{};
  int nLook = 1;

 private:
  void OnPaint(HDC dc);

  GdiObject<HFONT> hFont;
  ScreenBackup backup_;
};

}  // namespace fw
