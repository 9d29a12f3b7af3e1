/*
 * Runs the search window from opening to handing control back. NEW fixes the field from the grid's
 * current column, disables the owner and prepares the controls; the buttons and keys then move the
 * shared table, run the post-seek step and have the grid show the record reached. Scans are kept
 * in the mixin's history, which the combo box shows in reverse order. ENABLEPARENT undoes the
 * disabling once, when the window is destroyed at the latest.
 */
#include "core/ui/grid/searchob.h"

#include <algorithm>

#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/search.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "core/winbridge/handles.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

enum SearchControl : int {
  kText = 500,
  kBound = 501,
  kBoundLabel = 301,
  kLocate = 201,
  kDown = 202,
  kUp = 203,
  kNext = 204,
  kHistory = 601,
};

}  // namespace

// alive_ is shared with the subclassed controls, so clearing it leaves them a null pointer rather
// than one to a destroyed object.
SEARCHOB::~SEARCHOB() {
  // Ended here while this part still answers, so the opener is enabled and told.
  if (hwnd && IsWindow(hwnd) && !lDestroyed) TERMINAR();
  *alive_ = nullptr;
}

bool SEARCHOB::NEW(const Args& args) {
  args_ = args;
  KX_BROWSE& grid = *args.oB;
  oBhWnd_ = grid.hWnd();
  const int col = grid.Col_Pos;
  if (col >= 1 && col <= int(grid.columns().size())) {
    field_ = grid.columns()[std::size_t(col - 1)].field;
    picture_ = grid.columns()[std::size_t(col - 1)].picture;
  }
  // No window exists yet on this path, so ENABLEPARENT will not run and the grid is sent the
  // closing message from here.
  if (field_.empty()) {
    MSGBOX(kNoSearchColumn, "Error", MB_ICONSTOP);
    SendMessageA(oBhWnd_, kMsgSearchClosed, WPARAM(args.oldFocus), 0);
    return false;
  }
  if (!Open("OBSEARCH", {.position = DialogPosition::Centre})) return false;
  // Disabled only once the window is open; a failed Open leaves the owner usable.
  if (args_.owner) EnableWindow(args_.owner, FALSE);
  down_->_Checked(true);
  // Texts have no upper bound; dates and numbers are sought between the two.
  const int n = args_.table->field_pos(field_);
  // A field the table does not know is treated as text, which turns the bound off.
  const char type = n > 0 ? args_.table->field(n).type : 'C';
  const bool range = n > 0 && type != 'C' && type != 'M';
  EnableWindow(bound_->hWnd, range);
  EnableWindow(GetDlgItem(hwnd, kBoundLabel), range);
  if (!range) SetWindowTextA(bound_->hWnd, "");
  LOAD_LAST_SEARCHES();
  for (int id : {int(kText), int(kBound), int(kLocate), int(kDown), int(kUp), int(kNext), int(kHistory), IDOK, IDCANCEL}) {
    if (HWND control = GetDlgItem(hwnd, id)) subclass(control, alive_, {WM_KEYDOWN}, &SEARCHOB::WndSimAccel);
  }
  SetFocus(text_->hWnd);
  // Posted, so it is handled after the focus has moved. The cast keeps characters above 127
  // positive: byte 0xF1 arrives as 241, not as a sign-extended value.
  if (args_.InitChar != 0) PostMessageA(text_->hWnd, WM_CHAR, WPARAM(static_cast<unsigned char>(args_.InitChar)), 0);
  return true;
}

// Fills the optional control members, so it must have run before NEW touches down_, bound_ or
// text_ after Open.
void SEARCHOB::BindControls() {
  // Turns a method without arguments into the handler form that Add takes, always reporting the
  // event as handled.
  auto run = [](void (SEARCHOB::*action)()) {
    return [action](WDIALOG& d, WControlWindow&, int) -> std::int32_t {
      (static_cast<SEARCHOB&>(d).*action)();
      return 1;
    };
  };
  text_.emplace(this, kText);
  bound_.emplace(this, kBound);
  search_.emplace(this, IDOK);
  locate_.emplace(this, kLocate);
  next_.emplace(this, kNext);
  cancel_.emplace(this, IDCANCEL);
  down_.emplace(this, kDown);
  up_.emplace(this, kUp);
  down_->anGroupIds = up_->anGroupIds = {kDown, kUp};
  LastSearch.emplace(this, kHistory);
  Add(&*text_);
  Add(&*bound_);
  Add(&*search_, run(&SEARCHOB::DO_SEARCH));
  Add(&*locate_, run(&SEARCHOB::DO_LOCATE));
  Add(&*next_, run(&SEARCHOB::DO_CONTINUE));
  Add(&*cancel_);
  Add(&*down_);
  Add(&*up_);
  // Choosing a kept scan fills both texts from it.
  Add(&*LastSearch, [](WDIALOG& d, WControlWindow&, int code) -> std::int32_t {
    auto& self = static_cast<SEARCHOB&>(d);
    if (code != CBN_SELCHANGE) return 0;
    const int n = self.LastSearch->Position();
    const auto& history = self.args_.mixin->search_history();
    if (n < 1 || n > int(history.size())) return 0;
    // The list is newest first and the history oldest first: with 3 entries, position 1 is
    // history[2] and position 3 is history[0].
    const SearchEntry& e = history[history.size() - std::size_t(n)];
    SetWindowTextA(self.text_->hWnd, e.text.c_str());
    SetWindowTextA(self.bound_->hWnd, e.bound.c_str());
    return 1;
  });
}

LRESULT SEARCHOB::DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The same message number goes both ways: to the grid it carries the old focus window, here a
  // character. text_ is tested because messages can arrive before BindControls has filled it.
  if (nMsg == kMsgSearchClosed && text_ && wParam != 0) {
    // A character typed in the list meanwhile.
    PostMessageA(text_->hWnd, WM_CHAR, wParam, 0);
    return 1;
  }
  return WDIAG::DlgProc(h, nMsg, wParam, lParam);
}

LRESULT SEARCHOB::WndSimAccel(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_KEYDOWN && wParam == VK_F2) DO_LOCATE();
  if (nMsg == WM_KEYDOWN && wParam == VK_F3) DO_CONTINUE();
  // The key goes on to the control.
  return pass_on(nIndex, h, nMsg, wParam, lParam);
}

std::string SEARCHOB::text_of(int id) const { return xb::rtrim(wb::window_text(GetDlgItem(hwnd, id))); }

void SEARCHOB::LOAD_LAST_SEARCHES() {
  LastSearch->CLEAR();
  const auto& history = args_.mixin->search_history();
  // Newest first.
  for (auto it = history.rbegin(); it != history.rend(); ++it) LastSearch->Add(it->label(), int(it - history.rbegin()) + 1);
  // The newest scan is chosen, so F3 has one to repeat as soon as the window opens.
  if (!history.empty()) LastSearch->_Position(1);
}

// Without orders there is nothing to seek in, so the window closes after the message. Otherwise a
// hit and a miss go the same way: the grid shows where the table ended up and the window closes.
void SEARCHOB::DO_SEARCH() {
  if (!args_.mixin->has_orders()) {
    MSGBOX(kNoQuickSearch, "Error", MB_ICONSTOP);
    TERMINAR();
    return;
  }
  grid::seek_text(*args_.table, args_.mixin->search_prefix(), text_of(kText));
  args_.mixin->run_post_seek();
  args_.oB->show_current_first();
  TERMINAR();
}

void SEARCHOB::scan(const SearchEntry& what, bool from_next) {
  WaitCursorScope wait;
  // scan_field starts wherever the table stands, so the table is first put on the grid's current
  // record.
  args_.oB->navigator().goto_current();
  grid::scan_field(*args_.table, field_, what.text, what.bound,
                   down_->Checked() ? grid::ScanDirection::Down : grid::ScanDirection::Up, from_next, picture_);
  show_reached();
}

void SEARCHOB::DO_LOCATE() {
  const SearchEntry what{text_of(kText), text_of(kBound)};
  auto& history = args_.mixin->search_history();
  // Scans count as equal when their labels do: "A" with an empty bound is "A->". A repeated one is
  // not added again, and the list keeps its present choice.
  const bool kept = std::any_of(history.begin(), history.end(), [&](const SearchEntry& e) { return e.label() == what.label(); });
  if (!kept) {
    history.push_back(what);
    LOAD_LAST_SEARCHES();
  }
  scan(what, false);
}

// Repeats the entry chosen in the list, not what the text boxes now hold; the direction is read
// afresh from the radio buttons.
void SEARCHOB::DO_CONTINUE() {
  const int n = LastSearch->Position();
  const auto& history = args_.mixin->search_history();
  if (n < 1 || n > int(history.size())) return;
  scan(history[history.size() - std::size_t(n)], true);
}

void SEARCHOB::DO_TOP() {
  args_.oB->navigator().go_top();
  show_reached();
}

void SEARCHOB::DO_BOTTOM() {
  args_.oB->navigator().go_bottom();
  show_reached();
}

// The post-seek step comes first, so the grid displays the record as that step leaves it.
void SEARCHOB::show_reached() {
  args_.mixin->run_post_seek();
  args_.oB->show_current_first();
}

// Can be reached more than once while closing, and the flag lets only the first call act. The
// owner is enabled before the focus is set because a disabled window cannot take it. Each handle
// is tested, since its window may have gone in the meantime.
void SEARCHOB::ENABLEPARENT() {
  if (enabled_parent_) return;
  enabled_parent_ = true;
  if (args_.owner && IsWindow(args_.owner)) EnableWindow(args_.owner, TRUE);
  if (args_.oldFocus && IsWindow(args_.oldFocus)) SetFocus(args_.oldFocus);
  if (IsWindow(oBhWnd_)) SendMessageA(oBhWnd_, kMsgSearchClosed, WPARAM(args_.oldFocus), 0);
}

void SEARCHOB::ONNCDESTROY() {
  ENABLEPARENT();
  WDIAG::ONNCDESTROY();
}

}  // namespace ui
