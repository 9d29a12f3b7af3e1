// Window placement that keeps windows on their monitor, centring, and the raw placement calls.
//
// Monitor mode: flag 1 centres on the area (else the window is only kept inside it), flag 2
// takes the monitor's work area (else the whole monitor). Dialogs (class "#32770") are kept
// one pixel inside. A child window's position is in its parent's client coordinates.
// Members without a note are the Win32 call of the same name: handles and colours as numbers,
// BOOL results as logicals.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Places the window at (x, y) with the size given after the monitor rule (mode 2 when NIL);
// with width and height 0 the window keeps its size.
void SETMULTIWINCLIPPOS(Handle hwnd, Handle hwndInsertAfter, std::int32_t x, std::int32_t y,
                        std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nFlags,
                        const xb::Value& nMode = xb::Value());
// Moves the window by the monitor rule (mode 3 when not a number).
void CLIPORCENTERWINDOWTOMONITOR(Handle hwnd, const xb::Value& nMode = xb::Value());
// Centres on the owner (or the desktop) and keeps the window on the primary screen.
void CENTERWINDOW(const xb::Value& hwnd);
bool SETWINPOS(Handle hwnd, Handle hwndInsertAfter, std::int32_t x, std::int32_t y,
               std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nFlags);
void GETWINRECT(Handle hwnd, const xb::Value& aRect);
bool GETUPDATERECT(Handle hwnd, const xb::Value& aRect, bool lErase);
// The 11 WINDOWPLACEMENT fields: length, flags, show command, minimized x, y, maximized x, y,
// normal left, top, right, bottom.
enum class PlacementField : std::size_t {
  Length = 1, Flags, ShowCmd, MinX, MinY, MaxX, MaxY, NormalLeft, NormalTop, NormalRight, NormalBottom
};
constexpr std::size_t kPlacementFields = 11;
bool GETWINDOWPLACEMENT(Handle hwnd, const xb::Value& aPlacement);
bool SETWINDOWPLACEMENT(Handle hwnd, const xb::Value& aPlacement);

}  // namespace wb
