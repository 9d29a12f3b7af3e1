// Auto-scroll: with the button held after a press inside the rows, the grid keeps moving a line
// at a time while the mouse is above or below them, the faster the farther away.
#pragma once

#include "platform/win32/windows.h"

namespace ui::grid {

// One step, on the list (wParam: kScrollUp or kScrollDown).
inline constexpr UINT kMsgAutoScroll = 4093;
inline constexpr WPARAM kScrollUp = 2, kScrollDown = 3;
// The pause between two steps is a timer of this id on the list.
inline constexpr UINT_PTR kAutoScrollTimer = 4093;
inline constexpr int kPauseFactorInside = 100;

// The pause factor at list y for rows `rows_height` pixels high: 100 over the distance in pixels
// above or below them (whole number, at least 1), 100 inside.
int pause_factor(int y, int rows_height);
// The pause after a step, factor / 200 seconds.
inline int pause_ms(int factor) { return factor * 1000 / 200; }

struct AutoScroll {
  bool running = false;          // the mouse is held above or below the rows
  bool pressed_in_rows = false;  // the button went down on a row holding an item
  int factor = kPauseFactorInside;
  WPARAM direction = 0;          // kScrollUp, kScrollDown
};

}  // namespace ui::grid
