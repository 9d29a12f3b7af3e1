#include <gtest/gtest.h>

#include <optional>
#include <utility>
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
  // The header of one title line of that text height: the inset, the band, the line, the foot.
  static int header_for(int text_height, int lines = 1) {
    return ui::kTitleInset + ui::kTitleBand + text_height * lines + ui::kTitleFoot;
  }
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
  EXPECT_EQ(grid_.header_height(), header_for(w_height(grid_.font())));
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
  EXPECT_EQ(grid_.header_height(), header_for(h));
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

// The rows of a rectangle of a device context that hold a pixel of the colour: {first, count}.
std::pair<int, int> ink_rows(HDC dc, const RECT& r, COLORREF colour) {
  int first = -1, count = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    bool ink = false;
    for (int x = r.left; x < r.right && !ink; ++x) ink = GetPixel(dc, x, y) == colour;
    if (!ink) continue;
    if (first < 0) first = y;
    ++count;
  }
  return {first, count};
}

// A title shows whole, accents over capitals and lower case and descenders below, in the font
// the user sets, however large: the rows of ink of the title in the header are those of the
// same text drawn freely in that font, and they lie between the band and the frame's foot.
TEST_F(KX_BROWSELayoutTest, TitlesShowTheirWholeText) {
  constexpr COLORREF kInk = RGB(0, 0, 200);  // the titles' own colour, which nothing else paints
  const std::string colour = "\t" + std::to_string(kInk);
  struct Case {
    const char* name;
    int points;  // 0: the grid's standard font
    std::string title;
    int lines;
  } cases[] = {
      {"standard font", 0, "Código" + colour, 1},
      {"12 points", 12, "ÁÉgjpqy" + colour, 1},
      {"20 points", 20, "Código" + colour, 1},
      {"two lines at 14 points", 14, "Fecha\rPágina" + colour, 2},
  };
  list_top_ = 100;  // room above the list for the tallest header
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.points > 0) {
      XGLOBAL_FONT_NAME = "Arial";
      XGLOBAL_FONT_SIZE = c.points;
    } else {
      XGLOBAL_FONT_NAME.reset();
      XGLOBAL_FONT_SIZE = 0;
    }
    auto col = field_column("CODE", 'C', 160, c.title);
    ASSERT_NO_FATAL_FAILURE(open({col}));
    TEXTMETRICA tm{};
    {
      HDC dc = GetDC(dlg_.hwnd);
      const HGDIOBJ old = SelectObject(dc, grid_.font());
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(dlg_.hwnd, dc);
    }
    if (c.points >= 20) {
      ASSERT_GT(tm.tmHeight, 24);
    }
    // The box holds the font's full height per line between the band and the foot.
    const int box = grid_.header_height() - ui::kTitleInset;
    EXPECT_GE(box - ui::kTitleBand - ui::kTitleFoot, int(tm.tmHeight) * c.lines);
    // The same text drawn freely in the grid's font: its rows of ink.
    const std::string text = ui::grid::title_text(c.title);
    const int width = 160, height = int(tm.tmHeight) * c.lines + 20;
    HDC screen = GetDC(dlg_.hwnd);
    HDC mem = CreateCompatibleDC(screen);
    fw::GdiObject<HBITMAP> bm(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(dlg_.hwnd, screen);
    const HGDIOBJ old_bm = SelectObject(mem, bm.get());
    const HGDIOBJ old_font = SelectObject(mem, grid_.font());
    RECT all{0, 0, width, height};
    FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, kInk);
    RECT tr{0, 10, width, height};
    DrawTextA(mem, text.c_str(), int(text.size()), &tr, DT_CENTER | DT_NOPREFIX | (c.lines == 1 ? DT_SINGLELINE : 0));
    const auto free = ink_rows(mem, all, kInk);
    SelectObject(mem, old_font);
    SelectObject(mem, old_bm);
    DeleteDC(mem);
    ASSERT_GT(free.second, 0);
    // The title in the header.
    const RECT l = grid_.list_rect();
    const int top = l.top - box;
    HDC dc = GetDC(dlg_.hwnd);
    const auto shown = ink_rows(dc, RECT{l.left + 1, top, l.left + 159, l.top}, kInk);
    ReleaseDC(dlg_.hwnd, dc);
    EXPECT_EQ(shown.second, free.second) << "rows of the title's text shown";
    EXPECT_GE(shown.first, top + ui::kTitleBand) << "ink under the band";
    EXPECT_LE(shown.first + shown.second, l.top - ui::kTitleFoot) << "ink on the foot";
  }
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
