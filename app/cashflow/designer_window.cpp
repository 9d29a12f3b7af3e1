/*
 * Lets a user design the tree of a cash-flow report: groups, formulas, spacers and the accounts
 * hung under them. Picking a report loads its structure into loaded_, which fills the structure
 * tree and the two header combos; the chart of accounts stands beside it as the source of accounts
 * to hang. An edit is written to the tables first and the tree is then rebuilt from them, so nodes
 * are found again by kind and code, not by pointer. The editors disable the designer while open,
 * save through it and post messages for what it must refresh after they close.
 */
#include "app/cashflow/designer_window.h"

#include <algorithm>
#include <functional>

#include "app/cashflow/flow_tables.h"
#include "app/cashflow/formula.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/setup.h"
#include "core/ui/button_binding.h"
#include "core/ui/input_fields.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cashflow {

namespace {

using prn::Align;

// Entry 0 of both distribution combos of E_FLUJO. SAVE turns it into -1 for the group and 0 for
// the factor, so it has to stay the first string added.
constexpr char kNoGroupChosen[] = "Sin grupo específico asignado";
// The structure print: columns per level on paper and on a spreadsheet, the underline's width,
// and the levels a spreadsheet heads.
constexpr double kPaperIndent = 4, kSheetIndent = 10, kHeaderWidth = 80;
// Levels 2 to 21 get a heading, at columns 10 to 200. Deeper levels are still printed, just
// without one.
constexpr int kSheetLevels = 21;
// Where the chart's account texts start after the codes, in 160ths of the tree's width.
constexpr double kCargoMargin = 12;

// The vectors filled next to the combos (reports, formulas, groups, distributions_) are read by
// combo position, so strings and codes must be added in the same order.
void add_string(HWND combo, const std::string& text) {
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
// Gives -1 (CB_ERR) when nothing is chosen. Callers either test for at least 0 or raise it to 0 to
// take the first entry.
int selection(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }
// A position of -1 clears the choice. CB_SETCURSEL raises no CBN_SELCHANGE, so filling a combo
// from code does not run the handlers meant for the user's own choice.
void select(HWND dialog, int id, int at) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(at), 0); }
std::string text_of(HWND dialog, int id) { return wb::window_text(GetDlgItem(dialog, id)); }
void set_text(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool confirmed(HWND owner, const std::string& text, const std::string& title) {
  return ui::XMESSAGE_BOX(owner, text, title, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}
// Turns a stored value into a combo position, pulling values out of range to the nearest end: with
// 1 to 3, a stored 2 gives 1, a stored 0 gives 0 and a stored 7 gives 2.
int clamp_choice(int value, int first, int last) { return std::clamp(value, first, last) - first; }

// The kinds a new item or spacer may be put under. The root counts, because items may stand at the
// top level, while HANG refuses it for accounts.
bool holds_items(NodeKind kind) {
  return kind == NodeKind::Root || kind == NodeKind::Group || kind == NodeKind::Formula;
}

// Items and hung accounts are numbered apart, so a code means something only together with its
// kind. The result points into `root` and is valid until that structure is replaced, which a
// reload does to loaded_; look the node up again after one. Null when nothing matches.
const StructureNode* find_structure_node(const StructureNode& root, NodeKind kind, int code) {
  const StructureNode* found = nullptr;
  for_each_node(root, [&](const StructureNode& n) {
    if (found || n.kind != kind) return;
    if ((n.is_item() && n.item.codigo == code) || (kind == NodeKind::Account && n.account_code == code)) found = &n;
  });
  return found;
}

// The items of the structure in code order, those that pass `keep`.
std::vector<const FlowItem*> items_by_code(const StructureNode& root, const std::function<bool(const FlowItem&)>& keep) {
  // The pointers refer to items inside `root`, so the list must not outlive the structure it was
  // taken from.
  std::vector<const FlowItem*> out;
  for_each_node(root, [&](const StructureNode& n) {
    if (n.is_item() && keep(n.item)) out.push_back(&n.item);
  });
  std::sort(out.begin(), out.end(), [](const FlowItem* a, const FlowItem* b) { return a->codigo < b->codigo; });
  return out;
}

// The names of the distribution factors 1 to 9 (CONTA_F2, the company's first record).
std::vector<std::string> factor_names(const std::string& company) {
  // Nine names come back even when the company has no record, blank in that case, so position n of
  // the combo stands for factor n whatever the table holds.
  std::vector<std::string> names(9);
  data::ScopedTable table(USE(nullptr, "CONTA_F2"));
  dbf::Table& t = table->table();
  const std::string key = data::company_key(company);
  for (t.go_top(); !t.eof(); t.skip()) {
    if (t.deleted() || data::field_text(t, "NEGOCIO") != key) continue;
    for (int n = 0; n < 9; ++n) names[std::size_t(n)] = data::trimmed_field_text(t, "ROTULO" + std::to_string(n + 1));
    break;
  }
  return names;
}

}  // namespace

// A null node also reads as Root, so a caller that must tell "nothing marked" from the root has to
// test the pointer itself. The kind is the second cargo, written by fill and by the chart loop of
// CONFIGBROW.
NodeKind node_kind(const ui::TreeNode& node) {
  if (!node || node->IsRoot()) return NodeKind::Root;
  return static_cast<NodeKind>(int(node->TreeItem().Getcargo(2).number_or(0)));
}

// The root and the sub-accounts give 0: the root has no code, and the first cargo of a sub-account
// is the account's text, not a number. ADD_ITEM and SPACE use that 0 as the parent code of a
// top-level item.
int node_code(const ui::TreeNode& node) {
  const NodeKind kind = node_kind(node);
  if (kind == NodeKind::Root || kind == NodeKind::SubAccount) return 0;
  return int(node->TreeItem().Getcargo().number_or(0));
}

// ---------------------------------------------------------------------------------------------
// B_FLUJO

B_FLUJO::B_FLUJO(std::string company) : NEGOCIO(std::move(company)) {}
B_FLUJO::~B_FLUJO() = default;

// Creates the trees, menus and buttons only; the data comes later, in CONFIGBROW. The structure
// tree gets blocks to add, modify and delete, while the chart gets none, as it is there to choose
// from.
void B_FLUJO::BindControls() {
  nMenuContext = 3697;
  REGISTER_METHOD("ADD_REPORTE", [this] { ADD_REPORTE(); });
  REGISTER_METHOD("MOD_REPORTE", [this] { MOD_REPORTE(); });
  REGISTER_METHOD("RECOD_REPORTE", [this] { RECOD_REPORTE(); });
  REGISTER_METHOD("DEL_REPORTE", [this] { DEL_REPORTE(); });
  if (auto company = data::read_company(NEGOCIO)) company_name_ = company->descrip;

  structure_ = std::make_unique<ui::TREEVIEW>(this, kStructure);
  Add(structure_.get());
  structure_->MULTIPLE = false;
  structure_->DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...",
                           "", "Limpiar Sub-Arbol", "Agregar...", "Modificar...", "Borrar...", "Buscar...",
                           "Limpiar Búsqueda"});
  structure_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) { on_structure_click(node); };
  structure_->ADD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& node) { ADD_ITEM(node); };
  structure_->MOD_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& node) { MOD_ITEM(node); };
  structure_->DEL_BLK = [this](ui::TREEVIEW&, const ui::TreeNode& node) { DEL_ITEM(node); };

  accounts_ = std::make_unique<ui::TREEVIEW>(this, kAccounts);
  Add(accounts_.get());
  accounts_->MULTIPLE = false;
  accounts_->S_CARGO = true;
  accounts_->P_CARGO = std::string(kAccountWidth, 'X');
  accounts_->M_CARGO = kCargoMargin;
  accounts_->DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...",
                          "", "Limpiar Sub-Arbol", "", "", "", "Buscar...", "Limpiar Búsqueda"});

  const std::pair<int, void (B_FLUJO::*)()> steps[] = {
      {kUp, nullptr}, {kDown, nullptr}, {kHang, &B_FLUJO::HANG}, {kSpace, &B_FLUJO::SPACE},
      {kPrintStructure, &B_FLUJO::IMPRIMIR_ESTRUCTURA}, {kSaveShape, &B_FLUJO::GUARDAR_FORMA},
      {kDefaultShape, &B_FLUJO::FORMA_DEFECTO}, {kMissing, &B_FLUJO::FALTAN}, {kRepeated, &B_FLUJO::SOBRAN}};
  // The arrows have a null step because MOVE takes a direction, so the id is tested before the
  // step is called; any other row needs a real method. Id and step are copied into the lambda
  // since `steps` is gone by the time a button is pressed.
  for (const auto& [id, step] : steps) {
    ui::bind_button(*this, buttons_.emplace_back(), id, [this, id = id, step = step] {
      if (id == kUp || id == kDown) MOVE(id == kUp ? Direction::Up : Direction::Down);
      else (this->*step)();
    });
  }
}

void B_FLUJO::CONFIGBROW() {
  // The chart of accounts by parent, each account showing its code.
  ChartOfAccounts chart(NEGOCIO);
  // Adds the children of one account in sorted order and goes down through each of them. The depth
  // limit ends the recursion if the parents in the chart form a loop.
  std::function<void(const ui::TreeNode&, const std::string&, int)> add = [&](const ui::TreeNode& parent,
                                                                            const std::string& account, int depth) {
    if (depth > kMaxDepth) return;
    std::vector<std::string> children = chart.children(account);
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) {
      // An account that is its own parent would be added under itself again at each depth down to
      // the limit.
      if (child == account) continue;
      ui::NewItem item;
      item.cText = chart.description(child);
      item.xCargo = xb::Value(child);
      // Chart nodes carry their account text as first cargo, as the sub-accounts of the structure
      // do, and are marked with the same kind. HANG reads that text to know which account to hang.
      item.xCargo2 = xb::Value(double(int(NodeKind::SubAccount)));
      add(parent->AddLastChild(item), child, depth + 1);
    }
  };
  add(accounts_->GetRoot(), "", 0);
  accounts_->_TREE_NAME(company_name_);
  accounts_->REFRESH();
  LOAD_REPORTS();
}

// The code behind the combo's choice, or "" when there is none. It is read from the control each
// time, so it follows the combo at once, even before loaded_ has been replaced.
std::string B_FLUJO::report() const {
  const int at = selection(hwnd, kReports);
  return at >= 0 && std::size_t(at) < reports.size() ? reports[std::size_t(at)] : "";
}

// Refills the combo and marks the report whose code is `choose`. When it is found, the tree is
// left as it is and the caller decides whether to load it; when it is not, no report is current
// and the tree and combos are emptied.
void B_FLUJO::LOAD_REPORTS(const std::string& choose) {
  std::vector<std::pair<std::string, std::string>> list;  // description, code
  {
    data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
    dbf::Table& h = headers->table();
    data::walk_key_prefix(h, data::company_key(NEGOCIO), [&] {
      if (!h.deleted()) list.emplace_back(data::trimmed_field_text(h, "DESCRIP"), data::trimmed_field_text(h, "REPORTE"));
      return true;
    });
  }
  // Reports with the same description stay in the order of their keys, so the list looks the same
  // after each refill.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  SendDlgItemMessageA(hwnd, kReports, CB_RESETCONTENT, 0, 0);
  reports.clear();
  int chosen = -1;
  for (const auto& [description, code] : list) {
    // The size before the push is the position this report is about to take: the third one listed
    // is found while the size is 2.
    if (code == choose) chosen = int(reports.size());
    add_string(GetDlgItem(hwnd, kReports), description);
    reports.push_back(code);
  }
  select(hwnd, kReports, chosen);
  // Dropping loaded_ here makes need_report refuse further edits until a report is picked, and
  // LOAD_COMBOS then clears its lists and stops.
  if (chosen < 0) {
    loaded_.reset();
    structure_->GetRoot()->Kill();
    structure_->REFRESH();
    LOAD_COMBOS();
  }
}

// Copies a structure node and its branch into the tree. The first cargo is the item's code, the
// code of a hung account, or the account text of a sub-account; the second is the kind; the third
// is the account text. node_kind, node_code and on_structure_click depend on this layout.
void B_FLUJO::fill(const ui::TreeNode& parent, const StructureNode& node) {
  ui::NewItem item;
  item.cText = node.is_item() ? node.item.descrip : node.text;
  item.xCargo = node.is_item() ? xb::Value(double(node.item.codigo))
                : node.kind == NodeKind::Account ? xb::Value(double(node.account_code))
                                                 : xb::Value(node.account);
  item.xCargo2 = xb::Value(double(int(node.kind)));
  item.xCargo3 = xb::Value(node.account);
  const ui::TreeNode added = parent->AddLastChild(item);
  for (const auto& child : node.children) fill(added, *child);
}

// The open or closed state as it stands on screen, by kind and code, so that it survives a rebuild
// in which all the nodes are new. Sub-accounts are left out because they all have code 0 and would
// overwrite one another; what lies below them is still visited.
std::map<std::pair<int, int>, bool> B_FLUJO::opened_state() const {
  std::map<std::pair<int, int>, bool> state;
  std::function<void(const ui::TreeNode&)> walk = [&](const ui::TreeNode& node) {
    for (const auto& child : node->Children()) {
      const NodeKind kind = node_kind(child);
      if (kind != NodeKind::SubAccount) state[{int(kind), node_code(child)}] = child->IsOpened();
      walk(child);
    }
  };
  walk(structure_->GetRoot());
  return state;
}

// Opens the parents the state marks as open and closes the others, including those it does not
// know, such as an item just added. Sub-accounts are in no state map, so they end up closed. Nodes
// without children are left alone.
void B_FLUJO::apply_state(const ui::TreeNode& node, const std::map<std::pair<int, int>, bool>& state) {
  for (const auto& child : node->Children()) {
    const auto found = state.find({int(node_kind(child)), node_code(child)});
    if (child->IsParent()) {
      if (found != state.end() && found->second) structure_->OPEN_ITEM(child);
      else structure_->CLOSE_ITEM(child);
    }
    apply_state(child, state);
  }
}

// Loads the chosen report afresh and shows it with the expanded state stored in the tables,
// dropping whatever was opened on screen. reload is the counterpart that keeps the screen's state.
// If nothing loads, the tree stays empty.
void B_FLUJO::LOAD_BALANCE() {
  const WaitCursorScope wait;
  const std::string code = report();
  loaded_ = code.empty() ? std::nullopt : load_structure(NEGOCIO, code);
  structure_->GetRoot()->Kill();
  if (loaded_) {
    structure_->_TREE_NAME(loaded_->header.descrip);
    for (const auto& child : loaded_->root.children) fill(structure_->GetRoot(), *child);
    // The saved expanded state.
    std::map<std::pair<int, int>, bool> saved;
    // Builds the same kind and code keys as opened_state, so that apply_state can serve both the
    // stored shape and the one on screen.
    for_each_node(loaded_->root, [&](const StructureNode& n) {
      if (n.is_item()) saved[{int(n.kind), n.item.codigo}] = n.item.expandido;
      else if (n.kind == NodeKind::Account) saved[{int(n.kind), n.account_code}] = n.expandido;
    });
    apply_state(structure_->GetRoot(), saved);
  }
  structure_->REFRESH();
  set_text(hwnd, kAccountShown, "");
}

// Rebuilds the tree after a change in the tables and marks the node given. The state must be taken
// before Kill, since it is read from the nodes about to go. DEL_ITEM passes the root: find looks
// only below it, so nothing is marked afterwards.
void B_FLUJO::reload(NodeKind kind, int code) {
  auto state = opened_state();
  const std::string at = report();
  loaded_ = at.empty() ? std::nullopt : load_structure(NEGOCIO, at);
  structure_->GetRoot()->Kill();
  if (loaded_)
    for (const auto& child : loaded_->root.children) fill(structure_->GetRoot(), *child);
  apply_state(structure_->GetRoot(), state);
  if (const ui::TreeNode node = find(kind, code)) {
    // The node shown and chosen: every branch above it opened.
    for (ui::TREELINK* up = node->GetParent(); up && !up->IsRoot(); up = up->GetParent())
      structure_->OPEN_ITEM(up->shared_from_this());
    structure_->CLEAR_ALL();
    structure_->MARK_ITEM(*node);
  }
  structure_->REFRESH();
}

// Fills the two header choices from the items in loaded_ and keeps their codes in formulas and
// groups, position by position. It needs loaded_ to match the chosen report, so it runs after the
// structure has been loaded.
void B_FLUJO::LOAD_COMBOS() {
  SendDlgItemMessageA(hwnd, kFlujoBal, CB_RESETCONTENT, 0, 0);
  SendDlgItemMessageA(hwnd, kGrupoDist, CB_RESETCONTENT, 0, 0);
  formulas.clear();
  groups.clear();
  if (!loaded_) return;
  // The header as the tables hold it now (a move changes its choices).
  if (auto fresh = load_structure(NEGOCIO, report())) loaded_->header = fresh->header;
  // Stays -1 when the stored code is not among the items offered, for example when that item was
  // deleted, and the combo then shows no choice.
  int at_formula = -1, at_group = -1;
  for (const FlowItem* i : items_by_code(loaded_->root, [](const FlowItem& i) {
         return i.is_formula && i.t_formula == int(FormulaKind::Editable);
       })) {
    if (i->codigo == loaded_->header.flujo_bal) at_formula = int(formulas.size());
    add_string(GetDlgItem(hwnd, kFlujoBal), i->descrip);
    formulas.push_back(i->codigo);
  }
  for (const FlowItem* i : items_by_code(loaded_->root, [](const FlowItem& i) { return !i.is_formula; })) {
    if (i->codigo == loaded_->header.grupo_dist) at_group = int(groups.size());
    add_string(GetDlgItem(hwnd, kGrupoDist), i->descrip);
    groups.push_back(i->codigo);
  }
  select(hwnd, kFlujoBal, at_formula);
  select(hwnd, kGrupoDist, at_group);
}

// Searches depth first and stops at the first match; null when there is none. Sub-accounts share
// code 0, so this cannot tell them apart.
ui::TreeNode B_FLUJO::find(NodeKind kind, int code) const {
  ui::TreeNode found;
  std::function<void(const ui::TreeNode&)> walk = [&](const ui::TreeNode& node) {
    for (const auto& child : node->Children()) {
      if (found) return;
      if (node_kind(child) == kind && node_code(child) == code) found = child;
      else walk(child);
    }
  };
  walk(structure_->GetRoot());
  return found;
}

// The editor is held weakly: once its window is gone the lock fails and null is returned instead
// of a stale pointer.
ui::WDIAG* B_FLUJO::editor() const {
  const auto alive = editor_.lock();
  return alive ? *alive : nullptr;
}

// Exactly one marked node counts as a selection. None or several give null, and the callers then
// show their message.
ui::TreeNode B_FLUJO::selected(ui::TREEVIEW& tree) const {
  const std::vector<ui::TreeNode> marked = tree.GETLINKS();
  return marked.size() == 1 ? marked.front() : nullptr;
}

// The gate in front of the commands that work on a report. Both tests matter: a report can be
// chosen in the combo and still have failed to load, and callers go on to use loaded_ without
// checking it again.
bool B_FLUJO::need_report() {
  if (loaded_ && !report().empty()) return true;
  ui::XMESSAGE_BOX(hwnd, kChooseFlowReport, "Error", MB_ICONEXCLAMATION);
  return false;
}

// Shows the account behind the node clicked. A hung account keeps its text in the third cargo
// because the first holds its code; a sub-account has it in the first. Other kinds blank the
// field.
void B_FLUJO::on_structure_click(const ui::TreeNode& node) {
  const NodeKind kind = node_kind(node);
  std::string shown;
  if (kind == NodeKind::Account) shown = node->TreeItem().Getcargo(3).text_or("");
  else if (kind == NodeKind::SubAccount) shown = node->TreeItem().Getcargo().text_or("");
  set_text(hwnd, kAccountShown, shown);
}

// Moving trades the code of the node with that of a neighbour, which move_code reports in `other`.
// The tree is therefore rebuilt here and not with reload: the opened state is keyed by code and
// must be renamed before it is applied.
void B_FLUJO::MOVE(Direction d) {
  if (!need_report()) return;
  const ui::TreeNode node = selected(*structure_);
  const NodeKind kind = node_kind(node);
  if (!node || kind == NodeKind::Root || kind == NodeKind::SubAccount) {
    ui::XMESSAGE_BOX(hwnd, kOnlyItemsMove, "Atención");
    return;
  }
  const int code = node_code(node);
  int other = 0;
  const std::string refusal = move_code(NEGOCIO, report(), code, kind == NodeKind::Account, d, &other);
  if (!refusal.empty()) {
    ui::XMESSAGE_BOX(hwnd, refusal, "Atención");
    return;
  }
  // The opened state follows the codes: the two nodes traded theirs.
  auto state = opened_state();
  std::map<std::pair<int, int>, bool> swapped;
  const bool account = kind == NodeKind::Account;
  for (const auto& [key, open] : state) {
    // Only codes of the same numbering trade places. If group 7 trades with formula 5, the state
    // of group 7 moves to group 5 and that of formula 5 to formula 7, while hung account 7 keeps
    // its own.
    const bool same_table = (key.first == int(NodeKind::Account)) == account;
    int c = key.second;
    if (same_table && c == code) c = other;
    else if (same_table && c == other) c = code;
    swapped[{key.first, c}] = open;
  }
  const std::string at = report();
  loaded_ = load_structure(NEGOCIO, at);
  structure_->GetRoot()->Kill();
  if (loaded_)
    for (const auto& child : loaded_->root.children) fill(structure_->GetRoot(), *child);
  apply_state(structure_->GetRoot(), swapped);
  // The node moved now answers to the neighbour's code, so it is looked up by `other`; its old
  // code belongs to the neighbour.
  if (const ui::TreeNode moved = find(kind, other)) structure_->MARK_ITEM(*moved);
  structure_->REFRESH();
  LOAD_COMBOS();
}

// Needs one node marked in each tree: where to hang in the structure, and what to hang in the
// chart. The account goes in by its text and comes back with a code of its own, by which reload
// finds and marks it.
void B_FLUJO::HANG() {
  if (!need_report()) return;
  const ui::TreeNode group = selected(*structure_);
  if (!group) {
    ui::XMESSAGE_BOX(hwnd, kChooseGroup, "Atención");
    return;
  }
  const ui::TreeNode account = selected(*accounts_);
  if (!account || account->IsRoot()) {
    ui::XMESSAGE_BOX(hwnd, kChooseAccount, "Atención");
    return;
  }
  const NodeKind kind = node_kind(group);
  if (kind == NodeKind::Root) {
    ui::XMESSAGE_BOX(hwnd, kNotAtLevelZero, "Atención");
    return;
  }
  // Accounts hang under groups and formulas only: under anything else they would never load.
  if (kind != NodeKind::Group && kind != NodeKind::Formula) {
    ui::XMESSAGE_BOX(hwnd, kChooseGroup, "Atención");
    return;
  }
  const int code = hang_account(NEGOCIO, report(), node_code(group), account->TreeItem().Getcargo().text_or(""));
  reload(NodeKind::Account, code);
}

// Writes the spacer first and then opens its editor on it, so cancelling that editor leaves the
// spacer in the structure with the values it was added with.
void B_FLUJO::SPACE() {
  if (!need_report()) return;
  const ui::TreeNode node = selected(*structure_);
  if (!node || !holds_items(node_kind(node))) {
    ui::XMESSAGE_BOX(hwnd, kChooseGroup, "Atención");
    return;
  }
  const int code = add_spacer(NEGOCIO, report(), node_code(node));
  if (code == 0) return;
  // Replaces loaded_, so the new spacer can be looked up only after this call.
  reload(NodeKind::Spacer, code);
  if (const StructureNode* spacer = find_structure_node(loaded_->root, NodeKind::Spacer, code))
    track(ui::open_kept_window<E_FLUJO3>("E_FLUJO3", {}, *this, spacer->item));
}

// A window that did not open leaves the editor tracked before in place.
void B_FLUJO::track(ui::WDIAG* editor) {
  if (editor) editor_ = editor->self();
}

// Nothing is written yet: the editor gets a blank item that knows only its parent's code, 0 for
// the top level, and its SAVE adds it.
void B_FLUJO::ADD_ITEM(const ui::TreeNode& node) {
  if (!need_report()) return;
  const NodeKind kind = node_kind(node);
  if (!holds_items(kind)) {
    ui::XMESSAGE_BOX(hwnd, kNoGroupUnderAccount, "Atención");
    return;
  }
  FlowItem item;
  item.pointer = node_code(node);
  track(ui::open_kept_window<E_FLUJO>("E_FLUJO", {}, *this, 1, item));
}

// The kind decides the editor: flags for a hung account, lines for a spacer, the full dialog for
// groups and formulas. The editors take their data by value, so a later reload that replaces
// loaded_ does not touch what they hold.
void B_FLUJO::MOD_ITEM(const ui::TreeNode& node) {
  if (!need_report()) return;
  const NodeKind kind = node_kind(node);
  const StructureNode* found =
      kind == NodeKind::Root || kind == NodeKind::SubAccount ? nullptr : find_structure_node(loaded_->root, kind, node_code(node));
  if (!found) {
    ui::XMESSAGE_BOX(hwnd, kNotEditable, "Atención");
    return;
  }
  if (kind == NodeKind::Account)
    track(ui::open_kept_window<E_FLUJO2>("E_FLUJO2", {}, *this, found->account_code, found->text, found->p_expande,
                                         found->p_titulo));
  else if (kind == NodeKind::Spacer)
    track(ui::open_kept_window<E_FLUJO3>("E_FLUJO3", {}, *this, found->item));
  else
    track(ui::open_kept_window<E_FLUJO>("E_FLUJO", {}, *this, 2, found->item));
}

// A sub-account is refused because it has no row of its own here: it appears through the account
// hung above it. Hung accounts and items are deleted by separate calls, since the same number may
// exist in both.
void B_FLUJO::DEL_ITEM(const ui::TreeNode& node) {
  if (!need_report()) return;
  const NodeKind kind = node_kind(node);
  if (kind == NodeKind::Root) return;
  if (kind == NodeKind::SubAccount) {
    ui::XMESSAGE_BOX(hwnd, kInheritedAccount, "Advertencia");
    return;
  }
  if (!confirmed(hwnd, "Desea borrar el ítem: " + node->TreeItem().GetText(), "Advertencia")) return;
  const int code = node_code(node);
  if (kind == NodeKind::Account) {
    delete_hung_account(NEGOCIO, report(), code);
  } else {
    // Only lesser items call for the second question. A group with nothing but accounts under it
    // is deleted after the first one.
    const bool has_items = std::any_of(node->Children().begin(), node->Children().end(), [](const ui::TreeNode& c) {
      const NodeKind k = node_kind(c);
      return k == NodeKind::Group || k == NodeKind::Formula || k == NodeKind::Spacer;
    });
    if (has_items &&
        !confirmed(hwnd, "Este ítem tiene ítems menores.\rLos ítems menores también serán borradas.", "Advertencia"))
      return;
    delete_item(NEGOCIO, report(), code);
  }
  // The deleted node cannot be marked again, so none is asked for. The combos follow, as the item
  // may have been one of their choices.
  reload(NodeKind::Root, 0);
  LOAD_COMBOS();
}

// Saves what is open on screen, in two maps because items and hung accounts may share numbers.
// Spacers are left out. This is the state LOAD_BALANCE restores the next time the report is
// chosen.
void B_FLUJO::GUARDAR_FORMA() {
  if (!need_report()) return;
  if (!confirmed(hwnd, "Desea guardar la configuración del Arbol?", "Confirmación")) return;
  std::map<int, bool> items, accounts;
  for (const auto& [key, open] : opened_state()) {
    const NodeKind kind = static_cast<NodeKind>(key.first);
    if (kind == NodeKind::Account) accounts[key.second] = open;
    else if (kind == NodeKind::Group || kind == NodeKind::Formula) items[key.second] = open;
  }
  save_expanded(NEGOCIO, report(), items, accounts);
}

void B_FLUJO::FORMA_DEFECTO() {
  if (!need_report()) return;
  if (!confirmed(hwnd, "Desea recuperar la configuración del Arbol?", "Confirmación")) return;
  LOAD_BALANCE();
}

// Runs modally, which is why the handler may refer to the local text: the dialog has ended before
// this function returns.
void B_FLUJO::show_coverage(const std::vector<CoverageRow>& rows) {
  const std::string text = coverage_text(rows);
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), kCoverageDialog, [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
    if (msg == WM_INITDIALOG) {
      SetWindowTextA(h, kCoverageCaption);
      set_text(h, 501, text);
      return 1;
    }
    // The close box and Esc also arrive here, as IDCANCEL, so this one branch covers the ways to
    // close the dialog.
    if (msg == WM_COMMAND && (LOWORD(w) == IDCANCEL || LOWORD(w) == IDOK)) {
      EndDialog(h, LOWORD(w));
      return 1;
    }
    return 0;
  });
}

void B_FLUJO::FALTAN() {
  if (!need_report()) return;
  std::vector<CoverageRow> rows;
  {
    // The inner block ends the wait cursor before the dialog opens; otherwise it would last as
    // long as the user reads the list. SOBRAN does the same.
    const WaitCursorScope wait;
    rows = missing_accounts(NEGOCIO, report());
  }
  show_coverage(rows);
}

void B_FLUJO::SOBRAN() {
  if (!need_report()) return;
  std::vector<CoverageRow> rows;
  {
    const WaitCursorScope wait;
    rows = repeated_accounts(NEGOCIO, report());
  }
  show_coverage(rows);
}

// Prints the structure held in loaded_ without reading the tables again. When the printer setup
// returns false, nothing is printed.
void B_FLUJO::IMPRIMIR_ESTRUCTURA() {
  if (!need_report()) return;
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_structure(printer, loaded_->root, company_name_);
}

void B_FLUJO::ADD_REPORTE() {
  track(ui::open_kept_window<B_FLUJO2>("MOD_B_FLUJO", {}, *this, B_FLUJO2::Mode::Add, ReportHeader{}));
}

void B_FLUJO::MOD_REPORTE() {
  if (!need_report()) return;
  track(ui::open_kept_window<B_FLUJO2>("MOD_B_FLUJO", {}, *this, B_FLUJO2::Mode::Modify, loaded_->header));
}

void B_FLUJO::RECOD_REPORTE() {
  if (!need_report()) return;
  track(ui::open_kept_window<B_FLUJO2>("MOD_B_FLUJO", {}, *this, B_FLUJO2::Mode::Recode, loaded_->header));
}

void B_FLUJO::DEL_REPORTE() {
  if (!need_report()) return;
  if (ui::XMESSAGE_BOX(hwnd, "Desea borrar este reporte?", "Pregunta", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  delete_report(NEGOCIO, report());
  LOAD_REPORTS();
}

// Takes the messages the editors post and the combo choices. 0 means handled; an empty result
// leaves the message to the default processing.
std::optional<LRESULT> B_FLUJO::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  switch (msg) {
    case kReloadCombos:
      LOAD_COMBOS();
      return 0;
    case kReloadReports:
      LOAD_REPORTS(report());
      return 0;
    // The order counts: the combo must show the pending report before LOAD_BALANCE asks report()
    // for it, and LOAD_COMBOS lists the items of the structure just loaded.
    case kSelectReport:
      LOAD_REPORTS(pending_report);
      LOAD_BALANCE();
      LOAD_COMBOS();
      return 0;
    case WM_COMMAND: break;
    default: return std::nullopt;
  }
  if (HIWORD(w) != CBN_SELCHANGE) return std::nullopt;
  const int id = LOWORD(w);
  if (id == kReports) {
    LOAD_BALANCE();
    LOAD_COMBOS();
    return 0;
  }
  // These choices are stored as soon as they are made, with no accept button. loaded_->header is
  // not changed here; LOAD_COMBOS refreshes it from the tables when it next runs.
  if (id == kFlujoBal || id == kGrupoDist) {
    const std::vector<int>& codes = id == kFlujoBal ? formulas : groups;
    const int at = selection(hwnd, id);
    if (at >= 0 && std::size_t(at) < codes.size() && !report().empty())
      save_report_choice(NEGOCIO, report(), id == kFlujoBal ? ReportChoice::FlujoBal : ReportChoice::GrupoDist,
                         codes[std::size_t(at)]);
    return 0;
  }
  return std::nullopt;
}

B_FLUJO* open_B_FLUJO(HWND, const std::string& company) {
  return ui::open_kept_window<B_FLUJO>("B_FLUJO", {}, company);
}

// ---------------------------------------------------------------------------------------------
// The structure print

void print_structure(prn::PrinterFunction& p, const StructureNode& root, const std::string& company_name) {
  p._TITLE1("Estructura Flujo de Caja");
  p._TITLE2("Negocio: " + company_name);
  p._TITLE3("");
  p._TITLE4("");
  if (!p.START_DOC("Estr. de Flujo")) return;
  // Also handed to NEXT_PAGE, so that later pages get the same heading; it therefore works on the
  // printer it is given and places itself from the current row. The underline is for paper only.
  const auto heading = [](prn::PrinterFunction& pr) {
    pr.HEADER();
    pr.LETRAPB();
    pr.BEGIN_HEADER();
    const double row = pr.PRow + 1;
    pr.PRINTOUT(row, 0, xb::Value(std::string("Grupos y Flujos")));
    if (pr.EXCEL())
      for (int level = 2; level <= kSheetLevels; ++level)
        pr.PRINTOUT(row, (level - 1) * kSheetIndent, xb::Value("Nivel " + std::to_string(level)));
    pr.END_HEADER();
    if (!pr.EXCEL()) pr.SUBRAYA(row, 0, kHeaderWidth);
    pr.LETRAP();
    pr.PRINTOUT(row + 1, 0, xb::Value(std::string(" ")));
  };
  heading(p);
  // A node at level 3 starts at column 8 on paper and at column 20 on a sheet, the latter exactly
  // under "Nivel 3"; level 1 starts at column 0 in both.
  const double indent = p.EXCEL() ? kSheetIndent : kPaperIndent;
  std::function<void(const StructureNode&)> print = [&](const StructureNode& node) {
    for (const auto& child : node.children) {
      // Once printing may not go on, this call returns and the enclosing ones stop at their own
      // next test, so the whole recursion winds down without further output.
      if (!p.CANPRINT()) return;
      const std::string text = child->is_item() ? child->item.descrip : child->text;
      // Nodes with children are set in the heading's letter, leaves in the plain one. The plain
      // letter is restored right after the line, so that it does not carry over to what follows.
      if (child->children.empty()) p.LETRAP();
      else p.LETRAPB();
      p.PRINTOUT(p.PRow + 1, (child->level - 1) * indent, xb::Value(text));
      p.LETRAP();
      p.NEXT_PAGE(heading, false, 95.0 / 90.0);
      print(*child);
    }
  };
  print(root);
  // Reached after a stopped print too, because the recursion simply returns. When START_DOC fails
  // there is no document to end and it is skipped.
  p.RESETPRINT(false, false);
}

// ---------------------------------------------------------------------------------------------
// The editors

DesignerEditor::DesignerEditor(B_FLUJO& designer) : designer_(designer) {}
DesignerEditor::~DesignerEditor() = default;

// Accept closes the editor only if SAVE returns true. On false the window stays open with what was
// typed, so the user can correct it.
void DesignerEditor::BindControls() {
  ui::bind_button(*this, buttons_.emplace_back(), kAccept, [this] {
    if (SAVE()) TERMINAR();
  });
  ui::bind_button(*this, buttons_.emplace_back(), kCancel, [this] { TERMINAR(); });
  bind_editor();
}

// Disabling the designer makes the editor behave as modal without a loop of its own, and keeps the
// structure from being changed by hand underneath it. ONNCDESTROY is the matching half.
void DesignerEditor::CONFIGBROW() {
  EnableWindow(designer_.hwnd, FALSE);
  fill_editor();
}

// Runs however the editor ends, so the designer is enabled again after a cancel too. The designer
// may itself be closing, hence the window test. The combos are refreshed by a posted message,
// handled once this destruction is over.
void DesignerEditor::ONNCDESTROY() {
  if (designer_.hwnd && IsWindow(designer_.hwnd)) {
    EnableWindow(designer_.hwnd, TRUE);
    PostMessageA(designer_.hwnd, kReloadCombos, 0, 0);
  }
  WDIAG::ONNCDESTROY();
}

// --- E_FLUJO

E_FLUJO::E_FLUJO(B_FLUJO& designer, int mode, FlowItem item)
    : DesignerEditor(designer), mode_(mode), item_(std::move(item)) {}

// The buttons build the formula one token at a time. Those that add go through append, which can
// refuse a token that does not fit; erase takes the last token off whole, so a reference goes with
// its brackets.
void E_FLUJO::bind_editor() {
  const std::pair<int, std::function<void()>> tokens[] = {
      {kOpen, [this] { append(FormulaToken::Open, "("); }},
      {kClose, [this] { append(FormulaToken::Close, ")"); }},
      {kPlus, [this] { append(FormulaToken::Operator, "+"); }},
      {kMinus, [this] { append(FormulaToken::Operator, "-"); }},
      {kTimes, [this] { append(FormulaToken::Operator, "*"); }},
      {kDivide, [this] { append(FormulaToken::Operator, "/"); }},
      {kAppendNumber,
       [this] {
         const std::string number = formula_number_text(ui::numeric_field_value(GetDlgItem(hwnd, kNumber)));
         if (!number.empty()) append(FormulaToken::Number, number);
       }},
      {kErase,
       [this] {
         std::string f = formula_text();
         remove_last_formula_token(f);
         set_text(hwnd, kFormula, f);
       }},
      {kAppendGroup,
       [this] {
         // The list shows descriptions, but the formula needs the id, taken from ids_ at the same
         // position: an item with id VTA is added as <VTA>. With nothing chosen, nothing is added.
         const LRESULT at = SendDlgItemMessageA(hwnd, kGroupList, LB_GETCURSEL, 0, 0);
         if (at >= 0 && std::size_t(at) < ids_.size()) append(FormulaToken::Reference, "<" + ids_[std::size_t(at)] + ">");
       }},
  };
  for (const auto& [id, step] : tokens) ui::bind_button(*this, buttons_.emplace_back(), id, step);
  ONLYNUMBER(GetDlgItem(hwnd, kNumber), "999,999,999.99");
}

// Shows the item and fills the lists from the designer's structure. Without a structure, the
// distribution combo has just its first entry and the group list stays empty.
void E_FLUJO::fill_editor() {
  const StructureNode* root = designer_.structure() ? &designer_.structure()->root : nullptr;
  set_text(hwnd, kDescription, item_.descrip);
  set_text(hwnd, kFormula, item_.formula);
  set_text(hwnd, kId, item_.id);
  SendDlgItemMessageA(hwnd, kId, EM_LIMITTEXT, kIdWidth, 0);
  const std::pair<int, bool> boxes[] = {
      {kIsFormula, item_.is_formula},  {kOpposite, item_.opuesto},      {kNoAnalysis, item_.no_analiza},
      {kNoExpanded, item_.p_expande},  {kVirtual, item_.virtual_line},  {kOnlyTitle, item_.p_titulo},
      {kOppositeAmount, item_.opuesto2}, {kOppositePercent, item_.opuesto3}};
  for (const auto& [id, on] : boxes) check(hwnd, id, on);
  for (const char* text : {"Fórmula Editable", "Saldos Bancarios Iniciales", "Saldos Bancarios Finales"})
    add_string(GetDlgItem(hwnd, kKind), text);
  // The value is stored counting from 1 and the combo counts from 0, so a stored 2 selects "Saldos
  // Bancarios Iniciales". SAVE adds the 1 back.
  select(hwnd, kKind, clamp_choice(item_.t_formula, 1, 3));
  for (const char* text : {"Sin Resaltado", "Doble Línea", "Cuadro Gris", "Cuadro Blanco"})
    add_string(GetDlgItem(hwnd, kHighlight), text);
  select(hwnd, kHighlight, clamp_choice(item_.t_resalta, 1, 4));
  for (const char* text : {"Normal", "Bold"}) add_string(GetDlgItem(hwnd, kFont), text);
  select(hwnd, kFont, clamp_choice(item_.t_letra, 0, 1));

  add_string(GetDlgItem(hwnd, kDistribution), kNoGroupChosen);
  // Kept level with the combo: entry 0 stands for no group and has -1 as its code. A stored code
  // that is not among the items offered also selects entry 0.
  distributions_ = {-1};
  int at = 0;
  if (root)
    for (const FlowItem* i : items_by_code(*root, [](const FlowItem& i) { return !i.id.empty(); })) {
      if (i->codigo == item_.distribuye) at = int(distributions_.size());
      add_string(GetDlgItem(hwnd, kDistribution), i->descrip);
      distributions_.push_back(i->codigo);
    }
  select(hwnd, kDistribution, at);
  add_string(GetDlgItem(hwnd, kDistribution2), kNoGroupChosen);
  for (const std::string& name : factor_names(designer_.NEGOCIO)) add_string(GetDlgItem(hwnd, kDistribution2), name);
  select(hwnd, kDistribution2, clamp_choice(item_.distrib2, 0, 9));

  // A formula refers to groups by id, so only items that have one and are not formulas themselves
  // are listed. ids_ grows with the list box, line by line.
  if (root)
    for (const FlowItem* i : items_by_code(*root, [](const FlowItem& i) { return !i.is_formula && !i.id.empty(); })) {
      const std::string line = i->descrip + "   (" + i->id + ")";
      SendDlgItemMessageA(hwnd, kGroupList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      ids_.push_back(i->id);
    }
  set_text(hwnd, kNumber, "0.00");
  // Comes last because it reads the formula box and the kind combo, which must already show the
  // item's values.
  enable_formula();
}

std::string E_FLUJO::formula_text() const { return text_of(hwnd, kFormula); }

// Works on a copy of the text: when the token is refused the message is shown and the field keeps
// its previous formula.
void E_FLUJO::append(FormulaToken kind, const std::string& text) {
  std::string f = formula_text();
  const std::string refusal = append_formula_token(f, kind, text);
  if (!refusal.empty()) {
    ui::XMESSAGE_BOX(hwnd, refusal, "Error", MB_ICONEXCLAMATION);
    return;
  }
  set_text(hwnd, kFormula, f);
}

// The formula and its buttons need both the formula box and the editable kind; the kind combo and
// the opposite box need just the first. Disabling does not clear the text, so switching the kind
// and back brings the formula back as typed.
void E_FLUJO::enable_formula() {
  const bool formula = checked(hwnd, kIsFormula);
  const bool editable = formula && selection(hwnd, kKind) + 1 == int(FormulaKind::Editable);
  for (int id : {int(kFormula), int(kNumber), int(kOpen), int(kClose), int(kPlus), int(kMinus), int(kTimes),
                 int(kDivide), int(kAppendNumber), int(kErase), int(kAppendGroup)})
    EnableWindow(GetDlgItem(hwnd, id), editable);
  EnableWindow(GetDlgItem(hwnd, kKind), formula);
  EnableWindow(GetDlgItem(hwnd, kOpposite), formula);
}

// Checks the description and the id before anything is written, then saves and has the designer
// rebuild its tree with the item marked.
bool E_FLUJO::SAVE() {
  const std::string description = xb::alltrim(text_of(hwnd, kDescription));
  if (description.empty()) {
    ui::XMESSAGE_BOX(hwnd, kNeedDescription, "Atención");
    return false;
  }
  const std::string id = xb::alltrim(text_of(hwnd, kId));
  if (!valid_formula_id(id)) {
    ui::XMESSAGE_BOX(hwnd, kBadId, "Atención");
    return false;
  }
  // Starting from the item as opened keeps what the dialog has no field for, such as the parent
  // code set by ADD_ITEM.
  FlowItem i = item_;
  i.descrip = description;
  i.id = id;
  i.is_formula = checked(hwnd, kIsFormula);
  i.tipo = 0;
  // With nothing chosen, selection gives -1, which is raised to 0 and stored as 1, the first kind.
  // The highlight is treated the same way; the letter is stored from 0 and gets no 1 added.
  i.t_formula = std::max(0, selection(hwnd, kKind)) + 1;
  i.formula = i.is_formula && i.t_formula == int(FormulaKind::Editable) ? formula_text() : std::string();
  i.opuesto = checked(hwnd, kOpposite);
  i.no_analiza = checked(hwnd, kNoAnalysis);
  i.p_expande = checked(hwnd, kNoExpanded);
  i.virtual_line = checked(hwnd, kVirtual);
  i.p_titulo = checked(hwnd, kOnlyTitle);
  i.opuesto2 = checked(hwnd, kOppositeAmount);
  i.opuesto3 = checked(hwnd, kOppositePercent);
  i.t_resalta = std::max(0, selection(hwnd, kHighlight)) + 1;
  i.t_letra = std::max(0, selection(hwnd, kFont));
  const int d = selection(hwnd, kDistribution);
  i.distribuye = d >= 0 && std::size_t(d) < distributions_.size() ? distributions_[std::size_t(d)] : -1;
  i.distrib2 = std::max(0, selection(hwnd, kDistribution2));
  // Returns the item's code, which for a new item is known only now, or 0 when it was not saved;
  // the editor then stays open.
  const int code = save_item(designer_.NEGOCIO, designer_.report(), i, mode_ == 1);
  if (code == 0) return false;
  item_ = i;
  item_.codigo = code;
  // The kind is taken from the box as saved, not from the item as opened, because the user may
  // have turned a group into a formula and the node would not be found under its old kind.
  designer_.reload(i.is_formula ? NodeKind::Formula : NodeKind::Group, code);
  return true;
}

std::optional<LRESULT> E_FLUJO::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  if ((id == kIsFormula && code == BN_CLICKED) || (id == kKind && code == CBN_SELCHANGE)) {
    enable_formula();
    return 0;
  }
  return std::nullopt;
}

// --- E_FLUJO2

E_FLUJO2::E_FLUJO2(B_FLUJO& designer, int code, std::string text, bool p_expande, bool p_titulo)
    : DesignerEditor(designer), code_(code), text_(std::move(text)), p_expande_(p_expande), p_titulo_(p_titulo) {}

// The description is shown for reference: it is the account's, and SAVE writes the two flags
// alone.
void E_FLUJO2::fill_editor() {
  set_text(hwnd, kDescription, text_);
  check(hwnd, kNoExpanded, p_expande_);
  check(hwnd, kOnlyTitle, p_titulo_);
}

bool E_FLUJO2::SAVE() {
  save_account_flags(designer_.NEGOCIO, designer_.report(), code_, checked(hwnd, kNoExpanded), checked(hwnd, kOnlyTitle));
  designer_.reload(NodeKind::Account, code_);
  return true;
}

// --- E_FLUJO3

E_FLUJO3::E_FLUJO3(B_FLUJO& designer, FlowItem item) : DesignerEditor(designer), item_(std::move(item)) {}

void E_FLUJO3::bind_editor() { ONLYNUMBER(GetDlgItem(hwnd, kSpaces), "99.9"); }

// The picture pads the number to its full width, so the blanks are trimmed: 1.5 comes out as "
// 1.5" and is shown as "1.5".
void E_FLUJO3::fill_editor() {
  set_text(hwnd, kSpaces, xb::alltrim(xb::transform(xb::Value(item_.espacios), "99.9")));
  for (const char* text : {"Sólo Espacios en Blanco", "Dibujar Línea Divisoria Simple", "Dibujar Línea Divisoria Doble"})
    add_string(GetDlgItem(hwnd, kKind), text);
  select(hwnd, kKind, clamp_choice(item_.t_espacio, 1, 3));
  set_text(hwnd, kLine1, item_.lineas[0]);
  set_text(hwnd, kLine2, item_.lineas[1]);
  set_text(hwnd, kLine3, item_.lineas[2]);
}

// The spacer already exists when this editor opens, so it is rewritten and not added, and it keeps
// its code.
bool E_FLUJO3::SAVE() {
  FlowItem i = item_;
  i.espacios = ui::numeric_field_value(GetDlgItem(hwnd, kSpaces));
  i.t_espacio = std::max(0, selection(hwnd, kKind)) + 1;
  // Only the trailing blanks are cut: leading ones place the text within the line and are kept.
  i.lineas = {xb::rtrim(text_of(hwnd, kLine1)), xb::rtrim(text_of(hwnd, kLine2)), xb::rtrim(text_of(hwnd, kLine3))};
  if (save_item(designer_.NEGOCIO, designer_.report(), i, false) == 0) return false;
  designer_.reload(NodeKind::Spacer, i.codigo);
  return true;
}

// --- B_FLUJO2

B_FLUJO2::B_FLUJO2(B_FLUJO& designer, Mode mode, ReportHeader header)
    : DesignerEditor(designer), mode_(mode), header_(std::move(header)) {}

void B_FLUJO2::bind_editor() {
  ONLYNUMBER(GetDlgItem(hwnd, kAdjustment), "999.99");
  SendDlgItemMessageA(hwnd, kCode, EM_LIMITTEXT, kReportWidth, 0);
}

// Modify locks the code, as changing it is the task of Recode, which in turn leaves the code as
// the one field to type in. Add leaves all of them open.
void B_FLUJO2::fill_editor() {
  set_text(hwnd, kCode, header_.reporte);
  set_text(hwnd, kDescription, header_.descrip);
  // Counts on the four title fields having consecutive control ids.
  for (int n = 0; n < 4; ++n) set_text(hwnd, kTitle1 + n, header_.titulos[std::size_t(n)]);
  set_text(hwnd, kAdjustment, xb::alltrim(xb::transform(xb::Value(header_.ajuste), "999.99")));
  check(hwnd, kOpposite, header_.opuesto);
  if (mode_ == Mode::Modify) {
    EnableWindow(GetDlgItem(hwnd, kCode), FALSE);
    set_text(hwnd, kTitle2, kReservedTitle);
    EnableWindow(GetDlgItem(hwnd, kTitle2), FALSE);
  } else if (mode_ == Mode::Recode) {
    for (int id : {int(kDescription), int(kTitle1), int(kTitle2), int(kTitle3), int(kTitle4), int(kAdjustment),
                   int(kOpposite)})
      EnableWindow(GetDlgItem(hwnd, id), FALSE);
  }
}

// Recode and the other two modes take separate paths but report alike: an empty refusal means
// done, any other text is shown and keeps the editor open.
bool B_FLUJO2::SAVE() {
  const std::string code = xb::alltrim(text_of(hwnd, kCode));
  std::string refusal;
  if (mode_ == Mode::Recode) {
    // Typing the same code again counts as done without touching the tables.
    refusal = code == header_.reporte ? std::string() : recode_report(designer_.NEGOCIO, header_.reporte, code);
  } else {
    ReportHeader h = header_;
    if (mode_ == Mode::Add) h.reporte = code;
    h.descrip = xb::alltrim(text_of(hwnd, kDescription));
    for (int n = 0; n < 4; ++n) h.titulos[std::size_t(n)] = xb::rtrim(text_of(hwnd, kTitle1 + n));
    // The adjustment as typed, its thousands commas taken out.
    h.ajuste = ui::numeric_field_value(GetDlgItem(hwnd, kAdjustment));
    h.opuesto = checked(hwnd, kOpposite);
    refusal = save_report(designer_.NEGOCIO, h, mode_ == Mode::Add);
  }
  if (!refusal.empty()) {
    ui::XMESSAGE_BOX(hwnd, refusal, "Atención");
    return false;
  }
  // Set before the message is posted, since the designer reads it when handling that message.
  // Modify cannot change the code, so it uses the original; the other modes use the one typed.
  designer_.pending_report = mode_ == Mode::Modify ? header_.reporte : code;
  // Posted and not sent, so the reload runs after SAVE has returned. It is queued ahead of the
  // kReloadCombos posted when the editor closes, so the report is loaded by the time that one
  // refreshes the combos.
  PostMessageA(designer_.hwnd, kSelectReport, 0, 0);
  return true;
}

}  // namespace cashflow
