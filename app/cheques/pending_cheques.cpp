/*
 * Adds editing and deleting to the stored cheque list for cheques not yet issued. Both actions
 * need a current row and then look its cheque number up among the prepared payments; a match shows
 * the refusal and ends the action. Editing hands the row's number and record to a separate entry
 * form, while deletion goes through the list's posting and then refreshes the rows.
 */
#include "app/cheques/pending_cheques.h"

#include <utility>

#include "app/cheques/cheque_entry.h"
#include "app/cheques/payables_payment.h"
#include "core/data/messages.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/text.h"

namespace cheques {

CHEQUES2::CHEQUES2(std::string company, std::function<bool(int)> allowed)
    : StoredChequeList(std::move(company), {BatchFamily::Pending, "PENC_CHE", {"PENC_CHE8", "PENC_CHE9", "PENC_CHE10", "PENC_CHE"}, kPendingMenu, std::move(allowed)}) {}

CHEQUES2::~CHEQUES2() = default;

void CHEQUES2::ABRIRBASES() {
  StoredChequeList::ABRIRBASES();
  prepared_ = Use("ENC_PPMV", "ENC_PMV4");
}

// entry_ keeps its old value after the form closes, so the window handle decides whether the
// pointer may still be handed out.
CHEQUES1* CHEQUES2::entry() const { return IsWindow(entry_window_) ? entry_ : nullptr; }

bool CHEQUES2::prepared(const char* refusal) {
  if (!has_prepared_payment(prepared_, rows().get("CHEQUE").text_or(""))) return false;
  data::show_message({refusal, "Error", data::MessageIcon::Stop});
  return true;
}

void CHEQUES2::EDITAR_CHEQ() {
  if (!has_current() || prepared(kNoEditPrepared)) return;
  entry_ = ui::open_kept_window<CHEQUES1>(kEntryDialog, {}, hwnd, company(), Mode::Pending,
                                          xb::rtrim(rows().get("CHEQUE").text_or("")), false, rows().recno());
  entry_window_ = entry_ ? entry_->hwnd : nullptr;
}

void CHEQUES2::BORRAR() {
  if (!has_current() || prepared(kNoDeletePrepared)) return;
  const std::uint32_t recno = rows().recno();
  if (!confirm("Desea borrar el Cheque: " + xb::rtrim(rows().get("CHEQUE").text_or("")))) return;
  posting().DELETE_PENDING(recno);
  refresh();
}

CHEQUES2* open_CHEQUES2(HWND, const std::string& company) {
  return ui::open_kept_window<CHEQUES2>(kPendingDialog, {}, company);
}

}  // namespace cheques
