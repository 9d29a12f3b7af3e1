/*
 * Makes a dragged or sized window snap to the edges of other windows and the desktop, and can
 * carry along the windows docked to it. OnNcLButtonDown starts a drag: it resets the state and
 * sorts the given windows into docked ones and snap targets. OnMoving and OnSizing then adjust the
 * proposed rectangle in place, using those lists. The STICKY_ functions expose managers as
 * numbers, which are looked up in live_managers before use.
 */
#include "core/winbridge/sticky.h"

#include <cstdlib>
#include <memory>
#include <set>

#include "core/winbridge/window_internal.h"

namespace wb {

namespace {

RECT window_rect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// IntersectRect finds no overlap between rectangles that merely touch: 0 to 100 and 100 to 200
// share nothing, but growing the first by 1 makes them overlap from 100 to 101.
RECT grown(RECT r, long by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

bool intersects(const RECT& a, const RECT& b) {
  RECT out;
  return IntersectRect(&out, &a, &b) != FALSE;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void CStickyDragManager::OnNcLButtonDown(POINT cursor, HWND hwnd, const std::vector<HWND>& windows) {
  hwnd_ = hwnd;
  docked_.clear();
  targets_.clear();
  registered_.clear();
  snap_ = 10;
  desktop_ = nullptr;
  for (int e = 0; e < 4; ++e) {
    edge_snapped_[e] = false;
    edge_cursor_[e] = 0;
  }
  for (HWND w : windows) {
    if (w != hwnd) registered_.push_back(w);
  }
  desktop_ = GetDesktopWindow();
  // The desktop is registered last so that the screen's edges attract too. examine skips it, so it
  // is never docked and remains a target in both modes.
  registered_.push_back(desktop_);
  if (docker_) {
    find_docked();
    for (std::size_t i = 0; i < registered_.size(); ++i) {
      if (!is_docked_[i]) targets_.push_back(registered_[i]);
    }
  } else {
    targets_ = registered_;
  }
  last_ = window_rect(hwnd);
  // Where in the window the cursor took hold: a cursor at (130, 210) on a window at (100, 200)
  // gives (30, 10). OnMoving uses it to bring the window back under the cursor.
  grab_ = POINT{cursor.x - last_.left, cursor.y - last_.top};
}

void CStickyDragManager::find_docked() {
  // Both flag lists run parallel to registered_ by index, so registered_ must be complete and stay
  // unchanged while examine runs.
  is_docked_.assign(registered_.size(), false);
  visited_.assign(registered_.size(), false);
  examine(hwnd_);
  for (std::size_t i = 0; i < registered_.size(); ++i) {
    if (is_docked_[i]) docked_.push_back(registered_[i]);
  }
}

// Finds the docked group by recursion: a window touching a docked window is docked as well.
// Marking a window before descending into it keeps two neighbours from examining each other
// without end.
void CStickyDragManager::examine(HWND window) {
  const RECT r = window_rect(window);
  for (std::size_t j = 0; j < registered_.size(); ++j) {
    HWND other = registered_[j];
    if (other == desktop_ || other == window || is_docked_[j]) continue;
    const RECT s = window_rect(other);
    if (!intersects(s, grown(r, 1))) continue;
    // Touching or overlapping is not enough; one edge must also lie at exactly the same
    // coordinate. A window with left 100 docks to one with right 100, while one overlapping it
    // with no common edge coordinate does not.
    if (s.left == r.left || s.left == r.right || s.right == r.left || s.right == r.right ||
        s.top == r.top || s.top == r.bottom || s.bottom == r.top || s.bottom == r.bottom) {
      is_docked_[j] = true;
    }
    if (is_docked_[j] && !visited_[j]) {
      visited_[j] = true;
      examine(other);
    }
  }
}

// Snaps one rectangle to the first target that pulls it; answers the movement applied.
POINT CStickyDragManager::snap(RECT& r, POINT cursor) {
  const RECT before = r;
  // Let go of edges the cursor has pulled far enough away.
  for (int e = 0; e < 4; ++e) {
    if (!edge_snapped_[e]) continue;
    const bool horizontal = e == Left || e == Right;
    // Travel counts from where the cursor was when the edge first snapped. With snap_ 10 an edge
    // caught at x 500 is held up to 520; at 521 it is let go and the rectangle jumps the whole 21
    // to catch up.
    const long travel = (horizontal ? cursor.x : cursor.y) - edge_cursor_[e];
    if (std::labs(travel) <= 2 * snap_) continue;
    edge_snapped_[e] = false;
    if (horizontal) OffsetRect(&r, travel, 0);
    else OffsetRect(&r, 0, travel);
  }
  for (HWND target : targets_) {
    const RECT t = window_rect(target);
    if (!intersects(grown(t, snap_), r)) continue;
    long dx = 0, dy = 0;
    int edge_x = -1, edge_y = -1;
    // At most one edge per axis is used, right before left and top before bottom. The distance is
    // then subtracted: a right edge at 495 near a target's left edge at 500 gives dx -5 and a move
    // of 5 to the right.
    if (is_near(r.right, t.left) || is_near(r.right, t.right)) {
      dx = is_near(r.right, t.left) ? r.right - t.left : r.right - t.right;
      edge_x = Right;
    } else if (is_near(r.left, t.left) || is_near(r.left, t.right)) {
      dx = is_near(r.left, t.left) ? r.left - t.left : r.left - t.right;
      edge_x = Left;
    }
    if (is_near(r.top, t.top) || is_near(r.top, t.bottom)) {
      dy = is_near(r.top, t.top) ? r.top - t.top : r.top - t.bottom;
      edge_y = Top;
    } else if (is_near(r.bottom, t.top) || is_near(r.bottom, t.bottom)) {
      dy = is_near(r.bottom, t.top) ? r.bottom - t.top : r.bottom - t.bottom;
      edge_y = Bottom;
    }
    OffsetRect(&r, -dx, -dy);
    // An edge that is already snapped keeps its first cursor position; renewing it here would keep
    // the travel from adding up, and the edge would not come loose.
    if (edge_x >= 0 && !edge_snapped_[edge_x]) {
      edge_snapped_[edge_x] = true;
      edge_cursor_[edge_x] = cursor.x;
    }
    if (edge_y >= 0 && !edge_snapped_[edge_y]) {
      edge_snapped_[edge_y] = true;
      edge_cursor_[edge_y] = cursor.y;
    }
    // A target already in line moves nothing, so the search goes on to the next one.
    if (dx != 0 || dy != 0) break;
  }
  return POINT{r.left - before.left, r.top - before.top};
}

void CStickyDragManager::OnMoving(RECT& proposed) {
  // hwnd_ is set by OnNcLButtonDown; before that there is no drag to adjust.
  if (!hwnd_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  const RECT asked = proposed;
  const POINT move{proposed.left - last_.left, proposed.top - last_.top};
  std::vector<RECT> group;
  if (docker_ && !docked_.empty()) {
    for (HWND d : docked_) {
      RECT r = window_rect(d);
      OffsetRect(&r, move.x, move.y);
      group.push_back(r);
    }
    bool shifted = true;
    // Pulling one window shifts the others, which may bring them near new targets, so passes
    // repeat until the managed window stays put. The limit of 10 ends the case where targets pull
    // back and forth.
    for (int pass = 0; pass < 10 && shifted; ++pass) {
      const RECT start = proposed;
      POINT noted = snap(proposed, cursor);
      for (std::size_t i = 0; i < group.size(); ++i) {
        OffsetRect(&group[i], noted.x, noted.y);
        noted = snap(group[i], cursor);
        OffsetRect(&proposed, noted.x, noted.y);
        for (std::size_t k = 0; k < group.size(); ++k) {
          if (k != i) OffsetRect(&group[k], noted.x, noted.y);
        }
      }
      shifted = !same(start, proposed);
    }
    // The group keeps its shape: every docked window follows the managed window's final move.
    const POINT final_move{proposed.left - last_.left, proposed.top - last_.top};
    for (std::size_t i = 0; i < group.size(); ++i) {
      group[i] = window_rect(docked_[i]);
      OffsetRect(&group[i], final_move.x, final_move.y);
    }
  } else {
    snap(proposed, cursor);
  }
  // The group's move above is measured from the old last_, so it must not be replaced earlier.
  last_ = proposed;
  // When nothing snapped, a window that has drifted from the cursor is put back: with grab_.x 30,
  // left 150 and cursor 200 it is 20 off, more than snap_, so left becomes 170.
  if (same(asked, proposed)) {
    const long off_x = cursor.x - (proposed.left + grab_.x);
    const long off_y = cursor.y - (proposed.top + grab_.y);
    if (std::labs(off_x) > snap_ || std::labs(off_y) > snap_) OffsetRect(&proposed, off_x, off_y);
  }
  if (group.empty()) return;
  HDWP defer = BeginDeferWindowPos(int(group.size()));
  for (std::size_t i = 0; i < group.size() && defer; ++i) {
    // The handle may change with each call and is null on failure; the loop then stops and
    // EndDeferWindowPos is left out. Otherwise the docked windows move together in one step.
    defer = DeferWindowPos(defer, docked_[i], nullptr, group[i].left, group[i].top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (defer) EndDeferWindowPos(defer);
}

// Sets single edges instead of shifting the rectangle, and does not stop at the first target, so a
// later one sees the edges already adjusted. The snapped state of moving plays no part.
void CStickyDragManager::OnSizing(RECT& r) const {
  for (HWND target : targets_) {
    const RECT t = window_rect(target);
    if (!intersects(grown(t, snap_), r)) continue;
    if (is_near(r.right, t.left)) r.right = t.left;
    else if (is_near(r.right, t.right)) r.right = t.right;
    if (is_near(r.left, t.left)) r.left = t.left;
    else if (is_near(r.left, t.right)) r.left = t.right;
    if (is_near(r.top, t.top)) r.top = t.top;
    else if (is_near(r.top, t.bottom)) r.top = t.bottom;
    if (is_near(r.bottom, t.top)) r.bottom = t.top;
    else if (is_near(r.bottom, t.bottom)) r.bottom = t.bottom;
  }
}

namespace {

// Managers handed out as numbers; a number that is not among them is ignored, so a stale or
// wrong number cannot reach freed memory.
std::set<CStickyDragManager*>& live_managers() {
  static std::set<CStickyDragManager*> managers;
  return managers;
}

CStickyDragManager* manager(Handle h) {
  auto* m = reinterpret_cast<CStickyDragManager*>(h);
  // The number is compared as a pointer value and not followed until it is found.
  return live_managers().count(m) ? m : nullptr;
}

// The callers filter out 0; another value must be the address of a RECT that stays valid during
// the call, because it is changed in place.
RECT* rect_at(Handle address) { return reinterpret_cast<RECT*>(address); }

}  // namespace

// The manager lives until STICKY_DESTROY is called with this number; a second destroy finds
// nothing and does nothing.
Handle STICKY_INIT() {
  auto* m = new CStickyDragManager();
  live_managers().insert(m);
  return reinterpret_cast<Handle>(m);
}

void STICKY_DESTROY(Handle h) {
  if (CStickyDragManager* m = manager(h)) {
    live_managers().erase(m);
    delete m;
  }
}

void STICKY_SETDOCKER(Handle h, bool lDocker) {
  // Set this before STICKY_ONNCLBUTTONDOWN, where the windows are split into docked ones and
  // targets.
  if (CStickyDragManager* m = manager(h)) m->SetDocker(lDocker);
}

void STICKY_ONNCLBUTTONDOWN(Handle h, std::int32_t x, std::int32_t y, Handle hwnd,
                            const xb::Value& aWindows) {
  CStickyDragManager* m = manager(h);
  if (!m) return;
  std::vector<HWND> windows;
  // Without an array the list stays empty, and the desktop is the one target.
  if (aWindows.is_array()) {
    for (const auto& w : *aWindows.array()) windows.push_back(detail::hwnd(to_handle(w)));
  }
  m->OnNcLButtonDown(POINT{x, y}, detail::hwnd(hwnd), windows);
}

void STICKY_ONMOVING(Handle h, Handle nRectAddress) {
  CStickyDragManager* m = manager(h);
  if (m && nRectAddress) m->OnMoving(*rect_at(nRectAddress));
}

void STICKY_ONSIZING(Handle h, Handle nRectAddress) {
  CStickyDragManager* m = manager(h);
  if (m && nRectAddress) m->OnSizing(*rect_at(nRectAddress));
}

}  // namespace wb
