/*
 * Collects the choices for a printed listing of bank movements and starts it. BindControls sets up
 * the controls and fills the concept list, CONFIGBROW loads the bank tree, and options() reads the
 * choices back from the controls at the moment of the call. ACEPTAR passes that result to the
 * print routine once the printer dialog is accepted. The list box and concept_codes share one
 * numbering, by which a selected row finds its code.
 */
#include "app/bankbook/movement_report_windows.h"

#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/input_fields.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace bankbook {

MovementReportWindow::MovementReportWindow(std::string company, bool pending)
    : company_(std::move(company)), pending_(pending) {}
MovementReportWindow::~MovementReportWindow() = default;

void MovementReportWindow::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->_TREE_NAME("Entida");
  masters::mark_accounts_only(*tree_);
  masters::show_month_to_date(hwnd, kStart, kEnd);
  for (int id : {kStart, kEnd}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  ONLYNUMBER(GetDlgItem(hwnd, kDays), "9999");
  // Every concept of the company, all chosen.
  const HWND list = GetDlgItem(hwnd, kConcepts);
  data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
  dbf::Table& c = concepts->table();
  data::walk_key_prefix(c, data::company_key(company_), [&] {
    const std::string name = xb::rtrim(c.get("DESCRIP").text_or(""));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The code takes the same position as its name in the list, and options() relies on that, so
    // the list box must not sort its rows.
    concept_codes.push_back(xb::rtrim(c.get("CONCEPTO").text_or("")));
    return true;
  });
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  CheckRadioButton(hwnd, kByDate, kByConcept, kByDate);
  // CheckRadioButton sends no click, so the rules for the starting order are applied by hand.
  order_chosen(kByDate);
  ui::bind_button(*this, all_, kAllConcepts, [list] { SendMessageA(list, LB_SETSEL, TRUE, -1); });
  ui::bind_button(*this, none_, kNoConcepts, [list] { SendMessageA(list, LB_SETSEL, FALSE, -1); });
  ui::bind_button(*this, accept_, kAccept, &MovementReportWindow::ACEPTAR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void MovementReportWindow::CONFIGBROW() {
  masters::load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
}

void MovementReportWindow::order_chosen(int id) {
  const bool by_date = id == kByDate, by_concept = id == kByConcept;
  // Leaving date order erases the range length, so that a value typed earlier does not stay behind
  // in the disabled field.
  if (!by_date) SetDlgItemTextA(hwnd, kDays, "");
  EnableWindow(GetDlgItem(hwnd, kDays), by_date);
  EnableWindow(GetDlgItem(hwnd, kSubtotal), by_concept);
}

std::optional<LRESULT> MovementReportWindow::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  // The test by range needs the three order buttons to keep consecutive numbers, 201 to 203.
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && LOWORD(w) >= kByDate && LOWORD(w) <= kByConcept) {
    order_chosen(LOWORD(w));
    return 0;
  }
  return std::nullopt;
}

MovementReportOptions MovementReportWindow::options() const {
  MovementReportOptions o;
  o.pending = pending_;
  o.accounts = masters::marked_accounts(*tree_);
  o.start = xb::ctod(xb::alltrim(masters::item_text(hwnd, kStart)));
  o.end = xb::ctod(xb::alltrim(masters::item_text(hwnd, kEnd)));
  o.days = int(ui::numeric_field_value(GetDlgItem(hwnd, kDays)));
  o.order = masters::item_checked(hwnd, kByMovement) ? MovementOrder::Movement
            : masters::item_checked(hwnd, kByConcept) ? MovementOrder::Concept
                                        : MovementOrder::Date;
  // Disabling the subtotal box leaves its check mark in place, so the mark counts only together
  // with concept order.
  o.subtotal = o.order == MovementOrder::Concept && masters::item_checked(hwnd, kSubtotal);
  o.accounting = masters::item_checked(hwnd, kAccounting);
  o.summary = masters::item_checked(hwnd, kSummary);
  const HWND list = GetDlgItem(hwnd, kConcepts);
  // LB_GETSEL gives a positive value for a selected row, 0 for an unselected one and -1 on an
  // error.
  for (std::size_t i = 0; i < concept_codes.size(); ++i)
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0) o.concepts.push_back(concept_codes[i]);
  return o;
}

void MovementReportWindow::ACEPTAR() {
  const MovementReportOptions o = options();
  prn::PrinterFunction printer(hwnd);
  // The accounting listing is 207 columns wide against 160 for the plain one, so the orientation
  // is set before the dialog opens.
  printer.ORIENTACION(o.accounting ? 2 : 1);
  // The pending report offers no workbook.
  if (!prn::SETUPPRINTER(printer, 1, !pending_)) return;
  print_movement_report(printer, company_, o);
}

REP_LIB1* open_REP_LIB1(HWND, const std::string& company) {
  return ui::open_kept_window<REP_LIB1>("REP_LIB1", {}, company);
}

REP_LIB2* open_REP_LIB2(HWND, const std::string& company) {
  return ui::open_kept_window<REP_LIB2>("REP_LIB2", {}, company);
}

}  // namespace bankbook
