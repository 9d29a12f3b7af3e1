/*
 * Works out where a window should go, centred or pushed back inside an area, and moves it there;
 * the rest passes rectangles and placements between Win32 and xb::Value arrays. The monitor-aware
 * calls share one path: a position in screen coordinates goes through monitor_rule, back through
 * to_placement and into SetWindowPos. CENTERWINDOW shares the last two steps but does its own
 * arithmetic against the owner and the primary screen.
 */
#include "core/winbridge/placement.h"

#include <algorithm>

#include "core/winbridge/handles.h"
#include "core/winbridge/window.h"
#include "core/winbridge/window_internal.h"

namespace wb {

using namespace detail;

namespace {

bool is_dialog(HWND w) { return class_name(w) == "#32770"; }

// Where a w x h window at (left, top) goes under the monitor rule.
POINT monitor_rule(std::int32_t left, std::int32_t top, std::int32_t w, std::int32_t h,
                   std::int32_t mode, bool dialog) {
  const RECT wanted{left, top, left + w, top + h};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoA(MonitorFromRect(&wanted, MONITOR_DEFAULTTONEAREST), &info)) {
    area = (mode & 2) ? info.rcWork : info.rcMonitor;
  }
  // Centring returns at once, without the dialog margin or the clamp: an 800 wide window on an
  // area from 0 to 1920 lands at 560, and one wider than the area sticks out on both sides.
  if (mode & 1) {
    return POINT{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
  }
  // With the clamp, an 800 wide window asked for at 1500 on the same area goes to min(1500, 1120)
  // = 1120, or to 1119 for a dialog.
  const int margin = dialog ? 1 : 0;
  // When the window is larger than the area its left or top edge wins.
  return POINT{std::max<LONG>(area.left + margin, std::min<LONG>(left, area.right - w - margin)),
               std::max<LONG>(area.top + margin, std::min<LONG>(top, area.bottom - h - margin))};
}

constexpr UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

// A child window is placed in its parent's client coordinates, while the monitor rule and the
// centring work on the screen.
HWND parent_of_child(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr; }
// The WS_CHILD test matters because GetParent gives a popup's owner, and a popup is not placed in
// its owner's client coordinates.
POINT to_screen(HWND w, POINT p) {
  if (HWND parent = parent_of_child(w)) MapWindowPoints(parent, nullptr, &p, 1);
  return p;
}
POINT to_placement(HWND w, POINT p) {
  if (HWND parent = parent_of_child(w)) MapWindowPoints(nullptr, parent, &p, 1);
  return p;
}

}  // namespace

void SETMULTIWINCLIPPOS(Handle h, Handle hwndInsertAfter, std::int32_t x, std::int32_t y,
                        std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nFlags,
                        const xb::Value& nMode) {
  HWND w = hwnd(h);
  const std::int32_t mode = nMode.is_nil() ? 2 : to_int32(nMode);
  // Both sizes 0 mean keep the size: the window is first moved to (x, y) and measured there, so
  // that the last call, which passes a size, repeats the current one. A single 0 is taken as a
  // real size.
  if (nWidth == 0 && nHeight == 0) {
    SetWindowPos(w, nullptr, x, y, 0, 0, kMoveOnly);
    RECT r{};
    GetWindowRect(w, &r);
    nWidth = r.right - r.left;
    nHeight = r.bottom - r.top;
  }
  const POINT wanted = to_screen(w, POINT{x, y});
  const POINT at = to_placement(w, monitor_rule(wanted.x, wanted.y, nWidth, nHeight, mode, is_dialog(w)));
  // nFlags reaches Windows unchanged, so SWP_NOMOVE or SWP_NOSIZE still cancels the position or
  // size worked out above.
  SetWindowPos(w, hwnd(hwndInsertAfter), at.x, at.y, nWidth, nHeight, nFlags);
}

void CLIPORCENTERWINDOWTOMONITOR(Handle h, const xb::Value& nMode) {
  HWND w = hwnd(h);
  RECT r{};
  GetWindowRect(w, &r);
  const std::int32_t mode = nMode.is_number() ? to_int32(nMode) : 3;
  const POINT at = to_placement(
      w, monitor_rule(r.left, r.top, r.right - r.left, r.bottom - r.top, mode, is_dialog(w)));
  SetWindowPos(w, nullptr, at.x, at.y, 0, 0, kMoveOnly);
}

void CENTERWINDOW(const xb::Value& h) {
  if (!h.is_number()) return;
  HWND w = hwnd(to_handle(h));
  if (!IsWindow(w)) return;
  RECT r{}, owner{};
  GetWindowRect(w, &r);
  HWND owner_window = GetWindow(w, GW_OWNER);
  GetWindowRect(owner_window ? owner_window : GetDesktopWindow(), &owner);
  const int width = r.right - r.left, height = r.bottom - r.top;
  int left = owner.left + (owner.right - owner.left - width) / 2;
  int top = owner.top + (owner.bottom - owner.top - height) / 2;
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // The right and bottom limits come before the zero limits, so a window larger than the screen
  // ends at 0 and keeps its top left corner visible. On a 1920 wide screen a 400 wide window at
  // 1700 goes to 1520.
  if (left + width > screen_w) left = screen_w - width;
  if (left < 0) left = 0;
  if (top + height > screen_h) top = screen_h - height;
  if (top < 0) top = 0;
  const POINT at = to_placement(w, POINT{left, top});
  SetWindowPos(w, nullptr, at.x, at.y, 0, 0, kMoveOnly);
}

bool SETWINPOS(Handle h, Handle hwndInsertAfter, std::int32_t x, std::int32_t y,
               std::int32_t nWidth, std::int32_t nHeight, std::uint32_t nFlags) {
  return SetWindowPos(hwnd(h), hwnd(hwndInsertAfter), x, y, nWidth, nHeight, nFlags) != FALSE;
}

void GETWINRECT(Handle h, const xb::Value& aRect) {
  RECT r{};
  GetWindowRect(hwnd(h), &r);
  put_rect(aRect, r);
}

bool GETUPDATERECT(Handle h, const xb::Value& aRect, bool lErase) {
  RECT r{};
  const BOOL any = GetUpdateRect(hwnd(h), &r, lErase);
  put_rect(aRect, r);
  return any != FALSE;
}

bool GETWINDOWPLACEMENT(Handle h, const xb::Value& aPlacement) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hwnd(h), &wp)) return false;
  // The order has to match PlacementField, since the loop stores by position starting at Length.
  const std::int32_t fields[kPlacementFields] = {std::int32_t(wp.length), std::int32_t(wp.flags), std::int32_t(wp.showCmd),
                                   wp.ptMinPosition.x, wp.ptMinPosition.y, wp.ptMaxPosition.x,
                                   wp.ptMaxPosition.y, wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                                   wp.rcNormalPosition.right, wp.rcNormalPosition.bottom};
  for (std::size_t i = 0; i < kPlacementFields; ++i) {
    put_element(aPlacement, after(PlacementField::Length, i), fields[i]);
  }
  return true;
}

bool SETWINDOWPLACEMENT(Handle h, const xb::Value& aPlacement) {
  WINDOWPLACEMENT wp{};
  // Element 1 of the array is not read: Windows expects the structure's own size here.
  wp.length = sizeof wp;
  wp.flags = UINT(element(aPlacement, PlacementField::Flags));
  wp.showCmd = UINT(element(aPlacement, PlacementField::ShowCmd));
  wp.ptMinPosition = POINT{element(aPlacement, PlacementField::MinX),
                           element(aPlacement, PlacementField::MinY)};
  wp.ptMaxPosition = POINT{element(aPlacement, PlacementField::MaxX),
                           element(aPlacement, PlacementField::MaxY)};
  // For ordinary top-level windows these are workspace coordinates, counted from the work area, so
  // they are not interchangeable with what GETWINRECT gives.
  wp.rcNormalPosition = RECT{element(aPlacement, PlacementField::NormalLeft),
                             element(aPlacement, PlacementField::NormalTop),
                             element(aPlacement, PlacementField::NormalRight),
                             element(aPlacement, PlacementField::NormalBottom)};
  return SetWindowPlacement(hwnd(h), &wp) != FALSE;
}

}  // namespace wb
