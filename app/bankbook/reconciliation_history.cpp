/*
 * Runs the list of an account's stored reconciliations and the form that shows or changes one of
 * them. A click in the tree turns the chosen account into the grid's scope key, and the menu
 * actions then work on the grid's current record. Opening the form disables the grid, tree and
 * print button; when the form is destroyed it posts a message back, on which the list enables them
 * again and rereads its rows. The form loads the stored record, remembers what its fields then
 * showed, and compares against that before printing.
 */
#include "app/bankbook/reconciliation_history.h"

#include <algorithm>
#include <utility>

#include "app/bankbook/movement_form.h"
#include "app/bankbook/reconciliation_report.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/entry_fields.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/messages.h"
#include "core/ui/button_binding.h"
#include "core/ui/grid/columns.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

// Codes are padded to this width before they are joined into a key, so bank "1" with account "23"
// does not give the same key as bank "12" with account "3".
constexpr int kCodeWidth = 15;
constexpr int kNubWidth = 20;
// Takes the place of an account key while none is chosen, so that the grid lists nothing.
constexpr char kNoRows[] = "\xFF";

std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }

void error(const std::string& text) { data::show_message({text, "Error", data::MessageIcon::Stop}); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CON_HIST

CON_HIST::CON_HIST(std::string company)
    : company_(std::move(company)), NEGOCIO(data::company_key(company_)) {
  print_ = [](HWND owner, const std::vector<std::uint32_t>& headers) { REPCONCI(owner, headers); };
}

CON_HIST::~CON_HIST() = default;

void CON_HIST::ABRIRBASES() { oB = Use("ENC_CONC", "ENC_CONC2"); }

void CON_HIST::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->_TREE_NAME("Entida");
  masters::show_node_codes(*tree_);
  tree_->MULTIPLE = false;
  masters::define_list_menu(*tree_);
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose(n); };
  ui::bind_button(*this, print_button_, kPrint, [this] { IMPRIMIR(); });
  ui::bind_button(*this, leave_, kLeave, [this] { ok_pressed(); });
}

// kLeave is IDOK, so Enter in the dialog arrives as the same command as a click on the button. The
// focus tells them apart, because a click moves it to the button first.
void CON_HIST::ok_pressed() {
  // Enter anywhere but on "Salir" changes the current reconciliation.
  if (GetFocus() != GetDlgItem(hwnd, kLeave)) {
    EDITAR_CHEQ();
    return;
  }
  leave("TERMINARAdvertencia!");
}

void CON_HIST::MONTARCOLUMNAS() {
  using ui::grid::field_column;
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  o.nub_width = kNubWidth;
  grid_.Init(*this, kGrid, &oB->table(),
             {field_column("CODIGO", 'C', 90, "#Código"), field_column("FECHA", 'D', 70, "Fecha"),
              field_column("SALDO_BAN", 'N', 110, "Monto", kStatementPicture)},
             o);
}

void CON_HIST::CONFIGBROW() {
  BrowMarksArgs a;
  a.orders = {{1, "ENC_CONC2"}, {2, "ENC_CONC3"}};
  a.notify = hwnd;
  a.nub_width = kNubWidth;
  a.first_key = xb::Value(std::string(kNoRows));
  BROWMARKS(grid_, oB->table(), a);
  grid_.Sel_Block = [this](std::uint32_t) { show_info(); };
  grid_.Double_Block = [this](std::uint32_t, int) { MOSTRAR(); };
  SetWindowTextA(hwnd, "Conciliación Bancaria Histórica.");
  nMenuContext = kMenuContext;
  REGISTER_METHOD("EDITAR_CHEQ", [this] { EDITAR_CHEQ(); });
  REGISTER_METHOD("MOSTRAR", [this] { MOSTRAR(); });
  REGISTER_METHOD("BORRAR", [this] { BORRAR(); });
  REGISTER_METHOD("INICIAR_CONC", [this] { INICIAR_CONC(); });
  masters::load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
  SET_SCOPE(xb::Value(std::string(kNoRows)), {}, true);
  EnableWindow(grid_.hWnd(), FALSE);
}

// Marks are cleared first because they are record numbers of the account shown until now. The
// scope key is company, padded bank and padded account: bank "01" and account "123" give the
// company key, "01" with 13 blanks and "123" with 12 blanks. A bank node empties the codes, which
// makes current() return 0.
void CON_HIST::choose(const ui::TreeNode& node) {
  if (!node) return;
  NUB_CLEAR();
  if (masters::is_account(node)) {
    N_BANCO = masters::code_of(masters::parent_of(node));
    N_CUENTA = masters::code_of(node);
    EnableWindow(grid_.hWnd(), TRUE);
    SET_SCOPE(xb::Value(NEGOCIO + pad15(N_BANCO) + pad15(N_CUENTA)), {}, true);
  } else if (masters::is_bank(node)) {
    N_BANCO.clear();
    N_CUENTA.clear();
    EnableWindow(grid_.hWnd(), FALSE);
    SET_SCOPE(xb::Value(std::string(kNoRows)), {}, true);
  }
  show_info();
}

// Returns 0 for "no reconciliation", which callers test before acting. A disabled grid counts as
// none, whatever row it still stands on.
std::uint32_t CON_HIST::current() const {
  if (N_CUENTA.empty() || !IsWindowEnabled(grid_.hWnd())) return 0;
  return grid_.current_record();
}

void CON_HIST::show_info() {
  const std::uint32_t record = current();
  masters::set_item_text(hwnd, kInfo,
                         record ? "Fecha del Estado  : " + xb::dtoc(stored_reconciliation(record).fecha_ban) : "");
}

// The object pointer is handed out only while the kept handle is a live window, so a form already
// destroyed gives null even before its closing message has been handled.
CON_EDIT* CON_HIST::edit_window() const { return IsWindow(edit_) ? edit_object_ : nullptr; }

// SET_ITEMS takes a reconciliation's starting balance from the one before it, so changing an
// earlier one would move the start of the one that follows.
bool CON_HIST::latest_or_refused(std::uint32_t record) {
  if (is_latest_reconciliation(record)) return true;
  error(kNotLatest);
  return false;
}

// Does nothing while a form is already open. The list's controls are disabled only once the form
// exists: without a form, no closing message would come to enable them again.
void CON_HIST::open_edit(int mode) {
  const std::uint32_t record = current();
  if (record == 0 || edit_window()) return;
  CON_EDIT::Args a;
  a.history = hwnd;
  a.company = company_;
  a.record = record;
  a.mode = mode;
  CON_EDIT* w = ui::open_kept_window<CON_EDIT>(kReconciliationDialog, {}, a);
  edit_ = w ? w->hwnd : nullptr;
  edit_object_ = w;
  if (!w) return;
  for (int id : {int(kGrid), int(kTree), int(kPrint)}) EnableWindow(GetDlgItem(hwnd, id), FALSE);
}

void CON_HIST::MOSTRAR() { open_edit(0); }

void CON_HIST::EDITAR_CHEQ() {
  const std::uint32_t record = current();
  if (record == 0 || !latest_or_refused(record)) return;
  open_edit(1);
}

void CON_HIST::BORRAR() {
  const std::uint32_t record = current();
  if (record == 0 || edit_window() || !latest_or_refused(record)) return;
  if (!delete_reconciliation(record)) return;
  // The marks may include the deleted record, so they go before the list is reread.
  NUB_CLEAR();
  ORDERSHOW();
  show_info();
}

// Bank and account come from the tree choice, not from the dialog, which supplies just the dates,
// time and balance. The second callback returns false when the save is refused.
void CON_HIST::INICIAR_CONC() {
  if (N_CUENTA.empty()) return;
  EnableWindow(hwnd, FALSE);
  masters::run_edit_dialog(kOpeningDialog, {[](HWND h) {
                                              masters::set_item_text(h, kOpenDate, xb::dtoc(XDATE()));
                                              masters::set_item_text(h, kOpenTime, XTIME());
                                            },
                                            [this](HWND h) {
                                              ReconciliationFields f;
                                              f.fecha = masters::item_text(h, kOpenDate);
                                              f.hora = masters::item_text(h, kOpenTime);
                                              f.banco = N_BANCO;
                                              f.cuenta = N_CUENTA;
                                              f.fecha_ban = masters::item_text(h, kOpenStatementDate);
                                              f.saldo_ban = masters::item_text(h, kOpenBalance);
                                              return save_opening_reconciliation(f).has_value();
                                            }});
  EnableWindow(hwnd, TRUE);
}

void CON_HIST::IMPRIMIR() {
  if (N_CUENTA.empty()) return;
  // A copy, so that clearing the marks below cannot touch the list being printed.
  const std::vector<std::uint32_t> marked = GET_MARKS();
  if (marked.empty()) {
    error(kNothingToPrint);
    return;
  }
  if (print_) print_(hwnd, marked);
  NUB_CLEAR();
}

void CON_HIST::leave(const char* title) {
  if (edit_window()) {
    if (ui::XMESSAGE_BOX(hwnd, kCloseEditQuestion, title, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    DestroyWindow(edit_);
  }
  TERMINAR();
}

// The refresh message carries the closing form's handle in w. It is ignored when it comes from
// another form while the current one is still open; otherwise the kept handle and pointer are
// dropped and the controls enabled.
std::optional<LRESULT> CON_HIST::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgListRefresh) {
    if (reinterpret_cast<HWND>(w) == edit_ || !edit_window()) {
      edit_ = nullptr;
      edit_object_ = nullptr;
      for (int id : {int(kGrid), int(kTree), int(kPrint)}) EnableWindow(GetDlgItem(hwnd, id), TRUE);
      // The loop above has just enabled the grid, but without a chosen account it must stay
      // disabled.
      if (N_CUENTA.empty()) EnableWindow(grid_.hWnd(), FALSE);
      ORDERSHOW();
      show_info();
    }
    return 0;
  }
  if (msg == WM_COMMAND && LOWORD(w) == kLeave && HIWORD(w) == BN_CLICKED) {
    ok_pressed();
    return 0;
  }
  // Windows uses the low four bits of a system command itself, so they are masked off before the
  // comparison.
  if (msg == WM_SYSCOMMAND && (w & 0xFFF0) == SC_CLOSE) {
    leave("Advertencia!");
    return 0;
  }
  return std::nullopt;
}

CON_HIST* open_CON_HIST(HWND, const std::string& company) {
  return ui::open_kept_window<CON_HIST>(kHistoryDialog, {}, company);
}

// ---------------------------------------------------------------------------------------------
// CON_EDIT

CON_EDIT::CON_EDIT(Args args) : CON_BANC(args.company), args_(std::move(args)) {}

CON_EDIT::~CON_EDIT() = default;

// The order set has to agree with the key that scope_key() builds: by concept, the concept code
// stands between company and account.
std::vector<std::pair<int, std::string>> CON_EDIT::orders(bool by_concept) const {
  if (by_concept) return {{1, "ENC_LIB21"}, {2, "ENC_LIB19"}, {3, "ENC_LIB18"}, {5, "ENC_LIB17"}};
  return {{1, "ENC_LIB20"}, {2, "ENC_LIB16"}, {3, "ENC_LIB15"}, {5, "ENC_LIB"}};
}

std::vector<ui::grid::ColumnDesc> CON_EDIT::columns() {
  using ui::grid::field_column;
  ui::grid::ColumnDesc description;
  description.type = 'C';
  description.width = 180;
  description.title = "Descripción";
  // Shows the memo's first line: "Pago\r\nmarzo" gives "Pago", and a text without line breaks is
  // kept whole.
  description.value = [](dbf::Table* t) {
    if (!t) return xb::Value(std::string());
    const std::string memo = t->get("DESCRIP").text_or("");
    return xb::Value(memo.substr(0, memo.find_first_of("\r\n")));
  };
  return {field_column("DOCUMENTO", 'C', 90, "#Documento"),
          field_column("MONTO", 'N', 100, "Monto    ", kStatementPicture), field_column("FECHA", 'D', 65, "Fecha"),
          description, field_column("MOVIMIENTO", 'C', 80, "#Movimiento")};
}

// In concept mode a missing concept gives the empty-grid key rather than one with a blank concept.
// A one-character code is padded to two, "3" becoming "3 ".
std::string CON_EDIT::scope_key(const std::string& account) const {
  if (OPCION == 0) return NEGOCIO + account;
  return ITEM.empty() ? std::string(kNoRows) : NEGOCIO + xb::padr(ITEM, 2) + account;
}

// Stored items must pass by record number, since a movement with CONSOLIDA "1" is otherwise
// hidden. The filter reads items_ at the time of each call, so SET_ITEMS can replace the set
// later. The flag is set before the base call so that a SET_ITEMS made during it is not turned
// away.
void CON_EDIT::CONFIGBROW() {
  // The account's unreconciled movements and this reconciliation's items.
  grid_.navigator().set_filter([this](std::uint32_t recno) {
    return items_.count(recno) > 0 || xb::alltrim(data::field_text(oB->table(), "CONSOLIDA")) != "1";
  });
  configured_ = true;
  CON_BANC::CONFIGBROW();
}

// Loads the form from the stored record, also to discard edits after a failed save. The order
// matters: items_ is filled before the account is chosen because the grid filter uses it, the bank
// goes before its account, and the difference is worked out last, from the fields and marks.
void CON_EDIT::SET_ITEMS() {
  if (!configured_) return;
  stored_ = stored_reconciliation(args_.record);
  const std::vector<std::uint32_t> items = reconciled_movements(args_.record);
  items_ = std::set<std::uint32_t>(items.begin(), items.end());
  masters::set_item_text(hwnd, kDate, xb::dtoc(stored_.fecha));
  masters::set_item_text(hwnd, kTime, stored_.hora);
  masters::set_item_text(hwnd, kBank, stored_.banco);
  bank_chosen(false);
  masters::set_item_text(hwnd, kAccount, stored_.cuenta);
  account_chosen();
  masters::set_item_text(hwnd, kStatementDate, xb::dtoc(stored_.fecha_ban));
  masters::set_item_text(hwnd, kStatementBalance, masters::shown_amount(stored_.saldo_ban, kStatementPicture));
  // The account's first reconciliation has no predecessor and uses its own balance as the last
  // one. An opening one of 500.00 without items then gives 500 - 500 + 0 - 0 = 0 as difference.
  const std::optional<StoredReconciliation> previous = previous_reconciliation(args_.record);
  masters::set_item_text(hwnd, kLastBalance,
                         masters::shown_amount(previous ? previous->saldo_ban : stored_.saldo_ban, kStatementPicture));
  set_concept_mode(false);
  concept_tree_->_TREE_NAME("Ninguno");
  concept_tree_->REFRESH();
  for (const std::uint32_t r : items) ADD_MARK(r);
  // Read back from the controls, so unchanged() compares texts in the same written form.
  shown_ = fields();
  if (args_.mode == 0) {
    SetWindowTextA(hwnd, "Mostrar Conciliación Bancaria");
    for (int id : {int(kAccept), int(kNewMovement), int(kDate), int(kTime), int(kStatementDate),
                   int(kStatementBalance)})
      EnableWindow(item(id), FALSE);
  } else {
    SetWindowTextA(hwnd, ("Editar Conciliación : #" + stored_.codigo).c_str());
  }
  for (int id : {int(kBank), int(kAccount), int(kBankCombo), int(kAccountCombo)}) EnableWindow(item(id), FALSE);
  CALC_DIFERENCIA();
}

// Passes the reconciliation's own number to the checks, so that it need not clash with itself. A
// failed save reloads the stored state. The close is posted, not done here, so this method returns
// before the window goes away.
bool CON_EDIT::PROCESAR() {
  if (args_.mode != 1) return false;
  if (!checks_pass(true, stored_.codigo)) return false;
  if (!save_reconciliation_edit(args_.record, fields(), GET_MARKS())) {
    SET_ITEMS();
    return false;
  }
  data::show_message({kDone, "", data::MessageIcon::Information});
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return true;
}

// Texts are compared as strings and marks as a set: with items 5 and 8, marks 8, 5 are unchanged,
// while 5, 9 or 5 alone are a change.
bool CON_EDIT::unchanged() const {
  const ReconciliationFields now = fields();
  if (now.fecha != shown_.fecha || now.hora != shown_.hora || now.fecha_ban != shown_.fecha_ban ||
      now.saldo_ban != shown_.saldo_ban || now.banco != shown_.banco || now.cuenta != shown_.cuenta)
    return false;
  const std::vector<std::uint32_t>& marks = GET_MARKS();
  if (marks.size() != items_.size()) return false;
  return std::all_of(marks.begin(), marks.end(), [this](std::uint32_t r) { return items_.count(r) > 0; });
}

// The report reads the stored record, so printing an altered form would give a page that differs
// from the screen.
void CON_EDIT::IMPRIMIR() {
  if (!unchanged()) {
    data::show_message({kChangedSincePrint, "Error", data::MessageIcon::Stop});
    return;
  }
  if (print_) print_(hwnd, {args_.record});
}

// Posted before the base teardown, while hwnd still holds the handle that the list compares with
// its own. The list may already be gone, hence the IsWindow test.
void CON_EDIT::ONNCDESTROY() {
  if (args_.history && IsWindow(args_.history))
    PostMessageA(args_.history, kMsgListRefresh, reinterpret_cast<WPARAM>(hwnd), 0);
  CON_BANC::ONNCDESTROY();
}

}  // namespace bankbook
