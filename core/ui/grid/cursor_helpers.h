// Moving the grid's cell cursor across columns, as the windows that edit in the grid's cells
// do: by a number of columns, or to the next cell to edit after Enter, keeping that cell in
// view. The view is the list's horizontal scroll position, in pixels from the first column.
#pragma once

#include "core/ui/grid/kx_browse.h"

namespace ui {

// Moves the column cursor nCols columns right, or left when negative; it stays on the grid's
// columns (the filler column is never current).
void MOVE_CURSOR(KX_BROWSE& oBrowse, int nCols);

// Enter in an editable grid: from the last column to the first column of the next row, the
// view back at the start; otherwise to the next column (column 3 after column 1), the view
// scrolled until that column is wholly shown.
void MENTER(KX_BROWSE& oBrowse);

// True when column nCol (from 1) lies between the first and the last column wholly shown.
bool ENTRE(KX_BROWSE& oBrowse, int nCol);

}  // namespace ui
