/*
 * Checks resizing and moving columns by the mouse, first as plain arithmetic on a ColumnSetup,
 * then through a real grid in a dialog. In the arithmetic, hot_spot turns a header position into a
 * resize or a move, and resize_border or move_column then changes the setup. In the window tests
 * the dialog gets press, move and release messages, and col_drag holds the state of the drag
 * between them. Several window tests run their cases on one grid, so a case starts from the layout
 * the one before it left.
 */
#include "core/ui/grid/column_drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/grid/row_text.h"
#include "tests/core/ui/grid/dialog_recorder.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

using ui::grid::HotSpot;
using ui::grid::HotSpotKind;

// Columns 70, 60, 24 and 60 pixels wide, then a filler of 100.
ui::grid::ColumnSetup five_columns() {
  ui::grid::ColumnSetup s;
  int i = 0;
  for (int w : {70, 60, 24, 60, 100}) {
    ui::grid::ColumnDesc c;
    c.width = w;
    // The number stays with the column when it moves, so a list of these numbers shows the order
    // reached.
    c.initial = ++i;
    s.columns.push_back(c);
  }
  // One entry more than there are columns: column n runs from starts[n - 1] to starts[n], and the
  // last entry, 314, is the sum of the widths.
  s.starts = {0, 70, 130, 154, 214, 314};
  return s;
}

std::vector<int> initials(const ui::grid::ColumnSetup& s) {
  std::vector<int> out;
  for (const auto& c : s.columns) out.push_back(c.initial);
  return out;
}

// A border is grabbed from 6 pixels to its left up to the border itself, and the spot names the
// column to its right. With the border at 130, x = 124 gives a resize at column 3, while 63 is 7
// pixels short of the border at 70 and moves column 1. Frozen columns refuse a move but not a
// resize.
TEST(ColumnDragTest, HotSpotOfAHeaderPress) {
  const auto starts = five_columns().starts;
  struct Case {
    const char* name;
    int x;
    ui::grid::HotSpotArgs args;
    HotSpot spot;
  } cases[] = {
      {"5 pixels left of a border: the column right of it", 65, {}, {HotSpotKind::Resize, 2, false}},
      {"6 pixels left still grabs the border", 124, {}, {HotSpotKind::Resize, 3, false}},
      {"7 pixels left does not", 63, {}, {HotSpotKind::Move, 1, false}},
      {"on the border", 130, {}, {HotSpotKind::Resize, 3, false}},
      {"the border before the filler", 212, {}, {HotSpotKind::Resize, 5, false}},
      {"inside a column: a move", 100, {}, {HotSpotKind::Move, 2, false}},
      {"inside the margin right of a border: nothing", 133, {}, {}},
      {"inside the filler: nothing", 260, {}, {}},
      {"inside a frozen column", 100, {true, true, 2}, {HotSpotKind::None, 0, true}},
      {"a frozen column's border still resizes", 128, {true, true, 2}, {HotSpotKind::Resize, 3, false}},
      {"resize off: the border area moves", 65, {false, true, 0}, {HotSpotKind::Move, 1, false}},
      {"move off: a column gives nothing", 100, {true, false, 0}, {}},
      {"both off", 65, {false, false, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HotSpot h = ui::grid::hot_spot(starts, c.x, c.args);
    EXPECT_EQ(int(h.kind), int(c.spot.kind));
    EXPECT_EQ(h.column, c.spot.column);
    EXPECT_EQ(h.frozen, c.spot.frozen);
  }
}

// The column left of the border changes its width and the later starts shift by the same amount.
// For column 3 and -200 the border at 130 would land at -70; it stops at 70 + 8 = 78, so the later
// ones shift by -52: 154 becomes 102 and 214 becomes 162. The last start is the list's width of
// 400, or the filler's own start if that lies further right, as with 514.
TEST(ColumnDragTest, ResizeMovesTheBorderAndTheLaterOnes) {
  struct Case {
    const char* name;
    int column, distance;
    std::vector<int> starts;
  } cases[] = {
      {"wider", 2, 20, {0, 90, 150, 174, 234, 400}},
      {"narrower", 3, -30, {0, 70, 100, 124, 184, 400}},
      {"never below 8 pixels", 3, -200, {0, 70, 78, 102, 162, 400}},
      {"the last real column", 5, 10, {0, 70, 130, 154, 224, 400}},
      {"past the list: no filler left", 2, 300, {0, 370, 430, 454, 514, 514}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The setup is changed in place, so each case needs a new one.
    auto s = five_columns();
    ui::grid::resize_border(s, c.column, c.distance, 400);
    EXPECT_EQ(s.starts, c.starts);
  }
}

TEST(ColumnDragTest, MoveShiftsTheColumnsBetween) {
  struct Case {
    const char* name;
    int x, frozen, from;
    int target;
    std::vector<int> order;
  } cases[] = {
      {"right", 180, 0, 2, 4, {1, 3, 4, 2, 5}},
      {"left", 10, 0, 4, 1, {4, 1, 2, 3, 5}},
      {"left of the rows: column 1", -20, 0, 3, 1, {3, 1, 2, 4, 5}},
      {"beyond the last column: the last real one", 300, 0, 1, 4, {2, 3, 4, 1, 5}},
      {"never into the frozen columns", 10, 2, 4, 3, {1, 2, 4, 3, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = five_columns();
    // The target is the column under x, held between the first column that isn't frozen and the
    // last one before the filler. So 180 lies in column 4 (154 to 214), and 10 with two frozen
    // columns gives 3.
    const int to = ui::grid::move_target(s, c.x, c.frozen);
    EXPECT_EQ(to, c.target);
    ui::grid::move_column(s, c.from, to);
    EXPECT_EQ(initials(s), c.order);
    EXPECT_EQ(s.starts.back(), 314);
    // In a new setup a column's number equals its position, so the column found at the mapped
    // position must carry the number p. Moving 2 to 4 maps 2 to 4, 3 to 2 and 4 to 3, while 1 and
    // 5 stay.
    for (int p = 1; p <= 5; ++p) {
      SCOPED_TRACE(p);
      const int after = ui::grid::position_after_move(p, c.from, to);
      EXPECT_EQ(s.columns[std::size_t(after - 1)].initial, p);
    }
  }
}

// The grid outside cell-cursor mode, where a title press resizes or moves.
class ColumnDragWindowTest : public gridtest::GridWindowTest {
 protected:
  // googletest runs the constructor before SetUp, so the mode is already chosen by then.
  ColumnDragWindowTest() { grid_.Show_Cursor = false; }
  // A dialog point in the header over row x `x`.
  LPARAM header(int x) {
    const RECT l = grid_.list_rect();
    // The header lies above the list, in the dialog's own area, which is why the mouse messages go
    // to the dialog. The border width is added because x counts from inside the list's frame.
    return MAKELPARAM(l.left + GetSystemMetrics(SM_CYBORDER) + x, l.top - 4);
  }
  // One move halfway stands between press and release; the release carries no MK_LBUTTON, as the
  // button is up by then.
  void drag(int from, int to) {
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, header(from));
    SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, header((from + to) / 2));
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, header(to));
  }
  std::vector<int> order() const {
    std::vector<int> out;
    for (const auto& c : grid_.columns()) out.push_back(c.initial);
    return out;
  }
  // The text of a cell as the list holds it.
  std::string cell(int row, int col) {
    const HWND list = grid_.hWnd();
    std::string s(std::size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(row), 0)) + 1, '\0');
    s.resize(std::size_t(SendMessageA(list, LB_GETTEXT, WPARAM(row), LPARAM(s.data()))));
    // Columns count from 1 and cells from 0; at() throws if the row holds fewer cells.
    return ui::grid::parse_row_text(s).cells.at(std::size_t(col - 1)).text;
  }
};

TEST_F(ColumnDragWindowTest, ABorderPressResizesTheColumnBeforeIt) {
  struct Case {
    const char* name;
    int from, to;
    bool applied;
    std::vector<int> starts;  // of columns 1 to 5
  } cases[] = {
      {"5 pixels left of the first border, 20 to the right", 65, 85, true, {0, 90, 150, 174, 234}},
      {"the second border far left: 8 pixels stay", 145, 20, true, {0, 90, 98, 122, 182}},
      {"let go left of the list plus 10: nothing", 95, 5, false, {0, 90, 98, 122, 182}},
  };
  // The second case presses at 145 because the first one moved that border from 130 to 150. Going
  // 125 to the left would put it at 25, so it stops at 90 + 8 = 98.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HBITMAP before = grid_.row_bitmap(0);
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, header(c.from));
    EXPECT_TRUE(grid_.col_drag.resizing);
    EXPECT_FALSE(grid_.col_drag.moving);
    EXPECT_EQ(grid_.col_drag.mouse_x, c.from);
    EXPECT_EQ(GetCapture(), dlg_.hwnd);
    SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, header(c.to));
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, header(c.to));
    EXPECT_FALSE(grid_.col_drag.resizing);
    EXPECT_NE(GetCapture(), dlg_.hwnd);
    const auto& s = grid_.column_starts();
    // The filler's right end is left out, since it depends on the width of the list.
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 5), c.starts);
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETHORIZONTALEXTENT, 0, 0), s.back());
    if (c.applied) {
      EXPECT_EQ(grid_.row_state(0), -1);  // released, drawn anew at the new width
      pump_paint();
      EXPECT_EQ(grid_.row_state(0), 1);
      EXPECT_NE(grid_.row_bitmap(0), before);
    }
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0), 0);
  }
  EXPECT_TRUE(grid_.col_drag.rearranged);
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ColumnDragWindowTest, AColumnPressMovesIt) {
  struct Case {
    const char* name;
    int from, to;
    std::vector<int> order;
    int col_pos;
  } cases[] = {
      {"column 2 onto column 4", 100, 180, {1, 3, 4, 2, 5}, 4},
      {"column 4 left of the rows", 180, -20, {2, 1, 3, 4, 5}, 1},
      {"column 1 beyond the last one", 30, 340, {1, 3, 4, 2, 5}, 4},
  };
  // The current column is column 2, the one moved in every case, so Col_Pos has to follow it to 4,
  // to 1 and back to 4.
  grid_.Col_Pos = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts;
    for (int col = 1; col <= 4; ++col) texts.push_back(cell(0, col));
    const std::vector<int> before = order();
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, header(c.from));
    EXPECT_TRUE(grid_.col_drag.moving);
    EXPECT_FALSE(grid_.col_drag.resizing);
    SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, header(c.to));
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, header(c.to));
    EXPECT_FALSE(grid_.col_drag.moving);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(grid_.Col_Pos, c.col_pos);
    // The page is rebuilt: every cell shows under its column's new place.
    for (int col = 1; col <= 4; ++col) {
      SCOPED_TRACE(col);
      // The place, counted from 0, where this column stood before the move. The filler is never
      // among the first four, so the index stays within texts.
      const int was = int(std::find(before.begin(), before.end(), c.order[std::size_t(col - 1)]) - before.begin());
      EXPECT_EQ(cell(0, col), texts[std::size_t(was)]);
    }
    EXPECT_EQ(grid_.current_record(), 1u);
    pump_paint();
  }
  EXPECT_TRUE(grid_.col_drag.rearranged);
}

TEST_F(ColumnDragWindowTest, AMovedSortColumnTellsTheDialog) {
  const int active = table_.table().order_number();
  ASSERT_GT(active, 0);
  struct Case {
    const char* name;
    int sort_order;  // the order the descriptor names
    int messages;
    int sort_column;
  } cases[] = {
      {"the active order's column is highlighted", active, 1, 2},
      {"another order's column: the highlight stays", active + 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gridtest::MessageRecorder dialog(dlg_.hwnd, {int(ui::grid::kMsgSortColumnMoved)});
    grid_.aColSort = {{1, c.sort_order}};
    // Puts the highlight on a column the drag doesn't touch, so a change to 2 can only come from
    // the moved sort column, and 3 shows that nothing was set.
    grid_.xSETRGBCOL(3);
    drag(30, 100);  // column 1 (CODE) onto column 2
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 3, 4, 5}));
    // Stops the test on a wrong count, since the first message is read next.
    ASSERT_EQ(dialog.count(ui::grid::kMsgSortColumnMoved), c.messages);
    if (c.messages) {
      EXPECT_EQ(dialog.seen[0].w, WPARAM(active));
    }
    EXPECT_EQ(grid_.OrderColNum, c.sort_column);
    drag(100, 30);  // and back
    pump_paint();
  }
}

TEST_F(ColumnDragWindowTest, AHotSpotShowsTheUpArrow) {
  const HCURSOR up = LoadCursorA(nullptr, IDC_UPARROW);
  const RECT l = grid_.list_rect();
  struct Case {
    const char* name;
    LPARAM at;  // a dialog point
    bool arrow;
  } cases[] = {
      {"5 pixels left of a border", header(65), true},
      {"inside a column", header(100), true},
      {"inside the filler", header(330), false},
      {"over the rows", MAKELPARAM(l.left + 100, l.top + 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    POINT p{short(LOWORD(c.at)), short(HIWORD(c.at))};
    ClientToScreen(dlg_.hwnd, &p);
    // WM_SETCURSOR carries no mouse position, so the real pointer has to be over the point, and
    // the test waits until the system reports it there.
    SetCursorPos(p.x, p.y);
    ASSERT_TRUE(testsupport::pump_until([&] {
      POINT at{};
      GetCursorPos(&at);
      return at.x == p.x && at.y == p.y;
    }));
    // Clears the up arrow a previous case may have left; otherwise a case expecting none could
    // fail.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SendMessageA(dlg_.hwnd, WM_SETCURSOR, WPARAM(dlg_.hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor() == up, c.arrow);
  }
}

TEST_F(ColumnDragWindowTest, LeavingTheDialogCancelsTheDrag) {
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, header(100));
  ASSERT_TRUE(grid_.col_drag.moving);
  RECT client{};
  GetClientRect(dlg_.hwnd, &client);
  // A point 5 pixels beyond the client area's right edge ends the drag and frees the capture.
  SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right + 5, 10));
  EXPECT_FALSE(grid_.col_drag.moving);
  EXPECT_NE(GetCapture(), dlg_.hwnd);
  // Had the drag still been on, this release would drop column 2 onto column 4.
  SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, header(180));
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(grid_.col_drag.rearranged);
}

// One frozen leading column.
class ColumnDragFrozenTest : public ColumnDragWindowTest {
 protected:
  ColumnDragFrozenTest() { grid_options_.frozen = 1; }
};

TEST_F(ColumnDragFrozenTest, FrozenColumnsKeepTheirPlaces) {
  struct Case {
    const char* name;
    int from, to;
    bool starts;
    std::vector<int> order;
  } cases[] = {
      {"a press in the frozen column starts nothing", 30, 180, false, {1, 2, 3, 4, 5}},
      {"a column dropped on the frozen one lands after it", 180, 10, true, {1, 4, 2, 3, 5}},
  };
  // The first case leaves the order as it was, so the second finds column 4 at 180. Its drop at 10
  // falls on the frozen column and is raised to position 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, header(c.from));
    EXPECT_EQ(grid_.col_drag.moving, c.starts);
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, header(c.to));
    EXPECT_EQ(order(), c.order);
  }
}

// Cell-cursor mode, as the program's grids run: a title press never resizes or moves.
class ColumnDragCursorModeTest : public gridtest::GridWindowTest {};

TEST_F(ColumnDragCursorModeTest, ATitlePressStartsNoDrag) {
  const RECT l = grid_.list_rect();
  const int border = GetSystemMetrics(SM_CYBORDER);
  for (int x : {65, 100}) {
    SCOPED_TRACE(x);
    const LPARAM at = MAKELPARAM(l.left + border + x, l.top - 4);
    // The place is still reported as a hot spot, near the border at 70 or inside column 2; it is
    // the press that must not act on it.
    EXPECT_NE(grid_.IsHotSpot(short(LOWORD(at)), short(HIWORD(at))).kind, ui::grid::HotSpotKind::None);
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_FALSE(grid_.col_drag.resizing || grid_.col_drag.moving);
    SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(l.left + 200, l.top - 4));
  }
  EXPECT_EQ(grid_.column_starts()[1], 70);
}

}  // namespace
