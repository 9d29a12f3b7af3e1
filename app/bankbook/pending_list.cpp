/*
 * Drives the window of an account's pending movements: marking rows builds up a net amount, and
 * the marked rows are then posted together, or a single row is deleted. CONFIGBROW must run before
 * PASAR, because it creates the MovementPosting that PASAR calls. Marks flow from on_mark into
 * TOTAL, through the summary of confirm_posting, and on to PASAR_HISTORICO as record numbers.
 * TOTAL has to follow the marks, so it returns to zero when the account changes and after a
 * posting.
 */
#include <utility>

#include "app/bankbook/movement_lists.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/edit_dialog.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/button_binding.h"
#include "core/ui/grid/columns.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

constexpr char kSummaryDialog[] = "TOT_CHEQ";
constexpr char kTotalPicture[] = "999,999,999,999.99";
constexpr int kCodeWidth = 15;

// Keys are joined from fixed-width parts, so a code is filled with blanks to 15: "001" gets 12 of
// them. Unpadded, the next part would start too early and the seek would miss.
std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }
std::string shown(double amount) { return xb::alltrim(xb::transform(xb::Value(amount), kTotalPicture)); }

// Works from record numbers collected beforehand, so deleting cannot disturb the index walk that
// found them.
void delete_records(const TableRef& table, const std::vector<std::uint32_t>& records) {
  for (const std::uint32_t recno : records) {
    table->GoTo(recno);
    const data::RecordLock lock(table);
    table->Delete();
  }
}

}  // namespace

LIB_PEN::LIB_PEN(std::string company) : MovementList(std::move(company)) {}

LIB_PEN::~LIB_PEN() = default;

std::vector<ui::grid::ColumnDesc> LIB_PEN::columns() {
  using ui::grid::field_column;
  return {field_column("MONTO", 'N', 110, "Monto    ", "999,999,999.99"), field_column("FECHA", 'D', 70, "Fecha"),
          field_column("MOVIMIENTO", 'C', 100, "#Movimiento")};
}

std::vector<std::string> LIB_PEN::orders(bool by_concept) const {
  if (by_concept) return {"PENC_LI10", "PENC_LI9", "PENC_LI8"};
  return {"PENC_LI4", "PENC_LI5", "PENC_LI"};
}

void LIB_PEN::BindControls() {
  MovementList::BindControls();
  ui::bind_button(*this, post_, kPost, [this] { PASAR(); });
  ui::bind_button(*this, leave_, kLeave, [this] { LEAVE(); });
}

void LIB_PEN::CONFIGBROW() {
  MovementList::CONFIGBROW();
  SetWindowTextA(hwnd, "Movimientos Pendientes ");
  MovementForm form;
  form.ask = [this](const data::Message& m) {
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  posting_ = std::make_unique<MovementPosting>(form);
  nMenuContext = kMenuContext;
  REGISTER_METHOD("EDITAR_CHEQ", [this] { EDITAR_CHEQ(); });
  REGISTER_METHOD("BORRAR", [this] { BORRAR(); });
  show_total();
}

// Reads the toggled row, then puts the table back where it stood. A row with an effect of -200
// lowers TOTAL by 200 when marked and raises it by 200 when unmarked.
void LIB_PEN::on_mark(std::uint32_t recno, bool marked) {
  dbf::Table& t = oB->table();
  const std::uint32_t at = t.recno();
  t.go_to(recno);
  const double effect = balance_effect(row_concept_type(), t.get("MONTO").number_or(0));
  t.go_to(at);
  TOTAL += marked ? effect : -effect;
  show_total();
}

void LIB_PEN::on_account_changed() {
  TOTAL = 0;
  show_total();
}

void LIB_PEN::show_total() { masters::set_item_text(hwnd, kTotal, shown(TOTAL)); }

// Nothing is written here. An account that is not found leaves a balance of 0 and a blank name.
// With a SALDO of 1,000.00 and a TOTAL of -200.00 the applied balance reads 800.00.
bool LIB_PEN::confirm_posting() {
  double balance = 0;
  std::string bank_name, account_name;
  if (accounts_->table().seek(xb::Value(NEGOCIO + pad15(C_BANCO) + pad15(C_CUENTA)))) {
    balance = accounts_->table().get("SALDO").number_or(0);
    account_name = xb::rtrim(accounts_->table().get("DESCRIP").text_or(""));
  }
  {
    data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
    if (banks->table().seek(xb::Value(NEGOCIO + pad15(C_BANCO))))
      bank_name = xb::rtrim(banks->table().get("NOMBRE").text_or(""));
  }
  return masters::run_edit_dialog(kSummaryDialog, {[&](HWND h) {
                                                     masters::set_item_text(h, kSumBank, C_BANCO);
                                                     masters::set_item_text(h, kSumBankName, bank_name);
                                                     masters::set_item_text(h, kSumAccount, C_CUENTA);
                                                     masters::set_item_text(h, kSumAccountName, account_name);
                                                     masters::set_item_text(h, kSumNet, shown(TOTAL));
                                                     masters::set_item_text(h, kSumBalance, shown(balance));
                                                     masters::set_item_text(h, kSumApplied, shown(TOTAL + balance));
                                                   },
                                                   [](HWND) { return true; }});
}

// Returns nullopt when nothing is marked or the summary is declined; the marks and TOTAL then stay
// as they were.
std::optional<PendingRun> LIB_PEN::PASAR() {
  if (!any_marked() || !confirm_posting()) return std::nullopt;
  const std::vector<std::uint32_t> marked = GET_MARKS();
  PendingRun run = posting_->PASAR_HISTORICO(marked);
  NUB_CLEAR();
  TOTAL = 0;
  show_total();
  refresh();
  return run;
}

void LIB_PEN::BORRAR() {
  const std::uint32_t record = current();
  if (record == 0) return;
  dbf::Table& t = oB->table();
  t.go_to(record);
  const std::string question = "Desea borrar el documento : " + xb::rtrim(t.get("DOCUMENTO").text_or(""));
  if (ui::XMESSAGE_BOX(hwnd, question, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
  // The table may have moved while the question was on screen, so it is positioned again before
  // the key is read.
  t.go_to(record);
  const std::string key = NEGOCIO + pad15(t.get("BANCO").text_or("")) + pad15(t.get("CUENTA").text_or("")) +
                          pad15(t.get("MOVIMIENTO").text_or(""));
  // The first 45 characters are company, bank and account, which counts on NEGOCIO filling 15 of
  // them. The PDET_LI2 and PDET_LI rows are deleted only for an account whose DETALLE is "S".
  const bool detail = accounts_->table().seek(xb::Value(key.substr(0, 3 * kCodeWidth))) &&
                      xb::alltrim(accounts_->table().get("DETALLE").text_or("")) == "S";
  if (detail) {
    data::ScopedTable splits(USE(nullptr, "PDET_LI2", "PDET_LI2"));
    data::ScopedTable lines(USE(nullptr, "PDET_LI", "PDET_LI"));
    delete_records(splits, data::records_under(splits->table(), key));
    delete_records(lines, data::records_under(lines->table(), key));
  }
  t.go_to(record);
  {
    const data::RecordLock lock(oB);
    oB->Delete();
  }
  if (ISOBMARK2(record)) DEL_MARK(record);
  refresh();
}

void LIB_PEN::LEAVE() {
  const HWND f = GetFocus();
  // With the focus in the grid or in a child window of it, this action edits the row instead of
  // going on to TERMINAR.
  if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
    EDITAR_CHEQ();
    return;
  }
  TERMINAR();
}

}  // namespace bankbook
