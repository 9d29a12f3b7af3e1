/*
 * Gathers the choices for three deposit reports from dialog controls and starts the printing. In
 * each window BindControls fills the controls and ties OK to ACEPTAR. ACEPTAR has options() or
 * lists() turn the controls into plain option values, runs the printer dialog, and passes printer
 * and options to the report code. REP_DEP and REP_PREP refuse incomplete choices before the dialog
 * appears.
 */
#include "app/deposits/deposit_report_windows.h"

#include <utility>

#include "app/masters/currencies.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace deposits {

namespace {

constexpr int kPortrait = 1, kLandscape = 2;

// Shows the message and no more; the caller has to return by itself to stop the action.
void refuse(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

// Text that holds no date comes back as an empty date, which is what REP_PREP::ACEPTAR tests for.
xb::Date date_of(HWND dialog, int id) { return xb::ctod(xb::alltrim(masters::item_text(dialog, id))); }

// The description of the company's currency `code`.
std::string currency_name(const std::string& company, const std::string& code) {
  // `company` must already be the table key, as it is joined directly to the code padded to two
  // characters. A code that is not found is returned itself, so the label still shows something.
  data::ScopedTable currencies(USE(nullptr, "MONEDAS", "MONEDAS"));
  if (!currencies->Seek(xb::Value(company + xb::padr(code, 2)))) return xb::alltrim(code);
  return xb::alltrim(data::field_text(currencies, "DESCRIP"));
}

}  // namespace

// --- REP_DEP

REP_DEP::REP_DEP(std::string company) : NEGOCIO(std::move(company)) {}

void REP_DEP::BindControls() {
  const HWND list = GetDlgItem(hwnd, kConcepts);
  concepts_ = masters::combo_entries("CON_HLIB", "CON_HLIB", data::company_key(NEGOCIO), "DESCRIP", "CONCEPTO");
  for (std::size_t i = 0; i < concepts_.size(); ++i) {
    // LB_ADDSTRING returns the place where the text landed, which in a sorted list box need not be
    // i. The index into concepts_ is therefore stored as item data, and options() reads it back to
    // find the code; concepts_ must keep its order while the window lives.
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(concepts_[i].text.c_str()));
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  currencies_ = masters::company_currencies(NEGOCIO);
  // Added before the combo is filled because combo_code later looks the choice up in this same
  // vector. Its code makes list_deposits leave amounts unconverted and drop the totals.
  currencies_.push_back({"Ninguna", kNoCurrency});
  masters::fill_combo(GetDlgItem(hwnd, kCurrency), currencies_);
  const std::string today = xb::dtoc(XDATE());
  masters::set_item_text(hwnd, kStart, today);
  masters::set_item_text(hwnd, kEnd, today);
  for (int id : {kStart, kEnd}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  CheckRadioButton(hwnd, kDepartsAfter, kArrivesAfter, kDepartsAfter);
  // Sets the starting state of the dependent controls, since no click has arrived yet.
  applied_changed();
  // Index -1 makes LB_SETSEL act on all items of a multiple-selection list box.
  ui::bind_button(*this, all_, kAll, [list] { SendMessageA(list, LB_SETSEL, TRUE, -1); });
  ui::bind_button(*this, none_, kNone, [list] { SendMessageA(list, LB_SETSEL, FALSE, -1); });
  ui::bind_button(*this, accept_, kAccept, [this] { ACEPTAR(); });
}

// The five controls that refine "only applied" follow its check box. Disabled ones keep their
// marks, and options() ignores them while the box is off.
void REP_DEP::applied_changed() {
  const bool on = masters::item_checked(hwnd, kApplied);
  for (int id : {kDepartsAfter, kArrivesAfter, kName, kArrival, kAmount}) {
    EnableWindow(GetDlgItem(hwnd, id), on ? TRUE : FALSE);
  }
}

std::optional<LRESULT> REP_DEP::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND && LOWORD(w) == kApplied && HIWORD(w) == BN_CLICKED) {
    applied_changed();
    return 0;
  }
  return WDIAG::HandleMessage(msg, w, l);
}

DepositListOptions REP_DEP::options() const {
  DepositListOptions o;
  const HWND list = GetDlgItem(hwnd, kConcepts);
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and LB_ERR,
    // which is negative, on failure; the comparison refuses the last two.
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0) {
      o.concepts.push_back(concepts_[std::size_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0))].code);
    }
  }
  o.moneda = masters::combo_code(GetDlgItem(hwnd, kCurrency), currencies_);
  o.desde = date_of(hwnd, kStart);
  o.hasta = date_of(hwnd, kEnd);
  o.by_concept = masters::item_checked(hwnd, kByConcept);
  o.booking = masters::item_checked(hwnd, kBooking);
  if (masters::item_checked(hwnd, kApplied)) {
    AppliedFilter f;
    f.condition = masters::item_checked(hwnd, kArrivesAfter) ? StayCondition::ArrivesAfter : StayCondition::DepartsAfter;
    f.name = masters::item_checked(hwnd, kName);
    f.arrival = masters::item_checked(hwnd, kArrival);
    f.amount = masters::item_checked(hwnd, kAmount);
    // Left unset when the box is off, which list_deposits takes as no filter at all.
    o.applied = f;
  }
  return o;
}

// The options are read once, before the printer dialog, so the values checked are the ones
// printed.
void REP_DEP::ACEPTAR() {
  const DepositListOptions o = options();
  if (xb::alltrim(o.moneda).empty()) {
    refuse(kNoValidCurrency);
    return;
  }
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_deposit_report(printer, o);
}

// --- REP_DEP3

REP_DEP3::REP_DEP3(std::string company) : NEGOCIO(std::move(company)) {}

void REP_DEP3::BindControls() {
  const std::string key = data::company_key(NEGOCIO);
  data::ScopedTable hotel(USE(nullptr, "F_HOTEL", "F_HOTEL"));
  data::ScopedTable company(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  const bool hotel_found = hotel->Seek(xb::Value(key));
  company->Seek(xb::Value(key));
  // Proposes the hotel's closing day, or today when there is no hotel record or its date is empty.
  masters::set_item_text(hwnd, kDate, xb::dtoc(hotel_found ? hotel->FieldGet("CIERRE_DIA").date_or(XDATE()) : XDATE()));
  SPECIAL_PROC(GetDlgItem(hwnd, kDate));
  masters::set_item_text(hwnd, kAccounting, currency_name(key, data::field_text(company, "MONEDA_CON")));
  masters::set_item_text(hwnd, kReservation,
                         hotel_found ? currency_name(key, data::field_text(hotel, "MONEDA_RES")) : std::string());
  CheckRadioButton(hwnd, kAccounting, kReservation, kAccounting);
  ui::bind_button(*this, accept_, kAccept, [this] { ACEPTAR(); });
}

// The order of this table is the order of printing. With no box checked the result is empty and
// ACEPTAR does nothing.
std::vector<DayListOptions> REP_DEP3::lists() const {
  std::vector<DayListOptions> out;
  const std::pair<int, DayListKind> wanted[] = {
      {kDay, DayListKind::Day}, {kCheckedIn, DayListKind::CheckedIn}, {kPending, DayListKind::Pending}};
  for (const auto& [id, kind] : wanted) {
    if (!masters::item_checked(hwnd, id)) continue;
    DayListOptions o;
    o.kind = kind;
    o.fecha = date_of(hwnd, kDate);
    o.currency = masters::item_checked(hwnd, kReservation) ? DayCurrency::Reservation : DayCurrency::Accounting;
    o.booking = masters::item_checked(hwnd, kBooking);
    out.push_back(o);
  }
  return out;
}

void REP_DEP3::ACEPTAR() {
  for (const DayListOptions& o : lists()) {
    prn::PrinterFunction printer(hwnd);
    printer.ORIENTACION(kPortrait);
    // A cancelled dialog skips this list alone; the loop still offers the next one. The
    // orientation is set before the dialog opens.
    if (!prn::SETUPPRINTER(printer, 1)) continue;
    if (!printer.START_DOC(day_list_title(o.kind))) continue;
    // The constructor reads the tables and print writes the pages, both inside the document just
    // started.
    REP_DEP2(NEGOCIO, o).print(printer);
    printer.RESETPRINT();
  }
}

// --- REP_PREP

REP_PREP::REP_PREP(std::string company) : NEGOCIO(std::move(company)) {}

void REP_PREP::BindControls() {
  // The dates are not filled in here, unlike in the other two windows, so ACEPTAR has to check
  // them.
  for (int id : {kStart, kEnd}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  CheckRadioButton(hwnd, kByArrival, kBySource, kByArrival);
  ui::bind_button(*this, accept_, kAccept, [this] { ACEPTAR(); });
}

PrepaidOptions REP_PREP::options() const {
  PrepaidOptions o;
  o.desde = date_of(hwnd, kStart);
  o.hasta = date_of(hwnd, kEnd);
  // Arrival is the fallback when none of the other three buttons is checked.
  o.grouping = masters::item_checked(hwnd, kByAgency)    ? PrepaidGrouping::Agency
               : masters::item_checked(hwnd, kBySegment) ? PrepaidGrouping::Segment
               : masters::item_checked(hwnd, kBySource)  ? PrepaidGrouping::Source
                                                         : PrepaidGrouping::Arrival;
  o.booking = masters::item_checked(hwnd, kBooking);
  return o;
}

void REP_PREP::ACEPTAR() {
  const PrepaidOptions o = options();
  if (o.desde.empty() || o.hasta.empty()) {
    refuse(kPrepaidNeedsDates);
    return;
  }
  prn::PrinterFunction printer(hwnd);
  printer.ORIENTACION(kLandscape);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  // The tables are read after the dialog is accepted, so a cancelled one costs no search.
  print_prepaid_report(printer, prepaid_by_reservation(NEGOCIO, o), o);
}

REP_DEP* open_REP_DEP(HWND, const std::string& company) {
  return ui::open_kept_window<REP_DEP>("REP_DEP", {}, company);
}

REP_DEP3* open_REP_DEP3(HWND, const std::string& company) {
  return ui::open_kept_window<REP_DEP3>("REP_DEP3", {}, company);
}

REP_PREP* open_REP_PREP(HWND, const std::string& company) {
  return ui::open_kept_window<REP_PREP>("REP_PREP", {}, company);
}

}  // namespace deposits
