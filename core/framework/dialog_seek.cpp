// Incremental seek of the dialog base: edits and combo boxes whose block runs once typing
// pauses, and lists that jump to what is typed.
#include <chrono>

#include "core/data/messages.h"
#include "core/framework/dialog.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/handles.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

// Timer ids belong to a window, so this one id serves every hooked control; WM_TIMER messages with
// another id go on to the control's own procedure.
constexpr UINT_PTR kSeekTimer = 1;
constexpr UINT kTickMs = 65;
// The same tick as kTickMs, in seconds: the two must change together, because elapsed is summed
// from ticks and not read from a clock.
constexpr double kTick = 0.065;
// Runs a registered block at once (wParam: the mode).
constexpr UINT kMsgRunSeek = 4088;

void error_box(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

// 112 is VK_F1 and 135 is VK_F24. Both window procedures drop a WM_KEYDOWN in this range before
// the control sees it.
bool function_key(WPARAM key) { return key >= 112 && key <= 143; }

// One timer tick; true (and the timer stopped) once the quiet has lasted the wait.
bool quiet_long_enough(HWND h, SeekEntry& e) {
  e.elapsed += kTick;
  // The wait must be exceeded, not just reached: with a wait of 0.5 the seventh tick gives 0.455
  // and the eighth 0.52, so the quiet ends at the eighth.
  if (e.elapsed <= e.wait) return false;
  KillTimer(h, kSeekTimer);
  // A zero here lets the next keystroke start the timer again, since both procedures call SetTimer
  // only while it is 0.
  e.timer = 0;
  return true;
}

// The control's own procedure back, before it goes.
void unhook(HWND h, SeekEntry& e) {
  if (e.timer) KillTimer(h, kSeekTimer);
  e.timer = 0;
  wb::unbind_window(h, &e);
  SetWindowLongPtrA(h, GWLP_WNDPROC, LONG_PTR(e.old));
}

// When the last list-seek keystroke came.
std::chrono::steady_clock::time_point last_list_key{};

}  // namespace

// Returns the first entry with the id, or null. Entries made by ListSeek are found too, but they
// carry no block, so run_seek does nothing for them.
SeekEntry* QZ_WDIALOG::seek_entry(int nId) const {
  for (const auto& e : aSeekBlocks) {
    if (e->id == nId) return e.get();
  }
  return nullptr;
}

void QZ_WDIALOG::run_seek(SeekEntry& e, int mode) {
  // The text is read at the moment of the call. The mode tells the block who asked: the last key
  // code after a typing pause, 0 from CallSeek, -1 from ValidateSeek.
  if (e.block) e.block({xb::Value(wb::window_text(e.control)), xb::Value(e.id), xb::Value(mode)});
}

// Every check comes before the control is touched, so a return of 0 leaves nothing hooked or
// registered.
int QZ_WDIALOG::SeekControl(int nId, const xb::Block& bSeek, std::optional<double> nWait) {
  const std::string id = std::to_string(nId);
  HWND control = GetDlgItem(hwnd, nId);
  if (!control) {
    error_box("Listseek-Element " + id + " not found!");
    return 0;
  }
  HWND edit = control;
  const std::string cls = xb::upper(wb::class_name(control));
  if (cls == "COMBOBOX") {
    // Typing in a combo box goes to its inner edit window, so that child is hooked instead of the
    // combo. A combo box without one is refused.
    edit = FindWindowExA(control, nullptr, "Edit", nullptr);
    if (!edit) {
      error_box("Seek-Combobox " + id + " has not an Edit-Child!");
      return 0;
    }
  } else if (cls != "EDIT") {
    error_box("Seek-Element " + id + " is not an Editelement! (" + wb::class_name(control) + ")");
    return 0;
  }
  if (!bSeek) {
    error_box("Seek-Block for Id" + id + " missing!");
    return 0;
  }
  auto e = std::make_unique<SeekEntry>();
  e->control = edit;
  e->id = nId;
  e->block = bSeek;
  e->wait = nWait.value_or(seek_wait_time());
  e->dialog = this;
  // Bound before the procedure is replaced, so that Seek_Proc finds its entry from the first
  // message on; an unbound window would fall through to DefWindowProcA.
  wb::bind_window(edit, e.get());
  e->old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, LONG_PTR(&Seek_Proc)));
  // The window keeps the bare address of the entry. Moving the pointer into the list leaves the
  // entry where it is, and the list must hold it as long as the window is hooked.
  aSeekBlocks.push_back(std::move(e));
  return 1;
}

int QZ_WDIALOG::AutoSeekControl(int nId, const xb::Block& bSeek, std::optional<double> nWait) {
  const int done = SeekControl(nId, bSeek, nWait);
  // Only a combo box that was hooked successfully is noted here; a plain edit gets the same seek
  // without being added.
  if (done && xb::upper(wb::class_name(GetDlgItem(hwnd, nId))) == "COMBOBOX") auto_seek_combos_.push_back(nId);
  return done;
}

int QZ_WDIALOG::ListSeek(int nId, std::optional<double> nWait) {
  const std::string id = std::to_string(nId);
  HWND control = GetDlgItem(hwnd, nId);
  if (!control) {
    error_box("Listseek-Element " + id + " not found!");
    return 0;
  }
  const std::string cls = xb::upper(wb::class_name(control));
  if (cls != "COMBOBOX" && cls != "LISTBOX") {
    error_box("Seek-Element " + id + " must be Combobox or Listbox! (" + wb::class_name(control) + ")");
    return 0;
  }
  auto e = std::make_unique<SeekEntry>();
  e->control = control;
  e->id = nId;
  e->list = true;
  // For a list the wait is how long typed letters are gathered into one search text, not a delay
  // before a block, hence a longer default.
  e->wait = nWait.value_or(3 * seek_wait_time());
  e->dialog = this;
  wb::bind_window(control, e.get());
  e->old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, LONG_PTR(&Seek_ListProc)));
  aSeekBlocks.push_back(std::move(e));
  return 1;
}

void QZ_WDIALOG::CallSeek(const std::vector<int>& aIds) {
  for (int id : aIds) {
    if (SeekEntry* e = seek_entry(id)) run_seek(*e, 0);
  }
}

void QZ_WDIALOG::ValidateSeek(const std::vector<int>& aIds) {
  for (int id : aIds) {
    if (SeekEntry* e = seek_entry(id)) run_seek(*e, -1);
  }
}

// Refills the combo box with up to nCount rows, starting where the seek leaves the table, and
// returns the number added. The table is left on the row after the last one listed.
int QZ_WDIALOG::CustomSeek_Proc(int nId, dbf::Table& table, const std::string& cKey, const std::string& cText,
                                int nCount, const xb::Block& bItem) {
  HWND combo = GetDlgItem(hwnd, nId);
  if (!combo) return 0;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const bool match = table.seek(xb::Value(cKey), true);
  int n = 0;
  for (; n < nCount && !table.eof(); ++n, table.skip(1)) {
    const xb::Value item = bItem ? bItem({}) : table.key_value();
    // A value that is not text becomes an empty line and still counts towards n. Key values lose
    // their trailing blanks; the block's text is taken as it is.
    const std::string text = item.is_text() ? (bItem ? item.text() : xb::rtrim(item.text())) : "";
    // Inserted at the end: the table's order, even in a sorted combo box.
    SendMessageA(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
  }
  const WORD typed = WORD(cText.size());
  if (match && n > 0) {
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    // Selects from the end of the typed part to the end of the text: with "Mu" typed and "Muster"
    // shown, "ster" is selected and the next letter overwrites it.
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(typed, WORD(-1)));
  } else {
    // Emptying the list emptied the edit too.
    SetWindowTextA(combo, cText.c_str());
    // Start and end are equal, so nothing is selected and the caret stands behind the typed text,
    // ready for more.
    SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(typed, typed));
  }
  return n;
}

LRESULT CALLBACK QZ_WDIALOG::Seek_Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  SeekEntry* e = wb::bound<SeekEntry>(h);
  if (!e) return DefWindowProcA(h, m, w, l);
  QZ_WDIALOG* dlg = e->dialog;
  const WNDPROC old = e->old;
  if (!dlg->aWDIALOG.seek) return CallWindowProcA(old, h, m, w, l);
  switch (m) {
    case WM_KEYDOWN: {
      if (function_key(w)) return 0;
      const std::string text = wb::window_text(h);
      // A 0 from the main keyboard starts no wait in a field that is empty or holds just "0". The
      // text is read before this key has changed it.
      if (w == '0' && (text.empty() || text == "0")) return 0;
      // 45 is VK_INSERT. Tab, Enter, Escape, the arrows, Home and End lie below it, so moving
      // about in the field does not start a seek.
      if (w == VK_SPACE || w == VK_BACK || w >= 45) {
        e->key = int(w);
        // Each further key sets the quiet back to zero while the timer runs on, so the block runs
        // once after the last key and not once per key.
        e->elapsed = 0;
        if (!e->timer) e->timer = SetTimer(h, kSeekTimer, kTickMs, nullptr);
      }
      break;
    }
    case WM_TIMER:
      if (w != kSeekTimer) break;
      // The timer is already stopped when the block runs, so a block that handles messages itself
      // is not entered again by further ticks.
      if (quiet_long_enough(h, *e)) dlg->run_seek(*e, e->key);
      return 0;
    case kMsgRunSeek:
      dlg->run_seek(*e, 0);
      return 0;
    case WM_DESTROY:
      // Gives the control its own procedure back, then leaves the switch so that WM_DESTROY still
      // reaches that procedure through the copy in old.
      unhook(h, *e);
      break;
    default:
      break;
  }
  return CallWindowProcA(old, h, m, w, l);
}

LRESULT CALLBACK QZ_WDIALOG::Seek_ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  SeekEntry* e = wb::bound<SeekEntry>(h);
  if (!e) return DefWindowProcA(h, m, w, l);
  QZ_WDIALOG* dlg = e->dialog;
  const WNDPROC old = e->old;
  const bool combo = xb::upper(wb::class_name(h)) == "COMBOBOX";
  switch (m) {
    case WM_KEYDOWN:
      if (function_key(w)) return 0;
      break;
    case WM_CHAR: {
      const auto now = std::chrono::steady_clock::now();
      // Must be worked out before the time is overwritten. The time is shared by all lists, so a
      // key typed in another list counts as recent too.
      const bool recent = now - last_list_key <= std::chrono::seconds(3);
      last_list_key = now;
      e->elapsed = 0;
      if (!e->timer) e->timer = SetTimer(h, kSeekTimer, kTickMs, nullptr);
      e->text.push_back(char(w));
      // A first letter typed again soon goes on to the next entry with it.
      WPARAM from = WPARAM(-1);
      // The search begins after the entry given and wraps round. With entry 4 selected, a new
      // first letter looks from entry 5 on; a second letter searches from the top with both. With
      // nothing selected the message returns -1, which again means the top.
      if (e->text.size() == 1 && recent) from = WPARAM(SendMessageA(h, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
      const LRESULT found =
          SendMessageA(h, combo ? CB_FINDSTRING : LB_FINDSTRING, from, reinterpret_cast<LPARAM>(e->text.c_str()));
      // Without a match the result is negative and the selection stays as it was.
      if (found >= 0) {
        SendMessageA(h, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(found), 0);
        // Setting the selection by message does not notify the parent, so the dialog is told here.
        // Code 1 is both CBN_SELCHANGE and LBN_SELCHANGE.
        SendMessageA(dlg->hwnd, WM_COMMAND, MAKEWPARAM(e->id, 1), reinterpret_cast<LPARAM>(h));
      }
      // The character is kept from the control, whose own letter search would otherwise move the
      // selection again.
      return 0;
    }
    case WM_TIMER:
      if (w != kSeekTimer) break;
      // After the pause the next letter begins a new search text.
      if (quiet_long_enough(h, *e)) e->text.clear();
      return 0;
    case WM_DESTROY:
      unhook(h, *e);
      break;
    default:
      break;
  }
  return CallWindowProcA(old, h, m, w, l);
}

}  // namespace fw
