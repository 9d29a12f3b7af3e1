/*
 * Lets the user mark an account's unreconciled movements and save them as a reconciliation. The
 * bank and account edit fields are what the rest reads: a combo choice is copied into them, then
 * bank_chosen or account_chosen refreshes what depends on it. CARGAR_GRID builds the grid's scope
 * from the loaded account, OPCION and ITEM, and drops marks and totals together. A mark comes back
 * as a message, on_mark changes the totals, and the difference is computed again. Saving runs
 * checks_pass first, and a successful save resets the window through SET_ITEMS.
 */
#include "app/bankbook/reconciliation_window.h"

#include <array>
#include <utility>

#include "app/bankbook/movement_form.h"
#include "app/bankbook/reconciliation_report.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/entry_fields.h"
#include "app/masters/bank_nodes.h"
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

constexpr int kCodeWidth = 15;
constexpr int kNubWidth = 20;
constexpr char kTotalsPicture[] = "99,999,999,999.99";
// No key of ENC_LIB begins with this byte: the scope of a grid that shows nothing.
constexpr char kNoRows[] = "\xFF";
constexpr char kUnreconciled[] = "0";

// Bank and account codes fill 15 characters each in the keys, so a trimmed code must be padded
// before it is joined to another key part.
std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }

bool ask(HWND owner, const char* text, const char* title) {
  return ui::XMESSAGE_BOX(owner, text, title, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

}  // namespace

// company_ is declared before NEGOCIO, so it already holds the moved argument when the key is
// built from it.
CON_BANC::CON_BANC(std::string company)
    : company_(std::move(company)), NEGOCIO(data::company_key(company_)) {
  print_ = [](HWND owner, const std::vector<std::uint32_t>& headers) { REPCONCI(owner, headers); };
}

CON_BANC::~CON_BANC() = default;

// Both modes sort the same four columns, but by different tags, because the concept mode's scope
// key also carries the concept code. The concept name column is computed and has no tag.
std::vector<std::pair<int, std::string>> CON_BANC::orders(bool by_concept) const {
  if (by_concept) return {{1, "ENC_LIB10"}, {2, "ENC_LIB11"}, {3, "ENC_LIB12"}, {4, "ENC_LIB14"}};
  return {{1, "ENC_LIB5"}, {2, "ENC_LIB6"}, {3, "ENC_LIB7"}, {4, "ENC_LIB9"}};
}

// With all concepts the key ends after the account; in concept mode the code follows, padded to 2,
// so "5" becomes "5 ". Until a concept is chosen ITEM is empty and the scope matches no row.
std::string CON_BANC::scope_key(const std::string& account) const {
  if (OPCION == 0) return NEGOCIO + kUnreconciled + account;
  return ITEM.empty() ? std::string(kNoRows) : NEGOCIO + kUnreconciled + account + xb::padr(ITEM, 2);
}

void CON_BANC::ABRIRBASES() {
  oB = Use("ENC_LIB", "ENC_LIB5");
  concepts_ = Use("CONCEPT5", "CONCEPT5");
}

void CON_BANC::BindControls() {
  concept_tree_ = std::make_unique<ui::TREEVIEW>(this, kConceptTree);
  Add(concept_tree_.get());
  concept_tree_->_TREE_NAME("Todos los conceptos");
  masters::show_node_codes(*concept_tree_);
  concept_tree_->MULTIPLE = false;
  concept_tree_->ONLY_LEAFS = true;
  masters::define_list_menu(*concept_tree_);
  concept_tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose_concept(n); };
  // IDOK is also what Windows sends when Enter is pressed in a dialog, so this goes to
  // enter_pressed, which decides by the focus whether to move on, mark or save.
  ui::bind_button(*this, accept_, kAccept, [this] { enter_pressed(); });
  ui::bind_button(*this, print_button_, kPrint, [this] { IMPRIMIR(); });
  ui::bind_button(*this, leave_, kLeave, [this] { TERMINAR(); });
  ui::bind_button(*this, new_movement_, kNewMovement, [this] { LIBBAN(); });
  ui::bind_button(*this, hide_, kHide, [this] { NO_MOSTRAR(); });
}

void CON_BANC::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  o.nub_width = kNubWidth;
  grid_.Init(*this, kGrid, &oB->table(), columns(), o);
}

std::vector<ui::grid::ColumnDesc> CON_BANC::columns() {
  using ui::grid::field_column;
  ui::grid::ColumnDesc concept_name;
  concept_name.type = 'C';
  concept_name.width = 160;
  concept_name.title = "Cocepto";
  // Looks the name up for the row on which the movements table stands, which moves the record
  // position of concepts_. A missing concept shows as empty text.
  concept_name.value = [this](dbf::Table* t) {
    dbf::Table& c = concepts_->table();
    if (!t || !c.seek(xb::Value(NEGOCIO + xb::padr(data::field_text(*t, "CONCEPTO"), 2))))
      return xb::Value(std::string());
    return xb::Value(xb::rtrim(data::field_text(c, "DESCRIP")));
  };
  return {field_column("DOCUMENTO", 'C', 90, "#Documento"),
          field_column("MONTO", 'N', 100, "Monto    ", kStatementPicture), field_column("FECHA", 'D', 65, "Fecha"),
          field_column("MOVIMIENTO", 'C', 80, "#Movimiento"), concept_name};
}

// The grid starts on a key that matches nothing and gets its rows from SET_ITEMS, which must come
// last: it takes the first bank from banks_ and fills controls prepared here.
void CON_BANC::CONFIGBROW() {
  BrowMarksArgs a;
  for (const auto& [column, tag] : orders(false)) a.orders.push_back({column, tag});
  a.notify = hwnd;
  a.nub_width = kNubWidth;
  a.first_key = xb::Value(std::string(kNoRows));
  BROWMARKS(grid_, oB->table(), a);
  for (int id : {kDate, kStatementDate}) SPECIAL_PROC(item(id));
  ONLYNUMBER(item(kStatementBalance), kStatementPicture, hwnd, kMsgStatementChanged);
  banks_ = masters::combo_entries("ENTIDA", "ENTIDA", NEGOCIO, "NOMBRE", "CODIGO");
  masters::fill_combo(item(kBankCombo), banks_);
  for (int id : {kBank, kAccount}) SendMessageA(item(id), EM_LIMITTEXT, kCodeWidth, 0);
  SET_ITEMS();
}

// Also runs after each successful save. The statement fields are emptied and the bank is set
// before bank_chosen, which reads the bank field and recomputes the difference. The forced load
// clears the marks even when the same account comes up again.
void CON_BANC::SET_ITEMS() {
  masters::set_item_text(hwnd, kDate, xb::dtoc(XDATE()));
  masters::set_item_text(hwnd, kTime, XTIME());
  masters::set_item_text(hwnd, kStatementDate, "");
  masters::set_item_text(hwnd, kStatementBalance, "");
  masters::set_item_text(hwnd, kBank, banks_.empty() ? "" : xb::alltrim(banks_.front().code));
  bank_chosen(true);
  set_concept_mode(false);
  CARGAR_GRID(true);
}

// Rebuilds the account list for the bank in the edit field. Without first_account the account is
// left empty, so CARGAR_GRID shows no rows until one is chosen.
void CON_BANC::bank_chosen(bool first_account) {
  const std::string bank = xb::alltrim(masters::item_text(hwnd, kBank));
  masters::select_combo_code(item(kBankCombo), banks_, bank);
  accounts_ = masters::combo_entries("CUEN_LIB", "CUEN_LIB", NEGOCIO + pad15(bank), "DESCRIP", "CUENTA");
  masters::fill_combo(item(kAccountCombo), accounts_);
  masters::set_item_text(hwnd, kAccount, first_account && !accounts_.empty() ? xb::alltrim(accounts_.front().code) : "");
  account_chosen();
}

// The last balance goes first because the difference is computed from the text of its control.
// That first result may still use the former account's totals; CARGAR_GRID ends by computing it
// again.
void CON_BANC::account_chosen() {
  masters::select_combo_code(item(kAccountCombo), accounts_, xb::alltrim(masters::item_text(hwnd, kAccount)));
  show_last_balance();
  CARGAR_GRID();
}

// The control is the only place where this window keeps the last balance: CALC_DIFERENCIA and
// checks_pass parse it back from the text. An account without a reconciliation starts from 0.
void CON_BANC::show_last_balance() {
  const ReconciliationFields f = fields();
  const std::optional<StoredReconciliation> latest = latest_reconciliation(f.banco, f.cuenta);
  masters::set_item_text(hwnd, kLastBalance,
                         latest ? masters::shown_amount(latest->saldo_ban, kStatementPicture) : "0");
  CALC_DIFERENCIA();
}

ReconciliationFields CON_BANC::fields() const {
  ReconciliationFields f;
  f.fecha = masters::item_text(hwnd, kDate);
  f.hora = masters::item_text(hwnd, kTime);
  f.banco = xb::alltrim(masters::item_text(hwnd, kBank));
  f.cuenta = xb::alltrim(masters::item_text(hwnd, kAccount));
  f.fecha_ban = masters::item_text(hwnd, kStatementDate);
  f.saldo_ban = xb::alltrim(masters::item_text(hwnd, kStatementBalance));
  return f;
}

// Without force, loading the same bank and account again keeps marks and totals and only renews
// the scope. BANCO_ANT and CUENTA_ANT remember the loaded account, which can differ from what is
// being typed.
void CON_BANC::CARGAR_GRID(bool force) {
  const ReconciliationFields f = fields();
  const bool changed = force || f.banco != BANCO_ANT || f.cuenta != CUENTA_ANT;
  if (changed) {
    // The totals are a running sum over the marks, so the two must be cleared together.
    NUB_CLEAR();
    totals = {};
    BANCO_ANT = f.banco;
    CUENTA_ANT = f.cuenta;
  }
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  // An empty or unknown account gets the scope without rows; the empty one is turned away before
  // the seek.
  const bool known = !f.cuenta.empty() && accounts->table().seek(xb::Value(NEGOCIO + pad15(f.banco) + pad15(f.cuenta)));
  const std::string account = pad15(f.banco) + pad15(f.cuenta);
  SET_SCOPE(xb::Value(known ? scope_key(account) : std::string(kNoRows)), {}, true);
  show_totals();
}

// Changes the mode, the tree, the sort tags and the grid in that order. Clearing ITEM makes
// concept mode begin with an empty grid, and CARGAR_GRID comes last because its scope key must fit
// the tags set just before it.
void CON_BANC::set_concept_mode(bool by_concept) {
  OPCION = by_concept ? 1 : 0;
  ITEM.clear();
  CheckRadioButton(hwnd, kAll, kByConcept, by_concept ? kByConcept : kAll);
  concept_tree_->GetRoot()->Kill();
  if (by_concept) {
    concept_tree_->_TREE_NAME("Conceptos");
    dbf::Table& c = concepts_->table();
    c.set_order("CONCEPT5");
    // The soft seek lands on the company's first concept, or on a later company's row or the end
    // when it has none; the NEGOCIO test then stops the loop at once.
    for (c.seek(xb::Value(NEGOCIO), true); !c.eof() && data::field_text(c, "NEGOCIO") == NEGOCIO; c.skip(1))
      concept_tree_->GetRoot()->AddLastChild(masters::master_item(xb::rtrim(data::field_text(c, "DESCRIP")),
                                                                  xb::rtrim(data::field_text(c, "CONCEPTO")),
                                                                  c.recno()));
    // A company without concepts leaves the root childless, and there is no first child to sort
    // from.
    if (concept_tree_->GetRoot()->IsParent()) concept_tree_->GetRoot()->GetFirstChild()->SORT(2, true);
  } else {
    concept_tree_->_TREE_NAME("Todos los conceptos");
  }
  EnableWindow(item(kConceptTree), by_concept);
  concept_tree_->REFRESH();
  for (const auto& [column, tag] : orders(by_concept)) SET_INDEXCOL(column, tag);
  SETOBORDER(1, true);
  CARGAR_GRID(true);
}

// Clicks outside concept mode or on anything but a first-level node are ignored. The forced load
// drops the marks, so those made under one concept do not carry over to the next.
void CON_BANC::choose_concept(const ui::TreeNode& node) {
  if (OPCION != 1 || !node || !masters::first_level(node)) return;
  ITEM = masters::code_of(node);
  CARGAR_GRID(true);
}

// The changed row need not be the table's current one, so its record is visited and the former
// position restored. A concept that is missing or of another type leaves the totals as they are.
void CON_BANC::on_mark(std::uint32_t recno, bool marked) {
  dbf::Table& t = oB->table();
  const std::uint32_t at = t.recno();
  t.go_to(recno);
  const std::optional<int> type = concept_type(concepts_, data::field_text(t, "CONCEPTO"));
  const double amount = data::field_number(t, "MONTO");
  t.go_to(at);
  if (type == kDeposit || type == kWithdrawal) totals.change(amount, type == kDeposit, marked);
  show_totals();
}

void CON_BANC::show_totals() {
  masters::set_item_text(hwnd, kDebits, masters::shown_amount(totals.debitos, kTotalsPicture));
  masters::set_item_text(hwnd, kCredits, masters::shown_amount(totals.creditos, kTotalsPicture));
  CALC_DIFERENCIA();
}

// Combines two amounts read from controls with the totals in memory, so it must run whenever the
// statement balance, the last balance or the totals change.
void CON_BANC::CALC_DIFERENCIA() {
  const ReconciliationFields f = fields();
  const double statement = masters::typed_amount(f.saldo_ban);
  const double last = masters::typed_amount(masters::item_text(hwnd, kLastBalance));
  masters::set_item_text(hwnd, kDifference,
                         masters::shown_amount(reconciliation_difference(statement, last, totals), kStatementPicture));
}

void CON_BANC::focus(ReconciliationField f) {
  switch (f) {
    case ReconciliationField::Date: SetFocus(item(kDate)); break;
    case ReconciliationField::Time: SetFocus(item(kTime)); break;
    case ReconciliationField::Bank: SetFocus(item(kBank)); break;
    case ReconciliationField::Account: SetFocus(item(kAccount)); break;
    case ReconciliationField::StatementDate: SetFocus(item(kStatementDate)); break;
    case ReconciliationField::StatementBalance: SetFocus(item(kStatementBalance)); break;
    case ReconciliationField::Grid: SetFocus(grid_.hWnd()); break;
  }
}

// Cancelling the first question skips the checks. The balance comparison needs valid fields: with
// a last balance of 1,000.00 and marks totalling 250.00 it sets 1,250.00 against the statement. A
// difference is only a warning that the user may accept; cancelling it ends before the date
// checks.
bool CON_BANC::checks_pass(bool need_marks, const std::string& self) {
  if (!ask(hwnd, kSaveQuestion, "Advertencia!")) return false;
  const ReconciliationFields f = fields();
  const std::optional<Refusal> refused = field_refusal(f, need_marks, GET_MARKS().size());
  if (refused) {
    data::show_message({refused->text, "Error", data::MessageIcon::Stop});
    focus(refused->field);
  } else {
    const double last = masters::typed_amount(masters::item_text(hwnd, kLastBalance));
    if (!balances_agree(totals.total() + last, masters::typed_amount(f.saldo_ban)) &&
        !ask(hwnd, kBalancesDiffer, "Advertencia!"))
      return false;
  }
  // The date checks run after a failed field check too.
  if (const std::optional<std::string> dates = date_refusal(f, self)) {
    data::show_message({*dates, "Error", data::MessageIcon::Stop});
    return false;
  }
  // Good dates do not make up for a refused field, and when both checks fail the user sees both
  // messages.
  return !refused;
}

// If storing fails, the list is loaded again without marks and the typed fields stay. On success
// SET_ITEMS empties the window, so the record number is returned for callers that still need the
// reconciliation.
std::optional<std::uint32_t> CON_BANC::save() {
  if (!checks_pass(false, "")) return std::nullopt;
  const ReconciliationFields f = fields();
  const std::optional<std::uint32_t> header = save_reconciliation(f, GET_MARKS());
  if (!header) {
    CARGAR_GRID(true);
    return std::nullopt;
  }
  NUM_REG.push_back(*header);
  SET_ITEMS();
  data::show_message({kDone, "", data::MessageIcon::Information});
  return header;
}

bool CON_BANC::PROCESAR() { return save().has_value(); }

void CON_BANC::IMPRIMIR() {
  const std::optional<std::uint32_t> header = save();
  // A refused or failed save prints nothing, and with an empty print_ the reconciliation is saved
  // without a report.
  if (header && print_) print_(hwnd, {*header});
}

void CON_BANC::NO_MOSTRAR() {
  const std::uint32_t record = grid_.current_record();
  if (record == 0) return;
  if (!ask(hwnd, kHideQuestion, "Advertencia")) return;
  const std::vector<std::uint32_t>& marks = GET_MARKS();
  // A marked row that was hidden would still count in the totals and be handed over with the marks
  // on saving, so it has to be unmarked first.
  if (std::find(marks.begin(), marks.end(), record) != marks.end()) {
    data::show_message({kMarkedRowRefused, "Error", data::MessageIcon::Stop});
    return;
  }
  hide_from_reconciliation(record);
  after_list_change();
}

void CON_BANC::LIBBAN() {
  MovementFormOptions o;
  o.conciliar = true;
  // The loaded account is passed, not the text in the fields, so the new movement belongs to the
  // list on screen.
  o.banco = BANCO_ANT;
  o.cuenta = CUENTA_ANT;
  o.fecha = xb::ctod(masters::item_text(hwnd, kDate));
  ui::open_kept_window<LIB_BAN>(kMovementDialog, {}, hwnd, company_, o);
}

void CON_BANC::enter_pressed() {
  // Enter moves through the fields to the grid; in the grid it toggles the row's mark and moves
  // down; on the button itself it saves.
  const HWND f = GetFocus();
  const std::array<int, 7> path = {kDate, kTime, kBank, kAccount, kStatementDate, kStatementBalance, kGrid};
  // Stops one short of the end because each step needs a successor; the grid itself is handled
  // below.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    if (f != item(path[i])) continue;
    // A typed bank or account takes effect here, before the focus moves on. Enter on the bank also
    // empties the account, even when the bank is unchanged.
    if (path[i] == kBank) bank_chosen(false);
    if (path[i] == kAccount) account_chosen();
    SetFocus(path[i + 1] == kGrid ? grid_.hWnd() : item(path[i + 1]));
    return;
  }
  // The focus may sit in a child window of the grid, which counts as the grid too.
  if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
    TOGGLEMARK();
    SendMessageA(grid_.hWnd(), WM_KEYDOWN, VK_DOWN, 0);
    return;
  }
  PROCESAR();
}

// A returned 0 marks the message as handled; an empty result leaves it to the caller. For a mark,
// w carries the record number and l whether it was set.
std::optional<LRESULT> CON_BANC::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == ui::kMsgMarkChanged) {
    on_mark(std::uint32_t(w), l != 0);
    return 0;
  }
  if (msg == kMsgStatementChanged) {
    CALC_DIFERENCIA();
    return 0;
  }
  if (msg == kMsgReconciliationPosted) {
    after_list_change();
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  const int code = HIWORD(w);
  if (id == kAccept && code == BN_CLICKED) {
    enter_pressed();
    return 0;
  }
  if (code == BN_CLICKED && (id == kAll || id == kByConcept)) {
    // A click on the mode already active does nothing, since switching would clear the marks and
    // the chosen concept.
    if ((id == kByConcept) != (OPCION == 1)) set_concept_mode(id == kByConcept);
    return 0;
  }
  if (code == CBN_SELCHANGE && id == kBankCombo) {
    // The code goes into the edit field first because bank_chosen reads it from there; the account
    // combo below works the same way.
    masters::set_item_text(hwnd, kBank, xb::alltrim(masters::combo_code(item(kBankCombo), banks_)));
    bank_chosen(false);
    return 0;
  }
  if (code == CBN_SELCHANGE && id == kAccountCombo) {
    masters::set_item_text(hwnd, kAccount, xb::alltrim(masters::combo_code(item(kAccountCombo), accounts_)));
    account_chosen();
    return 0;
  }
  return std::nullopt;
}

CON_BANC* open_CON_BANC(HWND, const std::string& company) {
  return ui::open_kept_window<CON_BANC>(kReconciliationDialog, {}, company);
}

}  // namespace bankbook
