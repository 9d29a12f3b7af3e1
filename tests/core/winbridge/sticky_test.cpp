/*
 * Drives the sticky-window functions with real windows and checks the rectangles they hand back. A
 * drag begins with start(), which gives the manager the dragged window, the grab point and the
 * windows to snap to; move_to() then plays one step of the drag by passing the address of a
 * proposed rectangle, which the call edits in place. The cursor is really moved as well, because
 * the moving call receives no cursor position. Joined windows are moved on the desktop itself, so
 * those checks read window positions instead of the rectangle.
 */
#include "core/winbridge/sticky.h"

#include <gtest/gtest.h>

#include "tests/core/winbridge/test_helpers.h"

namespace {

using wbtest::handle_of;
using xb::Value;

RECT window_rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// The calls take the rectangle as a number, as it comes in a message's lParam, and write the
// answer through it, so the rectangle must outlive the call.
wb::Handle address_of(RECT& r) { return reinterpret_cast<wb::Handle>(&r); }

class StickyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = wb::STICKY_INIT();
    ASSERT_NE(manager, 0u);
    dragged = wbtest::make_window(100, 100, 200, 100);
  }
  void TearDown() override {
    wb::STICKY_DESTROY(manager);
    for (HWND w : others) DestroyWindow(w);
    DestroyWindow(dragged);
  }
  // Takes edges, not a size: 400, 100, 600, 300 makes a window of 200 by 200. TearDown destroys
  // what is collected here.
  HWND other(int l, int t, int r, int b) {
    others.push_back(wbtest::make_window(l, t, r - l, b - t));
    return others.back();
  }
  // Starts a drag of `dragged` grabbed 50, 10 from its corner, snapping to `windows`.
  void start(const std::vector<HWND>& windows) {
    Value list = Value::new_array(windows.size());
    // Bridge arrays count from 1, hence the shift.
    for (std::size_t i = 0; i < windows.size(); ++i) list[i + 1] = handle_of(windows[i]);
    const RECT r = window_rect(dragged);
    SetCursorPos(r.left + 50, r.top + 10);
    wb::STICKY_ONNCLBUTTONDOWN(manager, r.left + 50, r.top + 10, handle_of(dragged), list);
  }
  // One WM_MOVING with the cursor where the system puts it for that rectangle.
  RECT move_to(RECT proposed, POINT cursor) {
    SetCursorPos(cursor.x, cursor.y);
    wb::STICKY_ONMOVING(manager, address_of(proposed));
    return proposed;
  }
  // Keeps the 200 by 100 size and the grab offset, so rectangle and cursor agree as in a drag that
  // has not snapped yet.
  RECT move_to(long left, long top) {
    return move_to(RECT{left, top, left + 200, top + 100}, POINT{left + 50, top + 10});
  }
  wb::Handle manager = 0;
  HWND dragged = nullptr;
  std::vector<HWND> others;
};

TEST_F(StickyTest, ScreenEdgesSnapWithinNinePixels) {
  const long screen_right = window_rect(GetDesktopWindow()).right;
  struct Case {
    long left, expected;
  };
  // A gap of 9 closes and a gap of 10 stays, on both sides of an edge. At the right, a left of
  // screen_right - 209 puts the right edge 9 short, so it snaps to screen_right - 200.
  const Case cases[] = {{9, 0},     {10, 10},   {-9, 0},    {-10, -10},
                        {screen_right - 200 - 9, screen_right - 200},
                        {screen_right - 200 - 10, screen_right - 210}};
  for (const auto& c : cases) {
    start({});
    EXPECT_EQ(move_to(c.left, 300).left, c.expected) << c.left;
  }
}

TEST_F(StickyTest, SnapsToAWindowAndLetsGoAfterTwentyPixels) {
  HWND target = other(400, 100, 600, 300);
  start({dragged, target});  // the dragged window itself is skipped
  // The right edge would be 394, 6 short of the target's 400, so the window lands at left 200
  // while the cursor stays at 244.
  RECT r = move_to(194, 150);
  EXPECT_EQ(r.right, 400);
  const long snapped_cursor = 194 + 50;
  // The system proposes from the snapped place; 20 pixels of pull keep the snap.
  RECT proposed = r;
  OffsetRect(&proposed, -1, 0);
  r = move_to(proposed, POINT{snapped_cursor - 20, 160});
  EXPECT_EQ(r.right, 400);
  proposed = r;
  OffsetRect(&proposed, -1, 0);
  // The cursor is now at 223, 21 from where it snapped. The proposed right edge of 399 is still
  // within snapping reach, yet the answer is 378: the pull decides, not the gap.
  r = move_to(proposed, POINT{snapped_cursor - 21, 160});
  EXPECT_EQ(r.right, 400 - 1 - 21);  // moved by the cursor's travel
}

TEST_F(StickyTest, FirstTargetInRegistrationOrderWins) {
  HWND first = other(397, 150, 500, 250);
  HWND second = other(400, 100, 500, 200);
  // The right edge comes to 395, within reach of both 397 and 400. With the list reversed 400 wins
  // although 397 is nearer, so order counts and distance does not.
  start({first, second});
  EXPECT_EQ(move_to(195, 100).right, 397);
  start({second, first});
  EXPECT_EQ(move_to(195, 100).right, 400);
}

TEST_F(StickyTest, DockerDragsTheJoinedWindowsAlong) {
  HWND joined = other(300, 100, 400, 200);       // shares the dragged window's right edge
  HWND joined_to_joined = other(400, 150, 500, 250);
  HWND apart = other(700, 500, 800, 600);
  wb::STICKY_SETDOCKER(manager, true);
  // The second window touches only the first, so it moves only if joins are followed from window
  // to window. The drag goes 30 right and 40 down: 300 becomes 330, 400 becomes 430, 150 becomes
  // 190.
  start({joined, joined_to_joined, apart});
  const RECT r = move_to(130, 140);
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(window_rect(joined).left, 330);
  EXPECT_EQ(window_rect(joined).top, 140);
  EXPECT_EQ(window_rect(joined_to_joined).left, 430);
  EXPECT_EQ(window_rect(joined_to_joined).top, 190);
  EXPECT_EQ(window_rect(apart).left, 700);

  // Without the docker flag touching windows stay where they are.
  SetWindowPos(dragged, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(joined, nullptr, 300, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  wb::STICKY_SETDOCKER(manager, false);
  start({joined, apart});
  move_to(130, 140);
  EXPECT_EQ(window_rect(joined).left, 300);
}

TEST_F(StickyTest, SizingSnapsTheBottomToAWindowsTop) {
  other(100, 400, 300, 500);
  start(others);
  // The bottom edge is 9 above the window's top at 400 and snaps; the next rectangle, at 390, is
  // 10 away and stays.
  RECT sized{100, 100, 300, 391};
  wb::STICKY_ONSIZING(manager, address_of(sized));
  EXPECT_EQ(sized.bottom, 400);
  RECT away{100, 100, 300, 390};
  wb::STICKY_ONSIZING(manager, address_of(away));
  EXPECT_EQ(away.bottom, 390);
}

TEST(StickyManagersTest, UnknownNumbersAreIgnored) {
  const wb::Handle m = wb::STICKY_INIT();
  wb::STICKY_DESTROY(m);
  RECT r{0, 0, 10, 10};
  wb::STICKY_ONMOVING(m, reinterpret_cast<wb::Handle>(&r));  // already destroyed
  wb::STICKY_DESTROY(0);
  EXPECT_EQ(r.right, 10);
}

}  // namespace
