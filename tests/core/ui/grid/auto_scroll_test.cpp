/*
 * Checks how a grid scrolls by itself while the left button is held beyond its rows. One test
 * covers the arithmetic from pointer distance to pause; the window tests send mouse messages to a
 * grid and read its auto_scroll state and current record. The sequence is a press on a row, a move
 * outside, then step messages, until a move back inside or a release makes further steps do
 * nothing.
 */
#include "core/ui/grid/auto_scroll.h"

#include <gtest/gtest.h>

#include "tests/core/ui/grid/grid_window.h"

namespace {

using ui::grid::kScrollDown;
using ui::grid::kScrollUp;

// The factor comes out as 100 divided by the distance to the nearest row, in whole numbers and at
// least 1, and the pause as five times that. y 209 is 50 away from row 159: 2 and 10 ms. y 560 is
// 401 away: 0, raised to 1.
TEST(AutoScrollTest, PauseFactorFallsWithTheDistance) {
  constexpr int kRows = 160;  // rows 0 to 159
  struct Case {
    const char* name;
    int y;
    int factor, pause_ms;
  } cases[] = {
      {"1 pixel below: a line every half second", kRows, 100, 500},
      {"50 pixels below: a line every 0.01 second", kRows + 49, 2, 10},
      {"2 pixels below", kRows + 1, 50, 250},
      {"10 pixels below", kRows + 9, 10, 50},
      {"1 pixel above", -1, 100, 500},
      {"25 pixels above", -25, 4, 20},
      {"30 pixels above: a whole number", -30, 3, 15},
      {"far below: never less than 1", kRows + 400, 1, 5},
      {"inside, on the last row", kRows - 1, 100, 500},
      {"inside, on the first row", 0, 100, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int f = ui::grid::pause_factor(c.y, kRows);
    EXPECT_EQ(f, c.factor);
    EXPECT_EQ(ui::grid::pause_ms(f), c.pause_ms);
  }
}

class AutoScrollWindowTest : public gridtest::GridWindowTest {
 protected:
  // A test may end with the button still down; the release drops the mouse capture and ends the
  // steps before the base class tears down.
  void TearDown() override {
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, 0);
    GridWindowTest::TearDown();
  }
  int rows_height() const { return grid_.rows() * grid_.row_height(); }
  void press(int row) { SendMessageA(grid_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(row, 1)); }
  void hold_at(int y) { SendMessageA(grid_.hWnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, y)); }
  // Lines moved from the first record's first row.
  int moved() { return int(grid_.current_record()) - 1; }
};

TEST_F(AutoScrollWindowTest, HoldingTheButtonOutsideTheRowsScrolls) {
  struct Case {
    const char* name;
    int press_row;
    int y;  // relative to the first pixel below the rows
    int factor;
    WPARAM direction;
    int lines;  // moved when the steps are waited for
  } cases[] = {
      {"1 pixel below", 2, 0, 100, kScrollDown, 1},
      {"50 pixels below", 2, 49, 2, kScrollDown, 4},
      {"50 pixels above", 8, -50, 2, kScrollUp, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has moved the rows. With record 1 back on top, moved() after the press
    // equals the pressed row.
    grid_.scroll(ui::grid::ScrollMode::Absolute, 1);
    press(c.press_row);
    ASSERT_EQ(moved(), c.press_row);
    EXPECT_TRUE(grid_.auto_scroll.pressed_in_rows);
    EXPECT_EQ(GetCapture(), grid_.hWnd());
    hold_at(c.y < 0 ? c.y : rows_height() + c.y);
    EXPECT_TRUE(grid_.auto_scroll.running);
    EXPECT_EQ(grid_.auto_scroll.factor, c.factor);
    EXPECT_EQ(grid_.auto_scroll.direction, c.direction);
    // One step is one line.
    SendMessageA(grid_.hWnd(), ui::grid::kMsgAutoScroll, c.direction, 0);
    EXPECT_EQ(moved(), c.press_row + (c.direction == kScrollDown ? 1 : -1));
    // And the steps go on by themselves.
    const int target = c.press_row + c.lines;
    // Several steps can run before the condition is looked at again, so overshoot is accepted:
    // from row 8 with -4 lines, 4 or less will do.
    EXPECT_TRUE(testsupport::pump_until([&] { return c.lines > 0 ? moved() >= target : moved() <= target; }));
    // The button up ends them.
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(10, rows_height() + c.y));
    EXPECT_FALSE(grid_.auto_scroll.running);
    EXPECT_NE(GetCapture(), grid_.hWnd());
    const int here = moved();
    SendMessageA(grid_.hWnd(), ui::grid::kMsgAutoScroll, c.direction, 0);
    EXPECT_EQ(moved(), here);
  }
}

TEST_F(AutoScrollWindowTest, BackInsideTheRowsItStops) {
  press(3);
  hold_at(rows_height() + 49);
  ASSERT_TRUE(grid_.auto_scroll.running);
  ASSERT_TRUE(testsupport::pump_until([&] { return moved() >= 4; }));
  hold_at(2 * grid_.row_height());
  EXPECT_FALSE(grid_.auto_scroll.running);
  EXPECT_EQ(grid_.auto_scroll.factor, 100);
  const int here = moved();
  SendMessageA(grid_.hWnd(), ui::grid::kMsgAutoScroll, kScrollDown, 0);
  EXPECT_EQ(moved(), here);
}

TEST_F(AutoScrollWindowTest, NoPressOnTheRowsNoScroll) {
  // The button held from elsewhere (a title, the nub) never scrolls the rows.
  hold_at(rows_height() + 49);
  EXPECT_FALSE(grid_.auto_scroll.running);
  SendMessageA(grid_.hWnd(), ui::grid::kMsgAutoScroll, kScrollDown, 0);
  EXPECT_EQ(moved(), 0);
}

}  // namespace
