/*
 * Runs a grid in a real dialog, sends it the messages that keys, mouse and window moves would
 * cause, and reads back rows, bitmaps, pixels and the table's record. The fixture's callbacks note
 * what they were told in members such as selected_ and nub_clicked_; where a value may come late,
 * the test pumps messages until it appears. Painting is forced or pumped before pixels are read.
 * List rows count from 0, but records and columns from 1, so on the first page row r shows record
 * r + 1.
 */
#include "core/ui/grid/kx_browse.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ui/grid/cursor_helpers.h"

#include "core/ui/grid/refresh_picture.h"
#include "tests/core/ui/grid/dialog_recorder.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

using gridtest::kListId;

class KX_BROWSETest : public gridtest::GridWindowTest {};

TEST_F(KX_BROWSETest, ShowsThePageOfTheTemplate) {
  const int rows = grid_.rows();
  ASSERT_GE(rows, 10);
  EXPECT_EQ(GetDlgItem(dlg_.hwnd, kListId), grid_.hWnd());
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCOUNT, 0, 0), rows);
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETITEMHEIGHT, 0, 0), grid_.row_height());
  // The grid draws its rows itself, at one fixed height, which is why LB_GETITEMHEIGHT for item 0
  // holds for the other rows too.
  EXPECT_TRUE(GetWindowLongA(grid_.hWnd(), GWL_STYLE) & LBS_OWNERDRAWFIXED);
  EXPECT_TRUE(IsWindowVisible(grid_.scroll_bar()));
  for (int r = 0; r < rows; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(grid_.navigator().row_recno(r), std::uint32_t(r + 1));
    EXPECT_EQ(grid_.row_state(r), 1);  // every row drawn by the first paint
  }
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0), 0);
}

TEST_F(KX_BROWSETest, PaintsHeaderNubAndSortTint) {
  const RECT l = grid_.list_rect();
  const int top = l.top - grid_.header_height() + 3;
  // Both settings name column 2 and are made before the redraw, since they show only in what is
  // painted afterwards. The list of nub calls is emptied for the same reason: it should hold this
  // painting alone.
  grid_.cols_with_index = {2};
  grid_.xSETRGBCOL(2);
  nubbed_.clear();
  RedrawWindow(dlg_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump_paint();
  // The starts are indexed from 0, so column 2 runs from starts[1] to starts[2]. They are measured
  // from the list's left edge; probes on the dialog add l.left, the one on the list does not.
  const auto& starts = grid_.column_starts();
  struct Probe {
    const char* name;
    HWND window;
    RECT area;
    COLORREF colour;
  } probes[] = {
      {"title frame of the first column", dlg_.hwnd, {l.left, top + 4, l.left + 1, top + 6},
       ui::kTitleFrameColour},
      {"sortable title text", dlg_.hwnd, {l.left + starts[1] + 3, top + 3, l.left + starts[2] - 3, l.top - 2},
       ui::kSortTitleColour},
      {"head-block mark", dlg_.hwnd, {l.left + starts[1], l.top - 9, l.left + starts[1] + 9, l.top}, ui::kHeadBlockMarkColour},
      {"sort column tint on an unselected row", grid_.hWnd(),
       {starts[1] + 2, grid_.row_height() + 2, starts[1] + 4, grid_.row_height() + 4}, ui::kSortColumnColour},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(has_colour(p.window, p.area, p.colour));
  }
  // Column 1 is not in cols_with_index, so its title must not have the sortable colour.
  EXPECT_FALSE(has_colour(dlg_.hwnd, {l.left + starts[0] + 3, top + 3, l.left + starts[1] - 3, l.top - 2},
                          ui::kSortTitleColour));
  // The nub column asks for every row on the page.
  std::vector<std::uint32_t> page;
  for (int r = 0; r < grid_.rows(); ++r) page.push_back(std::uint32_t(r + 1));
  // The page may be painted more than once, and each painting asks for the rows again. So only the
  // last calls are compared, as many as the page has rows: they must be records 1, 2, 3 and so on,
  // in order.
  ASSERT_GE(nubbed_.size(), page.size());
  EXPECT_EQ(std::vector<std::uint32_t>(nubbed_.end() - std::ptrdiff_t(page.size()), nubbed_.end()), page);
}

TEST_F(KX_BROWSETest, ScrollingALineRendersOnlyTheNewRow) {
  const int rows = grid_.rows();
  // One press less than there are rows brings the cursor to the last row without scrolling; the
  // next press is the one that scrolls.
  for (int r = 1; r < rows; ++r) key(VK_DOWN);
  ASSERT_EQ(grid_.navigator().current_row(), rows - 1);
  std::vector<HBITMAP> before;
  // The bitmap handles show whether rows are drawn anew or just passed on: after one line of
  // scrolling, row r must hold the very handle that row r + 1 had.
  for (int r = 0; r < rows; ++r) before.push_back(grid_.row_bitmap(r));
  key(VK_DOWN);
  EXPECT_EQ(first_record(), 2u);
  for (int r = 0; r + 1 < rows; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(grid_.row_bitmap(r), before[std::size_t(r + 1)]);
    // Checked before anything is pumped, so the kept rows count as painted without a new drawing.
    EXPECT_EQ(grid_.row_state(r), 1);
  }
  EXPECT_EQ(grid_.row_bitmap(rows - 1), before[0]);  // reused for the new row
  pump_paint();
  EXPECT_EQ(grid_.row_state(rows - 1), 1);
  EXPECT_EQ(grid_.navigator().row_recno(rows - 1), std::uint32_t(rows + 1));
}

TEST_F(KX_BROWSETest, KeysMoveTheRowAndTheCellCursor) {
  const int rows = grid_.rows();
  // The steps build on each other, and first is the record on the top row. With 12 rows, page down
  // puts 13 on top and leaves row 0 current. Ctrl+End goes to the last of the 40 records on row
  // 11, with 40 - 12 + 1 = 29 on top. The arrows, Home and End without Ctrl move only the cell
  // cursor across the columns, which stops at 1 and 4.
  struct Step {
    const char* name;
    WPARAM key;
    bool ctrl;
    int row, col;
    std::uint32_t first;
  } steps[] = {
      {"down", VK_DOWN, false, 1, 1, 1},
      {"up", VK_UP, false, 0, 1, 1},
      {"up on the first record", VK_UP, false, 0, 1, 1},
      {"left on column 1", VK_LEFT, false, 0, 1, 1},
      {"right", VK_RIGHT, false, 0, 2, 1},
      {"end: the last column", VK_END, false, 0, 4, 1},
      {"right on the last real column", VK_RIGHT, false, 0, 4, 1},
      {"home: column 1", VK_HOME, false, 0, 1, 1},
      {"page down keeps the row", VK_NEXT, false, 0, 1, std::uint32_t(rows + 1)},
      {"page up", VK_PRIOR, false, 0, 1, 1},
      {"ctrl+end: the last record", VK_END, true, rows - 1, 1, std::uint32_t(40 - rows + 1)},
      {"ctrl+home: the first record", VK_HOME, true, 0, 1, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    key(s.key, s.ctrl);
    EXPECT_EQ(grid_.navigator().current_row(), s.row);
    EXPECT_EQ(grid_.Col_Pos, s.col);
    EXPECT_EQ(first_record(), s.first);
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0), s.row);
    // The table is moved along with the grid, so code that reads it after a key finds the current
    // record.
    EXPECT_EQ(table_.table().recno(), grid_.current_record());
  }
}

TEST_F(KX_BROWSETest, ClicksPickCellTitleAndNub) {
  struct Case {
    const char* name;
    int row, col;
  } cases[] = {{"a cell of another row", 3, 2}, {"the selected row again", 3, 2}, {"another cell", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(grid_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(c.row, c.col));
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, cell_point(c.row, c.col));
    // The page starts at record 1, so a click on row 3 has to report record 4. The report need not
    // be there when the messages return, hence the pumping.
    ASSERT_TRUE(testsupport::pump_until([&] { return selected_ == std::uint32_t(c.row + 1); }));
    EXPECT_EQ(grid_.navigator().current_row(), c.row);
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0), c.row);
  }
  const RECT l = grid_.list_rect();
  const auto& starts = grid_.column_starts();
  // The titles are painted on the dialog above the list, so these clicks go to the dialog in its
  // own coordinates, four pixels above the list's top edge.
  const int title_y = l.top - 4;
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left + starts[0] + 10, title_y));
  EXPECT_EQ(head_clicks_, 0);  // no head block: nothing
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left + starts[1] + 10, title_y));
  EXPECT_EQ(head_clicks_, 1);
  // Five whole rows down and a few pixels into the next one: row 5, which shows record 6. The nub
  // is the strip left of the list, and half its width is taken off to hit the middle.
  const int nub_y = l.top + 2 + 5 * grid_.row_height() + 3;
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left - grid_.nub_width() / 2, nub_y));
  ASSERT_TRUE(testsupport::pump_until([&] { return nub_clicked_ != 0; }));
  EXPECT_EQ(nub_clicked_, 6u);
  EXPECT_EQ(grid_.navigator().current_row(), 5);
}

TEST_F(KX_BROWSETest, TooltipsShowCutCells) {
  struct Case {
    const char* name;
    int row, col;
    bool shown;
    std::string text;
  } cases[] = {
      {"a cut cell", 2, 3, true, "C00003"},
      {"a cell that fits", 2, 1, false, ""},
      {"a cell with its own tooltip", 4, 4, true, "Juan P\xE9rez"},
      {"back to a cell that fits", 4, 2, false, ""},
  };
  // The cut columns come as numbers with a comma on both sides, so looking for ",3," cannot match
  // a 13 or a 30.
  ASSERT_NE(grid_.truncated_columns(2).find(",3,"), std::string::npos);
  EXPECT_EQ(grid_.truncated_columns(2).find(",1,"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(grid_.hWnd(), WM_MOUSEMOVE, 0, cell_point(c.row, c.col));
    EXPECT_EQ(grid_.tip_shown(), c.shown);
    if (c.shown) {
      EXPECT_EQ(grid_.tip_text(), c.text);
    }
  }
  // Gives up the mouse if the moves above left it captured, so that no later test starts with it
  // held.
  ReleaseCapture();
}

// The dialog hears when the grid's list goes, unless the grid was told not to tell it.
TEST_F(KX_BROWSETest, TheDialogHearsTheListGo) {
  struct Case {
    const char* name;
    bool notify;
    int commands;
  } cases[] = {{"notify switch on", true, 1}, {"notify switch off", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A second grid on a list box of its own, since the fixture's grid must outlive the test. Its
    // control id is 50 higher, so that looking up one list in the dialog cannot find the other.
    ui::KX_BROWSE other;
    const HWND templ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 40, 300, 200, 60, dlg_.hwnd,
                                       reinterpret_cast<HMENU>(INT_PTR(kListId + 50)), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(templ, nullptr);
    ASSERT_TRUE(other.Init(dlg_, kListId + 50, &table_.table(), {gridtest::field_column("CODE", 'C', 70, "Código")}, {}));
    other.lNotifyDestroy = c.notify;
    // Starts listening only after Init, so commands sent during the set-up are not counted.
    gridtest::MessageRecorder seen(dlg_.hwnd, {WM_COMMAND});
    // Kept before the window goes, because the command carries the list's handle and is told from
    // other commands by it.
    const HWND list = other.hWnd();
    DestroyWindow(list);
    int commands = 0;
    for (const auto& m : seen.seen) {
      if (LOWORD(m.w) == ui::kCmdListDestroyed && HWND(m.l) == list) ++commands;
    }
    EXPECT_EQ(commands, c.commands);
    // The scroll bar is a window beside the list and not inside it, so it has to be removed
    // separately before the next round makes another.
    DestroyWindow(other.scroll_bar());
  }
}

// The refresh picture stands in the corner above a nub of at least 14 pixels; a click there
// refreshes the grid.
TEST_F(KX_BROWSETest, TheRefreshPictureAboveTheNub) {
  struct Case {
    const char* name;
    int nub;
    bool shown;
  } cases[] = {{"nub of 15", 15, true}, {"nub of 14", 14, true}, {"nub of 13", 13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid_.set_nub_width(c.nub);
    RedrawWindow(dlg_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_paint();
    const RECT l = grid_.list_rect();
    // The corner is as wide as the nub and as high as the header, just left of the titles. Its
    // size changes with each case, so it is worked out again after the repaint.
    const RECT corner{l.left - c.nub, l.top - grid_.header_height(), l.left, l.top};
    EXPECT_EQ(has_colour(dlg_.hwnd, corner, ui::grid::kRefreshArrow), c.shown);
  }
  // A click on the picture: the full refresh keeps the current record.
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  const RECT l = grid_.list_rect();
  // Moves the table away behind the grid's back. The grid still has record 2 as its current one,
  // and the refresh must come back to that and not take over 30.
  table_.table().go_to(30);
  gridtest::MessageRecorder seen(grid_.hWnd(), {ui::kMsgGridRefreshKeepRow});
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left - 6, l.top - grid_.header_height() + 2));
  // The click only leads to the refresh message, so the queue is pumped until the list has
  // received it once.
  ASSERT_TRUE(testsupport::pump_until([&] { return seen.count(ui::kMsgGridRefreshKeepRow) == 1; }));
  EXPECT_EQ(grid_.current_record(), 2u);
}

// A window's resize anchor moves and sizes the list: the scroll bar stays 2 pixels right of it,
// at its top, as tall as its rows.
TEST_F(KX_BROWSETest, TheScrollBarFollowsTheList) {
  struct Case {
    const char* name;
    int x, y, width, height;
  } cases[] = {
      {"narrower", 40, 40, 150, 230},
      {"wider", 40, 40, 420, 230},
      {"moved right and down, narrower", 60, 70, 200, 230},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the list is moved. Nothing tells the scroll bar, which has to follow from the list's
    // own change of place and size.
    SetWindowPos(grid_.hWnd(), nullptr, c.x, c.y, c.width, c.height, SWP_NOZORDER);
    const RECT l = grid_.list_rect();
    ASSERT_EQ(l.right, c.x + c.width);
    RECT bar{};
    GetWindowRect(grid_.scroll_bar(), &bar);
    // GetWindowRect answers in screen coordinates, while list_rect is in the dialog's. The
    // rectangle is converted as two points, its top left and bottom right corners.
    MapWindowPoints(nullptr, dlg_.hwnd, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(bar.left, l.right + 2);
    EXPECT_EQ(bar.top, l.top);
    EXPECT_EQ(bar.bottom - bar.top, grid_.rows() * grid_.row_height() - 1);
    EXPECT_TRUE(IsWindowVisible(grid_.scroll_bar()));
  }
}

// The list narrowed so that it scrolls sideways; every title has a head block that notes its
// column.
class KX_BROWSEScrolledTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    // A failed ASSERT in the base set-up only returns from that function; the macro stops here as
    // well, before the list is touched.
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    view_width_ = narrow_list();
    // The column number is copied into each block. Taken by reference, it would be gone by the
    // time a title is clicked.
    for (int c = 1; c <= 4; ++c) grid_.set_head_block(c, [this, c] { titled_ = c; });
    RedrawWindow(dlg_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_paint();
  }
  int view_width_ = 0;
  int titled_ = 0;
};

TEST_F(KX_BROWSEScrolledTest, HeaderAndClicksFollowTheSidewaysScroll) {
  struct Case {
    const char* name;
    std::function<void()> scroll;
    std::function<int()> view;
    int col;  // a column starting inside the view
  };
  // Makes a step that drags the sideways scroll bar to x; the position is copied, as the step runs
  // long after this call.
  auto thumb = [this](int x) {
    return [this, x] { SendMessageA(grid_.hWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x), 0); };
  };
  // The Enter case has to come first, since it counts on an unscrolled list. It scrolls just far
  // enough for column 3 to end at the view's right edge: if column 4 started at 200 and the view
  // were 150 wide, the scroll would be 50.
  const std::vector<Case> cases = {
      {"Enter from column 1 scrolled column 3 into view", [this] { ui::MENTER(grid_); },
       [this] { return start(4) - view_width_; }, 2},
      {"the scroll bar at 40", thumb(40), [] { return 40; }, 2},
      {"the scroll bar at 100", thumb(100), [] { return 100; }, 3},
      {"back at the start", thumb(0), [] { return 0; }, 2},
  };
  const int border = GetSystemMetrics(SM_CYBORDER);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.scroll();
    const int v = c.view();
    ASSERT_EQ(view(), v);
    pump_paint();
    const RECT l = grid_.list_rect();
    // Columns keep their unscrolled starts, so the scroll is taken off: a column starting at 130
    // appears at 90 when the list is scrolled by 40.
    const int x = start(c.col) - v;  // the column's start in the list
    // Its title's frame begins there, and the title's text is its own.
    const int top = l.top - grid_.header_height() + 3;
    EXPECT_TRUE(has_colour(dlg_.hwnd, {l.left + x, top + 4, l.left + x + 1, top + 6}, ui::kTitleFrameColour));
    // A click on its cell makes it the cell cursor, in the cell rectangle the edit box uses.
    SendMessageA(grid_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 4, 2 * grid_.row_height() + 3));
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(x + 4, 2 * grid_.row_height() + 3));
    EXPECT_EQ(grid_.Col_Pos, c.col);
    EXPECT_EQ(grid_.navigator().current_row(), 2);
    EXPECT_EQ(grid_.cell_rect().left, x);
    // A click on its title runs its head block.
    titled_ = 0;
    // The list's rectangle includes its border, while x counts from inside it, so the border's
    // width is added to reach the title above the cell.
    SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(l.left + border + x + 10, l.top - 4));
    EXPECT_EQ(titled_, c.col);
    // The cell was clicked on row 2, which shows record 3. Setting the value back to 0 makes the
    // next round wait for its own report and not pass on this one.
    ASSERT_TRUE(testsupport::pump_until([&] { return selected_ == 3u; }));
    selected_ = 0;
  }
}

}  // namespace
