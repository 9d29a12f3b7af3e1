/*
 * Adds record marks, index order switching, scopes, searches and a context menu to a browse grid.
 * BROWMARKS attaches it by putting its own blocks on the grid, and has to run before the rest is
 * of use; from then on clicks and keys arrive through those blocks, and menu commands, picked
 * dates and timer ticks through WndAdd2Brow. Searches move the shared table and then have the grid
 * show the record reached. Marks are kept as record numbers in marks_, and changes to them can be
 * reported to a notify window.
 */
#include "core/ui/grid/add2browse.h"

#include <algorithm>
#include <cctype>

#include "core/data/session.h"
#include "core/framework/app.h"
#include "core/framework/clipboard.h"
#include "core/ui/grid/grid_export.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace ui {

namespace {

// Bit 24 of a key message's lParam, set for the extended keys.
constexpr std::uint32_t kExtendedKey = 1u << 24;
// Characters of a saved text its menu item shows.
constexpr std::size_t kSavedTextShown = 40;

// A popup menu for one showing.
class PopupMenu {
 public:
  PopupMenu() : menu_(CreatePopupMenu()) {}
  ~PopupMenu() { DestroyMenu(menu_); }
  // A copy would destroy the same menu handle a second time.
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  void item(UINT id, const std::string& caption, bool enabled = true) {
    AppendMenuA(menu_, MF_STRING | (enabled ? 0 : MF_GRAYED), id, caption.c_str());
  }
  void separator() { AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr); }
  HMENU get() const { return menu_; }

 private:
  HMENU menu_;
};

void error_box(const std::string& text) { MESSAGE_BOX(text, "Error", MB_ICONSTOP); }

}  // namespace

// Works from virtual key codes, so letters come out in upper case whatever the Shift state.
// Nothing is returned for a key that types no searchable character.
std::optional<char> search_char(WPARAM key, LPARAM lParam, bool num_lock) {
  if (key >= 'A' && key <= 'Z') return char(key);
  if (key >= '0' && key <= '9') return char(key);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return char('0' + (key - VK_NUMPAD0));
  switch (key) {
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_MULTIPLY: return '*';
    case VK_SUBTRACT: return '-';
    case VK_ADD: return '+';
    default: break;
  }
  // The keypad's own Insert and Delete (not the extended keys of the same names).
  const bool keypad = (std::uint32_t(lParam) & kExtendedKey) == 0;
  if (!num_lock && keypad && key == VK_INSERT) return '0';
  if (!num_lock && keypad && key == VK_DELETE) return '.';
  // Punctuation keys of the layout that type a printable character.
  const UINT typed = MapVirtualKeyA(UINT(key), MAPVK_VK_TO_CHAR) & 0x7FFF;
  // The mask drops the dead-key flag in the top bit, so a dead key counts as its plain character.
  if (key >= VK_OEM_1 && typed >= 32 && typed < 127) return char(typed);
  return std::nullopt;
}

// Turns dd/mm/yy into yyyymmdd, the form of dates in the index keys; other text comes back
// unchanged. The year is the first one at or after the epoch with these two digits: with epoch
// 1950, "05/03/49" gives 1949, which is too early, so 2049 and "20490305".
std::string saved_search_key(const std::string& text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return text;
  for (int i : {0, 1, 3, 4, 6, 7}) {
    if (!std::isdigit(static_cast<unsigned char>(text[std::size_t(i)]))) return text;
  }
  const int yy = std::stoi(text.substr(6, 2));
  const int epoch = xb::settings().epoch;
  int year = (epoch / 100) * 100 + yy;
  if (year < epoch) year += 100;
  return std::to_string(year) + text.substr(3, 2) + text.substr(0, 2);
}

ADD2BROWSE::~ADD2BROWSE() {
  *alive_ = nullptr;
  if (timer_window_ && IsWindow(timer_window_)) KillTimer(timer_window_, kRefreshTimer);
}

void ADD2BROWSE::BROWMARKS(KX_BROWSE& grid, dbf::Table& table, const BrowMarksArgs& args) {
  grid_ = &grid;
  table_ = &table;
  args_ = args;
  // Without a last key the scope is the single key first_key.
  if (args_.last_key.is_nil()) args_.last_key = args_.first_key;
  if (args_.orders.size() > 8) args_.orders.resize(8);
  if (!args_.no_marks && args_.nub_width > 3) {
    grid.Nub_Block = [this](std::uint32_t rec) { return ISOBMARK2(rec) ? xb::Value(kMarkBitmap) : xb::Value(); };
    grid.Nub_Click_Block = [this](std::uint32_t) { TOGGLEMARK(); };
  }
  search_off_ = args_.no_search;
  if (!args_.no_search) {
    grid.key_Block = [this](UINT msg, WPARAM key, LPARAM l) { return type_to_search(msg, key, l); };
  }
  // Kept before it is replaced, because a2b_Clicks passes each message on to it.
  previous_button_ = std::move(grid.Button_Block);
  grid.Button_Block = [this](UINT msg, WPARAM w, LPARAM l) { a2b_Clicks(msg, w, l); };
  grid.cols_with_index.clear();
  // Order numbers are 1-based, so the heading of orders[0] selects order 1.
  for (std::size_t i = 0; i < args_.orders.size(); ++i) {
    grid.cols_with_index.push_back(args_.orders[i].column);
    grid.set_head_block(args_.orders[i].column, [this, i] { SETOBORDER(int(i) + 1); });
  }
  // The scope has to be in the navigator before SETOBORDER refreshes the rows through it.
  grid.navigator().set_first_key(args_.first_key);
  grid.navigator().set_last_key(args_.last_key);
  if (!args_.orders.empty()) {
    // An order outside the list is pulled to the nearest one: with 3 orders, 0 becomes 1 and 9
    // becomes 3.
    const int n = std::clamp(args_.default_order, 1, int(args_.orders.size()));
    if (args_.go_top) {
      SETOBORDER(n, true);
    } else {
      // Only remembered: the table's order and position stay as the caller left them.
      active_ = n;
    }
  }
  if (args_.seek_text) {
    const std::string scope = args_.first_key.is_text() ? args_.first_key.text() : "";
    // With scope "01", text "MARX" and a key "01MARTINEZ", "01MARX" fails and "01MAR" is found.
    // The loop ends at the latest with the scope alone.
    std::string text = *args_.seek_text;
    // The longest beginning of the text that is found.
    while (!table_->seek(xb::Value(scope + text)) && !text.empty()) text.pop_back();
    grid.show_current_first();
  }
  install_handling();
  // Stays null when no timer could be set, so that nothing is killed later.
  timer_window_ = SetTimer(grid.hWnd(), kRefreshTimer, kRefreshInterval, nullptr) != 0 ? grid.hWnd() : nullptr;
}

void ADD2BROWSE::SETOBORDER(int n, bool go_top) {
  if (!usable() || n < 1 || n > int(args_.orders.size())) return;
  run_pre_seek();
  const BrowseOrder& o = args_.orders[std::size_t(n) - 1];
  // Read before the order changes; 0 means there is no current row to keep, and the list then
  // starts from the top as with go_top.
  const std::uint32_t here = grid_->current_record();
  grid_->xSETRGBCOL(o.column);
  active_ = n;
  table_->set_order(o.tag);
  if (go_top || here == 0) {
    grid_->navigator().refresh_all(0, -1);
    grid_->select_current_row();
  } else {
    grid_->REFRESHALL();
  }
  grid_->redraw_all();
}

// The keys and suffix are stored even while the grid is not usable, so later searches build on
// them. A nil last key repeats the first; with both nil there is no scope.
void ADD2BROWSE::SET_SCOPE(const xb::Value& first, const xb::Value& last, bool refresh_now, const std::string& suffix) {
  args_.first_key = first;
  args_.last_key = last.is_nil() ? first : last;
  scope_suffix_ = suffix;
  if (!usable()) return;
  grid_->navigator().set_first_key(args_.first_key);
  grid_->navigator().set_last_key(args_.last_key);
  if (refresh_now) grid_->set_scope(args_.first_key, args_.last_key);
}

void ADD2BROWSE::CLEAR_SCOPE() { SET_SCOPE(xb::Value(), xb::Value(), true); }

bool ADD2BROWSE::ISOBMARK2(std::uint32_t recno) const {
  return std::find(marks_.begin(), marks_.end(), recno) != marks_.end();
}

// Sent, not posted: the window handles it before the call returns, when marks_ already holds the
// change.
void ADD2BROWSE::notify(std::uint32_t recno, bool marked) {
  if (args_.notify) SendMessageA(args_.notify, kMsgMarkChanged, WPARAM(recno), marked ? 1 : 0);
}

void ADD2BROWSE::refresh() {
  if (grid_) InvalidateRect(grid_->dialog(), nullptr, FALSE);
}

// Refuses record 0 and duplicates, so marks_ holds a record at most once and DEL_MARK need erase
// only one entry. The result tells whether anything changed.
bool ADD2BROWSE::ADD_MARK(std::uint32_t recno, bool tell, bool redraw) {
  if (recno == 0 || ISOBMARK2(recno)) return false;
  marks_.push_back(recno);
  if (tell) notify(recno, true);
  if (redraw) refresh();
  return true;
}

bool ADD2BROWSE::DEL_MARK(std::uint32_t recno, bool tell, bool redraw) {
  const auto it = std::find(marks_.begin(), marks_.end(), recno);
  if (it == marks_.end()) return false;
  marks_.erase(it);
  if (tell) notify(recno, false);
  if (redraw) refresh();
  return true;
}

void ADD2BROWSE::TOGGLEMARK() {
  if (!grid_) return;
  const std::uint32_t rec = grid_->current_record();
  // DEL_MARK answers false for an unmarked record, and that is the case for adding. With no
  // current record both refuse.
  if (!DEL_MARK(rec)) ADD_MARK(rec);
}

void ADD2BROWSE::NUB_MARKALL() {
  if (!grid_) return;
  // Every record of the scope, each told to the window as a single mark is.
  NUB_CLEAR();
  // The walk moves the table itself, so its position is put back afterwards. Redrawing waits for
  // one refresh at the end.
  const std::uint32_t here = table_->recno();
  grid::Navigator& nav = grid_->navigator();
  nav.go_top();
  while (!nav.after_last()) {
    ADD_MARK(table_->recno(), true, false);
    table_->skip(1);
  }
  table_->go_to(here);
  refresh();
}

void ADD2BROWSE::NUB_CLEAR() {
  // A copy, because DEL_MARK erases from marks_ during the loop.
  const auto marked = marks_;
  for (std::uint32_t rec : marked) DEL_MARK(rec, true, false);
  refresh();
}

// The search object can outlive its window, so the handle is tested as well as the pointer.
SEARCHOB* ADD2BROWSE::search_window() {
  return search_ && search_->hwnd && IsWindow(search_->hwnd) ? search_.get() : nullptr;
}

std::string ADD2BROWSE::search_prefix() const {
  std::string prefix = args_.seek_prefix;
  if (args_.first_key.is_text() && !args_.first_key.text().empty()) prefix += args_.first_key.text() + scope_suffix_;
  return prefix;
}

void ADD2BROWSE::OBSEARCH(char first) {
  if (!usable()) return;
  if (SEARCHOB* open = search_window()) {
    // An open window is reused and gets the character in wParam. The cast keeps characters above
    // 127 from being sign-extended.
    if (first != 0) SendMessageA(open->hwnd, kMsgSearchClosed, WPARAM(static_cast<unsigned char>(first)), 0);
    return;
  }
  SEARCHOB::Args a;
  a.mixin = this;
  a.oB = grid_;
  a.table = table_;
  a.owner = grid_->dialog();
  a.InitChar = first;
  a.oldFocus = GetFocus();
  // The window closed earlier goes only now: it told the list from inside its own destruction.
  search_ = std::make_unique<SEARCHOB>();
  if (!search_->NEW(a)) search_.reset();
}

void ADD2BROWSE::a2b_Clicks(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_RBUTTONDOWN && (w & MK_RBUTTON)) {
    last_click_ = l;
    // Ids after the n options follow on from them: with n = 2, the options are +0 and +1, the data
    // search +2, the date search +3, clearing +4 and the first saved text +5. DO_MENUOPTIONS
    // counts the same way, so both must change together.
    const UINT n = UINT(options_.size());
    PopupMenu menu;
    menu.item(kMenuExport, "Exportar a Excel", bool(grid_export()));
    menu.separator();
    menu.item(kMenuFont, "Tipo de Letra de Despliegue");
    menu.separator();
    for (UINT i = 0; i < n; ++i) menu.item(kMenuOptions + i, options_[i].caption);
    if (n > 0) menu.separator();
    menu.item(kMenuOptions + n, "Buscar Dato...");
    menu.item(kMenuOptions + n + 1, "Buscar Fecha...");
    menu.item(kMenuSaveText, "Guardar Dato p/Búsqueda");
    menu.item(kMenuOptions + n + 2, "Limpiar Búsquedas");
    if (!XSEARCHOB.empty()) menu.separator();
    for (std::size_t i = 0; i < XSEARCHOB.size(); ++i) {
      const xb::Value& v = XSEARCHOB[i];
      const std::string text = xb::alltrim(v.is_text() ? v.text() : xb::transform(v, "")).substr(0, kSavedTextShown);
      menu.item(kMenuOptions + n + 3 + UINT(i), ">" + text);
    }
    POINT at{};
    GetCursorPos(&at);
    // The choice comes back as a command on the list.
    TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, grid_->hWnd(), nullptr);
  }
  if (previous_button_) previous_button_(msg, w, l);
}

void ADD2BROWSE::save_cell_text() {
  const int col = grid_->Col_Pos;
  if (col < 1 || col > int(grid_->columns().size()) || grid_->current_record() == 0) return;
  // The column's block reads from the table, so the table must first stand on the grid's current
  // record.
  grid_->navigator().goto_current();
  const auto& c = grid_->columns()[std::size_t(col - 1)];
  const xb::Value v = c.value ? c.value(table_) : xb::Value();
  if (!v.is_text()) {
    error_box(kNotAText);
    return;
  }
  std::string text = v.text();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  XSEARCHOB.emplace_back(text);
  fw::put_clipboard_text(grid_->hWnd(), text + " ");
}

// The last test takes any id above the clearing item, so the fixed ids are compared first.
void ADD2BROWSE::DO_MENUOPTIONS(UINT id) {
  if (!grid_) return;
  const UINT n = UINT(options_.size());
  if (id == kMenuExportLink || id == kMenuExport) {
    if (const GridExport& exporter = grid_export()) exporter(*this, *grid_, int(id));
  } else if (id == kMenuSaveText) {
    save_cell_text();
  } else if (id == kMenuClearTexts || id == kMenuOptions + n + 2) {
    XSEARCHOB.clear();
  } else if (id == kMenuOptions + n) {
    OBSEARCH(0);
  } else if (id == kMenuOptions + n + 1) {
    open_date_picker();
  } else if (id >= kMenuOptions && id < kMenuOptions + n) {
    if (const auto& block = options_[id - kMenuOptions].block) block();
  } else if (id > kMenuOptions + n + 2) {
    // With n = 2, the item at +5 gives index 1, the first saved text.
    SEARCH_DATO(int(id - kMenuOptions - n - 2));
  }
}

void ADD2BROWSE::open_date_picker() {
  // The first element stays nil until a date is chosen. The casts through short keep negative
  // click coordinates: 0xFFFF becomes -1.
  XSEL_DATE = xb::Value::new_array({xb::Value(), xb::Value(int(short(LOWORD(last_click_)))),
                                    xb::Value(int(short(HIWORD(last_click_)))), xb::Value(0)});
  picker_ = std::make_unique<SHOW_CAL>(nullptr, kDatePickerTemplate, grid_->hWnd(), xb::today(), kMsgDateChosen,
                                       grid_->hWnd());
  if (!picker_->hwnd) picker_.reset();
}

// A day seeks its whole date; a month's first day or end seeks the month (soft), its end then
// one record back, to the last record before the next month.
void ADD2BROWSE::date_chosen(WPARAM mode) {
  // Without a date in the first element there is nothing to seek.
  if (!XSEL_DATE.is_array() || XSEL_DATE.array()->empty() || !(*XSEL_DATE.array())[0].is_date()) return;
  const std::string day = xb::dtos((*XSEL_DATE.array())[0].date());
  if (mode == 0 || (mode > 2 && XSEL_DATE.array()->size() == 3)) {
    SEARCH_DATO(0, day);
  } else {
    // For the end of March 2024 the picker hands over 1 April: "202404" is sought softly, landing
    // on the first key from April on, and the skip of -1 goes back to the record before it.
    SEARCH_DATO(0, day.substr(0, 6), true, mode == 2 ? -1 : 0);
  }
}

// A given text wins over index, which is the 1-based place in XSEARCHOB. Only saved texts go
// through saved_search_key; a given text is used as it stands.
void ADD2BROWSE::SEARCH_DATO(int index, const std::optional<std::string>& text, bool soft, long skip) {
  if (!usable()) return;
  if (args_.orders.empty()) {
    error_box(kNoQuickSearch);
    return;
  }
  std::string wanted;
  if (text) {
    wanted = *text;
  } else if (index < 1 || index > int(XSEARCHOB.size())) {
    error_box(kNothingSaved);
    return;
  } else if (const xb::Value& v = XSEARCHOB[std::size_t(index) - 1]; !v.is_text()) {
    error_box(kSavedNotAText);
    return;
  } else {
    wanted = saved_search_key(v.text());
  }
  const std::string scope = args_.first_key.is_text() ? args_.first_key.text() : "";
  table_->seek(xb::Value(scope + wanted), soft);
  if (skip != 0) table_->skip(skip);
  // Runs after the skip, so it meets the final record.
  run_post_seek();
  grid_->show_current_first();
}

// Messages handled here answer 0; the others go on through pass_on.
LRESULT ADD2BROWSE::WndAdd2Brow(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_TIMER && w == kRefreshTimer) {
    const HWND dialog = grid_->dialog();
    // The active dialog as the framework follows it (MDI children are never the active window).
    const bool active = fw::oApp ? fw::oApp->hglobal == dialog : GetActiveWindow() == dialog;
    if (!disabled_ && XREFRESH_BROWSE.value_or(0) == 1 && IsWindowEnabled(dialog) && IsWindowEnabled(h) && active) {
      // The tick only posts; the refresh itself runs when that message comes back to this
      // procedure.
      PostMessageA(h, kMsgTimedRefresh, 0, 0);
    }
    return 0;
  }
  // lParam is 0 for a menu choice, while a control's notification carries its window handle.
  if (msg == WM_COMMAND && l == 0) {
    DO_MENUOPTIONS(LOWORD(w));
    return 0;
  }
  if (msg == kMsgDateChosen) {
    date_chosen(w);
    return 0;
  }
  if (msg == kMsgLoadSavedFont) {
    LOAD_SAVED_FONT();
    return 0;
  }
  if (msg == kMsgSearchClosed) {
    SetFocus(h);
    return 0;
  }
  if (msg == kMsgLogicalCount) {
    // The count arrives in two parts to base 65000: wParam 2 and lParam 500 make 130500.
    logical_count_ = std::uint32_t(w) * 65000u + std::uint32_t(l);
    grid_->redraw_all();
    return 0;
  }
  if (msg == kMsgForgetObject) {
    closing_object_ = nullptr;
    return 0;
  }
  if (msg == WM_DESTROY) {
    // Killed while the window still exists; the null then keeps the destructor from doing it
    // again.
    if (timer_window_) KillTimer(timer_window_, kRefreshTimer);
    timer_window_ = nullptr;
    return pass_on(nIndex, h, msg, w, l);
  }
  if (msg == WM_NCDESTROY) {
    CLOSEBROWSE();
    return pass_on(nIndex, h, msg, w, l);
  }
  if (msg == kMsgTimedRefresh && usable()) {
    // A refresh the user did not ask for: no selection side effects.
    auto sel = std::move(grid_->Sel_Block);
    // A moved-from function has no specified content, so it is emptied explicitly before the
    // refresh.
    grid_->Sel_Block = nullptr;
    grid_->REFRESHALL();
    grid_->Sel_Block = std::move(sel);
    return 0;
  }
  return pass_on(nIndex, h, msg, w, l);
}

}  // namespace ui
