// Column resize and move by mouse on the grid's titles: where a press on the header lands (a
// border, a column, a frozen column), and what a finished drag does to the columns on screen.
// Only outside cell-cursor mode; there a title click sorts instead.
#pragma once

#include <vector>

#include "core/ui/grid/columns.h"

namespace ui::grid {

// What a press at a header point would start.
enum class HotSpotKind { BelowRows = -1, None = 0, Resize = 1, Move = 2 };

struct HotSpot {
  HotSpotKind kind = HotSpotKind::None;
  int column = 0;       // a position from 1: the column right of the border, or the one pressed
  bool frozen = false;  // pressed inside a frozen column (no action)
  bool operator==(const HotSpot&) const = default;
};

// Pixels left of a border that still grab it, and the margin inside a column that grabs neither.
inline constexpr int kBorderGrab = 6;
inline constexpr int kColumnMargin = 5;
// No column is made narrower than this by a resize.
inline constexpr int kMinDragWidth = 8;
// To the dialog after a move, when a sort column names the active order (wParam: the order).
inline constexpr unsigned kMsgSortColumnMoved = 4260;

struct HotSpotArgs {
  bool resize = true;  // columns may be resized
  bool move = true;    // columns may be moved
  int frozen = 0;      // leading columns that keep their places
};

// The hot spot at x (a row x: list client x plus the sideways scroll) of a header press, over
// the column starts (the filler column last).
HotSpot hot_spot(const std::vector<int>& starts, int x, const HotSpotArgs& args);

// SetTabArray: the filler column takes what the other columns leave of the list's client width,
// and the column starts follow the widths.
void recompute(ColumnSetup& setup, int client_width);
// Moves the border left of column `column` (from 2) by `distance`, keeping the column before it
// at least kMinDragWidth wide; later borders follow, the filler takes what is left of
// `client_width`.
void resize_border(ColumnSetup& setup, int column, int distance, int client_width);

// Where a column dropped at row x lands: the column there (1 left of the rows, the last real
// column of non-zero width beyond them), never inside the frozen columns.
int move_target(const ColumnSetup& setup, int x, int frozen);
// Moves column `from` to position `to` (both from 1), the columns between shifting by one.
void move_column(ColumnSetup& setup, int from, int to);
// A position after moving `from` to `to`: where the column that stood at `position` is now.
int position_after_move(int position, int from, int to);

// The state of a drag, from button down to button up.
struct ColumnDrag {
  bool resize_allowed = true;  // columns may be resized
  bool move_allowed = true;    // columns may be moved
  bool resizing = false;       // a resize is in progress
  bool moving = false;         // a move is in progress
  int column = 1;              // the hot spot's column
  int mouse_x = 1;             // the row x of the press
  bool rearranged = false;     // the user resized or moved a column
  int shown_x = -1;            // list client x of the inverted bar or band, -1 none
  int shown_width = 0;
};

}  // namespace ui::grid
