/*
 * Drives the cursor helpers on a real grid that is too narrow for its columns, and checks the
 * cursor's column and row together with the sideways scroll position. The columns start at 0, 70,
 * 130 and 154 and end at 214, so a scroll position of 130 puts column 3 at the left edge. In the
 * movement and Enter tests the cases run in sequence on one grid, so reordering them changes the
 * expected results.
 */
#include "core/ui/grid/cursor_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/ui/grid/grid_window.h"

namespace {

// The window tests' grid (columns of 70, 60, 24 and 60 pixels) with its list narrowed, as a
// window's resize anchor narrows it, until columns 3 and 4 are out of view.
class CursorHelpersTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    view_width_ = narrow_list();
  }
  void set_view(int x) { SendMessageA(grid_.hWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x), 0); }

  int view_width_ = 0;
};

// Each step starts where the previous one stopped: 1 + 2 = 3, 3 - 1 = 2, then -5 is held at column
// 1 and 10 at column 4. The row must stay the same throughout.
TEST_F(CursorHelpersTest, MoveCursorMovesByColumnsWithinTheGrid) {
  struct Case {
    const char* name;
    int cols, col;
  } cases[] = {{"two right", 2, 3}, {"one left", -1, 2}, {"past the first", -5, 1}, {"past the last", 10, 4}, {"none", 0, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::MOVE_CURSOR(grid_, c.cols);
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(grid_.cell_rect().left, start(c.col));
    EXPECT_EQ(grid_.navigator().current_row(), 0);
  }
}

TEST_F(CursorHelpersTest, EntreTellsTheColumnsWhollyInView) {
  struct Case {
    const char* name;
    int view, col;
    bool inside;
  } cases[] = {
      {"at the start, column 1", 0, 1, true},  {"at the start, column 2", 0, 2, true},
      {"at the start, column 3", 0, 3, false}, {"at the start, column 4", 0, 4, false},
      {"scrolled to column 3, column 2", 130, 2, false}, {"scrolled to column 3, column 3", 130, 3, true},
      {"scrolled to column 3, column 4", 130, 4, true},  {"no column 0", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_view(c.view);
    // Makes sure that the list really scrolled to the requested position, as the expected answers
    // hold only there.
    ASSERT_EQ(view(), c.view);
    EXPECT_EQ(ui::ENTRE(grid_, c.col), c.inside);
  }
}

TEST_F(CursorHelpersTest, EnterGoesToTheNextCellToEditAndKeepsItInView) {
  struct Case {
    const char* name;
    int from;  // 0: where the last step left it
    int col, row;
    std::function<int()> view;
  };
  // When the target lies beyond the right edge, the view moves just far enough to show its end.
  // For column 3 that is start(4), or 154, less the client width.
  const std::vector<Case> cases = {
      {"column 1 skips column 2", 0, 3, 0, [&] { return start(4) - view_width_; }},
      {"to the last column", 0, 4, 0, [&] { return start(5) - view_width_; }},
      {"the last column: the next row", 0, 1, 1, [] { return 0; }},
      {"column 2 goes to column 3", 2, 3, 1, [&] { return start(4) - view_width_; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.from) ui::MOVE_CURSOR(grid_, c.from - grid_.Col_Pos);
    ui::MENTER(grid_);
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(grid_.navigator().current_row(), c.row);
    EXPECT_EQ(view(), c.view());
    EXPECT_TRUE(ui::ENTRE(grid_, c.col));
  }
}

}  // namespace
