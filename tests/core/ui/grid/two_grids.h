// Two grids on one dialog ("GRIDUNO" on list 700, "GRIDDOS" on list 710), each over a table of
// ten records, with the user's INI file in a folder of the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/framework/inifiles.h"
#include "core/ui/grid/kx_browse.h"
#include "tests/core/ui/grid/grid_window.h"

namespace gridtest {

constexpr int kFirstId = 700, kSecondId = 710;

class TwoGridsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.ok);
    fwtest::drop_pending_quit();
    saved_ini_ = fw::DLGGETINIFILENAME();
    fw::DLGSETINIFILENAME((frame_.dir.path() / "USUARIO.INI").string());
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDDOS"));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 700, 380, SWP_SHOWWINDOW);
    for (auto [grid, id, table, name] : {std::tuple{&first_, kFirstId, &one_, "GRIDUNO"},
                                         std::tuple{&second_, kSecondId, &two_, "GRIDDOS"}}) {
      std::vector<ui::grid::ColumnDesc> cols = {field_column("CODE", 'C', 70, "C\xF3" "digo"),
                                                field_column("NUM", 'N', 60, "Monto"),
                                                field_column("CODE", 'C', 50, "Otra")};
      ui::KX_BROWSE::Options o;
      o.name = name;
      ASSERT_TRUE(grid->Init(dlg_, id, &table->table(), cols, o));
    }
  }
  void TearDown() override {
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
    fw::DLGSETINIFILENAME(saved_ini_);
  }

  fwtest::TestFrame frame_{"GRIDTESTFRAME", "Rejillas"};
  GridTable one_{numbered_rows(10)}, two_{numbered_rows(10)};
  fw::QZ_WDIALOG dlg_;
  ui::KX_BROWSE first_, second_;
  std::string saved_ini_;
};

}  // namespace gridtest
