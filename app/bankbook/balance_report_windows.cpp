/*
 * Runs two report dialogs: each fills its controls from the company's tables, turns what the user
 * leaves in them into an options struct and hands that to the print functions. ABRIRBASES has to
 * run before BindControls, which reads the open tables. Combo and list show only descriptions
 * while parallel vectors hold the codes, so the selected position is the link between the two. In
 * the differential window a change of date or currency looks the rates up again. IMPRIMIR reads
 * the controls afresh and stops early when options() or the printer dialog yields nothing.
 */
#include "app/bankbook/balance_report_windows.h"

#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/input_fields.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

constexpr const char* kRatePicture = "99,999.999";

xb::Date date_of(HWND dialog, int id) { return xb::ctod(xb::alltrim(masters::item_text(dialog, id))); }

// The company's currencies into the combo, the first chosen; their codes in combo order.
std::vector<std::string> fill_currencies(HWND combo, const TableRef& currencies, const std::string& company) {
  // Position i here must stay position i in the combo: both are filled in the same pass, so a
  // combo that sorted its entries would make chosen() return another currency's code.
  std::vector<std::string> codes;
  dbf::Table& t = currencies->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    const std::string description = xb::rtrim(t.get("DESCRIP").text_or(""));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    codes.push_back(xb::rtrim(t.get("CODIGO").text_or("")));
    return true;
  });
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  return codes;
}

// CB_GETCURSEL gives a negative value when nothing is selected, as in an empty combo; that ends as
// an empty code instead of an index.
std::string chosen(HWND combo, const std::vector<std::string>& codes) {
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  return at >= 0 && std::size_t(at) < codes.size() ? codes[std::size_t(at)] : "";
}

// One date is enough: only when both are empty does the message appear. An empty end leaves the
// movement walk without an upper limit.
bool dates_missing(HWND dialog, xb::Date start, xb::Date end) {
  if (!start.empty() || !end.empty()) return false;
  ui::XMESSAGE_BOX(dialog, kDatesMissing, "Error");
  return true;
}

}  // namespace

// --- exchange differential

void R_DI_CAM::ABRIRBASES() {
  MONEDAS = Use("MONEDAS", "MONEDAS");
  T_CAMBIO = Use("T_CAMBIO", "T_CAMB2");
  // When the company has no record, accounting_currency_ stays empty and the rate lookups run with
  // that empty code.
  NEGOCIOS = Use("NEGOCIOS", "NEGOCIOS");
  if (NEGOCIOS->Seek(xb::Value(data::company_key(NEGOCIO))))
    accounting_currency_ = xb::rtrim(NEGOCIOS->table().get("MONEDA_CON").text_or(""));
}

void R_DI_CAM::BindControls() {
  // The combo and its codes come first because FILL_RATES, called below once the dates are set,
  // reads all of them.
  currencies = fill_currencies(GetDlgItem(hwnd, kCurrency), MONEDAS, NEGOCIO);
  for (int id : {kRate1, kRate2}) ONLYNUMBER(GetDlgItem(hwnd, id), kRatePicture);
  for (int id : {kStart, kEnd}) {
    SPECIAL_PROC(GetDlgItem(hwnd, id));
    SetDlgItemTextA(hwnd, id, xb::dtoc(XDATE()).c_str());
  }
  FILL_RATES();
  ui::bind_button(*this, print_, kPrint, &R_DI_CAM::IMPRIMIR);
  ui::bind_button(*this, cancel_, kCancel, [this] { TERMINAR(); });
}

// Pairs the start date with rate 1 and the end date with rate 2 and overwrites both rate fields,
// so a rate typed by hand lasts only until a date or the currency changes.
void R_DI_CAM::FILL_RATES() {
  const std::string currency = chosen(GetDlgItem(hwnd, kCurrency), currencies);
  for (const auto& [date_id, rate_id] : {std::pair{kStart, kRate1}, std::pair{kEnd, kRate2}}) {
    const double rate = CAMBIO_SPEC(NEGOCIO, T_CAMBIO, accounting_currency_, currency, date_of(hwnd, date_id));
    SetDlgItemTextA(hwnd, rate_id, xb::alltrim(xb::transform(xb::Value(rate), kRatePicture)).c_str());
  }
}

std::optional<LRESULT> R_DI_CAM::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  // Writing the rate fields raises EN_CHANGE too, but with their own ids, which are not matched
  // here; so FILL_RATES cannot set itself off again.
  if ((code == EN_CHANGE && (id == kStart || id == kEnd)) || (code == CBN_SELCHANGE && id == kCurrency)) {
    if (!currencies.empty() || id != kCurrency) FILL_RATES();
    return 0;
  }
  return std::nullopt;
}

std::optional<DifferentialOptions> R_DI_CAM::options() {
  DifferentialOptions o;
  o.start = date_of(hwnd, kStart);
  o.end = date_of(hwnd, kEnd);
  if (dates_missing(hwnd, o.start, o.end)) return std::nullopt;
  // The rates are taken from the fields, not looked up again, so what the user typed over them is
  // what the report uses.
  o.t1 = ui::numeric_field_value(GetDlgItem(hwnd, kRate1));
  o.t2 = ui::numeric_field_value(GetDlgItem(hwnd, kRate2));
  o.currency = chosen(GetDlgItem(hwnd, kCurrency), currencies);
  o.summary = IsDlgButtonChecked(hwnd, kSummary) == BST_CHECKED;
  return o;
}

void R_DI_CAM::IMPRIMIR() {
  const std::optional<DifferentialOptions> o = options();
  if (!o) return;
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_differential(printer, NEGOCIO, *o);
}

// --- bank balances

void R_SAL_BA::ABRIRBASES() {
  MONEDAS = Use("MONEDAS", "MONEDAS");
  GR_C_LIB = Use("GR_C_LIB", "GR_C_LIB");
}

void R_SAL_BA::BindControls() {
  for (int id : {kStart, kEnd}) {
    SPECIAL_PROC(GetDlgItem(hwnd, id));
    SetDlgItemTextA(hwnd, id, xb::dtoc(XDATE()).c_str());
  }
  const HWND list = GetDlgItem(hwnd, kGroups);
  dbf::Table& g = GR_C_LIB->table();
  data::walk_key_prefix(g, data::company_key(NEGOCIO), [&] {
    const std::string description = xb::rtrim(g.get("DESCRIP").text_or(""));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    // Same pairing as with the currencies: options() uses the list position as the index into
    // groups.
    groups.push_back(xb::rtrim(g.get("CODIGO").text_or("")));
    return true;
  });
  currencies = fill_currencies(GetDlgItem(hwnd, kCurrency), MONEDAS, NEGOCIO);
  // An index of -1 makes LB_SETSEL act on the whole list, which works only in a multiple-selection
  // list box. The handle is captured by value because the local variable is gone when the button
  // is pressed.
  ui::bind_button(*this, all_, kAll, [list] { SendMessageA(list, LB_SETSEL, TRUE, -1); });
  ui::bind_button(*this, clear_, kClear, [list] { SendMessageA(list, LB_SETSEL, FALSE, -1); });
  ui::bind_button(*this, print_, kPrint, &R_SAL_BA::IMPRIMIR);
  ui::bind_button(*this, cancel_, kCancel, [this] { TERMINAR(); });
}

std::optional<BalanceOptions> R_SAL_BA::options() {
  BalanceOptions o;
  o.start = date_of(hwnd, kStart);
  o.end = date_of(hwnd, kEnd);
  if (dates_missing(hwnd, o.start, o.end)) return std::nullopt;
  const HWND list = GetDlgItem(hwnd, kGroups);
  // LB_GETSEL is above zero for a selected row, zero for an unselected one and negative on error,
  // hence the strict comparison. With no row selected the groups stay empty and the report gets no
  // group block.
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0) o.groups.push_back(groups[i]);
  o.currency = chosen(GetDlgItem(hwnd, kCurrency), currencies);
  return o;
}

void R_SAL_BA::IMPRIMIR() {
  const std::optional<BalanceOptions> o = options();
  if (!o) return;
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_bank_balances(printer, NEGOCIO, *o);
}

R_DI_CAM* open_R_DI_CAM(HWND, const std::string& company) {
  return ui::open_kept_window<R_DI_CAM>("R_DI_CAM", {}, company);
}

R_SAL_BA* open_R_SAL_BA(HWND, const std::string& company) {
  return ui::open_kept_window<R_SAL_BA>("R_SAL_BA", {}, company);
}

}  // namespace bankbook
