// The grid's window over an array: the rows are the array's elements.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/ui/grid/columns.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/row_text.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

using gridtest::kListId;

// Gives the text the first column holds for element i, zero-padded to five digits: code(7) is
// "A00007". Those six characters and the closing null fit the 8 bytes, and snprintf would cut a
// longer number instead of writing past them.
std::string code(int i) {
  char text[8];
  std::snprintf(text, sizeof text, "A%05d", i);
  return text;
}

// A dialog of its own, with a grid over an array in its list box.
class KX_BROWSEArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.ok);
    // Elements are numbered from 1 to match the grid's record numbers: element 2 is {"A00002",
    // 3.0} and shows in list row 1. The tests work out their expected cells from the same two
    // formulas.
    for (int i = 1; i <= 30; ++i)
      rows_.array()->push_back(xb::Value::new_array({xb::Value(code(i)), xb::Value(i * 1.5)}));
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDPRUEBA"));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 520, 380, SWP_SHOWWINDOW);
    SetWindowPos(GetDlgItem(dlg_.hwnd, kListId), nullptr, 40, 40, 380, 230, SWP_NOZORDER);
    // Set before Init, so that a selection made while the grid is being set up is noted too.
    grid_.Sel_Block = [this](std::uint32_t rec) { selected_ = rec; };
    ASSERT_TRUE(grid_.Init(dlg_, kListId, ui::grid::RowSource(rows_),
                           {ui::grid::array_column('C', 70, "Código"), ui::grid::array_column('N', 60, "Monto", "999.99")}, {}));
    pump_paint();
  }
  void TearDown() override {
    // An ASSERT in SetUp can return before the dialog exists, and TearDown still runs then.
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
  }
  void pump_paint() { gridtest::pump_paint(dlg_.hwnd, grid_.hWnd()); }
  ui::grid::RowText row(int r) {
    char buf[1024] = {};
    SendMessageA(grid_.hWnd(), LB_GETTEXT, WPARAM(r), LPARAM(buf));
    return ui::grid::parse_row_text(buf);
  }
  void key(WPARAM vk, bool ctrl = false) { gridtest::press_key(grid_.hWnd(), vk, ctrl); }

  fwtest::TestFrame frame_{"GRIDARRAYFRAME", "Rejillas"};
  xb::Value rows_ = xb::Value::new_array();
  fw::QZ_WDIALOG dlg_;
  ui::KX_BROWSE grid_;
  std::uint32_t selected_ = 0;
};

TEST_F(KX_BROWSEArrayTest, ElementsAreTheRows) {
  ASSERT_TRUE(grid_.array_mode());
  const int rows = grid_.rows();
  ASSERT_GE(rows, 10);
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCOUNT, 0, 0), rows);
  for (int r = 0; r < rows; ++r) {
    SCOPED_TRACE(r);
    // Reads the row back as the list box holds it; its record number is the element's number, one
    // more than the row.
    const auto parsed = row(r);
    EXPECT_EQ(parsed.recno, std::uint32_t(r + 1));
    ASSERT_EQ(parsed.cells.size(), 3u);  // with the filler
    EXPECT_EQ(parsed.cells[0].text, code(r + 1));
    EXPECT_EQ(parsed.cells[1].text, xb::transform(xb::Value((r + 1) * 1.5), "999.99"));
    EXPECT_EQ(parsed.cells[2].text.find_first_not_of(' '), std::string::npos);  // the filler is empty
    EXPECT_EQ(grid_.row_state(r), 1);  // painted
  }
}

// The steps run on one grid, each from where the last one left it. With 12 rows, Ctrl+End puts
// elements 19 to 30 on the page. Page up then gives 30 - 24 + 1 = 7 as the first element, and the
// current row stays the last, on element 18. The figures need a page of at most 15 rows, or the
// page up would stop at the top.
TEST_F(KX_BROWSEArrayTest, KeysMoveOverTheElements) {
  const int rows = grid_.rows();
  struct Step {
    const char* name;
    WPARAM key;
    bool ctrl;
    int times;
    std::uint32_t first, current;
  } steps[] = {
      {"down to the last row", VK_DOWN, false, rows - 1, 1, std::uint32_t(rows)},
      {"one more scrolls one element", VK_DOWN, false, 1, 2, std::uint32_t(rows + 1)},
      {"to the end", VK_END, true, 1, std::uint32_t(30 - rows + 1), 30},
      {"down at the end changes nothing", VK_DOWN, false, 1, std::uint32_t(30 - rows + 1), 30},
      {"page up", VK_PRIOR, false, 1, std::uint32_t(30 - 2 * rows + 1), std::uint32_t(30 - rows)},
      {"to the top", VK_HOME, true, 1, 1, 1},
      {"up at the top changes nothing", VK_UP, false, 1, 1, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    for (int i = 0; i < s.times; ++i) key(s.key, s.ctrl);
    pump_paint();
    EXPECT_EQ(grid_.navigator().row_recno(0), s.first);
    EXPECT_EQ(grid_.current_record(), s.current);
    EXPECT_EQ(selected_, s.current);
    EXPECT_EQ(row(grid_.navigator().current_row()).cells[0].text, code(int(s.current)));
    for (int r = 0; r < rows; ++r) EXPECT_EQ(grid_.row_state(r), 1) << "row " << r;
  }
}

TEST_F(KX_BROWSEArrayTest, RefreshShowsTheChangedArray) {
  key(VK_DOWN);
  key(VK_DOWN);
  // Both indexes count from 1, so this is the first field of the third element, shown in list row
  // 2. The array is changed after Init, and the grid has to read it again through REFRESHALL. Row
  // 2 is also the current one after the two downs, which shows that the refresh keeps the
  // position.
  rows_[3][1] = xb::Value("CAMBIO");
  rows_[1][1] = xb::Value("PRIMERO");
  grid_.REFRESHALL();
  pump_paint();
  EXPECT_EQ(row(0).cells[0].text, "PRIMERO");
  EXPECT_EQ(row(2).cells[0].text, "CAMBIO");
  EXPECT_EQ(grid_.navigator().current_row(), 2);
  EXPECT_EQ(grid_.current_record(), 3u);
}

}  // namespace
