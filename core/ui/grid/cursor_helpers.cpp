/*
 * Moves the column cursor and scrolls the view sideways to follow it. MOVE_CURSOR and MENTER both
 * end in set_column, which keeps the position within the real columns and redraws only on a
 * change. MENTER first asks ENTRE whether the next column fits the view.
 */
#include "core/ui/grid/cursor_helpers.h"

#include <algorithm>

namespace ui {

namespace {

// The last column the cursor may stand on.
int last_column(const KX_BROWSE& b) { return std::max(1, int(b.columns().size()) - 1); }

int view_width(const KX_BROWSE& b) {
  RECT r{};
  GetClientRect(b.hWnd(), &r);
  return r.right - r.left;
}

int view_left(const KX_BROWSE& b) { return GetScrollPos(b.hWnd(), SB_HORZ); }

// Sent as a scroll message so that the list's own handler does the scrolling.
void set_view_left(KX_BROWSE& b, int x) {
  SendMessageA(b.hWnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(0, x)), 0);
}

void set_column(KX_BROWSE& b, int position) {
  const int col = std::clamp(position, 1, last_column(b));
  if (col == b.Col_Pos) return;
  b.Col_Pos = col;
  b.redraw_all();
}

}  // namespace

void MOVE_CURSOR(KX_BROWSE& oBrowse, int nCols) { set_column(oBrowse, oBrowse.Col_Pos + nCols); }

bool ENTRE(KX_BROWSE& oBrowse, int nCol) {
  const auto& starts = oBrowse.column_starts();
  if (nCol < 1 || std::size_t(nCol) >= starts.size()) return false;
  const int left = view_left(oBrowse), right = left + view_width(oBrowse);
  // Both edges must be inside: with the view at 100 to 400, a column from 350 to 420 does not
  // count.
  return starts[std::size_t(nCol - 1)] >= left && starts[std::size_t(nCol)] <= right;
}

void MENTER(KX_BROWSE& oBrowse) {
  if (oBrowse.Col_Pos >= last_column(oBrowse)) {
    set_view_left(oBrowse, 0);
    set_column(oBrowse, 1);
    oBrowse.scroll(grid::ScrollMode::LineDown);
    return;
  }
  // Column 2 is not edited from column 1.
  const int next = std::min(last_column(oBrowse), oBrowse.Col_Pos + (oBrowse.Col_Pos == 1 ? 2 : 1));
  if (!ENTRE(oBrowse, next)) {
    const auto& starts = oBrowse.column_starts();
    // With the view at 0 to 300 and the next column at 250 to 400, the view moves to 100, just
    // enough to show its right edge.
    const int start = starts[std::size_t(next - 1)], end = starts[std::size_t(next)];
    // A column wider than the view shows from its start.
    set_view_left(oBrowse, start < view_left(oBrowse) ? start : std::min(start, end - view_width(oBrowse)));
  }
  set_column(oBrowse, next);
}

}  // namespace ui
