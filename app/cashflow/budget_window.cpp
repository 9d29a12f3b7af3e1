/*
 * Shows a company's budget years in a tree and the chosen year's amounts in a grid, with two
 * dialogs to edit them. A click on a year sets YEAR, adds the rows it lacks and narrows the grid's
 * scope to that year. Each dialog is opened with the list disabled, saves through the functions of
 * budgets.h, has the list show its year again and, when destroyed, enables the list. The marked
 * tree node and YEAR are separate state: changing or deleting a year acts on the mark, while the
 * grid and the amounts dialog follow YEAR.
 */
#include "app/cashflow/budget_window.h"

#include "app/cashflow/budgets.h"
#include "app/masters/currencies.h"
#include "app/masters/entry_fields.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/ui/button_binding.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cashflow {

namespace {

constexpr char kDialog[] = "PR_FLUJO";
// The template names do not match the class names: this one belongs to the class E_PR_FLUJO, while
// the template called "E_PR_FLUJO" below belongs to E_PR_F_DATOS.
constexpr char kHeaderDialog[] = "ADD_PR_FLUJO";
constexpr char kAmountsDialog[] = "E_PR_FLUJO";
constexpr char kYearPicture[] = "9999";
constexpr int kYearFontHeight = 21;  // 16 points on the screen
// The key of no year: the grid shows nothing until a year is chosen.
constexpr char kNoYear[] = "-------";
// The read-only code and description of the amounts dialog.
constexpr int kFlowCode = 521, kFlowName = 522;

// Runs while the base class of `self` is still to be constructed, so `self` may only be captured
// here for the menu entries to use later, not called.
masters::ListLayout budget_list(PR_FLUJO* self, const std::string& company) {
  masters::ListLayout l;
  l.dialog = kDialog;
  l.table = "DET_PR_F";
  l.order = "DET_PR_F1";
  l.columns = {{"Código", "CODIGO", "XXXX", "DET_PR_F1"}};  // the one sort order; MONTARCOLUMNAS lays them out
  l.close_button = PR_FLUJO::kOk;
  l.menu_context = PR_FLUJO::kContext;
  l.entries = {{"ADD_PR_FLUJO", [self] { self->ADD_PR_FLUJO(); }},
               {"MOD_PR_FLUJO", [self] { self->MOD_PR_FLUJO(); }},
               {"DEL_PR_FLUJO", [self] { self->DEL_PR_FLUJO(); }},
               {"MOD_ITEM", [self] { self->MOD_ITEM(); }}};
  l.grid = PR_FLUJO::kGrid;
  // The first scope matches no row, so the grid opens empty until CHOOSE_YEAR puts a real year in
  // place of the dashes.
  l.scope = data::company_key(company) + kNoYear;
  return l;
}

// Four characters wide, like the year inside the table keys, so the same text serves as node
// label, node code and scope key; 987 becomes " 987".
std::string year_text(int year) { return xb::str(year, 4); }

// The texts of twelve consecutive controls from `first`.
std::array<std::string, kBudgetMonths> month_texts(HWND dialog, int first) {
  std::array<std::string, kBudgetMonths> texts;
  for (int m = 0; m < kBudgetMonths; ++m) texts[std::size_t(m)] = masters::item_text(dialog, first + m);
  return texts;
}

// The list window enabled again when a dialog over it closes, and brought to the top.
void give_back(HWND list) {
  // The list may already be gone when its dialog closes, so the handle is tested before use.
  if (!IsWindow(list)) return;
  EnableWindow(list, TRUE);
  BringWindowToTop(list);
}

}  // namespace

// --- the list

PR_FLUJO::PR_FLUJO(std::string company) : MasterList(company, budget_list(this, company)) {}

// A dialog still open holds a reference to this list, so it must not outlive it. Its ONNCDESTROY
// then runs during this destructor and works from its own copy of the window handle.
PR_FLUJO::~PR_FLUJO() {
  if (IsWindow(dialog_)) DestroyWindow(dialog_);
}

void PR_FLUJO::ABRIRBASES() {
  MasterList::ABRIRBASES();
  // Kept open as long as the list, because the description column searches it for the rows the
  // grid draws.
  flows_ = Use("FLUJOS", "FLUJOS");
}

void PR_FLUJO::BindControls() {
  MasterList::BindControls();
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->S_CARGO = false;
  tree_->P_CARGO = std::string(15, 'X');
  tree_->M_CARGO = 13;
  tree_->MULTIPLE = false;
  tree_->F_Cursor = false;
  tree_->ONLY_LEAFS = true;
  masters::define_list_menu(*tree_);
  // Only first-level nodes stand for years; a click on any other node, such as the root, leaves
  // the grid as it is.
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) {
    if (masters::first_level(node)) CHOOSE_YEAR(int(xb::val(masters::code_of(node)).number_or(0)));
  };
}

void PR_FLUJO::MONTARCOLUMNAS() {
  dbf::Table& t = rows();
  const std::string company = data::company_key(this->company());
  ui::AGREGARCOL(grid(), t, "Código", "CODIGO", "XXXX");
  // The description is not stored in the budget row: it is looked up in FLUJOS by company and code
  // while drawing. A code no longer found there gives an empty cell, and the row still shows.
  ui::AGREGARCOL(grid(), t, "Descripción", "", std::string(40, 'X'), [this, company](dbf::Table* row) {
    dbf::Table& f = flows_->table();
    // The index key holds the code at its full width, so "A1" is searched as "A1" plus two spaces.
    const std::string code = xb::padr(row->get("CODIGO").text_or(""), 4);
    return xb::Value(f.seek(xb::Value(company + code)) && !f.eof() ? data::trimmed_field_text(f, "DESCRIP") : "");
  });
  // Twelve columns bound to MES1 to MES12. The headings stay numbered because these are months of
  // the fiscal year, not of the calendar.
  for (int m = 1; m <= kBudgetMonths; ++m)
    ui::AGREGARCOL(grid(), t, "Mes " + std::to_string(m), "MES" + std::to_string(m), kBudgetAmountPicture, {},
                   ui::kAlignRight);
  grid().CONFIGURE();
}

// Without a company record the tree keeps the name it has; the years are loaded either way.
void PR_FLUJO::CONFIGBROW() {
  MasterList::CONFIGBROW();
  if (const auto record = data::read_company(company())) tree_->_TREE_NAME(record->descrip);
  LOAD_YEARS();
}

// The tree is emptied first, so calling this again does not list a year twice.
void PR_FLUJO::LOAD_YEARS() {
  tree_->GetRoot()->Kill();
  for (int year : budget_years(company()))
    tree_->GetRoot()->AddLastChild(masters::master_item(year_text(year), year_text(year), 0));
  tree_->REFRESH();
}

// A click can write to the tables: flow codes created since the year was last opened get their
// zero rows here. That comes before SHOW_YEAR so that the grid already includes them.
void PR_FLUJO::CHOOSE_YEAR(int year) {
  YEAR = year;
  add_missing_codes(company(), year);
  SHOW_YEAR();
}

void PR_FLUJO::SHOW_YEAR() {
  // The same key is the lower and the upper bound, which leaves only the rows beginning with it.
  // YEAR 0 falls back to the key of no year and empties the grid.
  const xb::Value key(data::company_key(company()) + (YEAR ? year_text(YEAR) : std::string(kNoYear)));
  SET_SCOPE(key, key, true);
}

// Empty when no node or several are marked, or when the marked one is not a year, so callers never
// have to choose between years.
std::optional<int> PR_FLUJO::marked_year() const {
  const std::vector<ui::TreeNode> marked = tree_->GETLINKS();
  if (marked.size() != 1 || !masters::first_level(marked.front())) return std::nullopt;
  return int(xb::val(masters::code_of(marked.front())).number_or(0));
}

void PR_FLUJO::open_header(int mode) {
  // Disabled before the dialog exists, so that no second dialog can be started from the list. The
  // dialog enables it again when destroyed; if it could not be opened, nothing else would, hence
  // the last line here.
  EnableWindow(hwnd, FALSE);
  const E_PR_FLUJO* dialog = masters::open_window<E_PR_FLUJO>(kHeaderDialog, *this, mode);
  dialog_ = dialog ? dialog->hwnd : nullptr;
  if (!dialog) EnableWindow(hwnd, TRUE);
}

void PR_FLUJO::ADD_PR_FLUJO() { open_header(E_PR_FLUJO::kAdd); }

void PR_FLUJO::MOD_PR_FLUJO() { open_header(E_PR_FLUJO::kModify); }

void PR_FLUJO::DEL_PR_FLUJO() {
  if (ui::XMESSAGE_BOX(hwnd, kDeleteBudgetYear, "Advertencia", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  const std::optional<int> year = marked_year();
  // With no single year marked, or when the deletion is not committed, the tree and the grid stay
  // untouched.
  if (!year || !delete_budget_year(company(), *year)) return;
  for (const ui::TreeNode& node : tree_->GetRoot()->Children())
    if (masters::code_of(node) == year_text(*year)) {
      // Years are unique in the tree, so the search ends at the first match and does not go on
      // over children that have just changed.
      node->Kill();
      break;
    }
  tree_->REFRESH();
  // Only deleting the year on view empties the grid: with 2024 shown, deleting 2023 leaves 2024 in
  // place.
  if (YEAR == *year) YEAR = 0;
  SHOW_YEAR();
}

void PR_FLUJO::MOD_ITEM() {
  if (!has_current() || !YEAR) return;
  EnableWindow(hwnd, FALSE);
  // The dialog receives the record number, not the grid's position, so it keeps writing to the
  // same row even if the grid moves.
  const E_PR_F_DATOS* dialog = masters::open_window<E_PR_F_DATOS>(kAmountsDialog, *this, rows().recno());
  dialog_ = dialog ? dialog->hwnd : nullptr;
  if (!dialog) EnableWindow(hwnd, TRUE);
}

// --- the header dialog

E_PR_FLUJO::E_PR_FLUJO(PR_FLUJO& list, int mode) : list_(list), list_hwnd_(list.hwnd), Tipo(mode) {}

void E_PR_FLUJO::BindControls() {
  ui::bind_button(*this, accept_, kAccept, &E_PR_FLUJO::SAVE);
  ui::bind_button(*this, cancel_, kCancel, [this] { TERMINAR(); });
}

void E_PR_FLUJO::CONFIGBROW() {
  const std::optional<data::CompanyRecord> company = data::read_company(list_.company());
  // Position m is the m-th month of the fiscal year in labels, fields and messages alike. With a
  // fiscal year starting in July, the first rate box is labelled July and is stored in CAMBIO1.
  // Without a company record the year starts in January.
  months_ = fiscal_month_names(company ? company->fiscal : 1);
  for (int m = 0; m < kBudgetMonths; ++m) {
    SetDlgItemTextA(hwnd, kRateLabel1 + m, months_[std::size_t(m)].c_str());
    SetDlgItemTextA(hwnd, kAverageLabel1 + m, months_[std::size_t(m)].c_str());
    ONLYNUMBER(GetDlgItem(hwnd, kRate1 + m), kBudgetRatePicture);
    ONLYNUMBER(GetDlgItem(hwnd, kAverage1 + m), kBudgetRatePicture);
  }
  ONLYNUMBER(GetDlgItem(hwnd, kYear), kYearPicture);
  // The controls use the font without owning it, so the dialog keeps it as a member for as long as
  // they may draw with it.
  year_font_.reset(masters::entry_font(kYearFontHeight));
  for (int id : {int(kYear), int(kYearLabel)})
    SendDlgItemMessageA(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(year_font_.get()), TRUE);
  oMonedas = masters::company_currencies(list_.company());
  masters::fill_combo(GetDlgItem(hwnd, kCurrency), oMonedas);
  if (Tipo != kModify) return;
  // Read once on opening and used again by SAVE, so marking another node later cannot redirect the
  // change.
  Ano = list_.marked_year();
  if (!Ano) {
    masters::error_box(kTreeError);
    return;
  }
  const std::optional<BudgetHeader> header = read_budget_header(list_.company(), *Ano);
  if (!header) return;
  masters::select_combo_code(GetDlgItem(hwnd, kCurrency), oMonedas, header->currency);
  for (int m = 0; m < kBudgetMonths; ++m) {
    masters::set_item_text(hwnd, kRate1 + m, masters::shown_amount(header->rates[std::size_t(m)], kBudgetRatePicture));
    masters::set_item_text(hwnd, kAverage1 + m, masters::shown_amount(header->averages[std::size_t(m)], kBudgetRatePicture));
  }
  masters::set_item_text(hwnd, kYear, year_text(header->year));
  masters::set_item_text(hwnd, kDescription, header->description);
  // The year is the key that joins the header to its rows, so an existing one cannot be retyped.
  EnableWindow(GetDlgItem(hwnd, kYear), FALSE);
}

bool E_PR_FLUJO::SAVE() {
  if (Tipo == kModify && !Ano) {
    masters::error_box(kChooseBudgetYear);
    return false;
  }
  BudgetHeader h;
  const std::optional<double> year = typed_budget_number(masters::item_text(hwnd, kYear), kYearPicture);
  // The picture has already limited the number to four digits, so the conversion to int cannot
  // overflow. A fraction is refused because 2024.5 differs from its int, 2024.
  if (!year || *year < 1 || *year != double(int(*year))) {
    masters::error_box(kNoBudgetYear);
    return false;
  }
  h.year = Tipo == kModify ? *Ano : int(*year);
  h.description = xb::alltrim(masters::item_text(hwnd, kDescription));
  h.currency = masters::combo_code(GetDlgItem(hwnd, kCurrency), oMonedas);
  const TypedMonths rates = typed_months(month_texts(hwnd, kRate1), kBudgetRatePicture, "El tipo de cambio de ", months_);
  const TypedMonths averages =
      typed_months(month_texts(hwnd, kAverage1), kBudgetRatePicture, "El tipo de cambio promedio de ", months_);
  // Both sets are checked before anything is saved; the exchange rates come first, so their
  // message wins when both sets hold an error.
  for (const TypedMonths* typed : {&rates, &averages})
    if (!typed->refusal.empty()) {
      masters::error_box(typed->refusal);
      return false;
    }
  h.rates = rates.values;
  h.averages = averages.values;
  const std::string refusal = save_budget_header(list_.company(), h, Tipo == kAdd);
  if (!refusal.empty()) {
    masters::error_box(refusal);
    return false;
  }
  if (IsWindow(list_hwnd_)) {
    if (Tipo == kAdd) {
      // The new node goes last whatever its year, and the year is not chosen: the grid stays on
      // YEAR until the user clicks the new node.
      list_.tree().GetRoot()->AddLastChild(masters::master_item(year_text(h.year), year_text(h.year), 0));
      list_.tree().REFRESH();
    }
    list_.SHOW_YEAR();
  }
  TERMINAR();
  return true;
}

// Runs whether the dialog was accepted, cancelled or destroyed by the list's destructor, so the
// list is given back in every case.
void E_PR_FLUJO::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  give_back(list_hwnd_);
}

// --- the amounts dialog

E_PR_F_DATOS::E_PR_F_DATOS(PR_FLUJO& list, std::uint32_t recno) : list_(list), list_hwnd_(list.hwnd), recno_(recno) {}

void E_PR_F_DATOS::BindControls() {
  ui::bind_button(*this, accept_, kAccept, &E_PR_F_DATOS::SAVE);
  ui::bind_button(*this, cancel_, kCancel, [this] { TERMINAR(); });
}

void E_PR_F_DATOS::CONFIGBROW() {
  const std::optional<MonthValues> amounts = read_budget_amounts(recno_);
  for (int m = 0; m < kBudgetMonths; ++m) {
    ONLYNUMBER(GetDlgItem(hwnd, kAmount1 + m), kBudgetAmountPicture);
    // A row that has been deleted meanwhile shows twelve zeros.
    masters::set_item_text(hwnd, kAmount1 + m, masters::shown_amount(amounts ? (*amounts)[std::size_t(m)] : 0, kBudgetAmountPicture));
  }
  dbf::Table& row = list_.rows();
  row.go_to(recno_);
  const std::string code = data::trimmed_field_text(row, "CODIGO");
  masters::set_item_text(hwnd, kFlowCode, code);
  // Used as a lookup, not to fill a combo: the key names one company and one code, so the first
  // entry carries the description.
  const std::vector<masters::ComboEntry> flows =
      masters::combo_entries("FLUJOS", "FLUJOS", data::company_key(list_.company()) + xb::padr(code, 4), "DESCRIP", "CODIGO");
  if (!flows.empty()) masters::set_item_text(hwnd, kFlowName, flows.front().text);
}

bool E_PR_F_DATOS::SAVE() {
  // Unlike the header dialog, the messages number the months as the grid does: "El monto del Mes 3
  // no es un número válido: abc".
  std::array<std::string, kBudgetMonths> names;
  for (int m = 0; m < kBudgetMonths; ++m) names[std::size_t(m)] = "Mes " + std::to_string(m + 1);
  const TypedMonths amounts = typed_months(month_texts(hwnd, kAmount1), kBudgetAmountPicture, "El monto del ", names);
  if (!amounts.refusal.empty()) {
    masters::error_box(amounts.refusal);
    return false;
  }
  // A row deleted or locked by another station keeps the dialog open with the typed amounts still
  // in it.
  if (!save_budget_amounts(recno_, amounts.values)) return false;
  if (IsWindow(list_hwnd_)) list_.SHOW_YEAR();
  TERMINAR();
  return true;
}

void E_PR_F_DATOS::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  give_back(list_hwnd_);
}

PR_FLUJO* open_PR_FLUJO(HWND, const std::string& company) {
  return masters::open_window<PR_FLUJO>(kDialog, company);
}

}  // namespace cashflow
