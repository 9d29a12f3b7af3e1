/*
 * Covers row selection, first as a plain list of record numbers and then through mouse clicks and
 * Space on a real grid. The window fixture listens in two places, the grid's select-change
 * callback and the commands the dialog receives, and reads pixels to see which rows are
 * highlighted. A derived fixture turns multiple selection on; without it the grid just has a
 * current row. Rows count from 0 and records from 1, so in the unscrolled grid row 2 shows record
 * 3.
 */
#include "core/ui/grid/selection.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/core/ui/grid/dialog_recorder.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

TEST(SelectionTest, ToggleAddsAndTakesOut) {
  std::vector<std::uint32_t> selected;
  struct Step {
    std::uint32_t recno;
    bool now;
    std::vector<std::uint32_t> after;
  } steps[] = {{3, true, {3}}, {6, true, {3, 6}}, {3, false, {6}}, {6, false, {}}};
  // One list runs through all the steps. Records stay in the order they were added, and taking 3
  // out of {3, 6} leaves 6.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.recno);
    EXPECT_EQ(ui::grid::toggle_record(selected, s.recno), s.now);
    EXPECT_EQ(selected, s.after);
  }
}

// The grid with its select-change callback and the dialog's selection-change commands noted.
class SelectionWindowTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    grid_.bSelectChange = [this](std::uint32_t rec, bool now) { changes_.push_back({rec, now}); };
    // Needs the dialog's window, so it can only be made after the base SetUp.
    commands_ = std::make_unique<gridtest::MessageRecorder>(dlg_.hwnd, std::vector<int>{WM_COMMAND});
  }
  void TearDown() override {
    // The recorder is tied to the dialog's window, so it is released before the base class tears
    // down.
    commands_.reset();
    GridWindowTest::TearDown();
  }
  int selection_commands() const {
    int n = 0;
    // WM_COMMAND carries the control's id in the low word of wParam and the notification in the
    // high word. Each match adds 1, and commands from other controls add 0.
    for (const auto& s : commands_->seen) n += LOWORD(s.w) == gridtest::kListId && HIWORD(s.w) == LBN_SELCHANGE;
    return n;
  }
  void click(int row) {
    SendMessageA(grid_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(row, 2));
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, cell_point(row, 2));
  }
  void space() {
    SendMessageA(grid_.hWnd(), WM_KEYDOWN, VK_SPACE, 1);
    SendMessageA(grid_.hWnd(), WM_KEYUP, VK_SPACE, 1);
  }
  // Whether the row is drawn selected: its current cell in the highlight colour.
  bool drawn_selected(int row) {
    // The pixels are read from the window, so outstanding painting has to be done first.
    pump_paint();
    const int x = grid_.column_starts()[std::size_t(grid_.Col_Pos - 1)];
    // A patch of 3 by 2 pixels just inside the cell's top left corner. With rows 16 pixels high,
    // row 2 is probed from y 33 up to, but not including, 35.
    const RECT cell{x + 1, row * grid_.row_height() + 1, x + 4, row * grid_.row_height() + 3};
    return has_colour(grid_.hWnd(), cell, GetSysColor(COLOR_HIGHLIGHT));
  }

  std::vector<std::pair<std::uint32_t, bool>> changes_;
  std::unique_ptr<gridtest::MessageRecorder> commands_;
};

class SelectionMultipleTest : public SelectionWindowTest {
 protected:
  // Set in the constructor because gtest runs it before SetUp, where the grid is prepared.
  SelectionMultipleTest() { grid_options_.multiple = true; }
};

TEST_F(SelectionMultipleTest, ClicksAndSpaceToggleRows) {
  EXPECT_EQ(grid_.Get_nMultipleSel(), 8);
  struct Step {
    const char* name;
    int row;        // clicked; -1: Space on the current row
    std::vector<std::uint32_t> selected;
    std::pair<std::uint32_t, bool> change;
  } steps[] = {
      {"a click selects row 2", 2, {3}, {3, true}},
      {"a click on row 5 adds it", 5, {3, 6}, {6, true}},
      {"Space on the current row takes it out", -1, {3}, {6, false}},
      {"Space again puts it back", -1, {3, 6}, {6, true}},
      {"a click on row 2 again takes it out", 2, {6}, {3, false}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    changes_.clear();
    // The recorder is not emptied between steps, so each step compares with the count before it.
    // More than one command for a step is accepted, but the callback must run exactly once.
    const int before = selection_commands();
    if (s.row >= 0) click(s.row); else space();
    EXPECT_EQ(grid_.aSelRecords, s.selected);
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0], s.change);
    EXPECT_GE(selection_commands(), before + 1);
    for (int r : {2, 5}) {
      SCOPED_TRACE(r);
      const std::uint32_t rec = std::uint32_t(r + 1);
      const bool in = std::find(s.selected.begin(), s.selected.end(), rec) != s.selected.end();
      EXPECT_EQ(grid_.IsSelectedRecord(rec), in);
      // The current row is highlighted even when its record is not selected: after Space takes
      // record 6 out, row 5 still shows the highlight.
      EXPECT_EQ(drawn_selected(r), in || grid_.navigator().current_row() == r);
    }
  }
  // Row 3 was never clicked, so this also shows that the pixel probe can tell a plain row from a
  // highlighted one.
  EXPECT_FALSE(drawn_selected(3));
}

TEST_F(SelectionWindowTest, SingleSelectionKeepsOneRow) {
  EXPECT_EQ(grid_.Get_nMultipleSel(), 0);
  // A record left in the list beforehand: the first click must empty it, and nothing may be added
  // later.
  grid_.aSelRecords = {9};
  struct Step {
    const char* name;
    int row;
  } steps[] = {{"a click on row 2", 2}, {"Space", -1}, {"a click on row 5", 5}, {"the same row again", 5}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.row >= 0) click(s.row); else space();
    EXPECT_TRUE(grid_.aSelRecords.empty());
    EXPECT_TRUE(changes_.empty());
    const int current = grid_.navigator().current_row();
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0), current);
    for (int r : {2, 5}) {
      SCOPED_TRACE(r);
      // Space leaves the current row where it is, so after the second step row 2 is still the one
      // highlighted.
      EXPECT_EQ(drawn_selected(r), r == current);
    }
  }
}

TEST_F(SelectionMultipleTest, TheClickVetoGetsTheClickedRowsRecord) {
  std::vector<std::uint32_t> asked;
  // Refuses record 4 alone and notes each record it is asked about.
  grid_.bLBDownBlock = [&asked](std::uint32_t rec) {
    asked.push_back(rec);
    return rec != 4;
  };
  struct Step {
    const char* name;
    int row;
    std::uint32_t asked;  // 0: not asked
    int current;
    std::vector<std::uint32_t> selected;
  } steps[] = {
      {"row 3 (record 4) refused", 3, 4, 0, {}},
      {"row 6 allowed", 6, 7, 6, {7}},
      {"the current row is not asked", 6, 0, 6, {}},
  };
  // Row 3 is record 4 and is refused, so row 0 stays current. Row 6 is record 7 and becomes
  // current and selected; clicking it again asks nothing but still takes record 7 out.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    asked.clear();
    selected_ = 0;
    SendMessageA(grid_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, cell_point(s.row, 2));
    // A refused click starts no auto-scroll either.
    EXPECT_EQ(grid_.auto_scroll.pressed_in_rows, s.current == s.row);
    SendMessageA(grid_.hWnd(), WM_LBUTTONUP, 0, cell_point(s.row, 2));
    EXPECT_EQ(asked, s.asked ? std::vector<std::uint32_t>{s.asked} : std::vector<std::uint32_t>{});
    EXPECT_EQ(grid_.navigator().current_row(), s.current);
    EXPECT_EQ(grid_.aSelRecords, s.selected);
    // The table must stand on the grid's current record after a refused click too.
    EXPECT_EQ(table_.table().recno(), grid_.current_record());
  }
}

}  // namespace
