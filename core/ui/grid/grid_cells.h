// Picture and brush cells. A picture cell (types I, J, P) lists the numbers of the column's
// pictures it shows ("1,3"), or, when the column has no pictures, holds the number of a system
// bitmap; a brush cell (types A, E) holds the number of the column's brush it is filled with.
#pragma once

#include <string>
#include <vector>

#include "core/ui/grid/columns.h"
#include "platform/win32/windows.h"

namespace ui::grid {

// A column's picture as the grid draws it; a handle that is not a bitmap is kept as none.
struct Picture {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
};

bool is_picture_type(char type);
bool is_brush_type(char type);

// The pictures of every column (none for columns of other types). A handle that is not a bitmap
// is logged under the grid's name and stored empty, so the other pictures keep their numbers.
std::vector<std::vector<Picture>> test_pictures(const std::vector<ColumnDesc>& columns, const std::string& name);
// Whether some column shows pictures or brushes.
bool shows_pictures(const std::vector<ColumnDesc>& columns);

// Draws the content of a picture or brush cell of `col` into the row's bitmap; false for a cell
// of another kind, which is drawn as text. `start` and `end` bound the column, `cell` is its
// text rectangle.
bool draw_picture_cell(HDC dc, const ColumnDesc& col, const std::vector<Picture>& pictures, const std::string& text,
                       int start, int end, const RECT& cell, int row_height);

}  // namespace ui::grid
