// The engine's setters and readers, which the windows call by name.
#include <algorithm>

#include "core/data/tables.h"
#include "core/framework/inifiles.h"
#include "core/framework/nettable.h"
#include "core/framework/resources.h"
#include "core/ui/grid/cell_edit_mode.h"
#include "core/ui/grid/kx_browse.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

// The first constant is compared with the low word of a setter's LPARAM and the other two with the
// high word, so a low word other than 8 switches multiple selection off.
constexpr WORD kMultipleOn = 8;
constexpr WORD kKeepRows = 1;
constexpr WORD kNoRepositioning = 1;

}  // namespace

grid::ColumnDesc* KX_BROWSE::declared_column(int initial) {
  if (initial < 1 || initial > int(initial_.size())) return nullptr;
  return &initial_[std::size_t(initial - 1)];
}

// A search rather than an index, because the saved layout can show the columns in another order
// than the declared one. The pointer holds only until setup_ is assigned again.
grid::ColumnDesc* KX_BROWSE::shown_column(int initial) {
  for (auto& c : setup_.columns) {
    if (c.initial == initial) return &c;
  }
  return nullptr;
}

// Each entry falls back to state -1 with no bitmaps and no truncated columns, so the rows are
// drawn anew. Only the list is invalidated; header and nub lie on the dialog and need their own
// calls.
void KX_BROWSE::release_row_bitmaps() {
  for (auto& e : cache_) e = RowBitmaps{};
  InvalidateRect(list_, nullptr, TRUE);
}

void KX_BROWSE::_Set_nFixSpalten(int n) {
  options_.frozen = std::max(0, n);
  SPALTCHANGE();
}

void KX_BROWSE::_Set_ColWidth(LPARAM l) {
  const int initial = LOWORD(l), width = HIWORD(l);
  // When the open cell edit cannot be saved, the width stays as it was.
  if (edit_mode_ && !edit_mode_->BrowsUpdate()) return;
  grid::ColumnDesc* shown = shown_column(initial);
  if (!shown || initial > int(initial_.size())) return;  // the filler column is not the caller's
  // Both copies take the width: the shown one for the display now, the declared one because later
  // set-ups start from initial_ and would bring the old width back.
  declared_column(initial)->width = width;
  shown->width = width;
  RECT client{};
  GetClientRect(list_, &client);
  // The column starts must be recomputed first, since the horizontal extent sent next is read from
  // the last of them.
  grid::recompute(setup_, client.right);
  SendMessageA(list_, LB_SETHORIZONTALEXTENT, WPARAM(setup_.starts.back()), 0);
  release_row_bitmaps();
  invalidate_header();
  if (edit_mode_) edit_mode_->follow();
}

void KX_BROWSE::_Set_nHoeheSchrift(int height) {
  options_.row_height = height;
  reconfigure();
}

void KX_BROWSE::_Set_nMultipleSel(LPARAM l) {
  options_.multiple = LOWORD(l) == kMultipleOn;
  aSelRecords.clear();
  redraw_all();
  if (HIWORD(l) != kKeepRows) REFRESHALL();
}

// An area without a table leaves the grid as it is. The selected records are dropped because their
// numbers belong to the previous table. The dialog is invalidated as well, since titles and nubs
// are painted on it.
void KX_BROWSE::_Set_SelBereich(int area) {
  if (!nav_) return;
  dbf::Table* t = data::workspace().table(area);
  if (!t) return;
  table_ = t;
  nav_->set_table(t);
  aSelRecords.clear();
  nav_->refresh_all(0, -1);
  after_move();
  InvalidateRect(dialog_, nullptr, FALSE);
}

// Array mode has no table and returns at once. The order is set before the refresh, so the page is
// rebuilt in the new sequence around the current record.
void KX_BROWSE::_Set_nIndOrder(LPARAM l) {
  if (!table_ || !nav_) return;
  const int order = LOWORD(l);
  if (order != table_->order_number()) table_->set_order(order);
  if (HIWORD(l) != kNoRepositioning) {
    nav_->refresh_keeping_row();
    after_move();
  }
  for (const auto& s : aColSort) {
    if (s.order != order || order == 0) continue;
    const int before = OrderColNum;
    // Translates the initial number into the present position: if the column declared fourth is
    // now shown second, OrderColNum becomes 2. A column that is not shown leaves it unchanged.
    for (std::size_t i = 0; i < setup_.columns.size(); ++i) {
      if (setup_.columns[i].initial == s.initial) OrderColNum = int(i) + 1;
    }
    if (OrderColNum != before) {
      // Sent after OrderColNum is set, so a handler in the dialog already reads the new sort
      // column.
      SendMessageA(dialog_, grid::kMsgSortColumnMoved, WPARAM(order), 0);
      redraw_all();
    }
    invalidate_header();
    if (nav_->current_row() < 0 && item_count() > 0) SatzNr(0);
    break;
  }
}

// The page on display is not rebuilt here; the filter counts from the navigator's next
// positioning.
void KX_BROWSE::_Set_bFilter(std::function<bool(std::uint32_t)> filter) {
  if (nav_) nav_->set_filter(std::move(filter));
}

void KX_BROWSE::Set_NewColTitle(int initial, const std::string& title, bool redraw) {
  if (auto* c = declared_column(initial)) c->title = title;
  if (auto* c = shown_column(initial)) c->title = title;
  if (redraw) invalidate_header();
}

void KX_BROWSE::Set_NewColAttrib(int initial, char type) {
  if (auto* c = declared_column(initial)) c->type = type;
  if (auto* c = shown_column(initial)) c->type = type;
  // The type decides whether a column shows pictures, so they are tested again before the rows are
  // rebuilt.
  pictures_ = grid::test_pictures(setup_.columns, cBrowserName);
  pictures_shown_ = grid::shows_pictures(setup_.columns);
  REFRESHALL();
}

void KX_BROWSE::Set_NewColMode(int initial, int mode) {
  if (auto* c = declared_column(initial)) c->edit_mode = mode;
  if (auto* c = shown_column(initial)) c->edit_mode = mode;
  if (edit_mode_) edit_mode_->follow();
}

void KX_BROWSE::Set_ColMode(int initial, int mode) { Set_NewColMode(initial, mode); }

void KX_BROWSE::Set_NewBmpArray(int initial, std::vector<HGDIOBJ> pictures) {
  // This assignment copies and the next one moves, so the declared column has to come first.
  if (auto* c = declared_column(initial)) c->pictures = pictures;
  if (auto* c = shown_column(initial)) c->pictures = std::move(pictures);
  pictures_ = grid::test_pictures(setup_.columns, cBrowserName);
  pictures_shown_ = grid::shows_pictures(setup_.columns);
  redraw_all();
}

void KX_BROWSE::Set_NewCBArray(int initial, std::vector<std::string> choices) {
  if (auto* c = declared_column(initial)) c->choices = choices;
  grid::ColumnDesc* shown = shown_column(initial);
  if (!shown) return;
  shown->choices = std::move(choices);
  // An open drop-down editor of this column offers the new choices, its text kept.
  if (!edit_mode_ || edit_mode_->column() < 1 || setup_.columns[std::size_t(edit_mode_->column() - 1)].initial != initial)
    return;
  const HWND box = edit_mode_->edit();
  if (!box || shown->type != 'Z') return;
  // Read before the reset, which empties the combo box.
  const std::string typed = edit_mode_->typed();
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  for (const auto& choice : shown->choices) SendMessageA(box, CB_ADDSTRING, 0, LPARAM(choice.c_str()));
  // The search covers the whole list and ignores case: with the choices "Open" and "Paid", a typed
  // "paid" gives index 1.
  const LRESULT at = SendMessageA(box, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(typed.c_str()));
  SendMessageA(box, CB_SETCURSEL, WPARAM(at == CB_ERR ? -1 : at), 0);
}

// An unchanged colour returns early, so lManualColorChanged is raised only by a real change.
void KX_BROWSE::_Set_nManualColor(std::optional<COLORREF> colour) {
  if (colour == nManualColor) return;
  nManualColor = colour;
  lManualColorChanged = true;
  release_row_bitmaps();
  invalidate_nub();
}

void KX_BROWSE::_Set_CutTextMode(bool on) {
  options_.cut_text = on;
  if (!on) hide_tip();
  // Before the first full refresh there is nothing drawn to renew.
  if (refreshed_) release_row_bitmaps();
}

void KX_BROWSE::_SHOWCURSOR(bool on) {
  Show_Cursor = on;
  release_row_bitmaps();
}

// The brush is made again on each call that switches the highlight on, and released when it goes
// off.
void KX_BROWSE::_Set_CellHighLight(bool on, COLORREF colour) {
  cell_highlight_ = on;
  highlight_brush_.reset(on ? CreateSolidBrush(colour) : nullptr);
  release_row_bitmaps();
}

xb::Value KX_BROWSE::Get_cnFirstKey() const { return nav_ ? nav_->first_key() : xb::Value(); }
xb::Value KX_BROWSE::Get_cnLastKey() const { return nav_ ? nav_->last_key() : xb::Value(); }

int KX_BROWSE::Get_ColWidth(int position) const {
  if (position < 1 || position > int(setup_.columns.size())) return 0;
  return setup_.columns[std::size_t(position - 1)].width;
}

// The shown title comes first; a column that is not among the shown ones still answers with its
// declared title.
std::string KX_BROWSE::Get_ColTitle(int initial) const {
  for (const auto& c : setup_.columns) {
    if (c.initial == initial) return c.title;
  }
  return initial >= 1 && initial <= int(initial_.size()) ? initial_[std::size_t(initial - 1)].title : "";
}

// The framework's hand pointer (a shared cursor of the resource module).
HCURSOR KX_BROWSE::Get_HCURHAND() const { return LoadCursorA(HINSTANCE(fw::resource_module()), "HAND"); }

// The result is also -1 when the list has rows but none is selected.
int KX_BROWSE::Get_LBCURSEL() const {
  const LRESULT n = SendMessageA(list_, LB_GETCURSEL, 0, 0);
  return n == LB_ERR ? -1 : int(n);
}

std::uint32_t KX_BROWSE::Get_zSatz() const { return nav_ ? grid::kLogicalCount : 0; }

// In single selection a remembered record wins over the cursor: with aSelRecords holding 17 and
// the current row on 42, the result is 17; in multiple selection it is 42.
std::uint32_t KX_BROWSE::Get_nRecNo() const {
  if (!options_.multiple && !aSelRecords.empty()) return aSelRecords.front();
  return current_record();
}

int KX_BROWSE::Get_Order() const { return table_ ? table_->order_number() : 0; }
int KX_BROWSE::Get_ScrollID() const { return scroll_ ? GetDlgCtrlID(scroll_) : 0; }
int KX_BROWSE::Get_SelBereich() const { return table_ ? table_->area() : 0; }

// The last column is the filler, so with four columns only 1 to 3 count and a Col_Pos of 4 gives
// 1.
int KX_BROWSE::GetCellPos() const {
  return Col_Pos >= 1 && Col_Pos < int(setup_.columns.size()) ? Col_Pos : 1;
}

std::vector<std::uint32_t> KX_BROWSE::GetListRecords() const {
  std::vector<std::uint32_t> out;
  if (!Get_lEdit() || !nav_) return out;
  for (int r = 0; r < item_count(); ++r) out.push_back(nav_->row_recno(r));
  return out;
}

std::uint32_t KX_BROWSE::Get_nCurRecord(int y) const {
  // Negative y is refused before the division, which rounds toward zero: at a row height of 16, -5
  // would give row 0, while 40 rightly gives row 2.
  if (!nav_ || y < 0) return 0;
  const int row = y / row_height_;
  return row < item_count() ? nav_->row_recno(row) : 0;
}

std::uint32_t KX_BROWSE::GET_PHYSICAL_REC() const { return table_ && !table_->eof() ? table_->recno() : 0; }

std::uint32_t KX_BROWSE::listrecno(int row, bool select) {
  if (!nav_ || row < 0 || row >= item_count()) return 0;
  // Read before SatzNr, whose callbacks may change the page, so the caller gets the record the row
  // held when asked.
  const std::uint32_t rec = nav_->row_recno(row);
  if (select) SatzNr(row);
  return rec;
}

int KX_BROWSE::GetInitColumn(int initial) const {
  for (std::size_t i = 0; i < setup_.columns.size(); ++i) {
    if (setup_.columns[i].initial == initial) return int(i) + 1;
  }
  // A caller cannot tell an absent column from the first one by this result.
  return 1;
}

// The columns of non-zero width that show in the list's client area at its sideways scroll.
int KX_BROWSE::leftVisible() const {
  const int x = scrolled();
  for (std::size_t i = 0; i + 1 < setup_.starts.size() && i + 1 < setup_.columns.size(); ++i) {
    // starts[i + 1] is the column's right edge. With starts 0, 50, 120 and a scroll of 50, the
    // first column ends exactly at the edge and is skipped; the second is the answer.
    if (setup_.starts[i + 1] > x && setup_.columns[i].width > 0) return setup_.columns[i].initial;
  }
  return 0;
}

int KX_BROWSE::rightVisible() const {
  RECT client{};
  GetClientRect(list_, &client);
  const int right = scrolled() + client.right;
  int last = 0;
  for (std::size_t i = 0; i + 1 < setup_.starts.size() && i + 1 < setup_.columns.size(); ++i) {
    // A column starting exactly at the right edge is out of view. The loop runs on, so the last
    // match wins, and the filler column is left out.
    if (setup_.starts[i] < right && setup_.columns[i].width > 0) last = setup_.columns[i].initial;
  }
  return last;
}

std::string KX_BROWSE::GetIniFileName() const { return fw::DLGGETCENTINIFILENAME(); }

std::string KX_BROWSE::GetNtxFileName() const {
  // Natural order has no index file, hence the empty name.
  if (!table_ || table_->order_number() == 0) return "";
  return fw::GETCSTANDARDDBFDIR(table_->area(), table_->order_number()).value_or("");
}

void KX_BROWSE::CommitLine() { MessageBoxA(dialog_, "Function RechneX dropped", "", MB_OK); }

}  // namespace ui
