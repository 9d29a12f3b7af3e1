/*
 * Lists the recurring cheque templates of one set and one bank account, and maintains the sets
 * that group them. The base class drives the tree, the grid and the printing, and asks
 * account_scope() which rows belong in view; the override here puts the chosen set ahead of bank
 * and account. A choice in the tree and a change of set therefore both end in
 * apply_current_node(). The set methods work on sets_, which ABRIRBASES opens, while the combo is
 * filled from oConjuntos, so load_sets() has to run after an edit to bring the two together.
 */
#include "app/cheques/recurring_cheques.h"

#include <utility>

#include "app/cheques/cheque_entry.h"
#include "app/masters/bank_nodes.h"
#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/text.h"

namespace cheques {

namespace {

void error_box(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

// The code is padded to the width of its field, so "A" is sought as "A" and three spaces and does
// not match a set "AB".
std::string set_key(const std::string& company, const std::string& code) {
  return data::company_key(company) + xb::padr(code, 4);
}

}  // namespace

// The sequence of the orders counts: the base opens the table in the first one and numbers them
// from 1 for the grid.
CHEQUES3::CHEQUES3(std::string company, std::function<bool(int)> allowed)
    : StoredChequeList(std::move(company), {BatchFamily::Recurring, "XENC_CHE", {"PENC_CHE8", "PENC_CHE9", "PENC_CHE10", "PENC_CHE3"}, kRecurringMenu, std::move(allowed)}) {}

CHEQUES3::~CHEQUES3() = default;

void CHEQUES3::ABRIRBASES() {
  StoredChequeList::ABRIRBASES();
  sets_ = Use("CONJ_REG", "CONJ_REG");
}

void CHEQUES3::CONFIGBROW() {
  StoredChequeList::CONFIGBROW();
  REGISTER_METHOD("ADD_CONJUNTO", [this] { ADD_CONJUNTO(); });
  REGISTER_METHOD("MOD_CONJUNTO", [this] { MOD_CONJUNTO(); });
  REGISTER_METHOD("DEL_CONJUNTO", [this] { DEL_CONJUNTO(); });
  REGISTER_METHOD("MOV_CONJUNTO", [this] { MOV_CONJUNTO(); });
  load_sets("");
}

// The handle is tested because entry_ keeps its value after the form is closed.
CHEQUES1* CHEQUES3::entry() const { return IsWindow(entry_window_) ? entry_ : nullptr; }

void CHEQUES3::load_sets(const std::string& select) {
  oConjuntos = masters::combo_entries("CONJ_REG", "CONJ_REG", data::company_key(company()), "DESCRIP", "CODIGO");
  const HWND combo = GetDlgItem(hwnd, kSets);
  masters::fill_combo(combo, oConjuntos);
  if (!select.empty()) {
    masters::select_combo_code(combo, oConjuntos, select);
  } else if (!oConjuntos.empty()) {
    // CB_SETCURSEL sends no CBN_SELCHANGE, so this choice does not run apply_current_node(). When
    // the window opens no account is chosen yet and the grid stays empty anyway.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  }
}

std::string CHEQUES3::current_set() {
  return xb::rtrim(masters::combo_code(GetDlgItem(hwnd, kSets), oConjuntos));
}

// Both a set and an account are needed; without either there is no scope and the grid is emptied.
// The fixed widths of 4, 15 and 15 keep the parts apart: unpadded, bank "1" with account "23"
// would read like bank "12" with account "3".
std::optional<std::string> CHEQUES3::account_scope() {
  const std::string set = current_set();
  if (N_CUENTA.empty() || set.empty()) return std::nullopt;
  return set_key(company(), set) + xb::padr(N_BANCO, 15) + xb::padr(N_CUENTA, 15);
}

void CHEQUES3::choose(const ui::TreeNode& node) {
  // The message does not stop the choice. The base still records the account, so picking a set
  // afterwards shows its rows without another click in the tree.
  if (node && masters::is_account(node) && current_set().empty()) error_box(kChooseSet);
  StoredChequeList::choose(node);
}

std::optional<LRESULT> CHEQUES3::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  // Another set: the tree's item shown again in it.
  if (msg == WM_COMMAND && LOWORD(w) == kSets && HIWORD(w) == CBN_SELCHANGE) {
    // The account stays chosen, but the marks are cleared, since they belong to the set that
    // leaves the view.
    apply_current_node();
    return 0;
  }
  return StoredChequeList::HandleMessage(msg, w, l);
}

void CHEQUES3::EDITAR_CHEQ() {
  if (!has_current()) return;
  entry_ = ui::open_kept_window<CHEQUES1>(kEntryDialog, {}, hwnd, company(), Mode::Recurring,
                                          xb::rtrim(rows().get("CHEQUE").text_or("")), false, rows().recno());
  entry_window_ = entry_ ? entry_->hwnd : nullptr;
}

void CHEQUES3::BORRAR() {
  if (!has_current()) return;
  // The record number is taken before the question because the message box runs a message loop, in
  // which a refresh may move the current row.
  const std::uint32_t recno = rows().recno();
  if (!confirm("Desea borrar el Cheque Regular: " + xb::rtrim(rows().get("CHEQUE").text_or("")))) return;
  posting().DELETE_REGULAR(recno);
  refresh();
}

void CHEQUES3::edit_set(std::uint32_t recno) {
  // The earlier choice is restored after the dialog, so adding a set does not switch the list to
  // it.
  const std::string previous = current_set();
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND dlg) {
    SendDlgItemMessageA(dlg, kSetCode, EM_LIMITTEXT, 4, 0);
    if (recno == 0) return;
    sets_->GoTo(recno);
    masters::set_item_text(dlg, kSetCode, xb::rtrim(sets_->FieldGet("CODIGO").text_or("")));
    masters::set_item_text(dlg, kSetDescription, xb::rtrim(sets_->FieldGet("DESCRIP").text_or("")));
    // The code of an existing set is fixed, since templates refer to it in CONJUNTO and a changed
    // code would leave them without their set.
    SendDlgItemMessageA(dlg, kSetCode, EM_SETREADONLY, TRUE, 0);
  };
  steps.accept = [&](HWND dlg) {
    const std::string code = masters::item_text(dlg, kSetCode);
    const std::string description = masters::item_text(dlg, kSetDescription);
    if (recno == 0) {
      if (xb::alltrim(code).empty()) return false;
      if (sets_->Seek(xb::Value(set_key(company(), code)))) {
        error_box(kSetExists);
        return false;
      }
      // The object is named so that it lives across the three FieldPut calls; a temporary would
      // end before the first.
      const data::NewRecord added(sets_);
      sets_->FieldPut("NEGOCIO", xb::Value(company()));
      sets_->FieldPut("CODIGO", xb::Value(code));
      sets_->FieldPut("DESCRIP", xb::Value(description));
      return true;
    }
    sets_->GoTo(recno);
    const data::RecordLock lock(sets_);
    sets_->FieldPut("DESCRIP", xb::Value(description));
    return true;
  };
  masters::run_edit_dialog(kSetDialog, steps);
  load_sets(previous);
}

void CHEQUES3::ADD_CONJUNTO() { edit_set(0); }

void CHEQUES3::MOD_CONJUNTO() {
  const std::string set = current_set();
  // Sought again because the combo may be older than the table. The seek also leaves sets_ on the
  // record whose number edit_set() needs, where 0 would mean a new set.
  if (set.empty() || !sets_->Seek(xb::Value(set_key(company(), set)))) {
    error_box(kChooseSet);
    return;
  }
  edit_set(sets_->RecNo());
}

void CHEQUES3::DEL_CONJUNTO() { data::show_message({"Pendiente...", "", data::MessageIcon::Information}); }

void CHEQUES3::MOV_CONJUNTO() {
  if (!has_current()) return;
  // A moved template may no longer match the scope, so the list is read again.
  if (MOV_CH_REG(company(), rows().recno())) refresh();
}

bool MOV_CH_REG(const std::string& company, std::uint32_t recno) {
  // A separate handle keeps the grid's own current row where it is.
  data::ScopedTable templates(USE(nullptr, "XENC_CHE", "XENC_CHE"));
  templates->GoTo(recno);
  const std::vector<masters::ComboEntry> sets =
      masters::combo_entries("CONJ_REG", "CONJ_REG", data::company_key(company), "DESCRIP", "CODIGO");
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND dlg) {
    masters::set_item_text(dlg, 501, xb::rtrim(templates->FieldGet("CHEQUE").text_or("")));
    masters::set_item_text(dlg, 502, xb::rtrim(templates->FieldGet("NOM_PROVEE").text_or("")));
    const HWND combo = GetDlgItem(dlg, CHEQUES3::kSets);
    masters::fill_combo(combo, sets);
    masters::select_combo_code(combo, sets, templates->FieldGet("CONJUNTO").text_or(""));
  };
  steps.accept = [&](HWND dlg) {
    const std::string set = masters::combo_code(GetDlgItem(dlg, CHEQUES3::kSets), sets);
    if (xb::alltrim(set).empty()) {
      error_box(kMoveWithoutSet);
      return false;
    }
    templates->GoTo(recno);
    const data::RecordLock lock(templates);
    templates->FieldPut("CONJUNTO", xb::Value(set));
    return true;
  };
  return masters::run_edit_dialog(kMoveDialog, steps);
}

CHEQUES3* open_CHEQUES3(HWND, const std::string& company) {
  return ui::open_kept_window<CHEQUES3>(kRecurringDialog, {}, company);
}

}  // namespace cheques
