/*
 * Puts an owner-drawn list box in place of a dialog's template control and paints its column
 * titles and nub column on the dialog around it. A navigator picks the records of the visible page
 * and stores them in the list as encoded text; drawing decodes that text into a plain and a
 * selected bitmap per row, kept in a cache that moves with the items. After a change of the
 * current row, after_move brings selection, scroll bar, table position, callbacks and edit mode
 * into step. Moves by key, mouse or scroll bar first ask the edit mode, which can refuse them.
 * Init has to succeed before the message handlers take part, and ONDESTROY makes them inert again.
 */
#include "core/ui/grid/kx_browse.h"

#include <algorithm>

#include "core/data/session.h"
#include "core/framework/resources.h"
#include "core/ui/grid/cell_edit_mode.h"
#include "core/ui/msgbox.h"
#include "core/ui/grid/refresh_picture.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/room_tip.h"
#include "core/ui/subclass.h"
#include "core/framework/app.h"
#include "core/framework/gdi.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/dbf/workarea.h"
#include "platform/resmodule/module.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

constexpr int kCellInset = 3;       // text starts this far right of the column start
constexpr int kCutSlack = 2;        // a text this much wider than its cell still counts as fitting
constexpr int kNubBitmapInset = 2;

// The length is asked for first because LB_GETTEXT writes the text and a closing null without
// knowing the buffer's size. The extra character takes that null and is cut off again. A row the
// list does not have gives an empty text.
std::string list_text(HWND list, int row) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, WPARAM(row), 0);
  if (n == LB_ERR) return "";
  std::string s(std::size_t(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, WPARAM(row), LPARAM(s.data()));
  s.resize(std::size_t(n));
  return s;
}

// Opaque output of no characters paints the rectangle in the background colour, so there is no
// brush to create and free. The DC keeps the new background colour afterwards.
void fill(HDC dc, const RECT& r, COLORREF colour) {
  SetBkColor(dc, colour);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// LineTo leaves out the end point, so a line from 0 to width covers the pixels 0 to width - 1. The
// pen is declared before its selection so that the selection ends first and the pen is out of the
// DC when it is deleted.
void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour) {
  fw::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
  wb::Selected s(dc, pen.get());
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Measures in the font selected into the DC at that moment, so the caller must have selected the
// grid's font.
int text_width(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
  return size.cx;
}

// The one column of a grid given none.
grid::ColumnDesc empty_column() {
  grid::ColumnDesc empty;
  // The table is not touched, so the column also works for a grid without one.
  empty.value = [](dbf::Table*) { return xb::Value(""); };
  empty.type = 'B';
  return empty;
}

}  // namespace

// The list box as the navigator's rows, with the bitmap cache moving along with the items.
class KX_BROWSE::ListRows : public grid::RowList {
 public:
  explicit ListRows(KX_BROWSE& g) : g_(g) {}
  int count() const override {
    const LRESULT n = SendMessageA(g_.list_, LB_GETCOUNT, 0, 0);
    return n == LB_ERR ? 0 : int(n);
  }
  std::string text(int row) const override { return list_text(g_.list_, row); }
  void insert(int row, const std::string& text) override {
    // The last entry's bitmaps are reused for the new row, to be drawn anew.
    auto& c = g_.cache_;
    // The cache is in list order. With five entries and a new row 1, the rotation brings entry 4
    // to place 1 and moves the old 1 to 3 down to 2 to 4, so these keep their finished bitmaps.
    if (!c.empty() && row < int(c.size())) {
      std::rotate(c.begin() + row, c.end() - 1, c.end());
      stale(c[std::size_t(row)]);
    }
    // A row equal to the count is an append, which the list box takes as index -1.
    SendMessageA(g_.list_, LB_INSERTSTRING, WPARAM(row == count() ? -1 : row), LPARAM(text.c_str()));
  }
  void erase(int row) override {
    auto& c = g_.cache_;
    // The mirror of insert: the entries below move up with their rows and the erased row's bitmaps
    // go to the end for reuse. Erasing row 0 of five turns the old 1 to 4 into 0 to 3.
    if (row < int(c.size())) {
      std::rotate(c.begin() + row, c.begin() + row + 1, c.end());
      stale(c.back());
    }
    SendMessageA(g_.list_, LB_DELETESTRING, WPARAM(row), 0);
  }
  // Needs end_rebuild as its partner: redrawing stays off until then, so the list does not repaint
  // for each row that is taken out or put in.
  void begin_rebuild() override {
    SendMessageA(g_.list_, WM_SETREDRAW, FALSE, 0);
    for (auto& e : g_.cache_) stale(e);
  }
  void end_rebuild() override {
    SendMessageA(g_.list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(g_.list_, nullptr, TRUE);
  }

 private:
  // A negative state means that the bitmaps have yet to be created, so it must survive here; only
  // a drawn row drops to 0, which keeps its bitmaps and asks for new contents. The lone comma is
  // the empty form of the list of cut columns.
  static void stale(RowBitmaps& e) {
    if (e.state > 0) e.state = 0;
    e.truncated = ",";
  }
  KX_BROWSE& g_;
};

grid::RowList& KX_BROWSE::row_list() { return *rows_; }
// Zero before Init has made the row list.
int KX_BROWSE::item_count() const { return rows_ ? rows_->count() : 0; }

// The list's subclass shares this cell rather than a bare pointer to the grid. The destructor
// clears the cell, so whoever still holds it can tell that the grid is gone.
KX_BROWSE::KX_BROWSE() : alive_(std::make_shared<KX_BROWSE*>(this)) {}

KX_BROWSE::~KX_BROWSE() {
  *alive_ = nullptr;
  // The owner keeps plain pointers to its grids, so the entry has to go before the object does.
  if (owner_) {
    auto& parts = owner_->aBrowseObj;
    parts.erase(std::remove(parts.begin(), parts.end(), this), parts.end());
  }
}

// Builds the grid over the control nId. The order is bound: font and nub width come before the
// geometry, the template is measured before it is destroyed, and the rows exist before the
// navigator. False means that the template is missing or the list could not be created.
bool KX_BROWSE::Init(fw::QZ_WDIALOG& owner, int nId, dbf::Table* table, std::vector<grid::ColumnDesc> columns,
                     const Options& options) {
  owner_ = &owner;
  dialog_ = owner.hwnd;
  id_ = nId;
  table_ = table;
  options_ = options;
  cBrowserName = options.name;
  HWND templ = GetDlgItem(dialog_, nId);
  if (!templ) {
    MessageBoxA(dialog_, ("Browser Id " + std::to_string(nId) + " gibt es nicht!").c_str(), "Fataler Fehler",
                MB_ICONEXCLAMATION);
    return false;
  }
  // The style bit is read instead of IsWindowVisible, which would say no for as long as the dialog
  // itself is hidden.
  const bool visible = (GetWindowLongA(templ, GWL_STYLE) & WS_VISIBLE) != 0;
  ShowWindow(templ, SW_HIDE);
  if (columns.empty()) columns.push_back(empty_column());
  initial_ = std::move(columns);

  choose_font();
  // Without a given width the nub is as wide as a ">" in the grid's font plus 5 pixels; without a
  // font that is 8 + 5 = 13.
  nub_width_ = options.nub_width > 0 ? options.nub_width
                                     : (font_ ? fw::text_extent(dialog_, font_, ">").cx : 8) + 5;

  RECT r{};
  GetWindowRect(templ, &r);
  // A RECT is converted as its two corner points, from screen to dialog coordinates, in which the
  // child windows are created.
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  template_rect_ = r;
  const ListGeometry geometry = list_geometry();
  const int scroll_width = geometry.scroll_width, hscroll = geometry.hscroll, border = geometry.border;
  const int width = geometry.width, visible_rows = geometry.visible_rows;

  set_up_columns(width - border);
  // One entry for each row of the page. ONDRAWITEM draws nothing for a row beyond the cache, so
  // its size must follow the number of visible rows.
  cache_.resize(std::size_t(visible_rows));

  // The grid takes its drawing messages from the dialog, the list's height among them.
  owner.aBrowseObj.push_back(this);
  // The new list takes over the template's control id, so the template goes first; with both alive
  // GetDlgItem could find the wrong one.
  DestroyWindow(templ);
  // LBS_HASSTRINGS makes an owner-drawn list keep the row texts that drawing and tips read back.
  // LBS_NOINTEGRALHEIGHT keeps the height computed below instead of rounding it to whole rows.
  // There is no WS_VSCROLL: the list holds only the page, and a separate bar stands for the whole
  // table.
  const DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_HSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                      LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | (visible ? WS_VISIBLE : 0);
  const HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(dialog_, GWLP_HINSTANCE));
  // Ten rows of 18 pixels with a horizontal bar of 17 and a border of 2 give a height of 180 + 17
  // + 2 = 199.
  list_ = CreateWindowExA(0, "LISTBOX", "", style, r.left, r.top, width, visible_rows * row_height_ + hscroll + border,
                          dialog_, reinterpret_cast<HMENU>(INT_PTR(nId)), inst, nullptr);
  if (!list_) return false;
  if (font_) SendMessageA(list_, WM_SETFONT, WPARAM(font_), FALSE);
  // The last start is the right end of the last column, and so the width the list can scroll over
  // sideways.
  SendMessageA(list_, LB_SETHORIZONTALEXTENT, WPARAM(setup_.starts.back()), 0);
  // The bar gets the first free id after the list's: for list 100 with 101 taken it is 102.
  int scroll_id = nId + 1;
  while (GetDlgItem(dialog_, scroll_id)) ++scroll_id;
  scroll_ = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_VERT | (visible ? WS_VISIBLE : 0), r.left + width + 2,
                            r.top, scroll_width, visible_rows * row_height_ - 1, dialog_,
                            reinterpret_cast<HMENU>(INT_PTR(scroll_id)), inst, nullptr);
  // The range is a fixed logical scale and not a row count; the navigator translates between it
  // and the records.
  SetScrollRange(scroll_, SB_CTL, 1, int(grid::kLogicalCount), FALSE);
  // LB_Proc is registered for these messages, so a new case there needs its message in this set
  // too.
  ui::subclass(list_, alive_,
               {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE,
                WM_KILLFOCUS, fw::kMsgPaintNotice, kMsgGridRefreshAll, kMsgGridRefreshKeepRow, kMsgGridNubClick,
                kMsgGridAfterClick, WM_LBUTTONUP, WM_TIMER, WM_WINDOWPOSCHANGED, WM_DESTROY, int(grid::kMsgAutoScroll), int(fw::kMsgColumnsReset),
                fw::kMsgColumnChooser},
               &KX_BROWSE::LB_Proc);
  subclass_refresh_messages();
  SendMessageA(dialog_, fw::kMsgRegisterList, WPARAM(list_), LPARAM(scroll_id));

  rows_ = std::make_unique<ListRows>(*this);
  // Element is the navigator's way to turn the record it stands on into the text of a list item.
  nav_ = std::make_unique<grid::Navigator>(table_, *rows_, visible_rows, [this] { return Element(); });
  nav_->name = cBrowserName;
  warn_unsupported_key();
  // The array has to be in place before the first load below, which reads from the navigator's
  // source.
  if (array_mode()) nav_->set_source(grid::RowSource(array_));
  if (table_ || array_mode()) nav_->refresh_all(0, -1);
  refreshed_ = true;
  after_move();
  hBitRefresh.reset(grid::load_refresh_picture(data::program_folder()));
  // Set last on purpose: until then after_move runs no callbacks and sends no LBN_SELCHANGE, and
  // LB_Proc passes messages on, so the first fill stays silent.
  ready_ = true;
  return true;
}

// The scope tests compare texts, numbers and dates; an order on a key of another kind gets the
// framework's warning.
void KX_BROWSE::warn_unsupported_key() {
  // Without an active order, or with no record to take a key from, there is nothing to test.
  if (!table_ || table_->order_number() == 0 || table_->eof()) return;
  xb::Value key;
  try {
    key = table_->key_value();
  } catch (const xb::Error&) {
    return;  // the scope tests log it
  }
  if (key.is_text() || key.is_number() || key.is_date()) return;
  XMESSAGE_BOX(dialog_, fw::_T2(resmodule::kNoticeTitle), fw::_T2(resmodule::kFileErrorTitle), MB_ICONEXCLAMATION);
}

// Packs the cells, tips, colours and record number of the current record into one string, which
// draw_row and the tips parse again. The colour callbacks run here, when the row is loaded, so a
// changed answer shows after a reload and not after a mere redraw.
std::string KX_BROWSE::Element() {
  grid::RowText row;
  const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  for (std::size_t i = 0; i < setup_.columns.size(); ++i) {
    const auto& c = setup_.columns[i];
    // The filler column stays empty in array mode too.
    auto cell = array_mode() && i + 1 < setup_.columns.size() ? array_cell(c) : grid::cell_text(c, table_);
    // The flag is kept beside the tip text because an empty tip and no tip are different: a cell
    // with a tip counts as cut.
    row.cells.push_back({std::move(cell.text), cell.tip.value_or(""), cell.tip.has_value()});
    grid::CellColours colours{window, text};
    // Text colour is asked for only together with a background. The callbacks get the column's
    // position counted from 1.
    if (c.background) {
      colours.background = c.background(*this, int(i) + 1);
      if (c.text_colour) colours.text = c.text_colour(*this, int(i) + 1);
    }
    row.colours.push_back(colours);
  }
  row.recno = table_ || array_mode() ? nav_->source().recno() : 0;
  return grid::build_row_text(row);
}

// Read from the window at each call and not stored, so it holds after a resize has moved the list.
RECT KX_BROWSE::list_rect() const {
  RECT r{};
  GetWindowRect(list_, &r);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// In the list's client coordinates, empty when there is no current row. With starts 0, 60, 150,
// column 2, a scroll of 20, row 3 and a height of 18 it is left 40, top 54, right 130, bottom 72.
RECT KX_BROWSE::cell_rect() const {
  const int row = nav_ ? nav_->current_row() : -1;
  const std::size_t col = std::size_t(Col_Pos - 1);
  if (row < 0 || col + 1 >= setup_.starts.size()) return RECT{};
  const int x = scrolled();
  return RECT{setup_.starts[col] - x, row * row_height_, setup_.starts[col + 1] - x, (row + 1) * row_height_};
}

// The bitmap stays the cache's property; the caller must not delete it. A row outside the cache
// gives null.
HBITMAP KX_BROWSE::row_bitmap(int row) const {
  return row >= 0 && row < int(cache_.size()) ? cache_[std::size_t(row)].normal.get() : nullptr;
}
int KX_BROWSE::row_state(int row) const {
  return row >= 0 && row < int(cache_.size()) ? cache_[std::size_t(row)].state : -1;
}
// Column positions between commas, as in ",2,12,", so that a search for ",2," does not hit column
// 12.
std::string KX_BROWSE::truncated_columns(int row) const {
  return row >= 0 && row < int(cache_.size()) ? cache_[std::size_t(row)].truncated : ",";
}
std::string KX_BROWSE::tip_text() const { return tip_made_ ? tip_.cText : ""; }
// Hiding moves the tip to -100, -100, so a negative y stands for hidden.
bool KX_BROWSE::tip_shown() const { return tip_made_ && tip_.y >= 0 && !tip_.cText.empty(); }

// To be called after each change of the current row or reload of the page. It also runs when the
// row stayed the same, so the callbacks must bear being told of the same record again.
void KX_BROWSE::after_move() {
  if (!nav_) return;
  const int row = nav_->current_row();
  SendMessageA(list_, LB_SETCURSEL, WPARAM(row), 0);
  // The list holds just the page, so its first item belongs at the top even if selecting the row
  // made the list scroll.
  SendMessageA(list_, LB_SETTOPINDEX, 0, 0);
  update_scroll_bar();
  invalidate_nub();
  const int area = table_ ? table_->area() : 0;
  if (row >= 0) {
    // Puts the table on the row's record before the callbacks run, so that they can read its
    // fields.
    const std::uint32_t rec = nav_->goto_current();
    if (ready_ && Sel_Block) Sel_Block(rec);
    if (ready_ && bSELCHANGE) bSELCHANGE(row, rec, area, mouse_selection_);
  } else if (ready_ && bSELCHANGE) {
    // An empty grid is reported too, as row -1 and record 0.
    bSELCHANGE(-1, 0, area, mouse_selection_);
  }
  // LB_SETCURSEL sends no notification of its own, so the dialog is told by hand.
  if (ready_) SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id_, LBN_SELCHANGE), LPARAM(list_));
  if (edit_mode_) edit_mode_->follow();
}

void KX_BROWSE::update_scroll_bar() { SetScrollPos(scroll_, SB_CTL, int(nav_->position()), TRUE); }

// The row counts from 0 within the visible page, not within the table; one outside it is ignored.
void KX_BROWSE::SatzNr(int row) {
  if (row < 0 || row >= rows_->count()) return;
  // Asked while the old row is still current, since the edited cell belongs to it. False cancels
  // the move and leaves the row and the edit as they are.
  if (edit_mode_ && !edit_mode_->BrowsUpdate()) return;
  nav_->set_current_row(row);
  after_move();
}

void KX_BROWSE::scroll(grid::ScrollMode mode, int position) {
  if (!nav_) return;
  if (edit_mode_ && !edit_mode_->BrowsUpdate()) return;
  nav_->scroll(mode, position);
  after_move();
}

// Loads the page again around the current row. Unlike scroll it does not ask the edit mode first.
void KX_BROWSE::REFRESHALL() {
  if (!nav_) return;
  nav_->refresh_keeping_row();
  InvalidateRect(dialog_, nullptr, FALSE);
  after_move();
}

// Takes the table's own position as the start of the page, for code that has moved the table past
// the grid.
void KX_BROWSE::show_current_first() {
  if (!nav_ || !table_) return;
  // At the end of the file there is no record to start from, so the navigator goes to the bottom
  // first.
  if (table_->eof()) {
    nav_->go_bottom();
    nav_->refresh_all(0, -3);
  } else {
    nav_->refresh_all(0, -2);
  }
  after_move();
  InvalidateRect(dialog_, nullptr, FALSE);
}

// Looks for the table's record on the page and then merely moves the selection there; the page is
// loaded anew only when the record is not on it. Record 0 stands for none and skips the search.
void KX_BROWSE::show_current() {
  if (!nav_ || !table_) return;
  const std::uint32_t record = table_->eof() ? 0 : table_->recno();
  for (int row = 0; record != 0 && row < rows_->count(); ++row) {
    if (nav_->row_recno(row) == record) {
      SatzNr(row);
      return;
    }
  }
  show_current_first();
}

// Both ends are set before the page is loaded, so no page is read with one new and one old limit.
// Needs the navigator that Init makes.
void KX_BROWSE::set_scope(const xb::Value& first, const xb::Value& last) {
  nav_->set_first_key(first);
  nav_->set_last_key(last);
  nav_->refresh_all(0, -1);
  after_move();
}

// The column's colour is part of the cached bitmaps, so the rows have to be drawn again.
void KX_BROWSE::xSETRGBCOL(int position) {
  OrderColNum = position;
  redraw_all();
}

void KX_BROWSE::set_head_block(int position, std::function<void()> block) {
  // The last column is the filler and takes no block: with four columns the positions 1 to 3 are
  // valid.
  if (position < 1 || position >= int(setup_.columns.size())) return;
  auto& col = setup_.columns[std::size_t(position - 1)];
  // Kept with the column as first given too, so that a new set-up keeps it.
  if (col.initial >= 1 && col.initial <= int(initial_.size())) initial_[std::size_t(col.initial - 1)].head_block = block;
  col.head_block = std::move(block);
}

// Draws the rows again from the texts in the list without reading the table. States below zero
// stay, as those rows have no bitmaps yet.
void KX_BROWSE::redraw_all() {
  for (auto& e : cache_) {
    if (e.state > 0) e.state = 0;
  }
  InvalidateRect(list_, nullptr, FALSE);
  InvalidateRect(dialog_, nullptr, FALSE);
}

void KX_BROWSE::set_nub_width(int width) {
  nub_width_ = width;
  InvalidateRect(dialog_, nullptr, FALSE);
}

void KX_BROWSE::_Set_aDBFelder(std::vector<grid::ColumnDesc> columns) {
  if (!list_) return;
  if (columns.empty()) columns.push_back(empty_column());
  // Replaces the columns as first given as well, so a later set-up starts from the new ones.
  initial_ = std::move(columns);
  reconfigure();
}

// Fits the page to the list's present height. A grid without table or array has no rows to fit and
// is left alone.
void KX_BROWSE::fit_rows() {
  if (!nav_ || !(table_ || nav_->source().is_array())) return;
  RECT client{};
  GetClientRect(list_, &client);
  // A client height of 205 with rows of 20 gives 10; the part row at the foot is not counted. The
  // page has at least two rows.
  const int n = std::max(2, int(client.bottom) / row_height_);
  if (n == nav_->visible_rows()) return;
  // Rows above the current one go first, so that it stays on the page.
  int row = nav_->current_row();
  // With current row 11 and a new page of 10, two rows are erased from the top and the current one
  // ends as row 9, the last of the page.
  for (; row >= n; --row) rows_->erase(0);
  nav_->set_current_row(row);
  nav_->set_visible_rows(n);
  cache_.resize(std::size_t(n));
  // The bar takes its height from the navigator's row count, so this comes after set_visible_rows.
  place_scroll_bar();
  nav_->refresh_keeping_row();
  after_move();
  InvalidateRect(dialog_, nullptr, FALSE);
}

// The scroll bar stands 2 pixels right of the list, as tall as its rows, wherever a window's
// resize puts the list; the dialog paints the header and the nub at the list's new place.
void KX_BROWSE::place_scroll_bar() {
  if (!scroll_ || !nav_) return;
  const RECT l = list_rect();
  const int height = nav_->visible_rows() * row_height_ - 1;
  RECT was{};
  GetWindowRect(scroll_, &was);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&was), 2);
  // Runs on every position change of the list; when the bar already stands right, nothing is moved
  // and the dialog is spared a repaint.
  if (was.left == l.right + 2 && was.top == l.top && was.bottom - was.top == height) return;
  SetWindowPos(scroll_, nullptr, l.right + 2, l.top, GetSystemMetrics(SM_CXVSCROLL), height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(dialog_, nullptr, TRUE);
}

// The list's own horizontal bar holds the offset in pixels. Column starts count from the
// unscrolled left edge, so this is subtracted to draw and added to find a column.
int KX_BROWSE::scrolled() const { return list_ ? GetScrollPos(list_, SB_HORZ) : 0; }

// The titles and the nub beside them, which the dialog paints.
void KX_BROWSE::invalidate_header() {
  const RECT l = list_rect();
  RECT head{l.left - nub_width_ - 1, l.top - header_height_, l.right, l.top};
  InvalidateRect(dialog_, &head, FALSE);
}

void KX_BROWSE::invalidate_nub() {
  const RECT l = list_rect();
  RECT nub{l.left - nub_width_ - 1, l.top, l.left, l.bottom};
  InvalidateRect(dialog_, &nub, FALSE);
}

// The list box asks for the height while CreateWindowEx is still running and list_ is not yet set,
// so the control id alone decides. A 0 means that the item is not this grid's.
int KX_BROWSE::MEASUREITEM(WPARAM, LPARAM l) {
  auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
  if (m->CtlType != ODT_LISTBOX || int(m->CtlID) != id_) return 0;
  m->itemHeight = UINT(row_height_);
  return 1;
}

int KX_BROWSE::ONDRAWITEM(WPARAM, LPARAM l) {
  auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
  if (d->CtlType != ODT_LISTBOX || int(d->CtlID) != id_ || d->hwndItem != list_) return 0;
  const int row = int(d->itemID);
  // An empty list asks for item -1 to show its focus; that counts as handled with nothing drawn.
  if (row < 0 || row >= int(cache_.size())) return 1;
  // The list scrolls its rows sideways itself; the titles on the dialog must follow.
  if (scrolled() != drawn_scroll_) {
    drawn_scroll_ = scrolled();
    invalidate_header();
  }
  RowBitmaps& e = cache_[std::size_t(row)];
  // Selected is the list's current row or a record in the grid's own selection, which can hold
  // several.
  const bool selected = (d->itemState & ODS_SELECTED) != 0 || IsSelectedRecord(nav_->row_recno(row));
  // A selected row drawn while the cell cursor stood elsewhere shows the old cell: drawn again.
  if (e.state != 1 || (selected && e.col_pos != Col_Pos)) {
    render_row(row);
    // A row drawn anew may have a new nub value, and the nub is painted by the dialog.
    invalidate_nub();
  }
  {
    wb::MemoryDC src(d->hDC, selected ? e.selected.get() : e.normal.get());
    BitBlt(d->hDC, d->rcItem.left, d->rcItem.top, d->rcItem.right - d->rcItem.left, row_height_, src.get(), 0, 0,
           SRCCOPY);
  }
  // The focus frame is drawn on the screen and not into the cached bitmap, which must serve with
  // and without focus. It stops above the row's bottom line.
  if (d->itemState & ODS_FOCUS) {
    RECT f = d->rcItem;
    f.bottom -= 1;
    DrawFocusRect(d->hDC, &f);
  }
  return 1;
}

// Draws both looks of the row at once, so that a change of selection later costs just a copy.
void KX_BROWSE::render_row(int row) {
  RowBitmaps& e = cache_[std::size_t(row)];
  const std::string text = list_text(list_, row);
  // For a width of zero Windows would give a monochrome bitmap of one pixel.
  const int width = std::max(1, setup_.starts.back());
  wb::WindowDC list_dc(list_);
  HDC screen = list_dc.get();
  // The bitmaps are made here once and reused for new contents. A change of the column widths or
  // the row height has to set the state below zero, or the old size stays in use. They are made
  // from the list's DC because a fresh memory DC would give monochrome ones.
  if (e.state < 0 || !e.normal.get()) {
    e.normal.reset(CreateCompatibleBitmap(screen, width, row_height_));
    e.selected.reset(CreateCompatibleBitmap(screen, width, row_height_));
  }
  e.truncated = ",";
  {
    wb::MemoryDC normal(screen, e.normal.get());
    draw_row(normal.get(), row, false, text);
  }
  {
    wb::MemoryDC selected(screen, e.selected.get());
    draw_row(selected.get(), row, true, text);
  }
  e.state = 1;
  e.col_pos = Col_Pos;
}

// Paints background and grid lines first, then cell by cell the background, the picture or text,
// and the dots of a cut text. The unselected pass also notes the cut columns in the cache entry.
void KX_BROWSE::draw_row(HDC dc, int row, bool selected, const std::string& text) {
  const grid::RowText parsed = grid::parse_row_text(text);
  // A selected row's background: the manual colour when set, else the window's in cell-cursor
  // mode (the current cell alone is highlighted) and the highlight otherwise.
  COLORREF window = GetSysColor(COLOR_WINDOW);
  if (selected && nManualColor) {
    window = *nManualColor;
  } else if (selected && !Show_Cursor) {
    window = GetSysColor(COLOR_HIGHLIGHT);
  }
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const int width = setup_.starts.back();
  fill(dc, RECT{0, 0, width, row_height_}, window);
  line(dc, 0, row_height_ - 1, width, row_height_ - 1, grey);
  for (std::size_t i = 0; i + 1 < setup_.starts.size(); ++i) {
    line(dc, setup_.starts[i], 0, setup_.starts[i], row_height_, grey);
    // A thick column gets two more lines beside its first, and its text starts 2 pixels further
    // right to clear them.
    if (thick(int(i) + 1)) {
      for (int k : {1, 2}) line(dc, setup_.starts[i] + k, 0, setup_.starts[i] + k, row_height_, grey);
    }
  }
  wb::Selected font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  // A colour given for the row itself wins even over the highlight's text colour.
  const COLORREF row_colour = parsed.row_colour       ? COLORREF(*parsed.row_colour)
                              : selected && !Show_Cursor ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                         : GetSysColor(COLOR_WINDOWTEXT);
  RowBitmaps& e = cache_[std::size_t(row)];
  for (std::size_t i = 0; i < setup_.columns.size() && i < parsed.cells.size(); ++i) {
    const auto& col = setup_.columns[i];
    const int position = int(i) + 1;
    // For starts 60 and 150 the text runs from 63 to 149, in a thick column from 65. The start
    // after the last column is its end, so i + 1 exists for each column.
    RECT cell{setup_.starts[i] + kCellInset + (thick(position) ? 2 : 0), 0, setup_.starts[i + 1] - 1, row_height_ - 1};
    // A column too narrow to hold anything after the inset is left blank.
    if (cell.right <= cell.left) continue;
    COLORREF fg = row_colour, bg = window;
    // One background wins for each cell, in this order: the cell cursor, the order column, the
    // column's own colour. A cell with none of them keeps the row's.
    if (Show_Cursor && selected && position == Col_Pos) {
      bg = GetSysColor(COLOR_HIGHLIGHT);
      fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
      const RECT current{setup_.starts[i] + 1, 0, setup_.starts[i + 1], row_height_ - 1};
      if (cell_highlight_ && highlight_brush_.get()) {
        // The cell highlight's brush in place of the system's highlight.
        LOGBRUSH lb{};
        GetObjectA(highlight_brush_.get(), sizeof lb, &lb);
        bg = lb.lbColor;
        FillRect(dc, &current, highlight_brush_.get());
      } else {
        fill(dc, current, bg);
      }
    } else if (position == OrderColNum) {
      bg = OrderColBackground;
      if (col.background && col.text_colour && i < parsed.colours.size()) fg = parsed.colours[i].text;
      fill(dc, RECT{setup_.starts[i] + 1, 0, setup_.starts[i + 1], row_height_ - 1}, bg);
    } else if (col.background && i < parsed.colours.size()) {
      bg = parsed.colours[i].background;
      if (col.text_colour) fg = parsed.colours[i].text;
      fill(dc, RECT{setup_.starts[i] + 1, 0, setup_.starts[i + 1], row_height_ - 1}, bg);
    }
    SetTextColor(dc, fg);
    // A cell drawn as a picture needs no text and is not marked as cut.
    if (i < pictures_.size() && grid::draw_picture_cell(dc, col, pictures_[i], parsed.cells[i].text, setup_.starts[i],
                                                        setup_.starts[i + 1], cell, row_height_)) {
      continue;
    }
    const bool right = grid::is_right_aligned(col.type) || col.type == 'S';
    std::string shown = xb::rtrim(parsed.cells[i].text);
    if (shown.empty()) continue;
    // The added blank keeps the text off the cell's edge and is part of the width measured below.
    shown = right ? shown + " " : " " + shown;
    // Several lines only where the grid has them and the text breaks.
    const bool multi = options_.lines > 1 && shown.find('\r') != std::string::npos;
    const UINT flags = (multi ? 0u : UINT(DT_SINGLELINE | DT_VCENTER)) | DT_NOPREFIX | (right ? DT_RIGHT : DT_LEFT);
    bool cut = parsed.cells[i].has_tip;
    // In a cell of 86 pixels a text of 88 still fits and one of 89 is cut.
    if (options_.cut_text && !multi && text_width(dc, shown) > (cell.right - cell.left) + kCutSlack) cut = true;
    DrawTextA(dc, shown.c_str(), int(shown.size()), &cell, flags);
    if (options_.cut_text && cut && !multi) {
      // render_row draws the row twice, so only the unselected pass notes the column; otherwise it
      // would appear twice.
      if (!selected) e.truncated += std::to_string(position) + ",";
      // A cell that has a tip but whose text fits is marked for the tip without getting dots.
      if (!parsed.cells[i].has_tip || text_width(dc, shown) > (cell.right - cell.left) + kCutSlack) {
        const std::string dots = "...";
        const int dw = text_width(dc, dots);
        RECT d = cell;
        // Right-aligned text loses its beginning when it is too wide, so its dots stand at the
        // left; other text gets them at the right. The dots are kept within the cell, and the fill
        // removes the letters beneath them.
        if (right) d.right = std::min(cell.right, cell.left + dw); else d.left = std::max(cell.left, cell.right - dw);
        fill(dc, d, bg);
        DrawTextA(dc, dots.c_str(), 3, &d, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
      }
    }
  }
}

// The box runs from left to right, the visible part of the column; its title is centred over the
// whole column (start to end), so a column scrolled partly out shows the title's remaining part.
void KX_BROWSE::paint_title(HDC dc, int col, int left, int right, int top, int bottom, int start, int end) {
  const auto& c = setup_.columns[std::size_t(col)];
  RECT box{left, top, right, bottom};
  fill(dc, box, GetSysColor(COLOR_BTNFACE));
  DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
  const int position = col + 1;
  COLORREF colour = GetSysColor(COLOR_BTNTEXT);
  // The colour of an indexed column goes before the one its title asks for.
  if (std::find(cols_with_index.begin(), cols_with_index.end(), position) != cols_with_index.end()) {
    colour = kSortTitleColour;
  } else if (const auto own = grid::title_colour(c.title)) {
    colour = *own;
  }
  SetTextColor(dc, colour);
  SetBkMode(dc, TRANSPARENT);
  std::string t = grid::title_text(c.title);
  UINT flags = DT_CENTER | DT_NOPREFIX;
  // DrawText centres vertically only in single-line mode, so titles of several lines start at the
  // top of their rectangle.
  if (setup_.title_lines == 1) flags |= DT_SINGLELINE | DT_VCENTER;
  RECT tr{start, top + kTitleBand, end, bottom - kTitleFoot};
  {
    // The title's rectangle can reach beyond the visible box, so the text is clipped to it. The
    // clipping ends with this block and does not touch the frame below.
    wb::SavedDC clip(dc);
    IntersectClipRect(dc, left, top, right, bottom);
    DrawTextA(dc, t.c_str(), int(t.size()), &tr, flags);
  }
  if (!options_.title_decorations) return;
  // The band along the top and the frame.
  if (right - left > 6) {
    line(dc, left + 3, top, right - 3, top, RGB(230, 139, 44));
    line(dc, left + 1, top + 1, right - 1, top + 1, RGB(255, 200, 60));
    line(dc, left + 2, top + 2, right - 2, top + 2, RGB(255, 200, 60));
  }
  line(dc, left, top + 3, left, bottom - 2, kTitleFrameColour);
  line(dc, right - 1, top + 3, right - 1, bottom - 2, kTitleFrameColour);
  line(dc, left, bottom - 2, right, bottom - 2, kTitleFrameColour);
  if (c.head_block) {
    // Five slanting strokes side by side form a small filled triangle in the lower left corner,
    // the sign of a title with a head block.
    for (int k = 1; k <= 5; ++k) line(dc, left + 2, bottom - 2 - k, left + 2 + k, bottom - 2, kHeadBlockMarkColour);
  }
}

void KX_BROWSE::OnPaint(HDC dc) {
  // The nub callback runs inside the painting and may set off another paint, which is turned away
  // here. Titles and nub are also left out while the list is hidden.
  if (in_paint_ || !IsWindowVisible(list_) || IsIconic(dialog_)) return;
  in_paint_ = true;
  wb::Selected font(dc, font_);
  const RECT l = list_rect();
  const int offset = -scrolled();
  const int top = l.top - header_height_ + kTitleInset;
  for (std::size_t i = 0; i + 1 < setup_.starts.size(); ++i) {
    const int start = l.left + setup_.starts[i] + offset;
    const int end = l.left + setup_.starts[i + 1] + offset;
    // The starts ascend, so once one lies right of the list the rest do too. A column scrolled out
    // on the left is merely skipped.
    if (start >= l.right) break;
    const int left = std::max<int>(l.left, start), right = std::min<int>(l.right, end);
    if (right <= left) continue;
    paint_title(dc, int(i), left, right, top, l.top, start, end);
  }
  // The nub column: one cell beside every row, with what the nub callback gives for it.
  const int border = GetSystemMetrics(SM_CYBORDER);
  const int nub_left = l.left - nub_width_;
  fill(dc, RECT{nub_left, top, l.left, l.bottom}, GetSysColor(COLOR_BTNFACE));
  const int count = rows_ ? rows_->count() : 0;
  // The cells are ruled for the whole page, the empty rows included; the callback is asked only
  // for rows that hold a record.
  for (int r = 0; r < rows(); ++r) {
    const int y0 = l.top + border + r * row_height_;
    const int y1 = y0 + row_height_;
    line(dc, nub_left + 1, y1 - 1, l.left, y1 - 1, GetSysColor(COLOR_3DSHADOW));
    line(dc, nub_left + 1, y1, l.left, y1, GetSysColor(COLOR_3DHILIGHT));
    if (r >= count || !Nub_Block) continue;
    // A text is drawn centred, and a number above zero is the id of a system bitmap, since it is
    // loaded without a module. Other values leave the cell blank.
    const xb::Value v = Nub_Block(nav_->row_recno(r));
    if (v.is_text() && !v.text().empty()) {
      RECT cell{nub_left + 2, y0 + 2, l.left - 2, y1 - 2};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextA(dc, v.text().c_str(), int(v.text().size()), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else if (v.is_number() && v.number() > 0) {
      HBITMAP bm = LoadBitmapA(nullptr, MAKEINTRESOURCEA(int(v.number())));
      if (bm) {
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        wb::MemoryDC src(dc, bm);
        BitBlt(dc, nub_left + kNubBitmapInset, y0 + kNubBitmapInset, std::min<int>(info.bmWidth, nub_width_ - 2 * kNubBitmapInset),
               std::min<int>(info.bmHeight, row_height_ - 2 * kNubBitmapInset), src.get(), 0, 0, SRCCOPY);
        DeleteObject(bm);
      }
    }
  }
  line(dc, nub_left, top, nub_left, l.bottom, GetSysColor(COLOR_3DSHADOW));
  line(dc, nub_left, l.top, l.left, l.top, GetSysColor(COLOR_3DSHADOW));
  // The refresh picture in the corner above the nub, which a click refreshes the grid from.
  if (nub_width_ >= grid::kRefreshNarrowestNub && hBitRefresh.get()) {
    BITMAP info{};
    GetObjectA(hBitRefresh.get(), sizeof info, &info);
    // The picture is cut to the nub's width and the titles' height, not scaled.
    const int w = std::min<int>(info.bmWidth, nub_width_), h = std::min<int>(info.bmHeight, header_height_);
    wb::MemoryDC src(dc, hBitRefresh.get());
    GdiTransparentBlt(dc, nub_left, l.top - header_height_, w, h, src.get(), 0, 0, w, h, grid::kRefreshTransparent);
  }
  in_paint_ = false;
}

// x is in the list's client coordinates, the result counts from 1, and 0 means no column. With
// starts 0, 60, 150 and a scroll of 20, x 45 becomes 65 and gives column 2. A pixel on a border
// belongs to the column on its right.
int KX_BROWSE::column_at(int x) const {
  x += scrolled();
  for (std::size_t i = 0; i + 1 < setup_.starts.size(); ++i) {
    if (x >= setup_.starts[i] && x < setup_.starts[i + 1]) return int(i) + 1;
  }
  return 0;
}

void KX_BROWSE::move_cell_cursor(int position) {
  const int last = int(setup_.columns.size()) - 1;  // the filler column is never current
  // Steps past either end stop at the first or last real column: with four columns position 4
  // becomes 3. The inner max keeps the range valid when the filler stands alone.
  position = std::clamp(position, 1, std::max(1, last));
  if (position == Col_Pos) return;
  if (edit_mode_ && !edit_mode_->BrowsUpdate()) return;
  Col_Pos = position;
  const int row = nav_->current_row();
  // The cursor's old and new cell are in the current row, so that row alone is drawn anew.
  if (row >= 0 && row < int(cache_.size()) && cache_[std::size_t(row)].state > 0) cache_[std::size_t(row)].state = 0;
  InvalidateRect(list_, nullptr, FALSE);
}

void KX_BROWSE::CELLSCROLL() {
  const std::size_t col = std::size_t(Col_Pos - 1);
  if (!list_ || col + 1 >= setup_.starts.size()) return;
  RECT client{};
  GetClientRect(list_, &client);
  const int start = setup_.starts[col], end = setup_.starts[col + 1], view = scrolled();
  int to = view;
  if (start < view) {
    to = start;
  } else if (end > view + client.right) {
    // A column from 150 to 260 in an unscrolled view of 200 scrolls to 60, which just brings its
    // right edge in. One wider than the view scrolls to its start instead, because of the min.
    to = std::min(start, end - int(client.right));
  }
  // Sent as a scroll message so that the list moves its rows and its bar together.
  if (to != view) SendMessageA(list_, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, std::max(0, to)), 0);
}

// When the edit mode refuses, Col_Pos stays and the remaining steps run for the old column.
void KX_BROWSE::set_cell_column(int position) {
  if (!nav_) return;
  move_cell_cursor(position);
  CELLSCROLL();
  redraw_all();
  after_move();
}

void KX_BROWSE::VLShow(int command) {
  if (!list_) return;
  const bool show = command != SW_HIDE;
  const RECT l = list_rect();
  if (!show) {
    ShowWindow(list_, SW_HIDE);
    // The titles and nub are the dialog's own painting and do not vanish with the list, so the
    // area around it is erased as well.
    RECT area{l.left - nub_width_ - 1, l.top - header_height_, l.right + 2 * nub_width_ + GetSystemMetrics(SM_CXVSCROLL), l.bottom};
    InvalidateRect(dialog_, &area, TRUE);
  } else {
    ShowWindow(list_, SW_SHOW);
    invalidate_header();
  }
  ShowWindow(scroll_, show ? SW_SHOW : SW_HIDE);
  EnableWindow(scroll_, show);
}

// True means that the key is used up and does not reach the list box, whose own handling would
// move the selection without the navigator. The key callback comes first and can take any key for
// itself.
bool KX_BROWSE::OnKeyDown(WPARAM key, LPARAM l) {
  hide_tip();
  mouse_selection_ = false;
  if (key_Block && key_Block(WM_KEYDOWN, key, l)) return true;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const int last = int(setup_.columns.size()) - 1;
  switch (key) {
    case VK_RIGHT: if (!ctrl) set_cell_column(Col_Pos + 1); return true;
    case VK_LEFT: if (!ctrl) set_cell_column(Col_Pos - 1); return true;
    case VK_END:
      if (ctrl) scroll(grid::ScrollMode::Absolute, grid::kBottomPosition); else set_cell_column(last);
      return true;
    case VK_HOME:
      if (ctrl) scroll(grid::ScrollMode::Absolute, 1); else set_cell_column(1);
      return true;
    case VK_DOWN: scroll(grid::ScrollMode::LineDown); return true;
    case VK_UP: scroll(grid::ScrollMode::LineUp); return true;
    case VK_NEXT: scroll(grid::ScrollMode::PageDown); return true;
    case VK_PRIOR: scroll(grid::ScrollMode::PageUp); return true;
    case VK_SHIFT: return true;
    case VK_SPACE: return true;  // the list's own Space would move its selection off the current row
    case VK_TAB:
      // The list takes Tab as a key of its own, so the step to the next control, or with Shift the
      // previous one, is made here.
      SetFocus(GetNextDlgTabItem(dialog_, list_, shift));
      return true;
    default: return false;
  }
}

// False tells LB_Proc to start neither a drag nor the auto-scroll. A click below the last row
// changes nothing but still returns true.
bool KX_BROWSE::OnListButtonDown(int x, int y) {
  SetFocus(list_);
  mouse_selection_ = true;
  hide_tip();
  if (edit_mode_ && !edit_mode_->BrowsUpdate()) return false;  // the cell keeps its typed text
  const int row = y / row_height_;
  if (row < rows_->count() && row != nav_->current_row()) {
    if (!ClickAllowed(row)) return false;
    // Without multiple selection, a click on another row drops the records selected before.
    if (!options_.multiple) aSelRecords.clear();
    nav_->set_current_row(row);
  }
  if (row < rows_->count()) {
    const int col = column_at(x);
    if (col > 0) move_cell_cursor(col);
    ToggleSelection(row);
    after_move();
    // Posted and not called, so that the click callbacks run after this mouse message has been
    // dealt with.
    PostMessageA(list_, kMsgGridAfterClick, 0, MAKELPARAM(x, y));
  }
  return true;
}

// Hides both kinds of tip and gives back the mouse capture that OnListMouseMove took for them. A
// caller that wants the capture for itself must take it after this call.
void KX_BROWSE::hide_tip() {
  if (tip_made_ && tip_.y >= 0) tip_.MoveTip("", -100, -100);
  park_room_tip();
  if (GetCapture() == list_) ReleaseCapture();
}

void KX_BROWSE::OnListMouseMove(int x, int y, WPARAM keys) {
  // With a button held the capture belongs to the drag and the auto-scroll, and going on to
  // hide_tip would release it.
  if (!options_.cut_text || (keys & (MK_LBUTTON | MK_RBUTTON)) || GetKeyState(VK_MENU) < 0) return;
  RECT client{};
  GetClientRect(list_, &client);
  const POINT p{x, y};
  const int row = y / row_height_;
  const int col = column_at(x);
  std::string text;
  bool cut = false;
  if (PtInRect(&client, p) && row < rows_->count() && col > 0) {
    const std::string mark = "," + std::to_string(col) + ",";
    const auto parsed = grid::parse_row_text(rows_->text(row));
    if (std::size_t(col - 1) < parsed.cells.size()) {
      const auto& cell = parsed.cells[std::size_t(col - 1)];
      // A tip is due when the cell brings its own, when its column is one of the tip columns, or
      // when drawing found the text cut.
      cut = cell.has_tip || IN_TIP_COLS(col) || truncated_columns(row).find(mark) != std::string::npos;
      text = cell.has_tip ? cell.tip : xb::rtrim(cell.text);
    }
  }
  if (!cut) {
    hide_tip();
    return;
  }
  // With the capture the list also hears of moves outside itself, and so can hide the tip once the
  // mouse has left.
  if (GetCapture() != list_) SetCapture(list_);
  POINT at{setup_.starts[std::size_t(col - 1)] - scrolled() + 5, row * row_height_};
  ClientToScreen(list_, &at);
  // The two kinds of tip exclude each other, so each branch puts the other one away first.
  if (IN_TIP_COLS(col)) {
    if (tip_made_ && tip_.y >= 0) tip_.MoveTip("", -100, -100);
    show_room_tip(text, at.x, at.y);
    return;
  }
  park_room_tip();
  // The tip window is created when it is first needed and moved from then on.
  if (!tip_made_) tip_made_ = tip_.Init(text, at.x, at.y);
  if (tip_made_) tip_.MoveTip(text, at.x, at.y);
}

// Returns 0 for what the grid has handled itself; messages that leave the switch by break go on to
// the list box as well.
LRESULT KX_BROWSE::LB_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Also while the dialog goes, after its own destroy message made the grid inert.
  if (msg == WM_DESTROY && h == list_ && lNotifyDestroy) {
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kCmdListDestroyed, 0), LPARAM(h));
  }
  if (!ready_) return pass_on(nIndex, h, msg, w, l);
  // The cast to short keeps the sign: under capture the mouse can be left of or above the list,
  // and 65531 then means -5.
  const int x = short(LOWORD(l)), y = short(HIWORD(l));
  switch (msg) {
    case fw::kMsgPaintNotice:
      OnPaint(reinterpret_cast<HDC>(w));
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(w, l)) return 0;
      break;
    case WM_CHAR:
      if (Button_Block) Button_Block(msg, w, l);
      // In cell-cursor mode characters must not reach the list box, whose search by letter would
      // move its selection.
      if (Show_Cursor) return 0;
      break;
    case WM_KEYUP:
      // Space selects on release, because OnKeyDown swallows the press.
      if (w == VK_SPACE && options_.multiple && nav_->current_row() >= 0) {
        ToggleSelection(nav_->current_row());
        SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id_, LBN_SELCHANGE), LPARAM(list_));
      }
      break;
    case WM_RBUTTONDOWN:
      hide_tip();
      if (Button_Block) Button_Block(msg, w, l);
      return 0;
    case WM_LBUTTONDOWN:
      if (!OnListButtonDown(x, y)) return 0;
      // Held on a row, the mouse is followed out of the list for the auto-scroll.
      auto_scroll.pressed_in_rows = y >= 0 && y / row_height_ < rows_->count();
      if (auto_scroll.pressed_in_rows) SetCapture(list_);
      if (y >= 0) BeginDrag(y / row_height_);
      return 0;
    case WM_LBUTTONUP:
      EndDrag(x, y);
      StopAutoScroll();
      if (GetCapture() == list_) ReleaseCapture();
      break;
    case WM_TIMER:
      if (w == grid::kAutoScrollTimer) return OnAutoScrollTimer();
      break;
    case grid::kMsgAutoScroll:
      AutoScrollStep(w);
      return 0;
    case fw::kMsgColumnsReset:
      SPALTCHANGE();
      return 0;
    case fw::kMsgColumnChooser:
      Spalten();
      return 0;
    case WM_LBUTTONDBLCLK:
      hide_tip();
      if (Double_Block) {
        const int col = column_at(x);
        // The callback gets the column's place among those first given, not its present position,
        // so it stays the same when columns are rearranged; 0 stands for none.
        Double_Block(current_record(), col > 0 ? setup_.columns[std::size_t(col - 1)].initial : 0);
      }
      return 0;
    case WM_MOUSEMOVE:
      // The auto-scroll and the drag come before the tip, which does nothing while a button is
      // down.
      OnAutoScrollMove(y, w);
      if (w & MK_LBUTTON) OnDragMove(x, y);
      OnListMouseMove(x, y, w);
      break;
    case WM_KILLFOCUS:
      hide_tip();
      break;
    case WM_WINDOWPOSCHANGED:
      place_scroll_bar();
      break;
    case kMsgGridRefreshAll:
      nav_->refresh_all(int(w), long(l));
      after_move();
      return 0;
    case kMsgGridRefreshKeepRow:
      REFRESHALL();
      return 0;
    case kMsgGridNubClick:
      if (Nub_Click_Block) Nub_Click_Block(current_record());
      InvalidateRect(dialog_, nullptr, FALSE);
      return 0;
    case kMsgGridAfterClick:
      if (Sel_Block) Sel_Block(current_record());
      if (Button_Block) Button_Block(WM_LBUTTONDOWN, 0, l);
      return 0;
    default:
      break;
  }
  return pass_on(nIndex, h, msg, w, l);
}

// A 0 says that the message came from another scroll bar.
int KX_BROWSE::VSCROLL(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != scroll_ || !nav_) return 0;
  switch (LOWORD(w)) {
    case SB_LINEUP: scroll(grid::ScrollMode::LineUp); break;
    case SB_LINEDOWN: scroll(grid::ScrollMode::LineDown); break;
    case SB_PAGEUP: scroll(grid::ScrollMode::PageUp); break;
    case SB_PAGEDOWN: scroll(grid::ScrollMode::PageDown); break;
    case SB_THUMBPOSITION: {
      // The message carries just 16 bits of the position, so the full value is fetched from the
      // bar.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(scroll_, SB_CTL, &si);
      scroll(grid::ScrollMode::Absolute, si.nTrackPos);
      break;
    }
    case SB_TOP: scroll(grid::ScrollMode::Absolute, 1); break;
    case SB_BOTTOM: scroll(grid::ScrollMode::Absolute, grid::kBottomPosition); break;
    // Puts the keyboard back on the list once the bar is let go.
    case SB_ENDSCROLL: SetFocus(list_); break;
    default: break;
  }
  return 1;
}

// Here the low word is the navigator's scroll mode itself and not one of the SB_ codes.
void KX_BROWSE::VSCROLL2(WPARAM w, LPARAM l) {
  if (reinterpret_cast<HWND>(l) != scroll_ || !nav_) return;
  scroll(grid::ScrollMode(LOWORD(w)), HIWORD(w));
}

// Handles clicks on what the dialog paints around the list, in dialog coordinates. Clicks with
// Shift or Ctrl are left alone.
void KX_BROWSE::LBUTTONDOWN(WPARAM w, LPARAM l) {
  if (!ready_ || (w & (MK_SHIFT | MK_CONTROL))) return;
  const int x = short(LOWORD(l)), y = short(HIWORD(l));
  const RECT lr = list_rect();
  const int header_top = lr.top - header_height_ + kTitleInset;
  const int border = GetSystemMetrics(SM_CYBORDER);
  // The corner above the nub is the refresh area whether or not its picture is shown.
  if (x >= lr.left - nub_width_ && x < lr.left && y >= lr.top - header_height_ && y < lr.top) {
    PostMessageA(list_, kMsgGridRefreshKeepRow, 0, 0);
    return;
  }
  if (x >= lr.left - nub_width_ && x < lr.left && y >= lr.top) {
    // With a border of 1 and rows of 18, a click 58 pixels below the list's top gives 57 / 18 =
    // row 3.
    const int row = (y - lr.top - border) / row_height_;
    if (row >= 0 && row < rows_->count()) {
      if (edit_mode_ && !edit_mode_->BrowsUpdate()) return;
      nav_->set_current_row(row);
      after_move();
      PostMessageA(list_, kMsgGridNubClick, 0, 0);
    }
    return;
  }
  // Without the cell cursor a press here may begin a column drag, so the head blocks are not run
  // from this place.
  if (!Show_Cursor) {
    begin_column_drag(x, y);
    return;
  }
  if (y >= header_top && y < lr.top && x >= lr.left && x < lr.right) {
    // The list's left edge and border are taken off because column_at expects the list's own
    // coordinates.
    const int col = column_at(x - lr.left - border);
    if (col > 0 && setup_.columns[std::size_t(col - 1)].head_block) {
      setup_.columns[std::size_t(col - 1)].head_block();
      SetFocus(list_);
    }
  }
}

void KX_BROWSE::ONDESTROY(WPARAM, LPARAM) {
  // Cleared first, so that messages still arriving while the windows go are just passed on.
  ready_ = false;
  hide_tip();
  highlight_brush_.reset();
}

}  // namespace ui
