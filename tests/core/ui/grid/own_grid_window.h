// The grid window tests' dialog with a grid each test opens with its own columns and options.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "tests/core/ui/grid/grid_window.h"

namespace gridtest {

class OwnGridTest : public GridWindowTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(check_frame()); }
  // Opens the dialog with the grid; a second call closes the first pair and opens a new one, so
  // that the cases of a table each get a fresh grid. Callers stop on its failure
  // (ASSERT_NO_FATAL_FAILURE): the grid is not open then.
  void open(std::vector<ui::grid::ColumnDesc> cols, const ui::KX_BROWSE::Options& options = {}) {
    if (dlg_.hwnd) {
      DestroyWindow(dlg_.hwnd);
      grid_.~KX_BROWSE();  // before its dialog, from whose list it takes itself off
      new (&grid_) ui::KX_BROWSE();
      dlg_.~QZ_WDIALOG();
      new (&dlg_) fw::QZ_WDIALOG();
    }
    fwtest::drop_pending_quit();
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDPRUEBA"));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 520, 380, SWP_SHOWWINDOW);
    SetWindowPos(GetDlgItem(dlg_.hwnd, kListId), nullptr, 40, list_top_, 380, 230, SWP_NOZORDER);
    ASSERT_TRUE(grid_.Init(dlg_, kListId, &table_.table(), std::move(cols), options));
    pump_paint();
  }
  // A column whose cells all show `text`.
  static ui::grid::ColumnDesc fixed_column(char type, int width, const std::string& text) {
    ui::grid::ColumnDesc c;
    c.type = type;
    c.width = width;
    c.title = "T";
    c.value = [text](dbf::Table*) { return xb::Value(text); };
    return c;
  }
  // Where open() puts the template list; the header stands above it.
  int list_top_ = 40;
  // Whether any pixel of the list's rectangle has the colour.
  bool list_has(const RECT& r, COLORREF colour) { return has_colour(grid_.hWnd(), r, colour); }
};

}  // namespace gridtest
