/*
 * Draws the cells that show bitmaps or brushes instead of text. test_pictures measures the
 * columns' bitmaps beforehand, and draw_picture_cell then picks by column type: listed pictures, a
 * system bitmap or a brush fill. Cell text supplies the numbers, which count from 1 for pictures
 * and brushes. Drawing is relative to the row's own bitmap, so vertical positions start at 0 and
 * depend only on the row height.
 */
#include "core/ui/grid/grid_cells.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/framework/errlog.h"
#include "core/winbridge/gdi_scopes.h"

namespace ui::grid {

namespace {

constexpr int kPictureInset = 2;      // side-by-side pictures and system bitmaps start here
constexpr int kSystemBitmapRow = 18;  // system bitmaps are placed as if this tall, less 2
constexpr int kBrushInset = 3;        // brush cells leave this much of the row above and below

// "1, 3" gives 1 and 3, and blank parts are skipped. A part that is not a number reads as 0, which
// draw_listed drops.
std::vector<int> listed_numbers(const std::string& text) {
  std::vector<int> out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string part(rest.substr(0, comma));
    if (part.find_first_not_of(' ') != std::string::npos) out.push_back(std::atoi(part.c_str()));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

void blit(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int clip_right) {
  // Cuts at the right edge only: a bitmap 16 wide at x 90 with the limit at 100 is copied 10 wide.
  const int shown = std::min(width, clip_right - x);
  if (shown <= 0) return;
  wb::MemoryDC mem(dc, bitmap);
  BitBlt(dc, x, y, shown, height, mem.get(), 0, 0, SRCCOPY);
}

void draw_listed(HDC dc, const std::vector<Picture>& pictures, const std::string& text, int start, int end,
                 int row_height) {
  std::vector<const Picture*> shown;
  for (int n : listed_numbers(text)) {
    if (n >= 1 && n <= int(pictures.size()) && pictures[std::size_t(n - 1)].bitmap) {
      shown.push_back(&pictures[std::size_t(n - 1)]);
    }
  }
  // Counts the pictures that can be drawn, not the numbers listed, so "1,9" with two pictures
  // still centres picture 1. In a column from 100 to 140 a picture 16 wide starts at 112.
  if (shown.size() == 1) {
    const Picture& p = *shown.front();
    blit(dc, p.bitmap, start + (end - start - p.width) / 2, (row_height - p.height) / 2, p.width, p.height, end);
    return;
  }
  int x = start + kPictureInset;
  for (const Picture* p : shown) {
    // Stops at the first picture of which less than about half would fit: 16 wide at x 134 reaches
    // its middle at 142, past an end of 140. One that fits by half is drawn and cut by blit.
    if (x + p->width / 2 > end) break;
    blit(dc, p->bitmap, x, (row_height - p->height) / 2, p->width, p->height, end);
    x += p->width;
  }
}

void draw_system_bitmap(HDC dc, int number, int start, int end, int row_height) {
  if (number <= 0) return;
  HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(number));
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  // A row 20 high gives y = (20 - 18 + 2) / 2 = 2, whatever the bitmap's real height.
  blit(dc, bitmap, start + kPictureInset, (row_height - kSystemBitmapRow + 2) / 2, info.bmWidth, info.bmHeight, end);
  // The handle was loaded here and is released here, once blit has returned and its memory DC is
  // gone.
  DeleteObject(bitmap);
}

}  // namespace

bool is_picture_type(char type) { return type == 'I' || type == 'J' || type == 'P'; }
bool is_brush_type(char type) { return type == 'A' || type == 'E'; }

std::vector<std::vector<Picture>> test_pictures(const std::vector<ColumnDesc>& columns, const std::string& name) {
  // Has one entry per column, empty for other types, so a column's position indexes both vectors.
  std::vector<std::vector<Picture>> out(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!is_picture_type(columns[i].type)) continue;
    for (std::size_t j = 0; j < columns[i].pictures.size(); ++j) {
      Picture p;
      BITMAP info{};
      HGDIOBJ h = columns[i].pictures[j];
      if (h && GetObjectType(h) == OBJ_BITMAP && GetObjectA(h, sizeof info, &info) != 0) {
        p = {static_cast<HBITMAP>(h), int(info.bmWidth), int(info.bmHeight)};
      } else {
        fw::QZ_ERRLOG("QZ_BROWSE:(" + name + ")-> Fehler hBitmap (j=" + std::to_string(j + 1) + ") ist kein Bitmap!");
      }
      out[i].push_back(p);
    }
  }
  return out;
}

bool shows_pictures(const std::vector<ColumnDesc>& columns) {
  // A picture column without pictures of its own, which shows system bitmaps, does not count,
  // whereas a brush column counts even without brushes.
  return std::any_of(columns.begin(), columns.end(), [](const ColumnDesc& c) {
    return (is_picture_type(c.type) && !c.pictures.empty()) || is_brush_type(c.type);
  });
}

bool draw_picture_cell(HDC dc, const ColumnDesc& col, const std::vector<Picture>& pictures, const std::string& text,
                       int start, int end, const RECT& cell, int row_height) {
  if (is_picture_type(col.type)) {
    if (!col.pictures.empty()) {
      draw_listed(dc, pictures, text, start, end, row_height);
    } else {
      draw_system_bitmap(dc, std::atoi(text.c_str()), start, end, row_height);
    }
    // True even when nothing was drawn, so a wrong number leaves the cell blank and is not printed
    // as text.
    return true;
  }
  if (is_brush_type(col.type) && !col.pictures.empty()) {
    const int n = std::atoi(text.c_str());
    if (n >= 1 && n <= int(col.pictures.size()) && col.pictures[std::size_t(n - 1)]) {
      RECT r{cell.left, kBrushInset, cell.right, row_height - kBrushInset};
      FillRect(dc, &r, static_cast<HBRUSH>(col.pictures[std::size_t(n - 1)]));
    }
    return true;
  }
  // Also reached by a brush column that has no brushes; its number is then drawn as text.
  return false;
}

}  // namespace ui::grid
