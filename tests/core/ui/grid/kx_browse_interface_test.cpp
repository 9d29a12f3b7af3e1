/*
 * Drives one grid over a test table through its getters and setters, with a table of cases for
 * each. The reader test scrolls down one line, gathers the values in one go and compares them with
 * the expected ones. The setter test runs its cases in order on the same grid: it calls a setter,
 * repaints, and lets a getter or a pixel on the screen tell whether the change took hold. Later
 * cases start from what earlier ones left, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ui/grid/kx_browse.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

using gridtest::kListId;

class KX_BROWSEInterfaceTest : public gridtest::GridWindowTest {
 protected:
  // A pixel of row `row` in column `col` (from 1), off the text.
  COLORREF cell_pixel(int row, int col) {
    // Two pixels in from the column's start and one below the row's top, which misses the column's
    // border line as well as the text, so the pixel is the cell's background.
    return pixel(grid_.hWnd(), start(col) + 2, row * grid_.row_height() + 1);
  }
  void redraw() {
    // RDW_UPDATENOW paints before the call returns; the pump afterwards handles what that painting
    // left in the queue.
    RedrawWindow(grid_.hWnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pump_paint();
  }
};

TEST_F(KX_BROWSEInterfaceTest, ReadersTellTheGridsState) {
  // Moves to record 2 on list row 1, so that a getter mixing up the row, counted from 0, and the
  // record, counted from 1, gives a wrong number.
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  const int rh = grid_.row_height();
  // The getters run while this array is being built, so they all see the same state. Points are
  // given in pixels: 3 * rh + 2 lies two pixels inside row 3, which shows record 4, while 100 * rh
  // is below the last row and gives 0.
  struct Case {
    const char* name;
    long long got, want;
  } cases[] = {
      {"edit control id", grid_.Get_EDITCONTROL_ID(), 1606 + kListId},
      {"list id", grid_.Get_L_ID(), kListId},
      {"current list row", grid_.Get_LBCURSEL(), 1},
      {"visible rows", grid_.Get_nGesamt(), grid_.rows()},
      {"list lines", grid_.Get_LBLines(), grid_.rows()},
      {"logical count", grid_.Get_zSatz(), 1000000},
      {"current record", grid_.Get_nRecNo(), 2},
      {"scroll bar id", grid_.Get_ScrollID(), GetDlgCtrlID(grid_.scroll_bar())},
      {"work area", grid_.Get_SelBereich(), table_.table().area()},
      {"order", grid_.Get_Order(), table_.table().order_number()},
      {"cell column", grid_.GetCellPos(), 1},
      {"record under row 3", grid_.Get_nCurRecord(3 * rh + 2), 4},
      {"record below the rows", grid_.Get_nCurRecord(100 * rh), 0},
      {"column of initial number 2", grid_.GetInitColumn(2), 2},
      {"column of no initial number", grid_.GetInitColumn(99), 1},
      {"width of column 2", grid_.Get_ColWidth(2), 60},
      {"width outside", grid_.Get_ColWidth(40), 0},
      {"first column in view", grid_.leftVisible(), 1},
      {"last column in view", grid_.rightVisible(), 4},
      {"records of the rows outside edit mode", long(grid_.GetListRecords().size()), 0},
      {"multiple selection", grid_.Get_nMultipleSel(), 0},
      {"physical record", grid_.GET_PHYSICAL_REC(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(grid_.Get_ColTitle(2), " Monto");  // titles get a leading blank at set-up
  EXPECT_EQ(grid_.Get_hWnd(), grid_.hWnd());
  EXPECT_TRUE(grid_.Get_cnFirstKey().is_nil());
  // listrecno with select makes the row current.
  EXPECT_EQ(grid_.listrecno(4), 5u);
  // Asking for the record of row 4 gave 5 but left record 2 current; only the call with true moves
  // the grid there.
  EXPECT_EQ(grid_.current_record(), 2u);
  EXPECT_EQ(grid_.listrecno(4, true), 5u);
  EXPECT_EQ(grid_.current_record(), 5u);
}

TEST_F(KX_BROWSEInterfaceTest, SettersChangeWhatTheGridShows) {
  const COLORREF manual = RGB(10, 200, 10), mark = RGB(0, 0, 255);
  // Here the calls are stored, not run: set and shows wait for the loop, so a check reads the grid
  // after its own change. Where a setter takes a packed value, the low word comes first:
  // MAKELPARAM(1, 90) is column 1 at 90 pixels, and MAKELPARAM(8, 0) makes the multiple selection
  // 8.
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<bool()> shows;
  } cases[] = {
      {"a column's width", [&] { grid_._Set_ColWidth(MAKELPARAM(1, 90)); },
       [&] { return grid_.Get_ColWidth(1) == 90 && start(2) == 90; }},
      {"a manual colour for the selected row", [&] { grid_._Set_nManualColor(manual); },
       [&] { return cell_pixel(0, 3) == manual && cell_pixel(1, 3) == GetSysColor(COLOR_WINDOW); }},
      {"back to the system's colour", [&] { grid_._Set_nManualColor(std::nullopt); },
       [&] { return cell_pixel(0, 3) == GetSysColor(COLOR_WINDOW); }},
      {"cell cursor off: the whole row highlighted", [&] { grid_._SHOWCURSOR(false); },
       [&] { return cell_pixel(0, 3) == GetSysColor(COLOR_HIGHLIGHT) && cell_pixel(1, 3) == GetSysColor(COLOR_WINDOW); }},
      {"cell cursor on again", [&] { grid_._SHOWCURSOR(true); },
       [&] { return cell_pixel(0, 3) == GetSysColor(COLOR_WINDOW) && cell_pixel(0, 1) == GetSysColor(COLOR_HIGHLIGHT); }},
      {"the cell highlight's brush", [&] { grid_._Set_CellHighLight(true, mark); },
       [&] { return cell_pixel(0, 1) == mark; }},
      {"cut-text mode off: no cut columns", [&] { grid_._Set_CutTextMode(false); },
       [&] { return grid_.truncated_columns(1) == ","; }},
      {"cut-text mode on", [&] { grid_._Set_CutTextMode(true); },
       [&] { return grid_.truncated_columns(1).find(",3,") != std::string::npos; }},
      {"a new title", [&] { grid_.Set_NewColTitle(2, "Importe"); }, [&] { return grid_.Get_ColTitle(2) == "Importe"; }},
      {"a new type", [&] { grid_.Set_NewColAttrib(2, 'C'); }, [&] { return grid_.Get_aDBFelder()[1].type == 'C'; }},
      {"a new edit mode", [&] { grid_.Set_NewColMode(2, 1); }, [&] { return grid_.Get_aDBFelder()[1].edit_mode == 1; }},
      {"multiple selection on", [&] { grid_._Set_nMultipleSel(MAKELPARAM(8, 0)); },
       [&] { return grid_.Get_nMultipleSel() == 8; }},
      {"multiple selection off", [&] { grid_._Set_nMultipleSel(MAKELPARAM(0, 0)); },
       [&] { return grid_.Get_nMultipleSel() == 0; }},
      {"a filter: the top is the first record it takes",
       [&] {
         // The filter takes even record numbers only. Going to position 1 then passes over record
         // 1 and stops at record 2.
         grid_._Set_bFilter([](std::uint32_t r) { return r % 2 == 0; });
         grid_.scroll(ui::grid::ScrollMode::Absolute, 1);
       },
       [&] { return grid_.current_record() == 2u; }},
      {"another order, the record kept on its row",
       [&] {
         // Takes off the filter left by the case before, then goes to the top and one line down,
         // so that record 2 stands on row 1. The change to order 2 must leave both as they are.
         grid_._Set_bFilter(nullptr);
         grid_.scroll(ui::grid::ScrollMode::Absolute, 1);
         grid_.scroll(ui::grid::ScrollMode::LineDown);
         grid_._Set_nIndOrder(MAKELPARAM(2, 0));
       },
       [&] { return grid_.Get_Order() == 2 && grid_.current_record() == 2u && grid_.navigator().current_row() == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    // Several checks read pixels, which still show the old state until the list has been painted
    // again.
    redraw();
    EXPECT_TRUE(c.shows());
  }
}

}  // namespace
