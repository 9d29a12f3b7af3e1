/*
 * Resizes and moves grid columns with the mouse, from the press on a title to the new layout.
 * IsHotSpot says what lies under the pointer, begin_column_drag records it in col_drag and
 * captures the mouse, ONMOUSEMOVE shifts an inverted mark, and LBUTTONUP applies the result with
 * the free functions at the top. Those work on row coordinates, where sideways scroll is added to
 * the list's x, and on column numbers from 1. The last column is a filler that takes up the spare
 * width and can be neither resized nor moved.
 */
#include "core/ui/grid/column_drag.h"

#include <algorithm>
#include <cstdlib>

#include "core/ui/grid/kx_browse.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/dbf/workarea.h"

namespace ui {
namespace grid {

HotSpot hot_spot(const std::vector<int>& starts, int x, const HotSpotArgs& args) {
  if (!args.resize && !args.move) return {};
  const int n = int(starts.size()) - 1;  // columns, the filler last
  // Borders are tested before titles, so near a border resizing wins over moving. The column
  // returned is the one to the right of the border: with starts 0, 50, 120, 300, a press at x 50
  // gives column 2.
  if (args.resize) {
    for (int k = 1; k < n; ++k) {
      if (x >= starts[std::size_t(k)] - kBorderGrab && x <= starts[std::size_t(k)]) {
        return {HotSpotKind::Resize, k + 1, false};
      }
    }
  }
  if (!args.move) return {};
  for (int c = 1; c < n; ++c) {
    const int start = starts[std::size_t(c - 1)], end = starts[std::size_t(c)];
    if (x < start + kColumnMargin || x > end - kColumnMargin) continue;
    // A frozen column cannot be moved; it is reported as None with the last field set, to tell it
    // from a miss.
    if (c <= args.frozen) return {HotSpotKind::None, 0, true};
    return {HotSpotKind::Move, c, false};
  }
  return {};
}

// Gives the filler what the other columns leave, but not less than 0. starts gets one entry more
// than there are columns: widths 50 and 70 in a client width of 200 make the filler 80 and starts
// 0, 50, 120, 200.
void recompute(ColumnSetup& setup, int client_width) {
  auto& cols = setup.columns;
  int sum = 0;
  for (std::size_t i = 0; i + 1 < cols.size(); ++i) sum += cols[i].width;
  if (!cols.empty()) cols.back().width = std::max(0, client_width - sum);
  setup.starts.assign(1, 0);
  for (const auto& c : cols) setup.starts.push_back(setup.starts.back() + c.width);
}

void resize_border(ColumnSetup& setup, int column, int distance, int client_width) {
  // The column that changes is the one left of the border, and columns count from 1, hence minus
  // 2: column 2 resizes index 0.
  const int before = column - 2;
  if (before < 0 || before + 1 >= int(setup.columns.size())) return;
  auto& c = setup.columns[std::size_t(before)];
  c.width = std::max(kMinDragWidth, c.width + distance);
  recompute(setup, client_width);
}

int move_target(const ColumnSetup& setup, int x, int frozen) {
  const int last = int(setup.columns.size()) - 1;  // the last real column
  if (last < 1) return 1;
  int target = 1;
  // A drop over the filler means the last column that has a width; columns of width 0 at the end
  // are stepped over.
  if (x >= setup.starts[std::size_t(last)]) {
    target = last;
    while (target > 1 && setup.columns[std::size_t(target - 1)].width == 0) --target;
  } else if (x >= 0) {
    for (int c = 1; c <= last; ++c) {
      if (x < setup.starts[std::size_t(c)]) {
        target = c;
        break;
      }
    }
  }
  // Nothing lands among the frozen columns: with 2 frozen, the lowest target is 3. The inner min
  // keeps the lower bound from passing the upper one, which std::clamp requires.
  return std::clamp(target, std::min(frozen + 1, last), last);
}

void move_column(ColumnSetup& setup, int from, int to) {
  auto& cols = setup.columns;
  // Moves that involve the filler are refused, so it stays last.
  if (from < 1 || to < 1 || from == to || std::max(from, to) >= int(cols.size())) return;
  const auto f = cols.begin() + (from - 1), t = cols.begin() + (to - 1);
  // The columns between shift by one and keep their order: moving 1 to 3 turns A B C D into B C A
  // D. The widths do not change, so only starts has to be built again.
  if (from < to) std::rotate(f, f + 1, t + 1); else std::rotate(t, f, f + 1);
  setup.starts.assign(1, 0);
  for (const auto& c : cols) setup.starts.push_back(setup.starts.back() + c.width);
}

// Gives the new number of a column after move_column with the same from and to. For 1 to 3,
// position 1 becomes 3, 2 becomes 1, 3 becomes 2 and 4 stays.
int position_after_move(int position, int from, int to) {
  if (position == from) return to;
  if (from < to && position > from && position <= to) return position - 1;
  if (to < from && position >= to && position < from) return position + 1;
  return position;
}

}  // namespace grid

namespace {
constexpr int kResizeBarWidth = 3;
constexpr int kResizeLeftLimit = 10;  // the bar stays this far inside the list's left edge
constexpr int kResizeRightSlack = 3;  // and may pass its right edge by this much
}  // namespace

grid::HotSpot KX_BROWSE::IsHotSpot(int x, int y) const {
  const RECT lr = list_rect();
  const int border = GetSystemMetrics(SM_CYBORDER);
  const int rows_bottom = int(lr.top) + border + rows() * row_height_;
  // The strip three rows high under the last row is a spot of its own, whatever the drag rights
  // are.
  if (x >= lr.left && x < lr.right && y >= rows_bottom && y < rows_bottom + 3 * row_height_) {
    return {grid::HotSpotKind::BelowRows, 0, false};
  }
  if (y < lr.top - header_height_ || y >= lr.top) return {};
  return grid::hot_spot(setup_.starts, x - int(lr.left) - border + scrolled(),
                        {col_drag.resize_allowed, col_drag.move_allowed, options_.frozen});
}

// Over a title that a press would resize or move, the up-arrow pointer.
int KX_BROWSE::SET__CURSOR(WPARAM, LPARAM) {
  if (!ready_ || Show_Cursor) return 0;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(dialog_, &p);
  const grid::HotSpotKind kind = IsHotSpot(p.x, p.y).kind;
  if (kind != grid::HotSpotKind::Resize && kind != grid::HotSpotKind::Move) return 0;
  SetCursor(LoadCursorA(nullptr, IDC_UPARROW));
  return 1;
}

bool KX_BROWSE::begin_column_drag(int x, int y) {
  const grid::HotSpot h = IsHotSpot(x, y);
  if (h.kind != grid::HotSpotKind::Resize && h.kind != grid::HotSpotKind::Move) return false;
  const int border = GetSystemMetrics(SM_CYBORDER);
  const int list_x = x - int(list_rect().left) - border;
  col_drag.resizing = h.kind == grid::HotSpotKind::Resize;
  col_drag.moving = !col_drag.resizing;
  col_drag.column = h.column;
  // Kept in row coordinates, so the distance at release stays right even if the list scrolls
  // sideways during the drag.
  col_drag.mouse_x = list_x + scrolled();
  SetCapture(dialog_);
  show_drag_mark(list_x);
  return true;
}

// The resize bar or the moved column's band, inverted over the rows; drawn again at the same
// place it is gone.
void KX_BROWSE::show_drag_mark(int list_x) {
  wb::WindowDC window_dc(list_);
  HDC dc = window_dc.get();
  const int height = rows() * row_height_;
  if (col_drag.shown_x >= 0) PatBlt(dc, col_drag.shown_x, 0, col_drag.shown_width, height, DSTINVERT);
  col_drag.shown_x = -1;
  if (list_x >= 0 && (col_drag.resizing || col_drag.moving)) {
    int width = kResizeBarWidth, left = list_x - 1;
    if (col_drag.resizing) {
      RECT client{};
      GetClientRect(list_, &client);
      left = std::clamp(left, kResizeLeftLimit, int(client.right) + kResizeRightSlack);
    } else {
      const std::size_t c = std::size_t(col_drag.column - 1);
      width = setup_.starts[c + 1] - setup_.starts[c];
      // The band moves by the pointer's travel since the press: a column starting at 50, pressed
      // at 60 and now under 90, is drawn at 80 when nothing is scrolled.
      left = setup_.starts[c] - scrolled() + (list_x + scrolled() - col_drag.mouse_x);
    }
    PatBlt(dc, left, 0, width, height, DSTINVERT);
    col_drag.shown_x = left;
    col_drag.shown_width = width;
  }
}

void KX_BROWSE::cancel_column_drag() {
  show_drag_mark(-1);
  // Only the flags are cleared; column and mouse_x stay, and LBUTTONUP still reads them after this
  // call.
  col_drag.resizing = col_drag.moving = false;
  if (GetCapture() == dialog_) ReleaseCapture();
}

void KX_BROWSE::ONMOUSEMOVE(int x, int y) {
  if (!ready_ || !(col_drag.resizing || col_drag.moving)) return;
  RECT client{};
  GetClientRect(dialog_, &client);
  // The capture also delivers moves outside the dialog; the first of them ends the drag and leaves
  // the columns as they were.
  if (!PtInRect(&client, POINT{x, y})) {
    cancel_column_drag();
    return;
  }
  show_drag_mark(x - int(list_rect().left) - GetSystemMetrics(SM_CYBORDER));
}

void KX_BROWSE::LBUTTONUP(WPARAM, LPARAM l) {
  if (!ready_ || !(col_drag.resizing || col_drag.moving)) return;
  const bool resize = col_drag.resizing;
  // The cast to short keeps the sign, as a captured mouse can be left of the dialog and report a
  // negative x.
  const int list_x = short(LOWORD(l)) - int(list_rect().left) - GetSystemMetrics(SM_CYBORDER);
  const int row_x = list_x + scrolled();
  // Takes the mark off before the layout changes, as inverting it a second time only erases it
  // over the same pixels. This clears the flags, so resize was read beforehand.
  cancel_column_drag();
  RECT client{};
  GetClientRect(list_, &client);
  if (resize) {
    if (list_x < kResizeLeftLimit) return;
    // The distance is release minus press: pressed at 118 and released at 148, a column 70 wide
    // becomes 100.
    grid::resize_border(setup_, col_drag.column, row_x - col_drag.mouse_x, int(client.right));
  } else {
    const int from = col_drag.column;
    const int to = grid::move_target(setup_, row_x, options_.frozen);
    if (to == from) {
      // Let go where it was pressed: a click on the title.
      const auto& c = setup_.columns[std::size_t(from - 1)];
      // A longer drag that ends on its own column does nothing; only a release close to the press
      // counts as a click.
      if (std::abs(row_x - col_drag.mouse_x) <= GetSystemMetrics(SM_CXDRAG) && c.head_block) {
        c.head_block();
        SetFocus(list_);
      }
      return;
    }
    grid::move_column(setup_, from, to);
    // These members hold column numbers, so each is renumbered to stay with its column.
    Col_Pos = grid::position_after_move(Col_Pos, from, to);
    for (int& p : cols_with_index) p = grid::position_after_move(p, from, to);
    if (OrderColNum > 0) OrderColNum = grid::position_after_move(OrderColNum, from, to);
    const int order = table_ ? table_->order_number() : 0;
    for (const auto& s : aColSort) {
      if (s.order != order || order == 0) continue;
      for (std::size_t i = 0; i < setup_.columns.size(); ++i) {
        // The sort column is found again by its initial number, which travels with the column
        // while its position changes. Order 0 matches no entry.
        if (setup_.columns[i].initial == s.initial) OrderColNum = int(i) + 1;
      }
      SendMessageA(dialog_, grid::kMsgSortColumnMoved, WPARAM(order), 0);
      break;
    }
  }
  col_drag.rearranged = true;
  SendMessageA(list_, LB_SETHORIZONTALEXTENT, WPARAM(setup_.starts.back()), 0);
  invalidate_header();
  if (resize) {
    // Every row is drawn anew at its new width.
    for (auto& e : cache_) e = RowBitmaps{};
    InvalidateRect(list_, nullptr, TRUE);
    if (nav_) SendMessageA(list_, LB_SETCURSEL, WPARAM(nav_->current_row()), 0);
    columns_resized();
  } else {
    // A move changes the order of the cells within the rows, so drawing the same rows at new
    // widths would not be enough.
    REFRESHALL();
  }
}

}  // namespace ui
