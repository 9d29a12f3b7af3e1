/*
 * Shows the movements of one bank account in a grid driven by two trees, as the shared base of the
 * pending and posted lists. A click in the bank tree sets C_BANCO and C_CUENTA, and rescope turns
 * them into a key scope on the grid's table, with the concept code in front of them in concept
 * mode. ABRIRBASES has to run before MONTARCOLUMNAS and CONFIGBROW, which use the table it opens.
 * Mark changes and refresh requests arrive through HandleMessage.
 */
#include "app/bankbook/movement_lists.h"

#include <utility>

#include "app/bankbook/running_balance.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace bankbook {

namespace {

constexpr int kCodeWidth = 15;
constexpr int kNubWidth = 20;
constexpr char kBalancePicture[] = "999,999,999,999.99";
// No key of the lists begins with this byte: the scope of a grid that shows nothing.
constexpr char kNoRows[] = "\xFF";

// Bank and account codes fill 15 characters inside the index keys, so a shorter code has to be
// padded or the seek and scope keys would not line up with the stored ones.
std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }

}  // namespace

// NEGOCIO is built from company_, which works because the class declares company_ first; swapping
// the two members would read a string not yet constructed.
MovementList::MovementList(std::string company)
    : company_(std::move(company)), NEGOCIO(data::company_key(company_)) {}

MovementList::~MovementList() = default;

// The movement table opens on the first sort tag of the mode without a concept, which matches
// by_concept_ starting as false.
void MovementList::ABRIRBASES() {
  oB = Use(header_table(), orders(false).front());
  concepts_ = Use("CONCEPT5", "CONCEPT5");
  accounts_ = Use("CUEN_LIB", "CUEN_LIB");
  currencies_ = Use("MONEDAS", "MONEDAS");
}

void MovementList::BindControls() {
  // One leaf chosen at a time, codes at the right, the trees' standard menu.
  const auto make = [&](int id, const char* name, ui::TREEVIEW::NodeBlock click) {
    // The dialog gets a raw pointer through Add, while the returned unique_ptr ends up in a member
    // and keeps the tree alive.
    auto tree = std::make_unique<ui::TREEVIEW>(this, id);
    Add(tree.get());
    tree->_TREE_NAME(name);
    masters::show_node_codes(*tree);
    tree->MULTIPLE = false;
    tree->ONLY_LEAFS = true;
    masters::define_list_menu(*tree);
    tree->L_BTNBLK = std::move(click);
    return tree;
  };
  tree_ = make(kBankTree, "Entida y Cuentas", [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose(n); });
  concept_tree_ =
      make(kConceptTree, "Todos", [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose_concept(n); });
}

void MovementList::MONTARCOLUMNAS() {
  ui::KX_BROWSE::Options o;
  o.name = Get_cDlgName();
  o.nub_width = kNubWidth;
  grid_.Init(*this, kGrid, &oB->table(), columns(), o);
}

void MovementList::CONFIGBROW() {
  BrowMarksArgs a;
  const std::vector<std::string> tags = orders(false);
  for (std::size_t i = 0; i < tags.size(); ++i) a.orders.push_back({int(i) + 1, tags[i]});
  a.notify = hwnd;
  a.nub_width = kNubWidth;
  a.first_key = xb::Value(std::string(kNoRows));
  BROWMARKS(grid_, oB->table(), a);
  grid_.Sel_Block = [this](std::uint32_t) { show_description(); };
  // A double click views a posted movement but opens a pending one for change; the table the list
  // runs on decides which.
  grid_.Double_Block = [this](std::uint32_t, int) { open_movement(header_table() == std::string("ENC_LIB")
                                                                       ? MovementMode::View
                                                                       : MovementMode::Pending); };
  CheckRadioButton(hwnd, kAll, kByConcept, kAll);
  masters::load_bank_nodes(*tree_, company_);
  tree_->REFRESH();
  concept_tree_->REFRESH();
  scope_to_nothing();
}

// Empties the view without closing the table. While the grid is disabled current returns 0, which
// in turn stops open_movement.
void MovementList::scope_to_nothing() {
  SET_SCOPE(xb::Value(std::string(kNoRows)), {}, true);
  EnableWindow(grid_.hWnd(), FALSE);
  for (int id : {kSymbol, kBalance, kDescription}) masters::set_item_text(hwnd, id, "");
}

void MovementList::rescope() {
  const std::string account = pad15(C_BANCO) + pad15(C_CUENTA);
  // The key follows the active order: company, then the concept in 2 characters when in concept
  // mode, then bank and account in 15 each. Bank 01 and account 123 become 01 with 13 blanks and
  // 123 with 12 blanks.
  const std::string key = by_concept_ ? NEGOCIO + xb::padr(C_Concept, 2) + account : NEGOCIO + account;
  SET_SCOPE(xb::Value(key), {}, true);
  show_description();
}

void MovementList::choose(const ui::TreeNode& node) {
  if (!node) return;
  if (masters::is_account(node)) {
    C_BANCO = masters::code_of(masters::parent_of(node));
    C_CUENTA = masters::code_of(node);
    EnableWindow(grid_.hWnd(), TRUE);
    // The marks belong to the account shown before, so they are dropped before the new scope is
    // set and before on_account_changed runs.
    NUB_CLEAR();
    rescope();
    on_account_changed();
    show_account();
  } else if (masters::is_bank(node)) {
    C_BANCO.clear();
    C_CUENTA.clear();
    NUB_CLEAR();
    scope_to_nothing();
    on_account_changed();
  }
}

void MovementList::choose_concept(const ui::TreeNode& node) {
  if (!by_concept_ || !node || !masters::first_level(node)) return;
  C_Concept = masters::code_of(node);
  // The concept is kept even with no account chosen yet; a later click on an account then scopes
  // by both.
  if (C_CUENTA.empty()) return;
  NUB_CLEAR();
  rescope();
  on_account_changed();
}

// The orders are switched before the new scope is set, because the keys of the two modes have
// different shapes and a scope fits only the order it was built for.
void MovementList::set_concept_mode(bool by_concept) {
  by_concept_ = by_concept;
  CheckRadioButton(hwnd, kAll, kByConcept, by_concept ? kByConcept : kAll);
  concept_tree_->GetRoot()->Kill();
  C_Concept.clear();
  if (by_concept) {
    concept_tree_->_TREE_NAME("Concepto");
    dbf::Table& c = concepts_->table();
    c.set_order("CONCEPT5");
    // The walk starts at the company's first concept and the NEGOCIO test ends it where the next
    // company begins.
    for (c.seek(xb::Value(NEGOCIO), true); !c.eof() && c.get("NEGOCIO").text_or("") == NEGOCIO; c.skip(1))
      concept_tree_->GetRoot()->AddLastChild(masters::master_item(xb::rtrim(c.get("DESCRIP").text_or("")),
                                                                  xb::rtrim(c.get("CONCEPTO").text_or("")),
                                                                  c.recno()));
    if (concept_tree_->GetRoot()->IsParent()) concept_tree_->GetRoot()->GetFirstChild()->SORT(2, true);
  } else {
    concept_tree_->_TREE_NAME("Todos");
  }
  concept_tree_->REFRESH();
  const std::vector<std::string> tags = orders(by_concept);
  for (std::size_t i = 0; i < tags.size(); ++i) SET_INDEXCOL(int(i) + 1, tags[i]);
  SETOBORDER(1, true);
  NUB_CLEAR();
  on_account_changed();
  if (C_CUENTA.empty()) {
    scope_to_nothing();
  } else if (by_concept) {
    // Nothing shows until a concept is chosen.
    SET_SCOPE(xb::Value(std::string(kNoRows)), {}, true);
  } else {
    rescope();
  }
}

void MovementList::refresh() {
  ORDERSHOW();
  show_description();
  show_account();
}

bool MovementList::any_marked() {
  if (!GET_MARKS().empty()) return true;
  data::show_message({kNoneMarked, "Error", data::MessageIcon::Stop});
  return false;
}

std::uint32_t MovementList::current() const {
  if (!IsWindowEnabled(grid_.hWnd())) return 0;
  return grid_.current_record();
}

LIB_BAN* MovementList::open_form() const {
  // The kept object lives as long as its window.
  return IsWindow(form_) ? form_object_ : nullptr;
}

void MovementList::show_account() {
  if (C_CUENTA.empty()) return;
  dbf::Table& a = accounts_->table();
  if (!a.seek(xb::Value(NEGOCIO + pad15(C_BANCO) + pad15(C_CUENTA)))) return;
  const std::string currency = a.get("MONEDA").text_or("");
  std::string symbol;
  if (currencies_->table().seek(xb::Value(NEGOCIO + xb::padr(currency, 2))))
    symbol = xb::rtrim(currencies_->table().get("SIMBOLO").text_or(""));
  masters::set_item_text(hwnd, kSymbol, symbol);
  masters::set_item_text(hwnd, kBalance, xb::alltrim(xb::transform(a.get("SALDO"), kBalancePicture)));
}

void MovementList::show_description() {
  const std::uint32_t record = current();
  std::string text;
  if (record != 0) {
    dbf::Table& t = oB->table();
    // The grid runs on this same table, so the record pointer is put back after the read.
    const std::uint32_t at = t.recno();
    t.go_to(record);
    text = xb::rtrim(t.get("DESCRIP").text_or(""));
    t.go_to(at);
  }
  masters::set_item_text(hwnd, kDescription, text);
}

// Reads the record the table stands on, so the caller must have placed it first.
std::optional<int> MovementList::row_concept_type() {
  return concept_type(concepts_, oB->table().get("CONCEPTO").text_or(""));
}

void MovementList::open_movement(MovementMode mode) {
  const std::uint32_t record = current();
  // One form at a time: a second request is dropped while the earlier window is open.
  if (record == 0 || open_form()) return;
  oB->table().go_to(record);
  MovementFormOptions o;
  o.mode = mode;
  o.n_rec = record;
  o.pend_mov = oB->table().get("MOVIMIENTO").text_or("");
  LIB_BAN* form = ui::open_kept_window<LIB_BAN>(kMovementDialog, {}, hwnd, company_, o);
  form_ = form ? form->hwnd : nullptr;
  form_object_ = form;
}

std::optional<LRESULT> MovementList::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == ui::kMsgMarkChanged) {
    on_mark(std::uint32_t(w), l != 0);
    return 0;
  }
  if (msg == kMsgListRefresh) {
    refresh();
    return 0;
  }
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED && (LOWORD(w) == kAll || LOWORD(w) == kByConcept)) {
    const bool by_concept = LOWORD(w) == kByConcept;
    // A click on the radio button already active changes nothing, so the marks and the scope
    // survive it.
    if (by_concept != by_concept_) set_concept_mode(by_concept);
    return 0;
  }
  return std::nullopt;
}

LIB_PEN* open_LIB_PEN(HWND, const std::string& company) {
  return ui::open_kept_window<LIB_PEN>(kPendingListDialog, {}, company);
}

LIB_HIST* open_LIB_HIST(HWND, const std::string& company) {
  return ui::open_kept_window<LIB_HIST>(kHistoryListDialog, {}, company);
}

}  // namespace bankbook
