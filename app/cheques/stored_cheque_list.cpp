/*
 * Shows the stored cheques of the bank account chosen in a tree, totals the marked ones and issues
 * them as a batch. The pending and the recurring list share it and differ by their
 * StoredListLayout and by overrides such as account_scope(). choose() records bank and account,
 * apply_current_node() turns account_scope() into the grid's range, and has_current() tests the
 * current row against the same prefix before it is used. ABRIRBASES has to come before the grid is
 * built, because the columns and the browse work on table_. Marks are record numbers whose amounts
 * are read through a second handle, so the grid's row does not move.
 */
#include "app/cheques/stored_cheque_list.h"

#include <utility>

#include "app/cheques/cheque_print.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/entry_form.h"
#include "app/masters/overrun_approval.h"
#include "app/shell/principal.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/messages.h"
#include "core/ui/app.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cheques {

namespace {

std::string pad15(std::string_view s) { return xb::padr(s, 15); }

std::string amount_text(double amount) { return xb::alltrim(xb::transform(xb::Value(amount), kAmountPicture)); }

}  // namespace

StoredChequeList::StoredChequeList(std::string company, StoredListLayout layout)
    : NEGOCIO(std::move(company)), layout_(std::move(layout)) {}

StoredChequeList::~StoredChequeList() = default;

dbf::Table& StoredChequeList::rows() { return table_->table(); }

// The table may stand at its end, on a deleted row or on a row outside the scope, for instance
// when the account has no cheques. All three count as no current row.
bool StoredChequeList::has_current() {
  const std::optional<std::string> scope = account_scope();
  return scope && !rows().eof() && !rows().deleted() && data::key_starts_with(rows(), *scope);
}

// The layout's own check takes precedence over the main window's. GET_RIGHTS answers true for a
// right that is withheld, hence the negation, and without a main window everything is allowed.
bool StoredChequeList::allowed(int id) const {
  if (layout_.allowed) return layout_.allowed(id);
  const auto* frame = dynamic_cast<const shell::Principal*>(ui::frame());
  return !frame || !frame->GET_RIGHTS(id);
}

bool StoredChequeList::confirm(const std::string& question) {
  return ui::XMESSAGE_BOX(hwnd, question, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void StoredChequeList::ABRIRBASES() {
  table_ = Use(layout_.header, layout_.orders.front());
  accounts_ = Use("CUEN_LIB", "CUEN_LIB");
  banks_ = Use("ENTIDA", "ENTIDA");
  currencies_ = Use("MONEDAS", "MONEDAS");
  // The form's callbacks capture this and read hwnd when they are called, so the posting must not
  // outlive the window; ONNCDESTROY drops it.
  ChequeForm form;
  form.ask = [this](const data::Message& m) {
    return ui::XMESSAGE_BOX(hwnd, m.text, m.title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  };
  form.approve_overrun = [this](const masters::CHK_PRES& checker) {
    return masters::approve_overruns(hwnd, checker);
  };
  posting_ = std::make_unique<ChequePosting>(std::move(form));
}

void StoredChequeList::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  masters::show_node_codes(*tree_);
  tree_->MULTIPLE = false;
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose(n); };
  // Elements count from 1 as in xBase, so creation[10] is the last of the ten.
  xb::Value creation = xb::Value::new_array(10);
  creation[5] = xb::Value(table_->Alias);
  creation[9] = xb::Value(std::string(layout_.family == BatchFamily::Pending ? "CHEQUES2" : "CHEQUES3"));
  creation[10] = xb::Value(table_->Alias);
  grid_.INIT(*this, kGrid, creation);
  Add(&grid_);
  print_ = std::make_unique<ui::WPushButton>(this, kPrint);
  Add(print_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    IMPRIMIR();
    return 1;
  });
  leave_ = std::make_unique<ui::WPushButton>(this, kLeave);
  Add(leave_.get(), [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    TERMINAR();
    return 1;
  });
}

void StoredChequeList::MONTARCOLUMNAS() {
  dbf::Table& t = rows();
  ui::AGREGARCOL(grid_, t, "Proveedor", "NOM_PROVEE", std::string(45, 'X'));
  ui::AGREGARCOL(grid_, t, "Monto    ", "MONTO", "999,999,999.99", {}, DT_RIGHT);
  ui::AGREGARCOL(grid_, t, "Fecha", "FECHA", "");
  ui::AGREGARCOL(grid_, t, "#Consecutivo", "CHEQUE", "");
  grid_.CONFIGURE();
  grid_.Sel_Block = [this](std::uint32_t) { show_description(); };
  grid_.Double_Block = [this](std::uint32_t, int) { open_current(); };
}

void StoredChequeList::CONFIGBROW() {
  SHOW_COMPANY(*this, NEGOCIO);
  masters::load_bank_nodes(*tree_, NEGOCIO);
  tree_->REFRESH();
  BrowMarksArgs args;
  // The grid numbers its orders from 1 while the vector starts at 0, so the first order gets
  // number 1.
  for (std::size_t i = 0; i < layout_.orders.size(); ++i) args.orders.push_back({int(i) + 1, layout_.orders[i]});
  args.notify = hwnd;
  // Nothing until an account is chosen.
  args.first_key = xb::Value(data::company_key(NEGOCIO) + std::string(1, '\xFF'));
  BROWMARKS(grid_, rows(), args);
  EnableWindow(grid_.hWnd(), FALSE);
  nMenuContext = layout_.menu_context;
  REGISTER_METHOD("EDITAR_CHEQ", [this] { EDITAR_CHEQ(); });
  REGISTER_METHOD("BORRAR", [this] { BORRAR(); });
  show_total();
}

void StoredChequeList::ONNCDESTROY() {
  // Released before the base ends the window, while what its callbacks refer to still exists.
  posting_.reset();
  WDIAG::ONNCDESTROY();
}

// Bank and account are padded to 15 characters, so account "12" does not also take in the rows of
// account "123".
std::optional<std::string> StoredChequeList::account_scope() {
  if (N_CUENTA.empty()) return std::nullopt;
  return data::company_key(NEGOCIO) + pad15(N_BANCO) + pad15(N_CUENTA);
}

// A node that is not an account, such as a bank, clears both codes, which leaves no scope and
// empties the grid. The bank's code comes from the account's parent node.
void StoredChequeList::choose(const ui::TreeNode& node) {
  node_ = node;
  clear_marks();
  if (node && masters::is_account(node)) {
    N_BANCO = masters::code_of(masters::parent_of(node));
    N_CUENTA = masters::code_of(node);
  } else {
    N_BANCO.clear();
    N_CUENTA.clear();
  }
  apply_current_node();
}

void StoredChequeList::apply_current_node() {
  clear_marks();
  const std::optional<std::string> scope = account_scope();
  // Without a scope the range starts with the company key and '\xFF', a prefix that ordinary codes
  // do not have, so no rows show. The range is set before show_description(), which reads the row
  // the table then stands on.
  SET_SCOPE(xb::Value(scope ? *scope : data::company_key(NEGOCIO) + std::string(1, '\xFF')), xb::Value(), true);
  EnableWindow(grid_.hWnd(), scope ? TRUE : FALSE);
  show_balance();
  show_description();
}

// Marks and total are reset together, because mark_changed() only adds to or subtracts from
// TOT_CHEQ and a total left behind would carry into the next account.
void StoredChequeList::clear_marks() {
  NUB_CLEAR();
  TOT_CHEQ = 0;
  show_total();
}

void StoredChequeList::show_total() {
  SetDlgItemTextA(hwnd, kTotal, xb::alltrim(xb::str(TOT_CHEQ, 16, 2)).c_str());
}

void StoredChequeList::show_balance() {
  std::string balance, symbol;
  if (!N_CUENTA.empty() &&
      accounts_->Seek(xb::Value(data::company_key(NEGOCIO) + pad15(N_BANCO) + pad15(N_CUENTA)))) {
    balance = amount_text(accounts_->FieldGet("SALDO").number_or(0));
    // The currency is looked up by the code in the account row just found, so this seek depends on
    // the one above. Both texts stay empty when the account is not found, which wipes the previous
    // account's figures.
    if (currencies_->Seek(xb::Value(data::company_key(NEGOCIO) + accounts_->FieldGet("MONEDA").text_or(""))))
      symbol = xb::alltrim(currencies_->FieldGet("SIMBOLO").text_or(""));
  }
  SetDlgItemTextA(hwnd, kSymbol, symbol.c_str());
  SetDlgItemTextA(hwnd, kBalance, balance.c_str());
}

void StoredChequeList::show_description() {
  const std::string text = has_current() ? rows().get("DESCRIP").text_or("") : "";
  SetDlgItemTextA(hwnd, kDescription, text.c_str());
}

// Marking 100.00 and 250.50 brings the total to 350.50, and unmarking the first takes it back to
// 250.50. The amount is read through a handle of its own, since the marked row need not be the
// current one.
void StoredChequeList::mark_changed(std::uint32_t recno, bool marked) {
  data::ScopedTable row(USE(nullptr, layout_.header));
  row->GoTo(recno);
  const double amount = row->FieldGet("MONTO").number_or(0);
  TOT_CHEQ += marked ? amount : -amount;
  show_total();
}

// Double click and Enter both come here, so the right is checked once for the two, before the form
// opens.
void StoredChequeList::open_current() {
  if (!has_current()) return;
  if (!allowed(open_right())) return;
  EDITAR_CHEQ();
}

// Unlike apply_current_node() this keeps the marks and the total; it only reads the rows, the
// description and the balance again.
void StoredChequeList::refresh() {
  if (!account_scope()) return;
  ORDERSHOW();
  show_description();
  show_balance();
}

std::optional<LRESULT> StoredChequeList::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == ui::kMsgMarkChanged) {
    mark_changed(std::uint32_t(w), l == 1);
    return 0;
  }
  if (msg == masters::kMsgListRefresh) {
    refresh();
    return 0;
  }
  // Enter on the grid opens its row instead of pressing "Salir".
  if (msg == WM_COMMAND && LOWORD(w) == IDOK && GetFocus() == grid_.hWnd()) {
    open_current();
    return 0;
  }
  return WDIAG::HandleMessage(msg, w, l);
}

// Works in three stages: the marked rows are collected, their total is shown against the balance
// for confirmation, and only then are they issued. Leaving the totals dialog changes nothing, and
// the marks stay.
void StoredChequeList::IMPRIMIR() {
  const std::vector<std::uint32_t> marks = GET_MARKS();
  if (marks.empty() || N_CUENTA.empty()) {
    data::show_message({kNothingMarked, "Error", data::MessageIcon::Stop});
    return;
  }
  std::vector<MarkedCheque> marked;
  double sum = 0;
  {
    data::ScopedTable row(USE(nullptr, layout_.header));
    for (const std::uint32_t recno : marks) {
      row->GoTo(recno);
      // Summed again from the table instead of taken from TOT_CHEQ, so the dialog shows the
      // amounts as they are stored now.
      sum += row->FieldGet("MONTO").number_or(0);
      marked.push_back({recno, xb::rtrim(row->FieldGet("CHEQUE").text_or(""))});
    }
  }
  const std::string company = data::company_key(NEGOCIO);
  accounts_->Seek(xb::Value(company + pad15(N_BANCO) + pad15(N_CUENTA)));
  banks_->Seek(xb::Value(company + pad15(N_BANCO)));
  const double saldo = accounts_->FieldGet("SALDO").number_or(0);
  masters::EditDialogSteps steps;
  steps.fill = [&](HWND dlg) {
    // The bank book's pending list shares the template: codes and names stand in fields of their own.
    masters::set_item_text(dlg, 501, N_BANCO);
    masters::set_item_text(dlg, 502, xb::rtrim(banks_->FieldGet("NOMBRE").text_or("")));
    masters::set_item_text(dlg, 503, N_CUENTA);
    masters::set_item_text(dlg, 504, xb::rtrim(accounts_->FieldGet("DESCRIP").text_or("")));
    masters::set_item_text(dlg, 505, amount_text(sum));
    masters::set_item_text(dlg, 506, amount_text(saldo));
    // The balance that would remain: 1,000 with 1,200 marked gives -200. It is shown for the user
    // to judge and is not refused here.
    masters::set_item_text(dlg, 507, amount_text(saldo - sum));
  };
  steps.accept = [](HWND) { return true; };
  if (!masters::run_edit_dialog(kTotalsDialog, steps)) return;

  // Copied because questions asked during the batch run message loops, in which another choice in
  // the tree could change the members before a cheque is printed.
  const std::string bank = N_BANCO, account = N_CUENTA;
  // Printing goes by the number handed to the callback and not by the one in marked, because a
  // recurring template is issued under a new number.
  const BatchReport report = issue_marked(*posting_, layout_.family, marked, [&](const std::string& number) {
    ChequePrintOptions print;
    print.owner = hwnd;
    xPRINT_CHEQ(NEGOCIO, bank, account, number, print);
  });
  // An empty summary means there is nothing to tell. Otherwise a single failure is enough to turn
  // the message from a warning into an error.
  const std::string summary = batch_summary(report);
  if (!summary.empty()) {
    data::show_message({summary, report.failed.empty() ? "Advertencia" : "Error",
                        report.failed.empty() ? data::MessageIcon::Warning : data::MessageIcon::Stop});
  }
  // Marks are dropped even when some cheques failed, so a second attempt starts from a fresh
  // selection. The refresh then shows the rows and the balance as the batch left them.
  clear_marks();
  refresh();
}

}  // namespace cheques
