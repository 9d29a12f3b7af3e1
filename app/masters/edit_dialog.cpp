/*
 * Runs modal edit dialogs from a set of callbacks and moves values between controls and strings,
 * numbers and codes. The dialog calls fill when it starts, accept on IDOK and command for other
 * controls' notifications. The combo helpers treat the position in the combo box as the index in
 * the entry vector, so the vector given to fill_combo must be the one used later to read or
 * select.
 */
#include "app/masters/edit_dialog.h"

#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

bool run_edit_dialog(const std::string& cDialog, const EditDialogSteps& steps) {
  const std::int32_t end = ui::DIALOG_BOX(nullptr, cDialog, [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
    if (msg == WM_INITDIALOG) {
      if (steps.fill) steps.fill(h);
      return 1;
    }
    if (msg != WM_COMMAND) return 0;
    if (LOWORD(w) == IDCANCEL) {
      EndDialog(h, 0);
      return 1;
    }
    if (LOWORD(w) == IDOK) {
      // A missing accept counts as success. When accept returns false the dialog is left running
      // for another try.
      if (!steps.accept || steps.accept(h)) EndDialog(h, 1);
      return 1;
    }
    if (steps.command) steps.command(h, LOWORD(w), HIWORD(w));
    return 0;
  });
  // Cancelling ends with 0, so it counts as no save, as does any result other than 1.
  return end == 1;
}

std::string item_text(HWND dialog, int id) { return xb::rtrim(wb::window_text(GetDlgItem(dialog, id))); }

void set_item_text(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

double item_number(HWND dialog, int id) { return xb::val(xb::strtran(item_text(dialog, id), ",", "")).number_or(0); }

bool item_checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// On 17 March the fields get 1 March and 17 March.
void show_month_to_date(HWND dialog, int start_id, int end_id) {
  const xb::Date today = XDATE();
  const xb::YearMonthDay day = xb::split_date(today);
  set_item_text(dialog, start_id, xb::dtoc(xb::make_date(day.year, day.month, 1)));
  set_item_text(dialog, end_id, xb::dtoc(today));
}

void set_item_checked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

std::vector<ComboEntry> combo_entries(const char* table, const char* order, const std::string& key, const char* shown,
                                      const char* code) {
  std::vector<ComboEntry> list;
  data::ScopedTable rows(USE(nullptr, table, order));
  dbf::Table& t = rows->table();
  data::walk_key_prefix(t, key, [&] {
    list.push_back({xb::rtrim(t.get(shown).text_or("")), xb::rtrim(t.get(code).text_or(""))});
    return true;
  });
  return list;
}

// The old entries are cleared first so that refilling does not double them. The combo must not
// have the CBS_SORT style, which would part its positions from the vector's indexes.
void fill_combo(HWND combo, const std::vector<ComboEntry>& entries) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const ComboEntry& e : entries) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
}

std::string combo_code(HWND combo, const std::vector<ComboEntry>& entries) {
  return chosen_code(combo, entries).value_or("");
}

std::optional<std::string> chosen_code(HWND combo, const std::vector<ComboEntry>& entries) {
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; the upper bound covers a combo that holds more
  // entries than the vector.
  if (at < 0 || std::size_t(at) >= entries.size()) return std::nullopt;
  return entries[std::size_t(at)].code;
}

void select_combo_code(HWND combo, const std::vector<ComboEntry>& entries, const std::string& code) {
  const std::string wanted = xb::rtrim(code);
  // An index of -1 clears the selection. A blank code ends here too, even if an entry has a blank
  // code; with duplicate codes the first match is taken.
  WPARAM at = WPARAM(-1);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (xb::rtrim(entries[i].code) == wanted && !wanted.empty()) {
      at = WPARAM(i);
      break;
    }
  SendMessageA(combo, CB_SETCURSEL, at, 0);
}

}  // namespace masters
