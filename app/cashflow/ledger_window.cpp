/*
 * Runs a report window with two trees: choosing a month leaf rebuilds the accounts tree for that
 * month, and the print button turns the marked accounts, the date fields and the check boxes into
 * the options of the ledger report. BindControls must come before CONFIGBROW, which fills the
 * months tree it creates. YEAR and MONTH are the shared state: CHOOSE_MONTH sets them and
 * LOAD_SALDOS loads by them. A MONTH of 0 means that no month was chosen yet, which bars printing
 * and reloading.
 */
#include "app/cashflow/ledger_window.h"

#include <algorithm>
#include <functional>
#include <map>

#include "app/cashflow/flow_tables.h"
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

namespace cashflow {

namespace {

xb::Date date_of(HWND dialog, int id) {
  char text[32] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return xb::ctod(xb::alltrim(text));
}

// A mark on a parent counts for every leaf beneath it, so marked_above is handed down the
// recursion. With a marked parent over two unmarked leaves, both leaves are listed and the parent
// is not.
void collect_leaves(const ui::TreeNode& node, bool marked_above, std::vector<std::string>& out) {
  const bool marked = marked_above || node->TreeItem().Marked();
  if (!node->IsParent()) {
    if (marked) out.push_back(node->TreeItem().Getcargo().text_or(""));
    return;
  }
  for (const auto& child : node->Children()) collect_leaves(child, marked, out);
}

}  // namespace

P_D_FLUJO::P_D_FLUJO(std::string company) : NEGOCIO(std::move(company)) {}
P_D_FLUJO::~P_D_FLUJO() = default;

void P_D_FLUJO::BindControls() {
  accounts_ = std::make_unique<ui::TREEVIEW>(this, kAccounts);
  Add(accounts_.get());
  // The account codes before the texts: left-justified, 15 wide, the texts from margin 12.
  accounts_->S_CARGO = true;
  accounts_->P_CARGO = std::string(kAccountWidth, 'X');
  accounts_->M_CARGO = 12;
  months_ = std::make_unique<ui::TREEVIEW>(this, kMonths);
  Add(months_.get());
  months_->MULTIPLE = false;
  // month_of_leaf yields nothing for a year node, so only a month leaf reloads the accounts.
  months_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) {
    if (const auto month = month_of_leaf(node)) CHOOSE_MONTH(month->year, month->month);
  };
  if (auto company = data::read_company(NEGOCIO)) company_name_ = company->descrip;
  for (int id : {kFirst, kLast}) SPECIAL_PROC(GetDlgItem(hwnd, id));
  ONLYNUMBER(GetDlgItem(hwnd, kLevel), "99");
  SetDlgItemTextA(hwnd, kLevel, "0");
  ui::bind_button(*this, all_leaves_, kAllLeaves, [this] {
    accounts_->MARK_ALL(true);
    accounts_->REFRESH();
  });
  // Marking the first level is enough to print the whole chart, since collect_leaves passes a mark
  // down.
  ui::bind_button(*this, all_top_, kAllTop, [this] {
    for (const auto& top : accounts_->GetRoot()->Children()) top->TreeItem()._Marked(true);
    accounts_->REFRESH();
  });
  ui::bind_button(*this, print_, kPrint, &P_D_FLUJO::IMPRIMIR);
  ui::bind_button(*this, exit_, kExit, [this] { TERMINAR(); });
}

void P_D_FLUJO::CONFIGBROW() {
  const DateSpan span = date_span("DET_LIB4", "DET_LIB42", NEGOCIO);
  // Without dated lines LastYear and LastMonth stay 0 and the tree gets no months.
  if (!span.last.empty()) {
    LastYear = xb::year(span.last);
    LastMonth = xb::month(span.last);
  }
  months_->_TREE_NAME(company_name_);
  fill_month_tree(*months_, span, '0');
  months_->REFRESH();
}

void P_D_FLUJO::CHOOSE_MONTH(int year, int month) {
  YEAR = year;
  MONTH = month;
  LOAD_SALDOS();
}

void P_D_FLUJO::LOAD_SALDOS() {
  const WaitCursorScope wait;
  // The old nodes go first, and the marks set on them go too.
  accounts_->GetRoot()->Kill();
  const std::string company = data::company_key(NEGOCIO);
  const std::string period = xb::str(double(YEAR), 4, 0) + xb::str(double(MONTH), 2, 0);
  historic = false;
  // The last month with bank-book lines, or a checked box, takes the current chart without looking
  // at SALDOS. Another month uses SALDOS only if it holds a record of the company for that period,
  // and otherwise falls back on CUENTAS.
  if (!(YEAR == LastYear && MONTH == LastMonth) && IsDlgButtonChecked(hwnd, kCurrentChart) != BST_CHECKED) {
    data::ScopedTable saldos(USE(nullptr, "SALDOS", "SALDOS2"));
    // The seek may stop on a later key, so the record found must still begin with company and
    // period.
    historic = saldos->table().seek(xb::Value(company + period), true) && !saldos->table().eof() &&
               data::key_starts_with(saldos->table(), company + period);
  }
  // Children by parent, from the chart the month uses.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_parent;
  {
    data::ScopedTable chart(historic ? USE(nullptr, "SALDOS", "SALDOS2") : USE(nullptr, "CUENTAS", "CUENTAS2"));
    dbf::Table& t = chart->table();
    data::walk_key_prefix(t, historic ? company + period : company, [&] {
      if (!t.deleted())
        by_parent[data::trimmed_field_text(t, "POINTER")].emplace_back(data::trimmed_field_text(t, "CUENTA"),
                                                                       data::trimmed_field_text(t, "DESCRIP"));
      return true;
    });
  }
  // Adds the accounts below code in account order and recurses into each. An account that is its
  // own parent is skipped, and kMaxDepth ends longer loops in the parent links, which would
  // otherwise recurse without end.
  std::function<void(const ui::TreeNode&, const std::string&, int)> add = [&](const ui::TreeNode& parent,
                                                                            const std::string& code, int depth) {
    if (depth > kMaxDepth) return;
    auto found = by_parent.find(code);
    if (found == by_parent.end()) return;
    auto children = found->second;
    std::sort(children.begin(), children.end());
    for (const auto& [account, description] : children) {
      if (account == code) continue;
      ui::NewItem item;
      item.cText = description;
      item.xCargo = xb::Value(account);
      add(parent->AddLastChild(item), account, depth + 1);
    }
  };
  add(accounts_->GetRoot(), "", 0);
  accounts_->_TREE_NAME(xb::month_name(MONTH) + " de " + std::to_string(YEAR) + (historic ? " (Histórico)" : " (Actual)"));
  // The fields start at the whole month, 1 to 29 for February 2024; options takes the range from
  // what stands in them, not from YEAR and MONTH.
  const xb::Date start = xb::make_date(YEAR, MONTH, 1);
  const xb::Date end = xb::make_date(YEAR, MONTH, xb::days_in_month(YEAR, MONTH));
  SetDlgItemTextA(hwnd, kFirst, xb::dtoc(start).c_str());
  SetDlgItemTextA(hwnd, kLast, xb::dtoc(end).c_str());
  accounts_->REFRESH();
}

std::vector<std::string> P_D_FLUJO::marked_leaves() const {
  std::vector<std::string> out;
  for (const auto& child : accounts_->GetRoot()->Children()) collect_leaves(child, false, out);
  return out;
}

LedgerOptions P_D_FLUJO::options() const {
  LedgerOptions o;
  o.company = NEGOCIO;
  o.accounts = marked_leaves();
  o.first = date_of(hwnd, kFirst);
  o.last = date_of(hwnd, kLast);
  o.to_local = IsDlgButtonChecked(hwnd, kToLocal) == BST_CHECKED;
  o.daily_cuts = IsDlgButtonChecked(hwnd, kDailyCuts) == BST_CHECKED;
  o.include_zero = IsDlgButtonChecked(hwnd, kIncludeZero) == BST_CHECKED;
  o.page_per_account = IsDlgButtonChecked(hwnd, kPagePerAccount) == BST_CHECKED;
  o.base_year = YEAR;
  o.base_month = MONTH;
  o.company_name = company_name_;
  return o;
}

void P_D_FLUJO::IMPRIMIR() {
  // The month is checked first because no accounts are loaded before one is chosen; the printer
  // setup comes only once there are accounts to list.
  if (MONTH == 0) {
    ui::XMESSAGE_BOX(hwnd, kChooseMonth, "Atención");
    return;
  }
  const LedgerOptions o = options();
  if (o.accounts.empty()) {
    ui::XMESSAGE_BOX(hwnd, kChooseAccounts, "Atención", MB_ICONSTOP);
    return;
  }
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  print_ledger_movements(printer, o);
}

std::optional<LRESULT> P_D_FLUJO::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  // The box decides between the two charts, so a click rebuilds the tree for the month already
  // chosen.
  if (id == kCurrentChart && code == BN_CLICKED && MONTH > 0) {
    LOAD_SALDOS();
    return 0;
  }
  // The test of accounts_ keeps a change of the level field from reaching the tree before
  // BindControls has created it.
  if (id == kLevel && code == EN_CHANGE && accounts_) {
    accounts_->EXPAND(int(ui::numeric_field_value(GetDlgItem(hwnd, kLevel))));
    accounts_->REFRESH();
    return 0;
  }
  return std::nullopt;
}

P_D_FLUJO* open_P_D_FLUJO(HWND, const std::string& company) {
  return ui::open_kept_window<P_D_FLUJO>("P_D_FLUJO", {}, company);
}

}  // namespace cashflow
