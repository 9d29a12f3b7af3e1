/*
 * Gathers a deposit from the controls and hands it to DepositPosting, which saves it. The window
 * keeps what the controls cannot show, the accounting lines and the split over reservations, and
 * document() joins both into one snapshot. Choosing a concept sets the currency, then the rates,
 * then the lines, each step reading what the one before left. Enter moves along a fixed chain of
 * fields and posts at its end. The window's own keys use NEGOCIO, while the seeks of DepositTables
 * use the session's company.
 */
#include "app/deposits/deposit_window.h"

#include <utility>

#include "app/deposits/deposit_lines_window.h"
#include "app/deposits/deposit_split_window.h"
#include "app/deposits/deposit_tables.h"
#include "app/deposits/room_line_pickers.h"
#include "app/masters/currencies.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace deposits {

namespace {

using data::field_number;
using data::field_text;

constexpr char kAmountPicture[] = "999,999,999.99";
constexpr char kRatePicture[] = "999,999.99";

// transform fills the picture's width with blanks; the edit controls get the text without them.
std::string amount_text(double v, const char* picture) { return xb::alltrim(xb::transform(xb::Value(v), picture)); }

}  // namespace

DEP_HOT::DEP_HOT(HWND owner, std::string company, int tipo, std::string ini_file)
    : IMP_DEP(owner), NEGOCIO(std::move(company)), xTipo(tipo), owner_(owner), ini_file_(std::move(ini_file)) {}

std::string DEP_HOT::company_key() const { return data::company_key(NEGOCIO); }

// The callbacks capture this window, so the posting object must not call them once the window is
// gone. The other handlers reach their tables through posting_, so this has to run before them.
void DEP_HOT::ABRIRBASES() {
  DepositForm form;
  form.ini_file = ini_file_;
  form.ask = [this](const data::Message& m) {
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  form.focus = [this](DepositField f) {
    SetFocus(item(f == DepositField::ReservationRate ? kReservationRate : kAccountingRate));
  };
  form.print_receipt = [this](std::uint32_t record) { print_receipts(NEGOCIO, {record}); };
  form.edit_lines = [this] { open_lines(); };
  posting_ = std::make_unique<DepositPosting>(form, xTipo);
}

void DEP_HOT::BindControls() {
  ui::bind_button(*this, remove_, kRemoveReservation, [this] { remove_reservation(); });
  ui::bind_button(*this, picker_button_, kPicker, [this] { open_picker(); });
  ui::bind_button(*this, lines_button_, kLines, [this] { open_lines(); });
  ui::bind_button(*this, split_button_, kSplit, [this] { open_split(); });
}

void DEP_HOT::CONFIGBROW() {
  const std::string key = company_key();
  concepts_ = masters::combo_entries("CON_HLIB", "CON_HLIB", key, "DESCRIP", "CONCEPTO");
  masters::fill_combo(item(kConceptCombo), concepts_);
  currencies_ = masters::company_currencies(NEGOCIO);
  masters::fill_combo(item(kCurrencyCombo), currencies_);
  cashiers_ = masters::combo_entries("HECHOPOR", "HECHOPOR", key, "NOMBRE", "CODIGO");
  masters::fill_combo(item(kCashierCombo), cashiers_);
  if (!cashiers_.empty()) SendMessageA(item(kCashierCombo), CB_SETCURSEL, 0, 0);
  // Two characters is the width to which concept codes are padded in the seek key.
  for (int id : {int(kConcept), int(kCurrency)}) SendMessageA(item(id), EM_LIMITTEXT, 2, 0);
  set(kDate, xTipo == 1 ? "" : xb::dtoc(XDATE()));
  set(kAmount, "0.00");
  for (int id : {kReservation, kAgency, kClient, kReservationTotal}) SendMessageA(item(id), EM_SETREADONLY, TRUE, 0);
}

// Runs for a choice in the combo and for a code typed in the edit field, which is rewritten from
// the combo so that both agree. An unknown concept leaves currency, rates and lines as they were.
void DEP_HOT::concept_chosen() {
  const std::string code = masters::combo_code(item(kConceptCombo), concepts_);
  set(kConcept, code);
  DepositTables& t = posting_->tables();
  if (!t.seek_concept(code)) return;
  const bool bank = field_number(t.con_hlib, "TIPO_MOV") == 0;
  // MON_OTRO is the starting value; a bank concept takes the account's currency instead, if the
  // account is found.
  std::string moneda = field_text(t.con_hlib, "MON_OTRO");
  if (bank && t.seek_account(field_text(t.con_hlib, "BANCO"), field_text(t.con_hlib, "CUENTA"))) {
    moneda = field_text(t.cuen_lib, "MONEDA");
  }
  masters::select_combo_code(item(kCurrencyCombo), currencies_, moneda);
  set(kCurrency, xb::alltrim(moneda));
  // The currency of a bank concept is settled by its account, so the user may change it only for
  // the other concepts.
  enable(kCurrencyCombo, !bank);
  enable(kCurrency, !bank);
  // The rates depend on the currency combo, so they follow its selection.
  show_rates();
  // The present lines are kept when the posting object offers none for this concept.
  if (const auto defaults = posting_->concept_lines(code, masters::item_number(hwnd, kAmount))) lines_ = *defaults;
}

// The rates of the chosen currency: 1 where it is the reservation or the accounting currency,
// else the rate remembered in this window for the currency, else the day's rate.
void DEP_HOT::show_rates() {
  DepositTables& t = posting_->tables();
  const std::string moneda = xb::alltrim(masters::combo_code(item(kCurrencyCombo), currencies_));
  const std::string moneda_res = xb::alltrim(field_text(t.f_hotel, "MONEDA_RES"));
  const std::string moneda_con = xb::alltrim(field_text(t.negocios, "MONEDA_CON"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  const xb::Date fecha = xb::ctod(masters::item_text(hwnd, kDate));
  // Codes are compared trimmed, as the lists may hold them padded; the first match wins.
  const auto remembered = [](const std::vector<std::pair<std::string, double>>& list,
                             const std::string& code) -> std::optional<double> {
    for (const auto& [c, r] : list)
      if (xb::alltrim(c) == code) return r;
    return std::nullopt;
  };
  // With equal currencies the rate can only be 1, so the field is closed to typing.
  if (moneda == moneda_res) {
    set(kReservationRate, "1.00");
    enable(kReservationRate, false);
  } else {
    // The argument of value_or is evaluated even when a remembered rate exists, so CAMBIO_SPEC is
    // called either way. An empty date field, as at the start when xTipo is 1, falls back to
    // XDATE().
    const double r = remembered(posting_->A_RESERVA(), moneda)
                         .value_or(CAMBIO_SPEC(NEGOCIO, rates, moneda, moneda_res, fecha.empty() ? XDATE() : fecha));
    set(kReservationRate, amount_text(r, kRatePicture));
    enable(kReservationRate, true);
  }
  if (moneda == moneda_con) {
    set(kAccountingRate, "1.00");
    enable(kAccountingRate, false);
  } else {
    // The currency pair is passed the other way round from the reservation rate above: here the
    // chosen currency comes second.
    const double r = remembered(posting_->A_CONTA(), moneda)
                         .value_or(CAMBIO_SPEC(NEGOCIO, rates, moneda_con, moneda, fecha.empty() ? XDATE() : fecha));
    set(kAccountingRate, amount_text(r, kRatePicture));
    enable(kAccountingRate, true);
  }
}

// Keeps the lines in step with the amount; called when the amount field loses the focus.
void DEP_HOT::amount_left() {
  DepositPosting::recompute_lines(lines_, masters::item_number(hwnd, kAmount));
}

void DEP_HOT::room_line_chosen() { show_room_line(true); }

// The rows replace the window's split even when no room line was picked. With a pick, the guest
// and stay are shown but the rows just taken are not rebuilt.
void DEP_HOT::take_split(std::vector<SplitRow> rows, std::optional<std::uint32_t> picked) {
  split_ = std::move(rows);
  if (!picked) return;
  xRecNo = *picked;
  show_room_line(false);
}

// Fills the guest, stay and agency fields from the det_res2 record xRecNo. With new_split the
// split is reduced to one row for this reservation; otherwise it is left alone.
void DEP_HOT::show_room_line(bool new_split) {
  DepositTables& t = posting_->tables();
  const TableRef& items = t.det_res2;
  const TableRef& reservations = t.enc_res;
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  items->GoTo(xRecNo);
  // A record number past the end leaves both the fields and the split untouched.
  if (items->Eof()) return;
  const std::string key = company_key();
  const std::string reservation = field_text(items, "COD_RES");
  // This seek also positions enc_res for the AGENCIA read further down, so it must come before the
  // agency lookup.
  const double total = reservations->Seek(xb::Value(key + reservation)) ? field_number(reservations, "TOTAL") : 0;
  if (new_split) {
    split_.clear();
    split_.push_back({reservation, field_text(items, "COD_HAB"), field_text(items, "CODIGO"),
                      xb::alltrim(field_text(items, "NOMBRE_C")), total, xRecNo});
  }
  set(kSurname, xb::alltrim(field_text(items, "APELLIDO1")));
  set(kName, xb::alltrim(field_text(items, "NOMBRE")));
  set(kArrival, xb::dtoc(items->FieldGet("F_INICIO").date_or(xb::Date())));
  set(kDeparture, xb::dtoc(items->FieldGet("F_FINAL").date_or(xb::Date())));
  set(kReservation, xb::alltrim(reservation));
  // The no-credit text stays unless the agency is found, its GENERA_CXC is 1 and its client
  // exists.
  std::string agency, client = kNoCredit;
  if (agencies->Seek(xb::Value(key + xb::padr(field_text(reservations, "AGENCIA"), 15)))) {
    agency = xb::alltrim(field_text(agencies, "DESCRIP"));
    if (field_number(agencies, "GENERA_CXC") == 1) {
      data::ScopedTable clients(USE(nullptr, "CLIENTES"));
      dbf::Table& c = clients->table();
      const std::string wanted = xb::alltrim(field_text(agencies, "CLIENTE"));
      // CLIENTES is opened without naming an index, so the client is searched row by row,
      // comparing trimmed company and code, and the first match ends the loop.
      for (c.go_top(); !c.eof(); c.skip(1)) {
        if (xb::alltrim(c.get("NEGOCIO").text_or("")) == xb::alltrim(NEGOCIO) &&
            xb::alltrim(c.get("CODIGO").text_or("")) == wanted) {
          client = xb::alltrim(c.get("NOMBRE").text_or(""));
          break;
        }
      }
    }
  }
  set(kAgency, agency);
  set(kClient, client);
  set(kReservationTotal, xb::transform(xb::Value(total), kAmountPicture));
  // Enabled before it is raised and given the focus, since a disabled window takes no keyboard
  // input.
  EnableWindow(hwnd, TRUE);
  BringWindowToTop(hwnd);
  SetFocus(item(kNumber));
}

// Rows are matched by the reservation shown, not by room, so several rows of one reservation go
// together. Rows of other reservations stay in the split.
void DEP_HOT::remove_reservation() {
  const std::string reservation = xb::alltrim(masters::item_text(hwnd, kReservation));
  std::erase_if(split_, [&](const SplitRow& r) { return xb::alltrim(r.cod_res) == reservation; });
  for (int id : {kReservation, kSurname, kName, kArrival, kDeparture, kAgency, kClient, kReservationTotal}) set(id, "");
}

// Copies lines_ and split_, so changes the posting makes to the document do not reach the window's
// own state. Numbers and dates are converted but not judged here.
DepositDocument DEP_HOT::document() {
  DepositDocument d;
  d.concepto = masters::item_text(hwnd, kConcept);
  d.moneda = masters::combo_code(item(kCurrencyCombo), currencies_);
  d.hecho_por = masters::combo_code(item(kCashierCombo), cashiers_);
  d.fecha = xb::ctod(masters::item_text(hwnd, kDate));
  d.num_dep = masters::item_text(hwnd, kNumber);
  d.apellido = masters::item_text(hwnd, kSurname);
  d.nombre = masters::item_text(hwnd, kName);
  d.monto = masters::item_number(hwnd, kAmount);
  d.cambio_res = masters::item_number(hwnd, kReservationRate);
  d.cambio_con = masters::item_number(hwnd, kAccountingRate);
  d.entrada = xb::ctod(masters::item_text(hwnd, kArrival));
  d.salida = xb::ctod(masters::item_text(hwnd, kDeparture));
  d.comentario = masters::item_text(hwnd, kComment);
  d.lines = lines_;
  d.split = split_;
  return d;
}

// A split editor already open is left as it is, with the rows it was given.
void DEP_HOT::open_split() {
  if (split_editor()) return;
  const double monto = masters::item_number(hwnd, kAmount);
  const double rate = masters::item_number(hwnd, kReservationRate);
  // one_row_rule works on a whole document, so a temporary one carries just the amount, the
  // reservation rate and the split. Its result is stored back first, so the window and the editor
  // start from the same rows.
  DepositDocument d;
  d.monto = monto;
  d.cambio_res = rate;
  d.split = split_;
  DepositPosting::one_row_rule(d);
  split_ = d.split;
  split_editor_ = open_DEP_HOT3(this, NEGOCIO, split_, monto, rate,
                                masters::combo_code(item(kCurrencyCombo), currencies_));
  split_editor_hwnd_ = split_editor_ ? split_editor_->hwnd : nullptr;
}

void DEP_HOT::open_lines() {
  if (lines_editor()) return;
  lines_editor_ = open_DEP_HOT2(this, NEGOCIO, lines_);
  lines_editor_hwnd_ = lines_editor_ ? lines_editor_->hwnd : nullptr;
}

std::optional<std::string> DEP_HOT::PROCESAR() {
  // The lines stand as the amount field left them, or as the line editor wrote them.
  DepositDocument d = document();
  const std::optional<std::string> number = posting_->PROCESAR(d);
  // No number means nothing was saved, so the fields stay filled for another attempt.
  if (!number) return number;
  // The guest, amount and stay are emptied for the next deposit, while concept, currency, cashier,
  // date and rates remain, which suits entering several in a row.
  for (int id : {kNumber, kName, kAmount, kArrival, kDeparture, kComment, kSurname}) set(id, "");
  split_.clear();
  for (int id : {kReservation, kAgency, kClient, kReservationTotal}) set(id, "");
  SetFocus(item(kDate));
  return number;
}

// Leaves con_hlib on the typed concept when it is found; reads_rate does the same, so callers must
// not count on an earlier position.
bool DEP_HOT::bank_concept() {
  DepositTables& t = posting_->tables();
  return t.seek_concept(masters::item_text(hwnd, kConcept)) && field_number(t.con_hlib, "TIPO_MOV") == 0;
}

// The answer takes two lookups: the deposit concept names a bank concept in CONCEP_LIB, and that
// one's LEE_CAMBIO must be 1. If either is missing the result is false.
bool DEP_HOT::reads_rate() {
  DepositTables& t = posting_->tables();
  if (!t.seek_concept(masters::item_text(hwnd, kConcept))) return false;
  const std::string bank_code = field_text(t.con_hlib, "CONCEP_LIB");
  return t.concept5->Seek(xb::Value(company_key() + xb::padr(bank_code, 2))) &&
         field_number(t.concept5, "LEE_CAMBIO") == 1;
}

// A positive result is the next control, 0 marks the end of the chain and -1 a control outside it.
// B_ENTER posts the deposit on both of the latter.
int DEP_HOT::enter_target(int from) {
  DepositTables& t = posting_->tables();
  const std::string moneda = xb::alltrim(masters::combo_code(item(kCurrencyCombo), currencies_));
  const bool accounting = moneda == xb::alltrim(field_text(t.negocios, "MONEDA_CON"));
  switch (from) {
    case kConceptCombo: return kNumber;
    case kCurrencyCombo: return kArrival;
    case kDate: return kConcept;
    // With RES_PREPAG at 1 the path passes the room-line picker before the deposit number.
    case kConcept: return field_number(t.f_hotel3, "RES_PREPAG") == 1 ? kPicker : kNumber;
    case kNumber: return kSurname;
    case kSurname: return kName;
    case kName: return kAmount;
    // A bank concept skips the currency field, which concept_chosen has disabled.
    case kAmount: return bank_concept() ? kArrival : kCurrency;
    case kCurrency: return kArrival;
    case kArrival: return kDeparture;
    case kDeparture: return kComment;
    case kComment:
      // The accounting rate where the currency is not the accounting one and the rate is typed
      // (always for a journal concept; for a bank-book concept when its bank concept reads it).
      if (accounting) return kReservationRate;
      if (bank_concept() && !reads_rate()) return kReservationRate;
      return kAccountingRate;
    case kAccountingRate:
      // The reservation rate is passed over when it is fixed at 1, and the chain ends here.
      return moneda == xb::alltrim(field_text(t.f_hotel, "MONEDA_RES")) ? 0 : kReservationRate;
    case kReservationRate: return 0;
    default: return -1;
  }
}

void DEP_HOT::B_ENTER() {
  const HWND f = GetFocus();
  int from = -1;
  // The focus may lie deeper than the dialog's own controls, as in the edit part of a combo box,
  // so the loop climbs to the direct child, whose id the chain knows.
  for (HWND h = f; h && h != hwnd; h = GetParent(h)) {
    if (GetParent(h) == hwnd) {
      from = GetDlgCtrlID(h);
      break;
    }
  }
  // On the picker button Enter opens the picker instead of moving on, as a click would.
  if (from == kPicker) {
    open_picker();
    return;
  }
  const int to = enter_target(from);
  if (to > 0) {
    SetFocus(item(to));
    return;
  }
  PROCESAR();
}

void DEP_HOT::open_picker() {
  if (room_picker()) return;
  picker_ = open_DEP_HOT5(*this, NEGOCIO);
  picker_hwnd_ = picker_ ? picker_->hwnd : nullptr;
}

// Only remembers the record; filling the fields is left to room_line_chosen. The code must be a
// number in text, because stoul throws on anything else.
void DEP_HOT::picked(const std::string& property, const std::optional<std::string>& code) {
  if (property != kRoomLineProperty || !code) return;
  xRecNo = std::uint32_t(std::stoul(*code));
}

// The dialog's OK is treated as the Enter key, so it may just move the focus to the next field.
int DEP_HOT::OK(int) {
  B_ENTER();
  return 1;
}

// An empty result marks a message this window does not handle; 0 marks one that is done.
std::optional<LRESULT> DEP_HOT::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgRoomLineChosen) {
    // Other values of w are consumed without touching the deposit.
    if (w == 1) room_line_chosen();
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  const int code = HIWORD(w);
  // Notification codes mean something only together with the control that sent them, so both are
  // compared.
  if (code == CBN_SELCHANGE && id == kConceptCombo) {
    concept_chosen();
    return 0;
  }
  if (code == CBN_SELCHANGE && id == kCurrencyCombo) {
    set(kCurrency, xb::alltrim(masters::combo_code(item(kCurrencyCombo), currencies_)));
    show_rates();
    return 0;
  }
  if (code == EN_KILLFOCUS && id == kAmount) {
    amount_left();
    return 0;
  }
  // A typed code is first looked up in the combo; if the combo then yields no code, the concept's
  // defaults are not applied.
  if (code == EN_KILLFOCUS && id == kConcept) {
    masters::select_combo_code(item(kConceptCombo), concepts_, masters::item_text(hwnd, kConcept));
    if (!masters::combo_code(item(kConceptCombo), concepts_).empty()) concept_chosen();
    return 0;
  }
  return std::nullopt;
}

DEP_HOT* open_DEP_HOT(HWND owner, const std::string& company, int xTipo, const std::string& ini_file) {
  return ui::open_kept_window<DEP_HOT>(kDepositDialog, {}, owner, company, xTipo, ini_file);
}

}  // namespace deposits
