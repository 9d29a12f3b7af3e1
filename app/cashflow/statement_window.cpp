/*
 * Runs the cash-flow report window: it fills the combos and two trees, turns the controls into
 * option records and drives the print. Choosing a month stores YEAR and MONTH, rebuilds the
 * comparison and currency choices, and then loads the structure of the selected report. Combo
 * positions are the link between screen and data: they index the code vectors and constant tables,
 * so list and vector must be filled in the same order. Printing reloads the structure, computes
 * its values, checks the formulas and then opens the printer setup, stopping at the first step
 * that fails.
 */
#include "app/cashflow/statement_window.h"

#include <algorithm>

#include "app/cashflow/month_tree.h"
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
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cashflow {

namespace {

// The comparison list runs from this year back to this many years earlier, 21 entries in all, so
// an entry's position is this year minus its year.
constexpr int kYearsBack = 20;
// The order is the order of the unit combo, and print_options indexes this table with the combo
// position clamped to 0-7. Adding or removing a unit means changing that bound too.
constexpr double kUnits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// Indexed by combo position like the units, with the bound 0-3 in print_options; position 0, the
// preselected one, means 12 months.
constexpr int kMonthCounts[] = {12, 9, 6, 3};

// CB_ADDSTRING appends at the end unless the combo has the sorting style. These combos must stay
// unsorted, because their positions are used as indexes.
void add_string(HWND combo, const std::string& text) {
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
// Gives -1 (CB_ERR) while nothing is selected, which is why callers clamp the result or test it
// before indexing.
int selection(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }
// Passing -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so code that selects an
// entry must call the follow-up work itself.
void select(HWND dialog, int id, int at) { SendDlgItemMessageA(dialog, id, CB_SETCURSEL, WPARAM(at), 0); }
void enable(HWND dialog, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(dialog, id), on);
}

}  // namespace

P_FLUJO::P_FLUJO(std::string company) : NEGOCIO(std::move(company)) {}
P_FLUJO::~P_FLUJO() = default;

void P_FLUJO::BindControls() {
  structure_tree_ = std::make_unique<ui::TREEVIEW>(this, kStructure);
  Add(structure_tree_.get());
  months_ = std::make_unique<ui::TREEVIEW>(this, kMonths);
  Add(months_.get());
  months_->MULTIPLE = false;
  // month_of_leaf gives nothing for a node that is not a month, so a click on such a node changes
  // nothing.
  months_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) {
    if (const auto month = month_of_leaf(node)) CHOOSE_MONTH(month->year, month->month);
  };
  if (auto company = data::read_company(NEGOCIO)) {
    company_name_ = company->descrip;
    accounting_currency_ = company->moneda_con;
    // The value must lie in 1-12: the loop in CHOOSE_MONTH steps back through the months until it
    // meets it, and would run forever on 0 or 13.
    fiscal_ = company->fiscal >= 1 && company->fiscal <= 12 ? company->fiscal : 1;
  }
  const Period active = active_month(NEGOCIO);
  aAno = active.year;
  aMes = active.month;

  for (double unit : kUnits) add_string(GetDlgItem(hwnd, kUnit), xb::alltrim(xb::transform(xb::Value(unit), "99,999,999")));
  select(hwnd, kUnit, 0);
  for (const char* text : {"Resaltar grupos con cuadros gris claro", "Resaltar grupos con cuadros blancos",
                           "Según formato predefinido"})
    add_string(GetDlgItem(hwnd, kGroups), text);
  select(hwnd, kGroups, 2);
  for (const char* text : {"Resaltar fórmulas con cuadros gris claro", "Resaltar fórmulas con cuadros gris oscuro",
                           "Resaltar fórmulas con cuadros blancos", "Según formato predefinido"})
    add_string(GetDlgItem(hwnd, kFormulas), text);
  select(hwnd, kFormulas, 3);
  const int this_year = xb::year(xb::today());
  for (int y = this_year; y >= this_year - kYearsBack; --y) add_string(GetDlgItem(hwnd, kCompareYear), std::to_string(y));
  for (int m = 1; m <= 12; ++m) add_string(GetDlgItem(hwnd, kCompareMonth), xb::month_name(m));
  for (int count : kMonthCounts) add_string(GetDlgItem(hwnd, kMonthCount), std::to_string(count));
  select(hwnd, kMonthCount, 0);
  ONLYNUMBER(GetDlgItem(hwnd, kAdjustment), "9,999.99");
  SetDlgItemTextA(hwnd, kAdjustment, "0.00");
  ONLYNUMBER(GetDlgItem(hwnd, kLevel), "99");

  load_reports(false);
  {
    // Text and code are appended together and deleted rows add neither, so position n of the combo
    // matches formats[n].
    data::ScopedTable list(USE(nullptr, "F_FLUJO", "F_FLUJO"));
    dbf::Table& f = list->table();
    data::walk_key_prefix(f, data::company_key(NEGOCIO), [&] {
      if (f.deleted()) return true;
      add_string(GetDlgItem(hwnd, kFormats), data::trimmed_field_text(f, "DESCRIP"));
      formats.push_back(data::trimmed_field_text(f, "CODIGO"));
      return true;
    });
  }
  // Entry 0 is the accounting currency here and in the combo; engine_options takes a higher
  // position to mean the second currency.
  currencies = {accounting_currency_};
  {
    data::ScopedTable names(USE(nullptr, "MONEDAS", "MONEDAS"));
    dbf::Table& m = names->table();
    // The currency code is padded to two characters to match the key. A currency without a row is
    // shown by its bare code.
    const bool found = m.seek(xb::Value(data::company_key(NEGOCIO) + xb::padr(accounting_currency_, 2))) && !m.eof();
    add_string(GetDlgItem(hwnd, kCurrency), found ? data::trimmed_field_text(m, "DESCRIP") : accounting_currency_);
  }
  select(hwnd, kCurrency, 0);
  // No historic structure is kept for any month until one is chosen.
  EnableWindow(GetDlgItem(hwnd, kHistoric), FALSE);
  CheckRadioButton(hwnd, kComparative, kSpecial, kComparative);
  // CheckRadioButton raises no BN_CLICKED, so the fields belonging to the initial kind are enabled
  // and disabled by hand.
  choose_kind(kComparative);
  ui::bind_button(*this, print_, kPrint, &P_FLUJO::IMPRIMIR);
  // Puts the nodes back to their stored open or closed state, undoing what clicks or the level
  // field changed, without reading the tables again.
  ui::bind_button(*this, default_, kDefault, [this] {
    apply_saved_state(structure_tree_->GetRoot());
    structure_tree_->REFRESH();
  });
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void P_FLUJO::CONFIGBROW() {
  fill_month_tree(*months_, date_span("ENC_LIB", "ENC_LIB22", NEGOCIO), ' ');
  months_->REFRESH();
}

// YEAR and MONTH are set first because LOAD_STRUCTURE, called at the end, looks for the historic
// header with them. If no report is selected, that last call shows its message, but the month
// stays chosen.
void P_FLUJO::CHOOSE_MONTH(int year, int month) {
  YEAR = year;
  MONTH = month;
  const Period compared = Period{year, month}.previous();
  const int this_year = xb::year(xb::today());
  // With this year 2024 and a compared month in 2023 the position is 1. Years later than this one
  // fall on the first entry and years too far back on the last.
  select(hwnd, kCompareYear, std::clamp(this_year - compared.year, 0, kYearsBack));
  select(hwnd, kCompareMonth, compared.month - 1);
  // The budget currency of the budget year (the year of the fiscal start month).
  const FiscalRates rates = read_fiscal_rates(NEGOCIO);
  // Steps back from the chosen month to the fiscal start, losing a year when it passes January.
  // With a fiscal start of 4, February 2024 goes 2, 1, 12 ... 4 and gives 2023, while June 2024
  // gives 2024. A fiscal_lap of 1 then adds one year.
  int budget_year = year;
  for (int m = month; m != fiscal_; m = m == 1 ? 12 : m - 1)
    if (m == 1) --budget_year;
  if (rates.fiscal_lap == 1) ++budget_year;
  // Keeps the accounting currency and drops the budget currency of the month chosen before; the
  // combo is emptied along with it so that the two stay in step.
  currencies.resize(1);
  SendDlgItemMessageA(hwnd, kCurrency, CB_RESETCONTENT, 0, 0);
  {
    data::ScopedTable names(USE(nullptr, "MONEDAS", "MONEDAS"));
    dbf::Table& m = names->table();
    // Moves the position of the MONEDAS table on each call, so that table has to stay open until
    // the budget currency has been named too.
    const auto name_of = [&](const std::string& code) {
      return m.seek(xb::Value(data::company_key(NEGOCIO) + xb::padr(code, 2))) && !m.eof()
                 ? data::trimmed_field_text(m, "DESCRIP")
                 : code;
    };
    add_string(GetDlgItem(hwnd, kCurrency), name_of(accounting_currency_));
    data::ScopedTable budgets(USE(nullptr, "ENC_PR_F", "ENC_PR_F"));
    dbf::Table& b = budgets->table();
    if (b.seek(xb::Value(data::company_key(NEGOCIO) + xb::str(double(budget_year), 4, 0))) && !b.eof()) {
      const std::string code = data::trimmed_field_text(b, "MONEDA");
      // A second entry appears only for a budget currency that differs from the accounting one;
      // otherwise the combo offers a single choice.
      if (!code.empty() && code != accounting_currency_) {
        currencies.push_back(code);
        add_string(GetDlgItem(hwnd, kCurrency), name_of(code));
      }
    }
  }
  select(hwnd, kCurrency, 0);
  LOAD_STRUCTURE();
}

void P_FLUJO::load_reports(bool historic) {
  // The code is taken before the list and vector are emptied, since afterwards the old position
  // would have nothing to index.
  const std::string chosen = chosen_code(kReports, reports);
  SendDlgItemMessageA(hwnd, kReports, CB_RESETCONTENT, 0, 0);
  reports.clear();
  data::ScopedTable headers(historic ? USE(nullptr, "H_E_FLUJ", "H_E_FLUJ") : USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
  dbf::Table& h = headers->table();
  data::walk_key_prefix(h, data::company_key(NEGOCIO), [&] {
    if (h.deleted()) return true;
    // Historic headers of other months are passed over, so a historic list depends on YEAR and
    // MONTH being set already.
    if (historic && (int(data::field_number(h, "ANO")) != YEAR || int(data::field_number(h, "MES")) != MONTH)) return true;
    add_string(GetDlgItem(hwnd, kReports), data::trimmed_field_text(h, "DESCRIP"));
    reports.push_back(data::trimmed_field_text(h, "REPORTE"));
    return true;
  });
  const auto at = std::find(reports.begin(), reports.end(), chosen);
  // A report missing from the new list leaves the combo without a selection, and chosen_code then
  // returns an empty code.
  select(hwnd, kReports, at == reports.end() ? -1 : int(at - reports.begin()));
}

bool P_FLUJO::historic_header(const std::string& report) const {
  if (!IS_FILE(nullptr, "H_E_FLUJ")) return false;
  data::ScopedTable headers(USE(nullptr, "H_E_FLUJ", "H_E_FLUJ"));
  dbf::Table& h = headers->table();
  // The key appends the year in four places and the month in two, right-aligned: March 2024 gives
  // "2024 3", with a blank before the 3.
  const std::string key = report_key(NEGOCIO, report) + xb::str(double(YEAR), 4, 0) + xb::str(double(MONTH), 2, 0);
  return h.seek(xb::Value(key)) && !h.eof() && !h.deleted();
}

// Without a selected report the structure and the tree stay as they were. With one, the structure
// is replaced even when the report has no header; it is then empty, the tree shows no items and
// the result is false.
bool P_FLUJO::LOAD_STRUCTURE() {
  const std::string report = chosen_code(kReports, reports);
  if (report.empty()) {
    ui::XMESSAGE_BOX(hwnd, kChooseReport, "Error");
    return false;
  }
  const WaitCursorScope wait;
  structure = load_structure(NEGOCIO, report);
  // The historic header of the report for the chosen month decides whether the box is offered.
  EnableWindow(GetDlgItem(hwnd, kHistoric), MONTH > 0 && historic_header(report));
  CheckDlgButton(hwnd, kHistoric, BST_UNCHECKED);
  structure_tree_->GetRoot()->Kill();
  structure_tree_->_TREE_NAME(company_name_);
  if (structure)
    for (const auto& child : structure->root.children) fill_tree(structure_tree_->GetRoot(), *child);
  apply_saved_state(structure_tree_->GetRoot());
  structure_tree_->REFRESH();
  return structure.has_value();
}

void P_FLUJO::fill_tree(const ui::TreeNode& parent, const StructureNode& node) {
  ui::NewItem item;
  item.cText = node.text;
  // Items carry their code as a number and account lines carry the account as text.
  // apply_saved_state relies on this difference in type to tell them apart.
  item.xCargo = node.is_item() ? xb::Value(double(node.item.codigo)) : xb::Value(node.account);
  const ui::TreeNode added = parent->AddLastChild(item);
  for (const auto& child : node.children) fill_tree(added, *child);
}

// Looks up each numeric cargo among the item codes and opens or closes the nodes that have
// children. Account nodes have text cargo, find no match and are closed. It must run after the
// tree is filled, and it works on the children of the given node, not on the node itself.
void P_FLUJO::apply_saved_state(const ui::TreeNode& node) {
  for (const auto& child : node->Children()) {
    const xb::Value cargo = child->TreeItem().Getcargo();
    bool open = false;
    if (structure && cargo.is_number()) {
      for_each_node(structure->root, [&](const StructureNode& n) {
        if (n.is_item() && n.item.codigo == int(cargo.number())) open = n.item.expandido;
      });
    }
    if (child->IsParent()) {
      if (open) structure_tree_->OPEN_ITEM(child);
      else structure_tree_->CLOSE_ITEM(child);
    }
    apply_saved_state(child);
  }
}

std::string P_FLUJO::chosen_code(int combo, const std::vector<std::string>& codes) const {
  const int at = selection(hwnd, combo);
  return at >= 0 && std::size_t(at) < codes.size() ? codes[std::size_t(at)] : "";
}

StatementKind P_FLUJO::kind() const {
  for (int id = kComparative; id <= kSpecial; ++id)
    if (IsDlgButtonChecked(hwnd, id) == BST_CHECKED) return static_cast<StatementKind>(id - kComparative + 1);
  return StatementKind::Comparative;
}

void P_FLUJO::choose_kind(int id) {
  const bool comparative = id == kComparative;
  enable(hwnd, {kCompareYear, kCompareMonth, kAdjustment}, comparative);
  enable(hwnd, {kMonthCount}, id == kNMonths);
}

StatementOptions P_FLUJO::engine_options() const {
  StatementOptions o;
  o.company = NEGOCIO;
  o.chosen = {YEAR, MONTH};
  const int this_year = xb::year(xb::today());
  // Turns positions back into a month: in 2024, year position 1 and month position 11 mean
  // December 2023. With no selection, position 0 is used, that is January of this year.
  o.comparison = {this_year - std::max(0, selection(hwnd, kCompareYear)), std::max(0, selection(hwnd, kCompareMonth)) + 1};
  o.kind = kind();
  o.active = {aAno, aMes};
  o.second_currency = selection(hwnd, kCurrency) > 0;
  o.from_lines = IsDlgButtonChecked(hwnd, kFromLines) == BST_CHECKED;
  return o;
}

StatementPrintOptions P_FLUJO::print_options() const {
  const StatementOptions e = engine_options();
  StatementPrintOptions o;
  o.kind = e.kind;
  o.with_budget = IsDlgButtonChecked(hwnd, kWithBudget) == BST_CHECKED;
  // The clamp turns a missing selection (-1) into the first entry, so neither table is read out of
  // bounds.
  o.n_months = kMonthCounts[std::clamp(selection(hwnd, kMonthCount), 0, 3)];
  o.unit = kUnits[std::clamp(selection(hwnd, kUnit), 0, 7)];
  o.groups_choice = std::max(0, selection(hwnd, kGroups)) + 1;
  o.formulas_choice = std::max(0, selection(hwnd, kFormulas)) + 1;
  o.include_zero = IsDlgButtonChecked(hwnd, kIncludeZero) == BST_CHECKED;
  o.historic = IsDlgButtonChecked(hwnd, kHistoric) == BST_CHECKED;
  o.adjustment = ui::numeric_field_value(GetDlgItem(hwnd, kAdjustment));
  const double level = ui::numeric_field_value(GetDlgItem(hwnd, kLevel));
  // An empty or zero level means no limit was asked for and becomes 99, the largest number the
  // two-digit field takes.
  o.expand_level = level > 0 ? int(level) : 99;
  o.chosen = e.chosen;
  o.comparison = e.comparison;
  o.fiscal = fiscal_;
  o.company_name = company_name_;
  o.second_currency = e.second_currency;
  if (o.second_currency) {
    char name[128] = {};
    SendDlgItemMessageA(hwnd, kCurrency, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
    o.currency_name = name;
  }
  // The format is read for the special kind alone; the other kinds leave it at its default.
  if (o.kind == StatementKind::Special) o.format = read_special_format(NEGOCIO, chosen_code(kFormats, formats));
  return o;
}

void P_FLUJO::IMPRIMIR() {
  if (MONTH == 0) {
    ui::XMESSAGE_BOX(hwnd, kChooseMonth, "Atención");
    return;
  }
  // Covers a month chosen while no report was selected: the load is tried again and shows its own
  // message if there is still none.
  if (!structure && !LOAD_STRUCTURE()) return;
  const StatementOptions e = engine_options();
  const StatementPrintOptions o = print_options();
  const FiscalRates rates = read_fiscal_rates(NEGOCIO);
  {
    const WaitCursorScope wait;
    // The structure is read again: the values of an earlier print must not stay in it.
    structure = load_structure(NEGOCIO, chosen_code(kReports, reports));
    if (!structure) return;
    compute_statement(*structure, e, gather_amounts({NEGOCIO, e.chosen, rates.fiscal, e.from_lines}), rates);
  }
  // The check evaluates formulas over the group values, so it has to follow compute_statement. Any
  // failed formula stops the print before the printer dialog.
  const std::string errors = CHECK_FORMULAS(structure->root);
  if (!errors.empty()) {
    ui::XMESSAGE_BOX(hwnd, errors, "Error");
    return;
  }
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  PRINT_TREE(printer, *structure, o, rates, read_distribution_factors(NEGOCIO));
}

// An empty result means the message was not handled here; 0 means it was.
std::optional<LRESULT> P_FLUJO::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  if (code == BN_CLICKED && id >= kComparative && id <= kSpecial) {
    choose_kind(id);
    return 0;
  }
  if (code == BN_CLICKED && id == kHistoric) {
    // The report list of the chosen month's historic headers, and the structure again.
    if (IsDlgButtonChecked(hwnd, kHistoric) == BST_CHECKED) {
      load_reports(true);
      LOAD_STRUCTURE();
    }
    return 0;
  }
  if (code == CBN_SELCHANGE && id == kReports) {
    LOAD_STRUCTURE();
    return 0;
  }
  // The tree pointer is tested because the edit control can send EN_CHANGE before BindControls has
  // created the tree. An empty or zero level leaves the tree as it is.
  if (code == EN_CHANGE && id == kLevel && structure_tree_) {
    const double level = ui::numeric_field_value(GetDlgItem(hwnd, kLevel));
    if (level > 0) {
      structure_tree_->EXPAND(int(level));
      structure_tree_->REFRESH();
    }
    return 0;
  }
  return std::nullopt;
}

P_FLUJO* open_P_FLUJO(HWND, const std::string& company) {
  return ui::open_kept_window<P_FLUJO>("P_FLUJO", {}, company);
}

}  // namespace cashflow
