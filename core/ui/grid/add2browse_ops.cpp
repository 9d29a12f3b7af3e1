// The mixin's operations besides the sortable set-up: the plain list, the search callbacks,
// order and seek switches, disabling and closing.
#include <algorithm>

#include "core/ui/grid/add2browse.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"

namespace ui {

namespace {

// The nub SIMPLEBROWSE gives when no width is asked for, and the width that means no marks.
constexpr int kNarrowestNub = 5;
constexpr int kNubWithoutMarks = 1;
constexpr int kMinNub = 3;

}  // namespace

// Replacing args_ whole drops orders and scope left from an earlier set-up. A width of 0 becomes 5
// and keeps the marks; 1 leaves both nub callbacks uninstalled.
void ADD2BROWSE::SIMPLEBROWSE(KX_BROWSE& grid, dbf::Table& table, HWND notify, bool no_menu, int nub_width) {
  grid_ = &grid;
  table_ = &table;
  args_ = BrowMarksArgs{};
  args_.notify = notify;
  args_.no_search = true;
  search_off_ = true;
  const int width = nub_width > 0 ? nub_width : kNarrowestNub;
  args_.nub_width = width;
  grid.set_nub_width(width);
  if (width != kNubWithoutMarks) {
    grid.Nub_Block = [this](std::uint32_t rec) { return ISOBMARK2(rec) ? xb::Value(kMarkBitmap) : xb::Value(); };
    grid.Nub_Click_Block = [this](std::uint32_t) { TOGGLEMARK(); };
  }
  if (!no_menu) {
    // The grid's own callback is saved before it is replaced, because a2b_Clicks still has to call
    // it after the menu.
    previous_button_ = std::move(grid.Button_Block);
    grid.Button_Block = [this](UINT msg, WPARAM w, LPARAM l) { a2b_Clicks(msg, w, l); };
  }
  install_handling();
}

void ADD2BROWSE::install_handling() {
  subclass(grid_->hWnd(), alive_,
           {WM_TIMER, WM_COMMAND, WM_DESTROY, WM_NCDESTROY, kMsgTimedRefresh, kMsgSearchClosed, kMsgDateChosen,
            kMsgLogicalCount, kMsgForgetObject, kMsgLoadSavedFont},
           &ADD2BROWSE::WndAdd2Brow);
}

void ADD2BROWSE::SET_H_MENU() {
  if (grid_) install_handling();
}

// The window's own callback is asked first for each message, even while the search is off or the
// list disabled. False means that nobody here took the key.
bool ADD2BROWSE::type_to_search(UINT msg, WPARAM key, LPARAM l) {
  if (own_key_ && own_key_(msg, key, l)) return true;
  if (msg != WM_KEYDOWN || search_off_ || disabled_) return false;
  // The low bit of GetKeyState is the toggle state, so this tests whether Num Lock is on, not
  // whether it is held down.
  const auto c = search_char(key, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  if (!c) return false;
  run_pre_seek();
  OBSEARCH(*c);
  return true;
}

void ADD2BROWSE::run_pre_seek() const {
  if (pre_seek_) pre_seek_();
}

void ADD2BROWSE::run_post_seek() const {
  if (post_seek_) post_seek_();
}

void ADD2BROWSE::ORDERSHOW(int column, int row, std::uint32_t record) {
  if (!usable() || args_.orders.empty()) return;
  const data::KeepArea keep;
  // The order is looked up by the grid's sort column rather than by active_; a column that matches
  // none falls back to order 1.
  const auto it = std::find_if(args_.orders.begin(), args_.orders.end(),
                               [this](const BrowseOrder& o) { return o.column == grid_->OrderColNum; });
  const int n = it == args_.orders.end() ? 1 : int(it - args_.orders.begin()) + 1;
  SETOBORDER(n, false);
  if (record > 0) {
    table_->go_to(record);
  } else {
    grid_->navigator().go_top();
  }
  grid_->Col_Pos = column > 0 ? column : 1;
  // The rows above the record, as many as the scope has.
  grid::Navigator& nav = grid_->navigator();
  // Counts the rows that can really stand above the record. For row 4 with only two records before
  // it in the scope, the third step back fails and above stays 2. Row 0 or 1 never enters the
  // loop.
  int above = 0;
  for (; above < row - 1; ++above) {
    table_->skip(-1);
    if (table_->bof() || nav.before_first()) {
      table_->skip(1);
      break;
    }
  }
  nav.refresh_all(above, -2);
  grid_->select_current_row();
  grid_->redraw_all();
}

void ADD2BROWSE::SET_INDEXCOL(int n, const std::string& tag, int column) {
  if (!grid_ || n < 1 || n > 8) return;
  if (std::size_t(n) > args_.orders.size()) args_.orders.resize(std::size_t(n));
  const int col = column > 0 ? column : n;
  args_.orders[std::size_t(n) - 1] = {col, tag};
  // Rebuilt from all orders rather than appended to, so a column that an order has given up does
  // not linger in the list.
  grid_->cols_with_index.clear();
  for (const BrowseOrder& o : args_.orders) grid_->cols_with_index.push_back(o.column);
  grid_->set_head_block(col, [this, n] { SETOBORDER(n); });
}

std::string ADD2BROWSE::GET_OB_ORDER() const {
  if (active_ < 1 || active_ > int(args_.orders.size())) return "";
  return args_.orders[std::size_t(active_) - 1].tag;
}

// Called without an argument it turns the search on. That also installs the key callback, which
// SIMPLEBROWSE does not do for a plain list.
void ADD2BROWSE::DISABLE_SEEK(bool off) {
  search_off_ = off;
  if (!off && grid_) grid_->key_Block = [this](UINT msg, WPARAM key, LPARAM l) { return type_to_search(msg, key, l); };
}

void ADD2BROWSE::NUBSIZE(int width) {
  if (!grid_) return;
  // Unlike in SIMPLEBROWSE, a width of 1 does not mean "no marks" here: it is raised to 3 and the
  // nub callbacks stay.
  args_.nub_width = std::max(kMinNub, width);
  grid_->set_nub_width(args_.nub_width);
}

ADD2BROWSE::Callbacks ADD2BROWSE::DISABLE_BROWSE() {
  Callbacks kept;
  if (!grid_ || disabled_) return kept;
  disabled_ = true;
  // A grid with orders keeps its callback, since type_to_search tests disabled_ itself. Without
  // orders the callback is swapped for one that takes no key, and a copy stays in kept_.
  if (args_.orders.empty()) {
    kept.key = std::move(grid_->key_Block);
    grid_->key_Block = [](UINT, WPARAM, LPARAM) { return false; };
    kept_ = kept;
  }
  return kept;
}

void ADD2BROWSE::ENABLE_BROWSE(std::optional<Callbacks> callbacks) {
  if (!grid_ || !disabled_) return;
  disabled_ = false;
  // Without an argument the copy from DISABLE_BROWSE is used; if none was kept, the grid's key
  // callback is left alone.
  if (!callbacks) callbacks = std::move(kept_);
  if (callbacks) grid_->key_Block = std::move(callbacks->key);
  kept_.reset();
}

ADD2BROWSE::StoppedColumns ADD2BROWSE::STOP_BROWSE() {
  StoppedColumns stopped;
  if (!grid_) return stopped;
  stopped.cell_column = grid_->Col_Pos;
  // The columns must be copied before the next call empties the grid's list.
  stopped.columns = grid_->declared_columns();
  grid_->_Set_aDBFelder({});
  return stopped;
}

void ADD2BROWSE::START_BROWSE(StoppedColumns stopped) {
  if (!grid_) return;
  grid_->_Set_aDBFelder(std::move(stopped.columns));
  // The sortable titles select their orders again.
  for (std::size_t i = 0; i < args_.orders.size(); ++i) {
    grid_->set_head_block(args_.orders[i].column, [this, i] { SETOBORDER(int(i) + 1); });
  }
  // The cell column is set only once the columns it refers to are back.
  grid_->Col_Pos = stopped.cell_column;
  grid_->redraw_all();
}

void ADD2BROWSE::CLOSEBROWSE() {
  // The callback is moved to a local first, so it runs from there and not from the member.
  if (auto close = std::move(closing_object_)) close();
  closing_object_ = nullptr;
  // The window may already be destroyed, and its handle is then not used.
  if (timer_window_ && IsWindow(timer_window_)) KillTimer(timer_window_, kRefreshTimer);
  timer_window_ = nullptr;
  KILLTABLA(closing_table_);
}

}  // namespace ui
