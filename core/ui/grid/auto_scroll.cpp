/*
 * Keeps the grid scrolling line by line while the mouse is held outside the rows. A mouse move
 * sets direction and pause and posts the first step; each step scrolls and starts a timer, whose
 * tick posts the next. They share auto_scroll, and clearing its running flag ends the chain.
 */
#include "core/ui/grid/auto_scroll.h"

#include <algorithm>

#include "core/ui/grid/kx_browse.h"

namespace ui {
namespace grid {

// For rows 200 high, y = 219 is 20 pixels below, giving 100 / 20 = 5, a 25 ms pause. Beyond 100
// pixels the division gives 0, raised to 1.
int pause_factor(int y, int rows_height) {
  const int distance = y < 0 ? -y : y >= rows_height ? y - rows_height + 1 : 0;
  return distance == 0 ? kPauseFactorInside : std::max(1, kPauseFactorInside / distance);
}

}  // namespace grid

void KX_BROWSE::OnAutoScrollMove(int y, WPARAM keys) {
  if (!(keys & MK_LBUTTON) || !auto_scroll.pressed_in_rows) return;
  const int height = rows() * row_height_;
  auto_scroll.factor = grid::pause_factor(y, height);
  if (y >= 0 && y < height) {
    auto_scroll.running = false;
    KillTimer(list_, grid::kAutoScrollTimer);
    return;
  }
  auto_scroll.direction = y < 0 ? grid::kScrollUp : grid::kScrollDown;
  if (!auto_scroll.running) {
    auto_scroll.running = true;
    PostMessageA(list_, grid::kMsgAutoScroll, auto_scroll.direction, 0);
  }
}

void KX_BROWSE::AutoScrollStep(WPARAM direction) {
  // Drops a step that was still queued when scrolling stopped.
  if (!auto_scroll.running || !auto_scroll.pressed_in_rows) return;
  scroll(direction == grid::kScrollUp ? grid::ScrollMode::LineUp : grid::ScrollMode::LineDown);
  // The pause lets the other messages through; the next step goes the way the mouse is now.
  SetTimer(list_, grid::kAutoScrollTimer, UINT(grid::pause_ms(auto_scroll.factor)), nullptr);
}

void KX_BROWSE::StopAutoScroll() {
  auto_scroll.running = false;
  auto_scroll.pressed_in_rows = false;
  auto_scroll.factor = grid::kPauseFactorInside;
  KillTimer(list_, grid::kAutoScrollTimer);
}

std::int32_t KX_BROWSE::OnAutoScrollTimer() {
  KillTimer(list_, grid::kAutoScrollTimer);
  if (auto_scroll.running) PostMessageA(list_, grid::kMsgAutoScroll, auto_scroll.direction, 0);
  return 0;
}

}  // namespace ui
