// The grid's font, the sizes that follow it, its picture columns and thick column borders.
#include <algorithm>

#include "core/ui/grid/grid_font.h"
#include "core/ui/grid/kx_browse.h"

namespace ui {

namespace {

constexpr int kMinRowHeight = 16;

}  // namespace

// Leaves font_ on the dialog's own font unless all three conditions hold and make_font succeeds.
// own_font_ keeps ownership of the made font while font_ only borrows it, so font_ must not
// outlive a reset of own_font_.
void KX_BROWSE::choose_font() {
  font_ = reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  // Rows of several lines keep the dialog's font, and so does a grid asked to; a dialog without a
  // font gives plain 16-pixel rows.
  if (font_ && options_.lines <= 1 && options_.own_font) {
    own_font_.reset(grid::make_font(grid::standard_font_spec(), dialog_));
    if (own_font_.get()) font_ = own_font_.get();
  }
  measure_rows();
}

void KX_BROWSE::measure_rows() {
  const int lines = std::max(1, options_.lines);
  if (!font_) {
    row_height_ = options_.row_height > 0 ? options_.row_height : kMinRowHeight * lines;
    return;
  }
  text_height_ = fw::text_extent(dialog_, font_, "W").cy;
  // Text 13 pixels high gives 16 for a single-line row, where the minimum wins, and (13 + 1) * 3 =
  // 42 for a row of three lines.
  row_height_ = lines > 1 ? (text_height_ + 1) * lines : std::max(kMinRowHeight, text_height_);
  // A configured height wins last, after text_height_ has been measured, because set_up_columns
  // still needs that value for the header.
  if (options_.row_height > 0) row_height_ = options_.row_height;
}

KX_BROWSE::ListGeometry KX_BROWSE::list_geometry() const {
  ListGeometry g;
  g.scroll_width = GetSystemMetrics(SM_CXVSCROLL);
  g.hscroll = GetSystemMetrics(SM_CYHSCROLL);
  g.border = 2 * GetSystemMetrics(SM_CYBORDER);
  const RECT& r = template_rect_;
  g.width = int(r.right - r.left) - g.scroll_width;
  // With a template 200 high, a 17-pixel scroll bar, a border of 2 and rows of 16, 181 / 16 gives
  // 11 whole rows. Needs row_height_ from measure_rows first.
  g.visible_rows = std::max(2, int((r.bottom - r.top) - g.hscroll - g.border) / row_height_);
  return g;
}

void KX_BROWSE::_Set_xhFont(HFONT font) {
  if (font) {
    font_ = font;
  } else {
    // A null font goes back to the grid's own font if one was made, otherwise to the dialog's.
    font_ = own_font_.get() ? own_font_.get() : reinterpret_cast<HFONT>(SendMessageA(dialog_, WM_GETFONT, 0, 0));
  }
  reconfigure();
}

// Order matters: the rows are measured before the geometry is taken, and the list has its new size
// before the navigator refills it. Does nothing until both the list and the navigator exist.
void KX_BROWSE::reconfigure() {
  if (!list_ || !nav_) return;
  hide_tip();
  measure_rows();
  const ListGeometry geometry = list_geometry();
  const int hscroll = geometry.hscroll, border = geometry.border;
  const int width = geometry.width, visible_rows = geometry.visible_rows;
  set_up_columns(width - border);
  // The inner max keeps the upper bound at 1 or more, since clamp needs its bounds in order even
  // with a single column.
  Col_Pos = std::clamp(Col_Pos, 1, std::max(1, int(setup_.columns.size()) - 1));
  if (options_.nub_width <= 0) nub_width_ = (font_ ? fw::text_extent(dialog_, font_, ">").cx : 8) + 5;
  // Every cached row goes: its bitmaps have the old height.
  cache_.clear();
  cache_.resize(std::size_t(visible_rows));
  SendMessageA(list_, WM_SETFONT, WPARAM(font_), FALSE);
  SendMessageA(list_, LB_SETITEMHEIGHT, 0, row_height_);
  // The height is rebuilt from whole rows, so no partial row shows: 11 rows of 16 plus 17 and 2
  // give 195 of the 200 available.
  SetWindowPos(list_, nullptr, 0, 0, width, visible_rows * row_height_ + hscroll + border, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(list_, LB_SETHORIZONTALEXTENT, WPARAM(setup_.starts.back()), 0);
  nav_->set_visible_rows(visible_rows);
  place_scroll_bar();
  if (table_ || nav_->source().is_array()) {
    // If the page has shrunk past the current row, that row's record becomes the first one of the
    // new page.
    if (nav_->current_row() < visible_rows) {
      nav_->refresh_keeping_row();
    } else {
      nav_->refresh_all(0, long(nav_->goto_current()));
    }
  }
  after_move();
  InvalidateRect(dialog_, nullptr, TRUE);
}

void KX_BROWSE::set_up_columns(int client_width) {
  setup_ = grid::setup_columns(initial_, {options_.name, options_.frozen, client_width}, grid::framework_ini());
  pictures_ = grid::test_pictures(setup_.columns, cBrowserName);
  pictures_shown_ = grid::shows_pictures(setup_.columns);
  header_height_ = kTitleInset + kTitleBand + text_height_ * setup_.title_lines + kTitleFoot;
}

void KX_BROWSE::_THICKLINES(std::vector<int> positions) {
  xThickLine = std::move(positions);
  redraw_all();
}

bool KX_BROWSE::thick(int position) const {
  return std::find(xThickLine.begin(), xThickLine.end(), position) != xThickLine.end();
}

}  // namespace ui
