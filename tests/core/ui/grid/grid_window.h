// A framework dialog with a grid over 40 records, for the tests of the grid's window.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "core/ui/grid/kx_browse.h"
#include "tests/core/framework/test_frame.h"
#include "tests/core/ui/grid/grid_fixture.h"
#include "tests/support/win_test.h"

namespace gridtest {

constexpr int kListId = 700;
constexpr int kCutWidth = 24;  // too narrow for a code of six characters

// Pumps until nothing waits to be painted: the dialog, the list and any other window of the
// thread.
inline void pump_paint(HWND dialog, HWND list) {
  UpdateWindow(dialog);
  UpdateWindow(list);
  EXPECT_TRUE(testsupport::pump_until([dialog, list] {
    return !GetUpdateRect(dialog, nullptr, FALSE) && !GetUpdateRect(list, nullptr, FALSE) &&
           !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT);
  }, std::chrono::seconds(5))) << "a paint still pending";
}

// A key pressed and let go on a window, with Ctrl held or not.
inline void press_key(HWND h, WPARAM vk, bool ctrl = false) {
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(state);
  SendMessageA(h, WM_KEYDOWN, vk, 1);
  SendMessageA(h, WM_KEYUP, vk, 1);
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
}

// Whether a colour shows anywhere in a rectangle of a window's client area.
inline bool has_colour(HWND h, const RECT& r, COLORREF colour) {
  HDC dc = GetDC(h);
  bool found = false;
  for (int y = r.top; y < r.bottom && !found; ++y)
    for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == colour;
  ReleaseDC(h, dc);
  return found;
}

using ui::grid::field_column;

// CODE, NUM, CODE again in a column too narrow for it, and a caller's column with a tooltip of
// its own.
class GridWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(check_frame());
    fwtest::drop_pending_quit();
    ASSERT_TRUE(dlg_.Init(nullptr, "GRIDPRUEBA"));
    SetWindowPos(dlg_.hwnd, HWND_TOP, 20, 20, 520, 380, SWP_SHOWWINDOW);
    SetWindowPos(GetDlgItem(dlg_.hwnd, kListId), nullptr, 40, 40, 380, 230, SWP_NOZORDER);
    std::vector<ui::grid::ColumnDesc> cols = {field_column("CODE", 'C', 70, "Código"),
                                              field_column("NUM", 'N', 60, "Monto"),
                                              field_column("CODE", 'C', kCutWidth, "Corto")};
    ui::grid::ColumnDesc tip;
    tip.type = 'B';
    tip.width = 60;
    tip.title = "Nombre";
    tip.value = [](dbf::Table*) { return xb::Value("Juan|Juan P\xE9rez"); };
    cols.push_back(tip);
    cols[1].picture = "999,999";
    cols[1].head_block = [this] { ++head_clicks_; };
    grid_.Nub_Block = [this](std::uint32_t rec) {
      nubbed_.push_back(rec);
      return xb::Value("");
    };
    grid_.Nub_Click_Block = [this](std::uint32_t rec) { nub_clicked_ = rec; };
    grid_.Sel_Block = [this](std::uint32_t rec) { selected_ = rec; };
    ASSERT_TRUE(grid_.Init(dlg_, kListId, &table_.table(), cols, grid_options_));
    pump_paint();
  }
  void TearDown() override {
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
  }
  // Fails the test, with the boxes the frame showed, when the frame did not start. A SetUp that
  // goes on after a failure here would work a grid that was never opened.
  void check_frame() {
    for (const auto& m : frame_.boxes.messages()) ADD_FAILURE() << m.title << ": " << m.text;
    ASSERT_TRUE(frame_.ok);
  }
  // Pumps until nothing waits to be painted: the header and nub on the dialog, the rows in the
  // list and any other window of the thread.
  void pump_paint() { gridtest::pump_paint(dlg_.hwnd, grid_.hWnd()); }
  std::uint32_t first_record() { return grid_.navigator().row_recno(0); }
  // Narrows the list, as a window's resize anchor narrows it, until columns 3 and 4 are out of
  // view, so that it scrolls sideways; the width of its client area.
  int narrow_list() {
    SetWindowPos(grid_.hWnd(), nullptr, 0, 0, 150, 200, SWP_NOMOVE | SWP_NOZORDER);
    RECT r{};
    GetClientRect(grid_.hWnd(), &r);
    EXPECT_LT(r.right, start(4));  // column 3 is cut off
    return r.right;
  }
  int view() const { return GetScrollPos(grid_.hWnd(), SB_HORZ); }
  int start(int col) const { return grid_.column_starts()[std::size_t(col - 1)]; }
  void key(WPARAM vk, bool ctrl = false) { press_key(grid_.hWnd(), vk, ctrl); }
  // Client point of the list in a row and column (a position from 1).
  LPARAM cell_point(int row, int col) {
    const int x = grid_.column_starts()[std::size_t(col - 1)] + 4;
    return MAKELPARAM(x, row * grid_.row_height() + 3);
  }
  COLORREF pixel(HWND h, int x, int y) {
    HDC dc = GetDC(h);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
  }
  bool has_colour(HWND h, const RECT& r, COLORREF colour) { return gridtest::has_colour(h, r, colour); }

  fwtest::TestFrame frame_{"GRIDTESTFRAME", "Rejillas"};
  gridtest::GridTable table_{gridtest::numbered_rows(40)};
  fw::QZ_WDIALOG dlg_;
  ui::KX_BROWSE grid_;
  ui::KX_BROWSE::Options grid_options_;  // a derived fixture's constructor may change them
  std::vector<std::uint32_t> nubbed_;
  std::uint32_t nub_clicked_ = 0, selected_ = 0;
  int head_clicks_ = 0;
};

}  // namespace gridtest
