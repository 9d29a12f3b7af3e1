// The navigator's edge cases, shared by its tests over a table and over an array: the moves and
// where they leave the page.
#pragma once

#include <vector>

#include "core/ui/grid/navigator.h"

namespace gridtest {

// Ten records in twelve rows: the row each move leaves current; the page never changes.
struct RowStep {
  const char* name;
  ui::grid::ScrollMode mode;
  int row_after;
};
inline std::vector<RowStep> ten_in_twelve_steps() {
  using ui::grid::ScrollMode;
  return {
      {"down to row 4", ScrollMode::LineDown, 1}, {"", ScrollMode::LineDown, 2}, {"", ScrollMode::LineDown, 3},
      {"page down keeps the row", ScrollMode::PageDown, 3},
      {"page up goes to the top row", ScrollMode::PageUp, 0},
      {"line up on the first record changes nothing", ScrollMode::LineUp, 0},
  };
}

// Thirty records in twelve rows: after `times` moves, the number of the first row's record and
// the current row.
struct PageStep {
  const char* name;
  ui::grid::ScrollMode mode;
  int times;
  int first, row;
};
inline std::vector<PageStep> thirty_in_twelve_steps() {
  using ui::grid::ScrollMode;
  return {
      {"down to the last row", ScrollMode::LineDown, 11, 1, 11},
      {"one more scrolls one row", ScrollMode::LineDown, 1, 2, 11},
      {"down to the end", ScrollMode::LineDown, 20, 19, 11},
      {"up to the first row", ScrollMode::LineUp, 11, 19, 0},
      {"one more scrolls back", ScrollMode::LineUp, 1, 18, 0},
      {"page up", ScrollMode::PageUp, 1, 6, 0},
      {"page up at the top", ScrollMode::PageUp, 1, 1, 0},
      {"page down", ScrollMode::PageDown, 1, 13, 0},
      {"page down to the end keeps the row within what is left", ScrollMode::PageDown, 1, 25, 0},
  };
}

// Sixty records in twelve rows: the thumb at a position, from row 0.
struct ThumbCase {
  const char* name;
  int position;
  int first, row;
};
inline std::vector<ThumbCase> sixty_in_twelve_thumbs() {
  return {
      {"the middle of the count", 500000, 49, 11},
      {"the bottom", ui::grid::kBottomPosition, 49, 11},
      {"the top", 1, 1, 0},
      {"record 20", 20, 20, 0},
  };
}

}  // namespace gridtest
