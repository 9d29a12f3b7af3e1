/*
 * Checks the drawing of picture and brush columns by reading pixels back from the painted grid.
 * Each case opens a grid with coloured bitmaps or brushes in its second column, then looks for
 * those colours in row 1. Positions are measured from the start of that column, which open_with()
 * verifies to be 40 pixels wide. The fixture owns the GDI handles, and the grid gets only plain
 * handles.
 */
#include "core/ui/grid/grid_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/gdi.h"
#include "tests/core/ui/grid/own_grid_window.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr int kSide = 16, kTall = 10;
constexpr int kPictureColumn = 40;

// A grid whose second column shows pictures or brushes; the first is a plain code.
class GridCellsTest : public gridtest::OwnGridTest {
 protected:
  HBITMAP square(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would lose the colours.
    HBITMAP b = CreateCompatibleBitmap(screen, kSide, kTall);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, b);
    fw::GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    RECT r{0, 0, kSide, kTall};
    FillRect(mem, &r, brush.get());
    // A bitmap can be selected into only one device context at a time, so it must be released here
    // before the grid can draw with it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // The fixture keeps ownership, so the returned handle is borrowed and stays valid across the
    // cases of a test.
    bitmaps_.emplace_back(b);
    return b;
  }
  HBRUSH brush(COLORREF colour) {
    brushes_.emplace_back(CreateSolidBrush(colour));
    return brushes_.back().get();
  }
  void open_with(char type, const std::string& text, std::vector<HGDIOBJ> pictures) {
    auto c = fixed_column(type, kPictureColumn, text);
    c.pictures = std::move(pictures);
    ASSERT_NO_FATAL_FAILURE(open({gridtest::field_column("CODE", 'C', 70, "Código"), c}));
    ASSERT_EQ(start(3) - start(2), kPictureColumn);
  }
  // Where in the picture column (x from its start) a colour shows on row 1, which is not
  // selected; {-1, -1} when nowhere.
  std::pair<int, int> span(COLORREF colour) {
    // The middle of row 1 crosses a picture that is centred vertically, so one line of pixels is
    // enough to find its left and right ends.
    const int y = grid_.row_height() + grid_.row_height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < kPictureColumn; ++x) {
      if (pixel(grid_.hWnd(), start(2) + x, y) == colour) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }
  std::vector<fw::GdiObject<HBITMAP>> bitmaps_;
  std::vector<fw::GdiObject<HBRUSH>> brushes_;
};

TEST_F(GridCellsTest, PictureCellsShowTheListedPictures) {
  struct Case {
    const char* name;
    std::string text;
    std::pair<int, int> red, green, blue;
  } cases[] = {
      {"three of 16 pixels in 40: the third's middle would pass the end", "1,2,3", {2, 17}, {18, 33}, {-1, -1}},
      {"a single picture is centred", "2", {-1, -1}, {12, 27}, {-1, -1}},
      {"numbers outside the list are skipped", "5,3,0", {-1, -1}, {-1, -1}, {12, 27}},
      {"side by side in the order listed", "3,1", {18, 33}, {-1, -1}, {2, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_with('I', c.text, {square(kRed), square(kGreen), square(kBlue)}));
    EXPECT_TRUE(grid_.shows_pictures());
    // Several pictures start 2 pixels in and follow each other without a gap: 2 to 17, then 18 to
    // 33. A third would begin at 34 with its middle at 42, past the column's 40. A lone picture is
    // centred from (40 - 16) / 2 = 12, and numbers outside the list do not count towards the
    // layout.
    EXPECT_EQ(span(kRed), c.red);
    EXPECT_EQ(span(kGreen), c.green);
    EXPECT_EQ(span(kBlue), c.blue);
    // Centred vertically.
    const int x = start(2) + (c.red.first >= 0 ? c.red.first : c.green.first >= 0 ? c.green.first : c.blue.first);
    // The pixel just above the picture must be background and the first one inside must not, which
    // fixes the top edge exactly.
    const int top = grid_.row_height() + (grid_.row_height() - kTall) / 2;
    EXPECT_EQ(pixel(grid_.hWnd(), x, top - 1), GetSysColor(COLOR_WINDOW));
    EXPECT_NE(pixel(grid_.hWnd(), x, top), GetSysColor(COLOR_WINDOW));
  }
}

TEST_F(GridCellsTest, AHandleThatIsNotABitmapIsLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    std::pair<int, int> green;
  } cases[] = {
      // Picture 2 is a brush: the list keeps its place, so 3 is still the green one.
      {"listed with a picture", "2,3", {12, 27}},
      {"listed alone", "2", {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_with('J', c.text, {square(kRed), brush(kBlue), square(kGreen)}));
    // The green picture sits at 12 to 27, centred as if it were alone, so the brush takes up no
    // room in the cell although it keeps its number.
    EXPECT_EQ(span(kGreen), c.green);
    EXPECT_EQ(span(kBlue), std::make_pair(-1, -1));
    EXPECT_EQ(span(kRed), std::make_pair(-1, -1));
  }
}

TEST_F(GridCellsTest, BrushCellsFillWithTheNumberedBrush) {
  struct Case {
    const char* name;
    std::string text;
    COLORREF fill;
  } cases[] = {
      {"brush 2", "2", kGreen},
      {"brush 1", "1", kRed},
      {"no such brush", "3", GetSysColor(COLOR_WINDOW)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_with('A', c.text, {brush(kRed), brush(kGreen)}));
    EXPECT_TRUE(grid_.shows_pictures());
    const int rh = grid_.row_height();
    const int x = start(2) + kPictureColumn / 2;
    // The fill leaves three pixels free at the top and bottom of the row. With a row height of 20
    // it would run from 23 to 36, with background at 22 and 37.
    EXPECT_EQ(pixel(grid_.hWnd(), x, rh + 3), c.fill);
    EXPECT_EQ(pixel(grid_.hWnd(), x, 2 * rh - 4), c.fill);
    EXPECT_EQ(pixel(grid_.hWnd(), x, rh + 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(pixel(grid_.hWnd(), x, 2 * rh - 3), GetSysColor(COLOR_WINDOW));
  }
}

TEST_F(GridCellsTest, WithoutPicturesASystemBitmap) {
  struct Case {
    const char* name;
    std::string text;
    bool drawn;
  } cases[] = {{"the check mark", "32760 ", true}, {"zero draws nothing", "0 ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_with('P', c.text, {}));
    // Type 'P' with an empty picture list draws a system bitmap chosen by number, and this does
    // not count as showing pictures.
    EXPECT_FALSE(grid_.shows_pictures());
    const int rh = grid_.row_height();
    const int top = rh + (rh - 18 + 2) / 2;
    // Anything but the window colour left of the column's middle, and never the text "32760".
    bool any = false;
    // Scans 13 pixels across, from 2 to 14 within the column, which is left of its middle at 20.
    for (int y = top; y < 2 * rh - 1; ++y)
      for (int x = start(2) + 2; x < start(2) + 2 + 13; ++x) any = any || pixel(grid_.hWnd(), x, y) != GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(any, c.drawn);
    EXPECT_EQ(pixel(grid_.hWnd(), start(2) + 1, top), GetSysColor(COLOR_WINDOW));
  }
}

TEST_F(GridCellsTest, TextColumnsShowNoPictures) {
  ASSERT_NO_FATAL_FAILURE(open({gridtest::field_column("CODE", 'C', 70, "Código")}));
  EXPECT_FALSE(grid_.shows_pictures());
}

}  // namespace
