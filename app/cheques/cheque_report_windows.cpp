/*
 * Runs the window where the cheque reports are set up and turns its controls into the options that
 * the report prints from. BindControls fills the lists and sets the starting choices, and
 * CONFIGBROW loads the tree of banks. Clicks on the radio buttons reach AGRUPAR or OPCION, which
 * enable only the controls that fit the choice; AGRUPAR also resets the detail order, so it ends
 * in OPCION. ACEPTAR reads the choices through options() and prints after the printer dialog is
 * accepted.
 */
#include "app/cheques/cheque_report_windows.h"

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

namespace cheques {

namespace {


void enable(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), on);
}

}  // namespace

ChequeReportWindow::ChequeReportWindow(std::string company, bool pending)
    : company_(std::move(company)), pending_(pending) {}
ChequeReportWindow::~ChequeReportWindow() = default;

void ChequeReportWindow::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  masters::mark_accounts_only(*tree_);
  masters::show_month_to_date(hwnd, kStart, kEnd);
  for (int id : {kStart, kEnd}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  ONLYNUMBER(GetDlgItem(hwnd, kDays), "9999");
  // The company's suppliers by name (the list sorts), each keeping its code; all chosen.
  const HWND list = GetDlgItem(hwnd, kSuppliers);
  data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE1"));
  dbf::Table& s = suppliers->table();
  data::walk_key_prefix(s, data::company_key(company_), [&] {
    const std::string name = xb::rtrim(s.get("NOMBRE").text_or(""));
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The item data is the position the code is about to take in supplier_codes_. Sorting
    // separates row and position: the third supplier read keeps 2 even when it shows in row 0. The
    // code must therefore be pushed after this line, once per item.
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(supplier_codes_.size()));
    supplier_codes_.push_back(xb::rtrim(s.get("CODIGO").text_or("")));
    return true;
  });
  // Index -1 applies the selection to every item of the list.
  SendMessageA(list, LB_SETSEL, TRUE, -1);
  CheckRadioButton(hwnd, kByAccount, kBySupplier, kByAccount);
  CheckRadioButton(hwnd, kGroupByName, kGroupByCode, kGroupByName);
  CheckRadioButton(hwnd, kDetailByName, kDetailByCode, kDetailByName);
  // CheckRadioButton sends no click message, so the enabling rules for the starting choice are
  // applied by this call.
  AGRUPAR(kByAccount);
  ui::bind_button(*this, all_, kAllSuppliers, [list] { SendMessageA(list, LB_SETSEL, TRUE, -1); });
  ui::bind_button(*this, none_, kNoSuppliers, [list] { SendMessageA(list, LB_SETSEL, FALSE, -1); });
  ui::bind_button(*this, accept_, kAccept, &ChequeReportWindow::ACEPTAR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void ChequeReportWindow::CONFIGBROW() {
  masters::load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
}

// Detail by name or code and the subtotal belong to the supplier order, the days to the date
// order. Leaving the date order also clears the days, because options() reads that field whatever
// the order is.
void ChequeReportWindow::OPCION(int id) {
  const bool supplier = id == kBySupplierOrder;
  enable(hwnd, {kDetailByName, kDetailByCode, kSubtotal}, supplier);
  enable(hwnd, {kDays}, id == kByDate);
  if (id != kByDate) SetDlgItemTextA(hwnd, kDays, "");
}

// Grouping by supplier disables the supplier order, since each listing then holds a single
// supplier. Clicking the grouping already chosen resets the order too.
void ChequeReportWindow::AGRUPAR(int id) {
  const bool by_supplier = id == kBySupplier;
  enable(hwnd, {kGroupByName, kGroupByCode}, by_supplier);
  enable(hwnd, {kBySupplierOrder}, !by_supplier);
  // Either grouping starts again from the date order.
  CheckRadioButton(hwnd, kByDate, kBySupplierOrder, kByDate);
  OPCION(kByDate);
}

std::optional<LRESULT> ChequeReportWindow::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return std::nullopt;
  const int id = LOWORD(w);
  if (id == kByAccount || id == kBySupplier) {
    AGRUPAR(id);
    return 0;
  }
  // Relies on the three order buttons having consecutive ids, 201 to 203; a new order button must
  // keep the range unbroken.
  if (id >= kByDate && id <= kBySupplierOrder) {
    OPCION(id);
    return 0;
  }
  return std::nullopt;
}

// Reads the controls afresh at each call and changes none of them.
ChequeReportOptions ChequeReportWindow::options() const {
  ChequeReportOptions o;
  o.pending = pending_;
  o.accounts = masters::marked_accounts(*tree_);
  const HWND list = GetDlgItem(hwnd, kSuppliers);
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  // LB_GETSEL gives a positive value for a selected row, 0 for an unselected one and a negative
  // one on error, so the test takes selected rows only. The item data leads from the row back to
  // the supplier's code.
  for (LRESULT i = 0; i < count; ++i)
    if (SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0)
      o.suppliers.push_back(supplier_codes_[std::size_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0))]);
  o.start = xb::ctod(xb::alltrim(masters::item_text(hwnd, kStart)));
  o.end = xb::ctod(xb::alltrim(masters::item_text(hwnd, kEnd)));
  o.days = int(ui::numeric_field_value(GetDlgItem(hwnd, kDays)));
  o.grouping = masters::item_checked(hwnd, kBySupplier) ? ChequeGrouping::Supplier : ChequeGrouping::Account;
  // With neither of the other two buttons checked, the order is by date.
  o.order = masters::item_checked(hwnd, kByNumber) ? ChequeOrder::Number
            : masters::item_checked(hwnd, kBySupplierOrder) ? ChequeOrder::Supplier
                                              : ChequeOrder::Date;
  o.detail_by_code = masters::item_checked(hwnd, kDetailByCode);
  o.group_by_code = masters::item_checked(hwnd, kGroupByCode);
  // A disabled box keeps its check mark, so the order is tested as well; otherwise a subtotal
  // ticked earlier would carry over to another order.
  o.subtotal = o.order == ChequeOrder::Supplier && masters::item_checked(hwnd, kSubtotal);
  o.accounting = masters::item_checked(hwnd, kAccounting);
  // The pending report never asks for void cheques, whatever the box says.
  o.include_void = !pending_ && masters::item_checked(hwnd, kIncludeVoid);
  return o;
}

// The choices are read before the printer dialog opens. Leaving that dialog without accepting
// prints nothing and keeps this window as it is.
void ChequeReportWindow::ACEPTAR() {
  const ChequeReportOptions o = options();
  prn::PrinterFunction printer(hwnd);
  // The pending report offers no workbook.
  if (!prn::SETUPPRINTER(printer, 1, !pending_)) return;
  print_cheque_report(printer, company_, o);
}

REP_CHQ1* open_REP_CHQ1(HWND, const std::string& company) {
  return ui::open_kept_window<REP_CHQ1>("REP_CHQ1", {}, company);
}

REP_CHQ2* open_REP_CHQ2(HWND, const std::string& company) {
  return ui::open_kept_window<REP_CHQ2>("REP_CHQ2", {}, company);
}

}  // namespace cheques
