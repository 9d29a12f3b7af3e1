/*
 * Lets the user pick an account or a budget item and reports its code to the window that asked.
 * VIEW_CAT offers the whole chart as a tree, while VIEW_CAT2 and VIEW_PARTIDAS pair a grid with a
 * tree that narrows it. Tree nodes show a description and carry the code as cargo, so handlers
 * take the code from the node and never from its text. Both account pickers bring the account
 * levels up to date before they load, and open_account_picker chooses between them by the
 * company's setting.
 */
#include "app/masters/tree_pickers.h"

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/masters/grid_fields.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/session.h"
#include "core/ui/app.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/controls.h"
#include "core/ui/wait.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kCatDialog[] = "VIEW_CAT";
constexpr char kCat2Dialog[] = "VIEW_CAT2";
constexpr char kItemsDialog[] = "VIEW_PARTIDAS";
// The bitmap also serves as state: load_account_tree gives it to blocked accounts and
// VIEW_CAT::choose refuses the nodes that have it.
constexpr int kBlockedBitmap = 2;

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// The description in the session's language.
const char* description_field() { return XIDIOMA == 1 ? "DESCRIP" : "DESCRIP2"; }

// Reads back the code that item() stored in the node. Trailing blanks are dropped as in text(), so
// the two can be compared directly.
std::string code_of(const ui::TreeNode& n) { return xb::rtrim(n->TreeItem().Getcargo(1).text_or("")); }

// The account levels recomputed under the wait window when the company's chart needs it.
}  // namespace

// The levels are updated whether or not the wait window can be shown; without a live main window
// only the progress texts are left out.
void keep_levels(const std::string& company, bool search_fields) {
  if (!levels_needed(company, search_fields)) return;
  ui::WAIT wait;
  const bool shown = ui::frame() && IsWindow(ui::frame()->hwnd) && wait.NEW();
  if (shown) wait.PUT_TEXT("Actualizando niveles...");
  update_levels(company, search_fields, [&](const std::string& account) {
    if (shown) wait.PUT_TEXT(std::nullopt, account, std::nullopt, std::nullopt, false);
  });
  if (shown) wait.STOP();
}

namespace {

// The tree's common looks: the code beside the text, one mark at a time.
void set_up_tree(ui::TREEVIEW& tree, const std::string& name, int margin, const std::string& picture) {
  tree._TREE_NAME(name);
  tree.S_CARGO = true;
  tree.P_CARGO = picture;
  tree.J_CARGO = 0;
  tree.M_CARGO = margin;
  tree.MULTIPLE = false;
  tree.DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...", "",
                    "Limpiar Sub-Arbol", "", "", "", "Buscar...", "Limpiar Busqueda"});
}

ui::NewItem item(const std::string& shown, const std::string& code, int bitmap = 1) {
  ui::NewItem n;
  n.cText = shown;
  n.xCargo = xb::Value(code);
  n.nBitmap = bitmap;
  return n;
}

// Shared by both account pickers, so the parent gets the same property and messages whichever of
// them is opened.
PickerReport account_report() {
  PickerReport r;
  r.property = "S_CUENTA";
  r.code_field = "CUENTA";
  r.on_choice = {{kMsgAccountPicked}};
  r.on_close = {{kMsgAccountPickerClosed}};
  return r;
}

}  // namespace

// --- VIEW_CAT

VIEW_CAT::VIEW_CAT(PickerParent& parent, std::string company)
    : company_(std::move(company)), reporter_(parent, account_report()) {}

VIEW_CAT::~VIEW_CAT() = default;

void VIEW_CAT::BindControls() {
  tree_ = std::make_unique<ui::TREEVIEW>(this, kPickerTree);
  Add(tree_.get());
  const std::optional<data::CompanyRecord> c = data::read_company(company_);
  // The company's offset widens the margin: with a tree_off of 4 it is 16, and without a company
  // record it stays at 12.
  set_up_tree(*tree_, "Catálogo Contable", 12 + (c ? c->tree_off : 0), std::string(15, 'X'));
  tree_->F_Cursor = true;
  tree_->ONLY_LEAFS = true;
  // Copies the node's code and description into the two fields. The root stands for no account, so
  // it leaves them as they were.
  tree_->MOVE_FLOAT = [this](ui::TREEVIEW&, int, int, const ui::TreeNode& n) {
    if (!n || n->IsRoot()) return;
    SetDlgItemTextA(hwnd, kPickerAccount, code_of(n).c_str());
    SetDlgItemTextA(hwnd, kPickerDescription, n->TreeItem().GetText().c_str());
  };
  tree_->L_BTN2BLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) { choose(n); };
}

void VIEW_CAT::CONFIGBROW() {
  // The search fields are not asked for, because this tree is built from each account's parent and
  // does not read SEARCH_N1 or SEARCH_N2.
  keep_levels(company_, false);
  load();
  reporter_.opened();
}

void VIEW_CAT::load() {
  // The old nodes go first, so loading again does not show the accounts twice.
  tree_->GetRoot()->Kill();
  load_account_tree(tree_->GetRoot(), company_);
  tree_->EXPAND(1);
  tree_->REFRESH();
}

void load_account_tree(const ui::TreeNode& root, const std::string& company_code) {
  const std::optional<data::CompanyRecord> c = data::read_company(company_code);
  // An account is hidden only when the company's flag and its own NOSHOW are both 1.
  const bool hide = c && c->noshow == 1;
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS2"));
  dbf::Table& t = accounts->table();
  const std::string company = data::company_key(company_code);
  // Codes already placed. A code stored twice is shown once, and an account that turns up again
  // below itself cannot make the recursion endless.
  std::set<std::string> met;
  // The children of `parent` under `node`, and theirs below them.
  std::function<void(const ui::TreeNode&, const std::string&)> add_children = [&](const ui::TreeNode& node,
                                                                                const std::string& parent) {
    struct Child {
      std::string code, shown;
      bool blocked;
    };
    // The children are collected before any is descended into, because the recursion moves the
    // same table's position and would upset the walk in progress.
    std::vector<Child> children;
    // The parent is padded to 15 places, so the children of "11" are not mixed with those of
    // "110". The first call passes an empty parent, whose 15 blanks find the top accounts.
    data::walk_key_prefix(t, company + xb::padr(parent, 15), [&] {
      // A hidden account is not descended into either, so the accounts below it stay out of the
      // tree.
      if (!(hide && t.get("NOSHOW").number() == 1))
        children.push_back({text(t, "CUENTA"), text(t, description_field()), t.get("BLOQUEADO").number() == 1});
      return true;
    });
    for (const Child& ch : children) {
      // An empty code would give the same key as the top level and list it again beneath itself,
      // so it is skipped.
      if (ch.code.empty() || !met.insert(ch.code).second) continue;
      const ui::TreeNode n = node->AddLastChild(item(ch.shown, ch.code, ch.blocked ? kBlockedBitmap : 1));
      add_children(n, ch.code);
    }
    if (node->IsParent()) node->GetFirstChild()->SORT(1, true);
  };
  add_children(root, "");
}

void VIEW_CAT::choose(const ui::TreeNode& node) {
  // Only leaves can be chosen. The last test ignores a further double click once a choice has been
  // reported.
  if (!node || node->IsRoot() || node->IsParent() || reporter_.chosen()) return;
  if (node->TreeItem().BitMap() == kBlockedBitmap) {
    error_box("Esta Cuenta se encuentra bloqueada!");
    return;
  }
  // The choice is recorded before the window closes, so it is already known when ONNCDESTROY tells
  // the reporter of the close.
  reporter_.choose(code_of(node));
  TERMINAR();
}

void VIEW_CAT::ONNCDESTROY() {
  reporter_.closed();
  WDIAG::ONNCDESTROY();
}

VIEW_CAT* open_VIEW_CAT(PickerParent& parent, const std::string& company) {
  return ui::open_kept_window<VIEW_CAT>(kCatDialog, {}, parent, company);
}

// --- VIEW_CAT2

namespace {

ListLayout cat2_layout() {
  ListLayout l;
  l.dialog = kCat2Dialog;
  l.table = l.order = "CUENTAS";
  l.grid = 701;
  l.close_button = IDCANCEL;
  l.columns = {{"Cuenta", "CUENTA", "", "CUENTAS"}, {"Descripción", description_field(), "", "CUEN_DES"}};
  return l;
}

}  // namespace

VIEW_CAT2::VIEW_CAT2(PickerParent& parent, std::string company)
    : Picker(parent, std::move(company), cat2_layout(), account_report()) {}

VIEW_CAT2::~VIEW_CAT2() = default;

void VIEW_CAT2::BindControls() {
  Picker::BindControls();
  tree_ = std::make_unique<ui::TREEVIEW>(this, kPickerTree);
  Add(tree_.get());
  const std::optional<data::CompanyRecord> c = data::read_company(company());
  set_up_tree(*tree_, "Niveles Básicos", 12 + (c ? c->tree_off : 0), std::string(15, 'X'));
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) {
    if (n) show_under(n);
  };
}

void VIEW_CAT2::CONFIGBROW() {
  // Here the search fields are needed: the tree takes parents from SEARCH_N1, and the grid's
  // filter compares SEARCH_N1 or SEARCH_N2.
  keep_levels(company(), true);
  Picker::CONFIGBROW();
  // The accounts of levels 1 and 2, each under its parent.
  data::ScopedTable accounts(USE(nullptr, "CUENTAS", "CUENTAS"));
  dbf::Table& t = accounts->table();
  struct Node {
    std::string code, shown, parent;
  };
  // The two levels are gathered apart so that every first-level node exists before a second-level
  // one looks for its parent, whatever order the table gives. Deeper accounts appear only in the
  // grid.
  std::vector<Node> first, second;
  data::walk_key_prefix(t, data::company_key(company()), [&] {
    const int nivel = int(t.get("NIVEL").number());
    if (nivel == 1) first.push_back({text(t, "CUENTA"), text(t, description_field()), ""});
    if (nivel == 2) second.push_back({text(t, "CUENTA"), text(t, description_field()), text(t, "SEARCH_N1")});
    return true;
  });
  tree_->GetRoot()->Kill();
  std::map<std::string, ui::TreeNode> placed;
  for (const Node& n : first) placed[n.code] = tree_->GetRoot()->AddLastChild(item(n.shown, n.code));
  for (const Node& n : second) {
    // An account whose SEARCH_N1 matches no first-level node goes under the root instead of being
    // left out.
    const auto parent = placed.find(n.parent);
    (parent == placed.end() ? tree_->GetRoot() : parent->second)->AddLastChild(item(n.shown, n.code));
  }
  tree_->EXPAND(1);
  tree_->REFRESH();
}

// Narrows the grid to the accounts below the node. Clicking "1" under the root keeps rows whose
// SEARCH_N1 is "1"; clicking its child "11" keeps those whose SEARCH_N2 is "11". The root removes
// the filter.
void VIEW_CAT2::show_under(const ui::TreeNode& node) {
  if (node->IsRoot()) {
    grid()._Set_bFilter(nullptr);
  } else {
    const bool first_level = node->GetParent() && node->GetParent()->IsRoot();
    const std::string field = first_level ? "SEARCH_N1" : "SEARCH_N2";
    const std::string code = code_of(node);
    // The field and the code are captured by value because the grid calls the filter long after
    // this method has returned.
    grid()._Set_bFilter([this, field, code](std::uint32_t) { return text(rows(), field.c_str()) == code; });
  }
  refresh();
}

// The grid's current row comes first and is refused with a message if account_refusal objects.
// With no current row, for example when the filter leaves none, the code comes from the tree's
// first linked node other than the root.
std::optional<std::string> VIEW_CAT2::current_code() {
  if (has_current()) {
    const std::string code = text(rows(), "CUENTA");
    if (const std::string refusal = account_refusal(company(), code); !refusal.empty()) {
      error_box(refusal);
      return std::nullopt;
    }
    return code;
  }
  for (const ui::TreeNode& n : tree_->GETLINKS())
    if (!n->IsRoot()) return code_of(n);
  error_box("Debe seleccionar una Cuenta válida...");
  return std::nullopt;
}

VIEW_CAT2* open_VIEW_CAT2(PickerParent& parent, const std::string& company) {
  return ui::open_kept_window<VIEW_CAT2>(kCat2Dialog, {}, parent, company);
}

HWND open_account_picker(PickerParent& parent, const std::string& company) {
  const std::optional<data::CompanyRecord> c = data::read_company(company);
  ui::WDIAG* picker = nullptr;
  // Only the value 1 selects the full tree; any other value, or a company that cannot be read,
  // opens the grid with the two-level tree.
  if (c && c->view_cat == 1)
    picker = open_VIEW_CAT(parent, company);
  else
    picker = open_VIEW_CAT2(parent, company);
  return picker ? picker->hwnd : nullptr;
}

// --- VIEW_PARTIDAS

namespace {

constexpr int kBudgetYear = 601;  // "Años Presupuesto:"
constexpr int kYearInUse = 602;   // "Año en Uso:"
constexpr int kExtraGrid = 702;

ListLayout items_layout() {
  ListLayout l;
  l.dialog = kItemsDialog;
  l.table = "PARTIDAS";
  l.order = "PARTIDA2";
  l.grid = 701;
  l.close_button = IDCANCEL;
  l.columns = {{"Código", "CODIGO", "", "PARTIDA2"},
               {"Año", "ANO", "9999", ""},
               {"Descrip", "DESCRIP", "", ""},
               {"Monto", "MONTO", "999,999,999,999.99", ""}};
  return l;
}

// The same four-digit form goes into the combos and the index key, so 987 would be "0987" in both.
std::string year_text(int year) { return xb::strzero(xb::Value(double(year)), 4); }

}  // namespace

// The report is built by a lambda called on the spot because the base class needs it complete,
// with the message the caller asked for, before this class has any members.
VIEW_PARTIDAS::VIEW_PARTIDAS(PickerParent& parent, std::string company, int year, UINT message)
    : Picker(parent, std::move(company), items_layout(), [&] {
        PickerReport r;
        r.property = "XPARTIDA";
        r.code_field = "CODIGO";
        r.on_choice = {{message, 1, 1}};
        r.disable_parent = true;
        return r;
      }()),
      year_(year) {}

VIEW_PARTIDAS::~VIEW_PARTIDAS() = default;

void VIEW_PARTIDAS::ABRIRBASES() {
  Picker::ABRIRBASES();
  extra_table_ = Use("DET_PART", "DET_PART");
}

void VIEW_PARTIDAS::BindControls() {
  Picker::BindControls();
  tree_ = std::make_unique<ui::TREEVIEW>(this, kPickerTree);
  Add(tree_.get());
  set_up_tree(*tree_, "Tipos de Partidas", 8, std::string(8, 'X'));
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& n, bool) {
    if (n) show_kind(n);
  };
  bind_grid(*this, extra_grid_, kExtraGrid, extra_table_, kItemsDialog);
  // A double click shows the item's extraordinary budgets instead of choosing it.
  grid().Double_Block = [this](std::uint32_t, int) { show_extraordinary(); };
  // Moving to another row hides the extraordinary budgets, which would otherwise still be those of
  // the previous item.
  grid().Sel_Block = [this](std::uint32_t) { ShowWindow(extra_grid_.hWnd(), SW_HIDE); };
}

void VIEW_PARTIDAS::MONTARCOLUMNAS() {
  Picker::MONTARCOLUMNAS();
  dbf::Table& t = extra_table_->table();
  ui::AGREGARCOL(extra_grid_, t, "Código", "CODIGO", "");
  ui::AGREGARCOL(extra_grid_, t, "PARTIDA", "PARTIDA", "");
  ui::AGREGARCOL(extra_grid_, t, "Descrip", "DESCRIP", "");
  ui::AGREGARCOL(extra_grid_, t, "Monto", "MONTO", "999,999,999,999.99");
  extra_grid_.CONFIGURE();
}

void VIEW_PARTIDAS::CONFIGBROW() {
  Picker::CONFIGBROW();
  const std::optional<data::CompanyRecord> c = data::read_company(company());
  // The year in use is the company's own setting, or the year the picker was opened for when that
  // is blank or the company cannot be read.
  const std::string in_use = c && !xb::alltrim(c->a_partidas).empty() ? xb::alltrim(c->a_partidas) : year_text(year_);
  std::time_t now = std::time(nullptr);
  const int this_year = 1900 + std::localtime(&now)->tm_year;
  for (int combo : {kBudgetYear, kYearInUse}) {
    const HWND h = GetDlgItem(hwnd, combo);
    // Both combos list 21 years, ten on each side of the current one: in 2024, from 2014 to 2034.
    // A preset outside them finds no entry and leaves the combo without a selection.
    for (int y = this_year - 10; y <= this_year + 10; ++y)
      SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(year_text(y).c_str()));
    const std::string preset = combo == kBudgetYear ? year_text(year_) : in_use;
    SendMessageA(h, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(preset.c_str()));
    // The combos only inform; the searches use the year given to the constructor.
    EnableWindow(h, FALSE);
  }
  ui::ADD2BROWSE::BrowMarksArgs args;
  // The key has the shape show_extraordinary uses, company and 15-place item code, here with the
  // code blank.
  args.first_key = xb::Value(data::company_key(company()) + std::string(15, ' '));
  args.no_marks = true;
  extra_browse_.BROWMARKS(extra_grid_, extra_table_->table(), args);
  ShowWindow(extra_grid_.hWnd(), SW_HIDE);
  // The company's item kinds.
  data::ScopedTable kinds(USE(nullptr, "CLAS_PAR", "CLAS_PAR"));
  dbf::Table& k = kinds->table();
  tree_->GetRoot()->Kill();
  data::walk_key_prefix(k, data::company_key(company()), [&] {
    tree_->GetRoot()->AddLastChild(item(text(k, "DESCRIP"), text(k, "CODIGO")));
    return true;
  });
  tree_->EXPAND(99);
  tree_->REFRESH();
}

// A kind is searched within the picker's year: for 2024 and kind "A1" the key is the company's
// prefix followed by "2024A1". The root uses the prefix alone and so shows the items of every
// year.
void VIEW_PARTIDAS::show_kind(const ui::TreeNode& node) {
  const std::string prefix = data::company_key(company());
  const std::string key = node->IsRoot() ? prefix : prefix + year_text(year_) + code_of(node);
  SET_SCOPE(xb::Value(key), xb::Value(), true);
  refresh();
  ShowWindow(extra_grid_.hWnd(), SW_HIDE);
}

void VIEW_PARTIDAS::show_extraordinary() {
  if (!has_current()) return;
  const std::string key = data::company_key(company()) + xb::padr(text(rows(), "CODIGO"), 15);
  // The scope is set before the grid is shown, so it appears with this item's rows already in
  // place.
  extra_browse_.SET_SCOPE(xb::Value(key), xb::Value(), true);
  ShowWindow(extra_grid_.hWnd(), SW_SHOW);
}

void VIEW_PARTIDAS::ONNCDESTROY() {
  // Every close writes the current item; only "Seleccionar" posts.
  if (!chosen()) reporter().parent().picked("XPARTIDA", has_current() ? text(rows(), "CODIGO") : std::string());
  Picker::ONNCDESTROY();
}

VIEW_PARTIDAS* open_VIEW_PARTIDAS(PickerParent& parent, const std::string& company, int year, UINT message) {
  return ui::open_kept_window<VIEW_PARTIDAS>(kItemsDialog, {}, parent, company, year, message);
}

}  // namespace masters
