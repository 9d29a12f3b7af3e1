#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/data/session.h"
#include "core/framework/gdi.h"
#include "core/ui/grid/grid_font.h"
#include "core/ui/grid/kx_browse.h"
#include "tests/core/ui/grid/own_grid_window.h"

namespace {

using gridtest::field_column;

class KX_BROWSELayoutTest : public gridtest::OwnGridTest {
 protected:
  void TearDown() override {
    XGLOBAL_FONT_NAME.reset();
    XGLOBAL_FONT_SIZE = 0;
    OwnGridTest::TearDown();
  }
  static std::vector<ui::grid::ColumnDesc> columns() {
    return {field_column("CODE", 'C', 70, "Código"), field_column("NUM", 'N', 60, "Monto"),
            field_column("CODE", 'C', gridtest::kCutWidth, "Corto")};
  }
  static LOGFONTA logfont(HFONT f) {
    LOGFONTA lf{};
    GetObjectA(f, sizeof lf, &lf);
    return lf;
  }
  int dpi() {
    HDC dc = GetDC(dlg_.hwnd);
    const int d = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(dlg_.hwnd, dc);
    return d;
  }
  int w_height(HFONT f) { return fw::text_extent(dlg_.hwnd, f, "W").cy; }
  HFONT dialog_font() { return reinterpret_cast<HFONT>(SendMessageA(dlg_.hwnd, WM_GETFONT, 0, 0)); }
  int bitmap_height(HBITMAP b) {
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    return info.bmHeight;
  }
};

TEST_F(KX_BROWSELayoutTest, OwnFontForOneLineRows) {
  XGLOBAL_FONT_NAME = "Arial";
  XGLOBAL_FONT_SIZE = 12;
  ASSERT_NO_FATAL_FAILURE(open(columns()));
  ASSERT_NE(grid_.font(), nullptr);
  EXPECT_NE(grid_.font(), dialog_font());
  const LOGFONTA lf = logfont(grid_.font());
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfHeight, -(12 * dpi() / 72));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(grid_.hWnd(), WM_GETFONT, 0, 0)), grid_.font());
  EXPECT_EQ(grid_.row_height(), std::max(16, w_height(grid_.font())));
  EXPECT_EQ(grid_.header_height(), w_height(grid_.font()) + 3);
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETITEMHEIGHT, 0, 0), grid_.row_height());
}

TEST_F(KX_BROWSELayoutTest, AFontSizesRowsAndHeader) {
  ASSERT_NO_FATAL_FAILURE(open(columns()));
  const int rows_before = grid_.rows();
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  ASSERT_EQ(grid_.current_record(), 3u);
  fw::GdiObject<HFONT> big(ui::grid::make_font({"Arial", 20}, dlg_.hwnd));
  grid_._Set_xhFont(big.get());
  pump_paint();
  const int h = w_height(big.get());
  ASSERT_GT(h, 16);
  EXPECT_EQ(grid_.font(), big.get());
  EXPECT_EQ(grid_.row_height(), h);
  EXPECT_EQ(grid_.header_height(), h + 3);
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETITEMHEIGHT, 0, 0), h);
  EXPECT_LT(grid_.rows(), rows_before);
  EXPECT_EQ(SendMessageA(grid_.hWnd(), LB_GETCOUNT, 0, 0), grid_.rows());
  RECT client{};
  GetClientRect(grid_.hWnd(), &client);
  EXPECT_GE(client.bottom, grid_.rows() * h);
  EXPECT_EQ(grid_.current_record(), 3u);
  EXPECT_EQ(grid_.navigator().current_row(), 2);
  for (int r = 0; r < grid_.rows(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(grid_.row_state(r), 1);
    EXPECT_EQ(bitmap_height(grid_.row_bitmap(r)), h);
  }
  // Without a font of its own the grid goes back to its standard font.
  grid_._Set_xhFont(nullptr);
  pump_paint();
  EXPECT_NE(grid_.font(), big.get());
  EXPECT_EQ(grid_.rows(), rows_before);
}

TEST_F(KX_BROWSELayoutTest, TwoLinesPerRow) {
  ui::KX_BROWSE::Options o;
  o.lines = 2;
  ASSERT_NO_FATAL_FAILURE(open({fixed_column('C', 80, "AB\rCD"), fixed_column('C', 80, "EF")}, o));
  EXPECT_EQ(grid_.font(), dialog_font());
  EXPECT_EQ(grid_.row_height(), (w_height(dialog_font()) + 1) * 2);
  const int rh = grid_.row_height();
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  struct Case {
    const char* name;
    int col;
    bool first_line, second_line;
  } cases[] = {
      {"a text with a break fills both lines", 1, true, true},
      {"a text without one stays on one, centred", 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int x0 = start(c.col) + 3, x1 = start(c.col + 1) - 1;
    // Row 1, not selected: the band at its top and the band near its bottom.
    EXPECT_EQ(list_has({x0, rh, x1, rh + 5}, ink), c.first_line);
    EXPECT_EQ(list_has({x0, 2 * rh - 6, x1, 2 * rh - 2}, ink), c.second_line);
    EXPECT_TRUE(list_has({x0, rh, x1, 2 * rh - 1}, ink));
  }
}

TEST_F(KX_BROWSELayoutTest, TooltipsFollowTallRows) {
  ui::KX_BROWSE::Options o;
  o.lines = 3;
  ASSERT_NO_FATAL_FAILURE(open(columns(), o));
  const int rh = grid_.row_height();
  ASSERT_EQ(rh, (w_height(dialog_font()) + 1) * 3);
  struct Case {
    const char* name;
    int y;
    const char* text;
  } cases[] = {
      {"top of row 1", rh + 2, "C00002"},
      {"bottom of row 1", 2 * rh - 3, "C00002"},
      {"row 2", 2 * rh + 2, "C00003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(grid_.hWnd(), WM_MOUSEMOVE, 0, MAKELPARAM(grid_.column_starts()[2] + 4, c.y));
    EXPECT_TRUE(grid_.tip_shown());
    EXPECT_EQ(grid_.tip_text(), c.text);
  }
  SendMessageA(grid_.hWnd(), WM_KILLFOCUS, 0, 0);
}

TEST_F(KX_BROWSELayoutTest, ThickColumnBorders) {
  ASSERT_NO_FATAL_FAILURE(open(columns()));
  grid_._THICKLINES({2});
  pump_paint();
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const int y = grid_.row_height() + 3;  // an unselected row
  struct Case {
    const char* name;
    int col;
    bool thick;
  } cases[] = {{"listed column", 2, true}, {"other column", 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int s = start(c.col);
    EXPECT_EQ(pixel(grid_.hWnd(), s, y), grey);
    EXPECT_EQ(pixel(grid_.hWnd(), s + 1, y) == grey, c.thick);
    EXPECT_EQ(pixel(grid_.hWnd(), s + 2, y) == grey, c.thick);
    EXPECT_NE(pixel(grid_.hWnd(), s + 3, y), grey);
  }
}

}  // namespace
