/*
 * Shows one stored deposit read-only and passes the void date and cashier chosen by the user to
 * DepositVoid. ABRIRBASES must run before CONFIGBROW, which reads the tables it opens. The window
 * reads the deposit through its own table references, apart from those DepositVoid works on, and
 * leaves the decision to void to ANULAR. Closing releases the void's tables and gives control back
 * to the owner.
 */
#include "app/deposits/deposit_void_window.h"

#include "app/masters/movement_templates.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_text;

constexpr char kAmountPicture[] = "999,999,999.99";
// The void date stands out in the window.
constexpr int kVoidDateFontSize = 18;

}  // namespace

ANUL_DEP::ANUL_DEP(HWND owner, std::string company, std::uint32_t row, std::string ini_file)
    : NEGOCIO(std::move(company)), N_REC(row), owner_(owner), ini_file_(std::move(ini_file)) {}

void ANUL_DEP::ABRIRBASES() {
  void_ = std::make_unique<DepositVoid>(ini_file_);
  enc_hlib_ = Use("ENC_HLIB", "ENC_HLIB");
  con_hlib_ = Use("CON_HLIB", "CON_HLIB");
}

// The cashier list is loaded before show_deposit, which looks up the deposit's own cashier in it.
void ANUL_DEP::CONFIGBROW() {
  cashiers_ = masters::combo_entries("HECHOPOR", "HECHOPOR", data::company_key(NEGOCIO), "NOMBRE", "CODIGO");
  masters::fill_combo(item(kCashierCombo), cashiers_);
  show_deposit();
  set(kVoidDate, xb::dtoc(XDATE()));
  CHANGE_FONT(kVoidDate, "MS Sans Serif", kVoidDateFontSize, true);
  for (int id : {kConcept, kDate, kNumber, kName, kAmount, kCurrency, kArrival, kDeparture, kComment})
    SendMessageA(item(id), EM_SETREADONLY, TRUE, 0);
  if (owner_ && IsWindow(owner_)) EnableWindow(owner_, FALSE);
  SetFocus(item(kVoidDate));
}

void ANUL_DEP::show_deposit() {
  // Without a valid record the deposit's fields stay blank; ANULAR refuses the same record numbers
  // with a message.
  if (N_REC == 0 || N_REC > enc_hlib_->LastRec()) return;
  enc_hlib_->GoTo(N_REC);
  const TableRef& e = enc_hlib_;
  const std::string concepto = field_text(e, "CONCEPTO");
  std::string descrip;
  if (con_hlib_->Seek(xb::Value(data::company_key(NEGOCIO) + xb::padr(concepto, 2))))
    descrip = xb::alltrim(field_text(con_hlib_, "DESCRIP"));
  set(kConcept, xb::alltrim(concepto) + " : " + descrip);
  set(kDate, xb::dtoc(e->FieldGet("FECHA").date_or(xb::Date())));
  set(kCurrency, masters::currency_description(NEGOCIO, xb::alltrim(field_text(e, "MONEDA"))));
  set(kNumber, xb::alltrim(field_text(e, "NUM_DEP")));
  set(kName, xb::alltrim(field_text(e, "NOMBRE")));
  set(kAmount, xb::transform(e->FieldGet("MONTO"), kAmountPicture));
  set(kArrival, xb::dtoc(e->FieldGet("ENTRADA").date_or(xb::Date())));
  set(kDeparture, xb::dtoc(e->FieldGet("SALIDA").date_or(xb::Date())));
  set(kComment, xb::rtrim(field_text(e, "COMENTARIO")));
  masters::select_combo_code(item(kCashierCombo), cashiers_, field_text(e, "HECHO_POR"));
  // CB_GETCURSEL is negative when nothing is selected; the first cashier then stands in, so that a
  // non-empty list starts with a choice.
  if (SendMessageA(item(kCashierCombo), CB_GETCURSEL, 0, 0) < 0 && !cashiers_.empty())
    SendMessageA(item(kCashierCombo), CB_SETCURSEL, 0, 0);
}

// The date is not tested here: ANULAR checks it against the period and the deposit. ENDDIALOG
// comes last because closing releases void_.
bool ANUL_DEP::VOID_DEPOSIT() {
  const xb::Date fecha = xb::ctod(masters::item_text(hwnd, kVoidDate));
  const std::string hecho_por = masters::combo_code(item(kCashierCombo), cashiers_);
  if (!void_->ANULAR(N_REC, fecha, hecho_por)) return false;
  ENDDIALOG();
  return true;
}

// Returns 1 even after a refusal; the window stays open then because only a completed void reaches
// ENDDIALOG.
int ANUL_DEP::OK(int) {
  VOID_DEPOSIT();
  return 1;
}

void ANUL_DEP::ONNCDESTROY() {
  // The void's tables go with the window, before the owner takes over again.
  void_.reset();
  WDIAG::ONNCDESTROY();
  // The owner may have been destroyed in the meantime, hence the IsWindow test.
  if (owner_ && IsWindow(owner_)) {
    EnableWindow(owner_, TRUE);
    BringWindowToTop(owner_);
  }
}

ANUL_DEP* open_ANUL_DEP(HWND owner, const std::string& company, std::uint32_t row, const std::string& ini_file) {
  return ui::open_kept_window<ANUL_DEP>(kVoidDialog, {}, owner, company, row, ini_file);
}

}  // namespace deposits
