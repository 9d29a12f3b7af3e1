// ROOM_TIP: the tip the grid shows over a room column, with the room's reservation status for
// the sixteen days from a start date, each day a cell in its status colour. It fades in when the
// mouse touches it; its four tables stay open while its window lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/data/tables.h"
#include "core/framework/gdi.h"
#include "core/framework/tip.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"

namespace ui {

struct RoomTipOptions {
  std::string cText;      // first word: the room code
  int x = 0, y = 0;       // where the tip goes, before the offset
  int nLook = 1;          // kept, never read
  xb::Date dStart;        // first day shown; empty: today
  std::string cCompany;   // company of the rooms
  int nOffset = 10;       // pixels added to x and y
};

class ROOM_TIP {
 public:
  ROOM_TIP() = default;
  ~ROOM_TIP();
  ROOM_TIP(const ROOM_TIP&) = delete;
  ROOM_TIP& operator=(const ROOM_TIP&) = delete;

  // False when the window cannot be created.
  bool Init(const RoomTipOptions& options);
  // Shows the tip for the room in cText at (x, y) plus the offset; an unknown room parks it.
  void MoveTip(const std::string& cText, int x, int y);
  // A new text at the same place.
  void _Text(const std::string& text) { MoveTip(text, x - xOffset, y - xOffset); }
  void _Look(int n) { nLook = n; }
  void CHANGE_DATOS(xb::Date dStart, const std::string& cCompany);
  // Paints the tip onto dc (the window's, or any of its size).
  void OnPaint(HDC dc);

  static constexpr int kParked = -100;
  static constexpr int kStartOpacity = 105;
  static constexpr int kFadeStep = 3;
  static constexpr UINT_PTR kFadeTimer = 1;
  static constexpr UINT kFadeMilliseconds = 10;
  static constexpr int kDays = 16;

  std::string cText;
  int x = kParked, y = kParked;
  int Tcx = 615, Tcy = 30, cx = 622, cy = 34;
  HWND hWnd = nullptr;
  RECT aScreen{};
  int nLook = 1;
  data::ScopedTable TAB_RESE, T_EST_HA, TIPO_ROM, ROOMS;
  xb::Date fInicio;
  std::string Negocio;
  int xOffset = 10;
  int xTrans = kStartOpacity;
  int xTimer = 0;
  int xTrans_f = kFadeStep;
  int xTrans_A = kStartOpacity;

 private:
  LRESULT HelpDlgProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  void GetFont();
  void InitFont() { GetFont(); }
  void start_fade();
  // Frees what the window needed: timer, tables, screen backup, font.
  void release();
  std::string room_key(const std::string& text) const;

  fw::GdiObject<HFONT> hFont;
  fw::ScreenBackup backup_;  // the screen under the tip
  std::shared_ptr<ROOM_TIP*> alive_;
};

// The hidden owner of every room tip (created by the first one, kept for the session).
HWND XROOM_TIP_WND();

}  // namespace ui
