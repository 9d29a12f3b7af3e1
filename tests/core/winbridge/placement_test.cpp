/*
 * Moves real windows with the wb placement wrappers and compares where they land with positions
 * worked out from the primary monitor. Clipping and monitor centring are measured against its work
 * area, while CENTERWINDOW uses the owner, or the whole screen for a window without one. For
 * these, rect_of reads the outcome straight from Win32; the placement list test goes through list
 * values both ways.
 */
#include "core/winbridge/placement.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/winbridge/callbacks.h"
#include "tests/core/winbridge/test_helpers.h"

namespace {

using wbtest::handle_of;
using xb::Value;

// The primary monitor contains the point (0, 0), so the lookup finds that one. cbSize must be set
// first or GetMonitorInfoA fails.
RECT work_area() {
  POINT origin{0, 0};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

RECT rect_of(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// Creates a dialog from template 101 of the test program, its block answering 0. The monitor rule
// places dialogs differently from plain windows, so both kinds are needed.
HWND make_dialog() {
  const auto noop = wbtest::block([](wb::Handle, std::uint32_t, std::uint32_t, std::int32_t) { return Value(0); });
  return wbtest::hwnd_of(wb::CREATEDIALOGEX(handle_of(GetModuleHandleA(nullptr)), Value(101), 0, noop));
}

TEST(PlacementTest, MonitorRuleKeepsWindowsInside) {
  const RECT area = work_area();
  HWND tip = wbtest::make_window(0, 0, 10, 10);
  HWND dlg = make_dialog();
  ASSERT_NE(dlg, nullptr);
  struct Case {
    HWND window;
    int x, y;
    int expected_left, expected_top;
  };
  // At right - 100 a window 200 wide overhangs by 100, so the plain one moves to right - 200. A
  // dialog also keeps one pixel clear of the edge, which gives right - 201, or left + 1 and top +
  // 1 at the opposite corner.
  const Case cases[] = {
      {tip, int(area.right) - 100, 40, int(area.right) - 200, 40},
      {dlg, int(area.right) - 100, 40, int(area.right) - 201, 40},
      {tip, -30, int(area.bottom) + 5, int(area.left), int(area.bottom) - 50},
      {dlg, -30, -9, int(area.left) + 1, int(area.top) + 1},
  };
  for (const auto& c : cases) {
    wb::SETMULTIWINCLIPPOS(handle_of(c.window), 0, c.x, c.y, 200, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT r = rect_of(c.window);
    EXPECT_EQ(r.left, c.expected_left) << c.x;
    EXPECT_EQ(r.top, c.expected_top) << c.y;
    EXPECT_EQ(r.right - r.left, 200);
  }
  // Size 0 x 0 keeps the window's size.
  wb::SETMULTIWINCLIPPOS(handle_of(tip), 0, 10, 20, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT kept = rect_of(tip);
  EXPECT_EQ(kept.left, 10);
  EXPECT_EQ(kept.right - kept.left, 200);
  EXPECT_EQ(kept.bottom - kept.top, 50);

  // A window larger than the area: its left and top edges win.
  wb::SETMULTIWINCLIPPOS(handle_of(tip), 0, 50, 50, (area.right - area.left) + 100, 80, SWP_NOZORDER);
  EXPECT_EQ(rect_of(tip).left, area.left);
  DestroyWindow(tip);
  DestroyWindow(dlg);
}

TEST(PlacementTest, CentringOnTheMonitorAndTheOwner) {
  const RECT area = work_area();
  HWND w = wbtest::make_window(3, 4, 300, 100);
  wb::CLIPORCENTERWINDOWTOMONITOR(handle_of(w));
  RECT r = rect_of(w);
  EXPECT_EQ(r.left, area.left + (area.right - area.left - 300) / 2);
  EXPECT_EQ(r.top, area.top + (area.bottom - area.top - 100) / 2);

  HWND owner = wbtest::make_window(100, 100, 400, 300);
  HWND owned = CreateWindowExA(0, "WbTestPlain", "", WS_POPUP, 0, 0, 101, 51, owner, nullptr, nullptr, nullptr);
  wb::CENTERWINDOW(Value(handle_of(owned)));
  r = rect_of(owned);
  // The odd size shows the rounding: (400 - 101) / 2 is 149, so left is 249, and (300 - 51) / 2 is
  // 124, so top is 224.
  EXPECT_EQ(r.left, 100 + (400 - 101) / 2);
  EXPECT_EQ(r.top, 100 + (300 - 51) / 2);

  const int screen = GetSystemMetrics(SM_CXSCREEN);
  // Plain centring would put the left edge of a window 300 wider than the screen at -150; it is
  // held at 0.
  SetWindowPos(w, nullptr, 0, 0, screen + 300, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  wb::CENTERWINDOW(Value(handle_of(w)));
  EXPECT_EQ(rect_of(w).left, 0);
  // Text in place of a handle: the call only has to return.
  wb::CENTERWINDOW(Value("not a window"));
  DestroyWindow(owned);
  DestroyWindow(owner);
  DestroyWindow(w);
}

TEST(PlacementTest, PlacementListRoundTrips) {
  HWND w = wbtest::make_window(10, 20, 200, 100, WS_OVERLAPPEDWINDOW);
  Value placement = Value::new_array(11);
  ASSERT_TRUE(wb::GETWINDOWPLACEMENT(handle_of(w), placement));
  // The list follows WINDOWPLACEMENT field by field: element 1 is its length of 44 bytes, 8 and 10
  // the left and right of the normal rectangle.
  EXPECT_EQ(placement[1].number(), 44);
  placement[8] = 30;
  placement[10] = 330;
  ASSERT_TRUE(wb::SETWINDOWPLACEMENT(handle_of(w), placement));
  Value rect = Value::new_array(4);
  wb::GETWINRECT(handle_of(w), rect);
  EXPECT_EQ(rect[1].number(), 30);
  EXPECT_EQ(rect[3].number(), 330);
  DestroyWindow(w);
}

// A child window is placed in its parent's client coordinates: the rule's screen position is
// converted before the move.
TEST(PlacementTest, ChildWindowsLandWhereTheRuleSaysOnTheScreen) {
  const RECT area = work_area();
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND parent = wbtest::make_window(100, 80, 600, 400);
  ASSERT_NE(parent, nullptr);
  HWND child = CreateWindowExA(0, "WbTestPlain", "", WS_CHILD, 0, 0, 100, 50, parent, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);

  struct Case {
    const char* name;
    std::function<void()> place;
    POINT expected;  // the child's top left corner on the screen
  };
  // On the screen this x is area.right - 50, so a child 100 wide overhangs by 50 and must end at
  // area.right - 100.
  const int inside_x = int(area.right) - int(origin.x) - 50;  // client x whose screen spot overhangs
  const Case cases[] = {
      {"kept inside the work area",
       [&] {
         wb::SETMULTIWINCLIPPOS(handle_of(child), 0, inside_x, 20, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE);
       },
       POINT{area.right - 100, origin.y + 20}},
      {"centred on the monitor", [&] { wb::CLIPORCENTERWINDOWTOMONITOR(handle_of(child)); },
       POINT{area.left + (area.right - area.left - 100) / 2, area.top + (area.bottom - area.top - 50) / 2}},
      {"centred on the desktop", [&] { wb::CENTERWINDOW(Value(handle_of(child))); },
       POINT{(screen.right - 100) / 2, (screen.bottom - 50) / 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same spot, so a call that moves nothing can't pass on the previous
    // case's result.
    SetWindowPos(child, nullptr, 5, 5, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    c.place();
    const RECT r = rect_of(child);
    EXPECT_EQ(r.left, c.expected.x);
    EXPECT_EQ(r.top, c.expected.y);
    EXPECT_EQ(r.right - r.left, 100);
  }
  DestroyWindow(parent);
}

}  // namespace
