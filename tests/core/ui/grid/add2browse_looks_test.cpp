/*
 * Tests the looks that the browse mixin gives a grid: the font saved for a user and the colours
 * chosen for each column. The fixture prepares a demo company, lets the base build the grid
 * window, and attaches the mixin to it with BROWMARKS. Each test then changes the looks, pumps the
 * painting, and checks both the state behind the grid and the pixels on screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/framework/gdi.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/grid_font.h"
#include "core/ui/grid/row_text.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/support/demo_company.h"

namespace {

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 200),
                   kYellow = RGB(250, 250, 0);

class ADD2BROWSELooksTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    // The company and its code come before the base's SetUp, so the grid is created with them in
    // place; save_font writes its records for the same code.
    testsupport::use_demo_company(company_);
    XU_COMP = "01";
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    ui::ADD2BROWSE::BrowMarksArgs a;
    a.orders = {{1, "CODE"}};
    mixin_.BROWMARKS(grid_, table_.table(), a);
    pump_paint();
  }
  void TearDown() override {
    GridWindowTest::TearDown();
    data::reset_session_globals();
  }
  // Adds one saved-font record. The style is part of the face text, as in "Arial BOLD", and the
  // record belongs to one user and one list.
  void save_font(int user, const std::string& face, double size, int list = gridtest::kListId) {
    data::KeepArea area;
    data::ScopedTable t(USE(nullptr, "F_BROWSE", "F_BROWSE", false));
    ASSERT_TRUE(t);
    dbf::Table& f = t->table();
    f.append_blank();
    f.put("NEGOCIO", xb::Value("01"));
    f.put("DIALOGO", xb::Value(""));
    f.put("N_USER", xb::Value(double(user)));
    f.put("N_LIST", xb::Value(double(list)));
    f.put("T_FONT", xb::Value(face));
    f.put("T_SIZE", xb::Value(size));
    f.commit();
  }
  std::string list_item(int row) {
    const LRESULT n = SendMessageA(grid_.hWnd(), LB_GETTEXTLEN, WPARAM(row), 0);
    // LB_GETTEXT also writes a closing zero, which the length leaves out: the buffer gets one
    // character more and loses it again afterwards.
    std::string s(std::size_t(n) + 1, '\0');
    SendMessageA(grid_.hWnd(), LB_GETTEXT, WPARAM(row), LPARAM(s.data()));
    s.resize(std::size_t(n));
    return s;
  }

  testsupport::DemoCompany company_{{"F_BROWSE"}};
  ui::ADD2BROWSE mixin_;
};

TEST_F(ADD2BROWSELooksTest, SavedGridFontOfTheUser) {
  save_font(7, "Arial BOLD", 14);
  save_font(9, "Courier New ITALIC", 10);
  save_font(8, "Arial", 20, gridtest::kListId + 1);  // another list of the dialog
  struct Case {
    int user;
    bool found;
    const char* face;
    int weight;
    bool italic;
    // User 8 has a record, but for another list id, so the message must leave this grid's font and
    // row count alone.
    double points;
  } cases[] = {
      {7, true, "Arial", 700, false, 14},
      {9, true, "Courier New", FW_NORMAL, true, 10},
      {8, false, "", 0, false, 0},
  };
  HDC dc = GetDC(dlg_.hwnd);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(dlg_.hwnd, dc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ui::grid::set_window_user(dlg_.hwnd, c.user);
    const HFONT before = grid_.font();
    const int rows_before = grid_.rows();
    // Moves the selection on, so that the check at the end shows that the new font keeps the
    // current record and doesn't jump back to the top.
    grid_.scroll(ui::grid::ScrollMode::LineDown);
    const std::uint32_t current = grid_.current_record();

    SendMessageA(grid_.hWnd(), ui::kMsgLoadSavedFont, 0, 0);
    pump_paint();
    if (!c.found) {
      EXPECT_EQ(grid_.font(), before);
      EXPECT_EQ(grid_.rows(), rows_before);
      continue;
    }
    ASSERT_NE(mixin_.grid_font(), nullptr);
    EXPECT_EQ(grid_.font(), mixin_.grid_font());
    LOGFONTA lf{};
    GetObjectA(grid_.font(), sizeof lf, &lf);
    EXPECT_STREQ(lf.lfFaceName, c.face);
    EXPECT_EQ(lf.lfWeight, c.weight);
    EXPECT_EQ(lf.lfItalic != 0, c.italic);
    // A negative height asks for a character height, not a cell height. At 96 dots per inch, 14
    // points give 14 * 96 / 72 = 18.67, cut to -18.
    EXPECT_EQ(lf.lfHeight, -int(c.points * dpi / 72));
    const int h = fw::text_extent(dlg_.hwnd, grid_.font(), "W").cy;
    // A small font doesn't shrink the rows below 16 pixels, and the list box must use the same
    // height as the grid, or clicks and painting would disagree on the row.
    EXPECT_EQ(grid_.row_height(), std::max(16, h));
    EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETITEMHEIGHT, 0, 0), grid_.row_height());
    EXPECT_EQ(grid_.current_record(), current);
  }
  // Windows expects a window's properties to be removed before the window is destroyed.
  RemovePropA(dlg_.hwnd, ui::grid::kUserProperty);
}

TEST_F(ADD2BROWSELooksTest, ColourBlockColoursEveryColumn) {
  std::vector<int> asked;
  const ui::KX_BROWSE* seen = nullptr;
  // The selector gets a column's initial pair number and returns the one to use: here 1 and 2
  // change places, and the rest become 0, which means the system's colours. Pairs count from 1 and
  // hold the text colour first, then the background.
  mixin_.COLOR_BLOCK(
      [&](const ui::KX_BROWSE& g, int initial) {
        seen = &g;
        asked.push_back(initial);
        return initial == 1 ? 2 : initial == 2 ? 1 : 0;
      },
      {{kRed, kGreen}, {kBlue, kYellow}});
  pump_paint();
  EXPECT_EQ(seen, &grid_);
  for (int initial : {1, 2, 3, 4}) {
    SCOPED_TRACE(initial);
    EXPECT_NE(std::find(asked.begin(), asked.end(), initial), asked.end());
  }
  const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  // The row's text in the list box carries the colours of its columns, so they can be checked
  // apart from the painting. Column 1 shows the difference: its text carries yellow, but the sort
  // tint is what gets painted.
  const auto row = ui::grid::parse_row_text(list_item(1));
  ASSERT_GE(row.colours.size(), 4u);
  struct Case {
    const char* name;
    int col;
    COLORREF background, text, painted_background, painted_text;
  } cases[] = {
      // The sort column keeps its tint and takes its own text colour.
      {"the sort column, pair 2", 1, kYellow, kBlue, ui::kSortColumnColour, kBlue},
      {"pair 1", 2, kGreen, kRed, kGreen, kRed},
      {"outside the table: the system's", 3, window, text, window, text},
  };
  const int y0 = grid_.row_height(), y1 = 2 * grid_.row_height() - 1;  // row 1, not selected
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row.colours[std::size_t(c.col - 1)].background, c.background);
    EXPECT_EQ(row.colours[std::size_t(c.col - 1)].text, c.text);
    // Stays a little inside the column, so that the pixels of its neighbours aren't taken for its
    // own.
    const RECT cell{start(c.col) + 2, y0, start(c.col + 1) - 1, y1};
    EXPECT_TRUE(has_colour(grid_.hWnd(), cell, c.painted_background));
    EXPECT_TRUE(has_colour(grid_.hWnd(), cell, c.painted_text));
  }
  EXPECT_FALSE(has_colour(grid_.hWnd(), {start(3) + 2, y0, start(4) - 1, y1}, kRed));
}

TEST_F(ADD2BROWSELooksTest, ColourBlockWithoutSelectorGivesTheSystemColours) {
  // The pair is given but nothing selects it, so it must not show up: neither in the row's text
  // nor, for column 2, as green on the screen.
  mixin_.COLOR_BLOCK({}, {{kRed, kGreen}});
  pump_paint();
  const auto row = ui::grid::parse_row_text(list_item(1));
  ASSERT_GE(row.colours.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row.colours[i].background, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(row.colours[i].text, GetSysColor(COLOR_WINDOWTEXT));
  }
  EXPECT_FALSE(has_colour(grid_.hWnd(), {start(2) + 2, grid_.row_height(), start(3) - 1, 2 * grid_.row_height() - 1},
                          kGreen));
}

}  // namespace
