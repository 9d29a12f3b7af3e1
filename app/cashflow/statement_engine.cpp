/*
 * Computes the figures of a cash-flow statement in two stages that share a work table of rows by
 * account and month. gather_amounts adds up the bank-book records, posts them to the parent
 * accounts and runs the accumulated balance. compute_statement then works through the report
 * structure from the leaves up, reading those rows beside the budget records and the rates, and
 * evaluates the formulas last, over the filled tree. Both stages need the same chosen month and
 * fiscal start, or rows looked up will be missing.
 */
#include "app/cashflow/statement_engine.h"

#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "app/cashflow/flow_tables.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/rates.h"
#include "core/data/tables.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashflow {

namespace {

constexpr int kMonthsShown = 12;

std::string year_key(int year) { return xb::str(double(year), 4, 0); }
std::string month_key(int month) { return xb::str(double(month), 2, 0); }
std::string period_key(Period p) { return year_key(p.year) + month_key(p.month); }
std::string account_key(const std::string& account) { return xb::padr(account, kAccountWidth); }

// A budget rate of ENC_PRES as a factor; a negative one is its reciprocal.
double budget_rate(double stored) { return data::effective_rate(stored); }

void add_month_totals(GatheredAmounts& out, const std::string& company, Period p) {
  data::ScopedTable totals(USE(nullptr, "MES_LIB4", "MES_LIB42"));
  dbf::Table& t = totals->table();
  data::walk_key_prefix(t, company + period_key(p), [&] {
    if (t.deleted()) return true;
    const double debit = data::field_number(t, "DEBITO"), credit = data::field_number(t, "CREDITO");
    GatheredRow& row = out.row(data::trimmed_field_text(t, "CUENTA_CON"), p);
    row.debitos += debit;
    row.creditos += credit;
    row.saldo += debit - credit;
    return true;
  });
}

void add_movement_lines(GatheredAmounts& out, const std::string& company, Period p) {
  data::ScopedTable headers(USE(nullptr, "ENC_LIB", "ENC_LIB22"));
  data::ScopedTable lines(USE(nullptr, "DET_LIB4", "DET_LIB4"));
  dbf::Table& h = headers->table();
  dbf::Table& l = lines->table();
  // This order keeps the month with a leading zero, 202403 for March 2024, where month_key gives a
  // leading blank.
  data::walk_key_prefix(h, company + year_key(p.year) + xb::padl(std::to_string(p.month), 2, '0'), [&] {
    if (h.deleted()) return true;
    const double rate = movement_rate(data::field_number(h, "CAMBIO"));
    const std::string key = company + xb::padr(data::field_text(h, "BANCO"), kBankWidth) +
                            xb::padr(data::field_text(h, "CUENTA"), kAccountWidth) +
                            xb::padr(data::field_text(h, "MOVIMIENTO"), kMovementWidth);
    // The lines are found by the header's full key, and the header's rate applies to each of them:
    // a debit of 250 at rate 4 counts as 1000.
    data::walk_key_prefix(l, key, [&] {
      if (l.deleted()) return true;
      const double debit = data::field_number(l, "DEBITO") * rate, credit = data::field_number(l, "CREDITO") * rate;
      GatheredRow& row = out.row(data::trimmed_field_text(l, "CUENTA_CON"), p);
      row.debitos += debit;
      row.creditos += credit;
      row.saldo += debit - credit;
      return true;
    });
    return true;
  });
}

}  // namespace

// --- rates

int FiscalRates::fiscal_year(Period p) const {
  // With fiscal_lap 1 the fiscal year is named after the year it ends in: with a start in October,
  // October 2023 belongs to 2024 and September 2023 to 2023.
  return (fiscal_lap == 1 && p.month >= fiscal) ? p.year + 1 : p.year;
}

// For a fiscal year from October, October gives 1, January gives -8 and so 4, and September gives
// 0 and so 12.
int FiscalRates::fiscal_month(int month) const {
  const int m = month - fiscal + 1;
  return m <= 0 ? m + 12 : m;
}

// Modes 2 and 4 read XCAMBIO, the others CAMBIO. Modes 1 and 2 return the month's own rate, 3 and
// 4 the plain average from the first fiscal month through this one: 4, 5 and 6 give 5 in the third
// month. The result is also 1 when the fiscal year has no record, and a month's own rate of 0
// gives 1 even if earlier months have rates.
double FiscalRates::GET_T_CAMBIO(int month, int year, int mode) const {
  const auto found = years.find(fiscal_year({year, month}));
  const int fm = fiscal_month(month);
  if (found == years.end() || fm < 1 || fm > 12) return 1;
  const Year& y = found->second;
  const auto& fields = (mode == 2 || mode == 4) ? y.xcambio : y.cambio;
  const double own = budget_rate(fields[fm - 1]);
  if (own == 0) return 1;
  if (mode == 1 || mode == 2) return own;
  double sum = 0;
  for (int m = 1; m <= fm; ++m) sum += budget_rate(fields[m - 1]);
  return sum / fm;
}

FiscalRates read_fiscal_rates(std::string_view company) {
  FiscalRates rates;
  if (auto record = data::read_company(company)) {
    rates.fiscal = record->fiscal >= 1 && record->fiscal <= 12 ? record->fiscal : 1;
    rates.fiscal_lap = record->fiscal_lap;
  }
  data::ScopedTable table(USE(nullptr, "ENC_PRES", "ENC_PRES"));
  dbf::Table& t = table->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    if (t.deleted()) return true;
    FiscalRates::Year& y = rates.years[int(data::field_number(t, "ANO"))];
    for (int m = 1; m <= 12; ++m) {
      y.cambio[m - 1] = data::field_number(t, "CAMBIO" + std::to_string(m));
      y.xcambio[m - 1] = data::field_number(t, "XCAMBIO" + std::to_string(m));
    }
    return true;
  });
  return rates;
}

// The amount in accounting currency is divided by the rate: at rate 5 the factor is 0.2. A missing
// rate gives 1, so the amount passes unchanged.
double conversion(const FiscalRates& rates, bool second_currency, Period p, int mode) {
  return second_currency ? 1.0 / rates.GET_T_CAMBIO(p.month, p.year, mode) : 1.0;
}

Period active_month(std::string_view company) {
  data::ScopedTable table(USE(nullptr, "F_CHEQUE", "F_CHEQUE"));
  dbf::Table& t = table->table();
  if (!t.seek(xb::Value(data::company_key(company))) || t.eof()) return {};
  return {int(data::field_number(t, "ANHO")), int(data::field_number(t, "MES"))};
}

// --- the work table

std::vector<Period> gathered_months(Period chosen, int fiscal) {
  // March 2024 with a fiscal start in October gives October 2023 to March 2024, six months. A
  // start month that never comes up leaves the limit of twelve.
  std::vector<Period> months;
  Period p = chosen;
  for (int n = 0; n < kMonthsShown; ++n) {
    months.insert(months.begin(), p);
    if (p.month == fiscal) break;
    p = p.previous();
  }
  return months;
}

GatheredRow* GatheredAmounts::find(const std::string& account, Period p) {
  auto found = rows_.find({account, p});
  return found == rows_.end() ? nullptr : &found->second;
}
const GatheredRow* GatheredAmounts::find(const std::string& account, Period p) const {
  auto found = rows_.find({account, p});
  return found == rows_.end() ? nullptr : &found->second;
}
GatheredRow& GatheredAmounts::row(const std::string& account, Period p) { return rows_[{account, p}]; }

GatheredAmounts gather_amounts(const GatherOptions& o) {
  GatheredAmounts out;
  const std::string company = data::company_key(o.company);
  const std::vector<Period> months = gathered_months(o.chosen, o.fiscal);
  for (const Period& p : months) {
    if (o.from_lines) add_movement_lines(out, company, p);
    else add_month_totals(out, company, p);
  }
  // The amounts gathered directly: only these are posted up, so that a parent that has lines
  // of its own is not counted again with what its children brought.
  std::vector<std::pair<std::string, Period>> direct;
  // Posting up adds rows to the same map, so the keys are copied out before it begins.
  for (auto& [key, row] : out.rows()) {
    row.debitos2 = row.debitos;
    row.creditos2 = row.creditos;
    direct.push_back(key);
  }
  ChartOfAccounts chart(o.company);
  for (const auto& [account, p] : direct) {
    const GatheredRow source = *out.find(account, p);
    const double debits = xb::round(source.debitos2, 6), credits = xb::round(source.creditos2, 6);
    // Each direct amount climbs to all its ancestors, so a grandparent gets it from the account
    // itself and not again through the parent. The set stops the climb if the chart leads back to
    // an account already visited, and kMaxDepth bounds it.
    std::set<std::string> seen{account};
    std::string parent = chart.parent(account);
    for (int depth = 0; !parent.empty() && depth < kMaxDepth && seen.insert(parent).second; ++depth) {
      // Must be asked before row(), which creates the missing row.
      const bool existed = out.find(parent, p) != nullptr;
      GatheredRow& row = out.row(parent, p);
      if (!existed) row.no_subir = true;
      row.saldo += debits - credits;
      row.acumulado = row.saldo_ant + debits - credits;
      parent = chart.parent(parent);
    }
  }
  std::set<std::string> accounts;
  for (const auto& [key, row] : out.rows()) accounts.insert(key.first);
  for (const auto& account : accounts) {
    // The chosen month gets a row even without movements, so that it carries the balance on: 100
    // in January and nothing until March still gives an accumulated 100 in March. The months run
    // oldest first, and this sum replaces the acumulado set while posting.
    if (!out.find(account, o.chosen)) out.row(account, o.chosen);
    double running = 0;
    for (const Period& p : months)
      if (GatheredRow* row = out.find(account, p)) {
        running += row->saldo;
        row->acumulado = running;
      }
  }
  return out;
}

// --- node values

namespace {

class Budget {
 public:
  explicit Budget(std::string_view company)
      : company_(data::company_key(company)), table_(USE(nullptr, "DET_PRES", "DET_PRES")) {}

  // MONTO x (-1 with OPUESTO) of the account's record for the month; none without a record.
  std::optional<double> amount(const std::string& account, Period p) {
    dbf::Table& t = table_->table();
    if (!t.seek(xb::Value(company_ + period_key(p) + account_key(account))) || t.eof() || t.deleted())
      return std::nullopt;
    const double monto = data::field_number(t, "MONTO");
    return data::field_number(t, "OPUESTO") == 1 ? -monto : monto;
  }

 private:
  std::string company_;
  data::ScopedTable table_;
};

// Fills the values of the structure's nodes. It keeps references to the options, amounts and
// rates, which must outlive it.
class Calculator {
 public:
  Calculator(const StatementOptions& o, const GatheredAmounts& amounts, const FiscalRates& rates)
      : o_(o), amounts_(amounts), rates_(rates), budget_(o.company) {}

  // Children come first because a total adds up their finished values. In the month kinds the
  // bank-balance formulas discard that sum and read SALDOS instead.
  void compute(StructureNode& node) {
    for (auto& child : node.children) compute(*child);
    if (node.is_value_node()) {
      account_values(node);
      return;
    }
    if (node.kind == StructureNode::Kind::Spacer) return;
    NodeValues sum;
    for (const auto& child : node.children) {
      if (child->kind == StructureNode::Kind::Spacer) continue;
      add(sum.actual, child->values.actual);
      add(sum.budget, child->values.budget);
    }
    node.values = sum;
    if (node.kind == StructureNode::Kind::Formula && months_kind() &&
        (node.item.t_formula == int(FormulaKind::OpeningBalances) ||
         node.item.t_formula == int(FormulaKind::ClosingBalances)))
      bank_balances(node);
  }

 private:
  bool months_kind() const { return o_.kind == StatementKind::Months || o_.kind == StatementKind::Special; }
  double conv(Period p, int mode) const { return conversion(rates_, o_.second_currency, p, mode); }
  // With March 2024 active, April 2024 is later and shows its budget in place of actual figures;
  // with an active year of 0 nothing is later.
  bool after_active(Period p) const { return o_.active.year > 0 && o_.active < p; }

  // An element stays empty while no part has a value, so that a total of empty months is empty and
  // not 0.
  static void add(std::array<Amount, kElements>& sum, const std::array<Amount, kElements>& part) {
    for (int i = 0; i < kElements; ++i)
      if (part[i]) sum[i] = sum[i].value_or(0.0) + *part[i];
  }

  // The twelve months that end with the chosen one, oldest first.
  std::array<Period, kMonthsShown> shown_months() const {
    std::array<Period, kMonthsShown> months;
    Period p = o_.chosen;
    for (int i = kMonthsShown - 1; i >= 0; --i, p = p.previous()) months[i] = p;
    return months;
  }

  // The budget amount is multiplied by the budget rate to reach the accounting currency: 100 at 5
  // gives 500. In the second currency conv multiplies by 1/5, which brings back the 100.
  std::optional<double> budget_of(const std::string& account, Period p) {
    const auto amount = budget_.amount(account, p);
    if (!amount) return std::nullopt;
    return *amount * rates_.GET_T_CAMBIO(p.month, p.year, 1) * conv(p, 1);
  }

  // Amounts from the fiscal start through p are summed first and then converted at one average
  // rate: 100 and 300 with rates 4 and 6 give 400 x 5 = 2000, not the 2200 of a month-by-month
  // conversion.
  double ytd_budget(const std::string& account, Period p) {
    double sum = 0;
    for (const Period& m : gathered_months(p, rates_.fiscal)) sum += budget_.amount(account, m).value_or(0.0);
    return sum * rates_.GET_T_CAMBIO(p.month, p.year, 3) * conv(p, 3);
  }

  // Outside the month kinds the four elements are the chosen month, the compared month, their
  // difference and the year to date. In the month kinds elements 0 to 11 are the months, oldest
  // first, and 12 is the accumulated amount.
  void account_values(StructureNode& node) {
    NodeValues& v = node.values;
    v = NodeValues{};
    const std::string& account = node.account;
    const GatheredRow* chosen = amounts_.find(account, o_.chosen);
    if (!months_kind()) {
      const GatheredRow* compared = amounts_.find(account, o_.comparison);
      const double a1 = (chosen ? chosen->saldo : 0) * conv(o_.chosen, 2);
      const double a2 = (compared ? compared->saldo : 0) * conv(o_.comparison, 2);
      const double a4 = (chosen ? chosen->acumulado : 0) * conv(o_.chosen, 4);
      const double b1 = budget_of(account, o_.chosen).value_or(0.0);
      const double b2 = budget_of(account, o_.comparison).value_or(0.0);
      const double b4 = ytd_budget(account, o_.chosen);
      v.budget[0] = b1;
      v.budget[1] = b2;
      v.budget[2] = b1 - b2;
      v.budget[3] = b4;
      // The chosen month alone decides: when it is later than the active one, the compared month
      // shows its budget as well.
      if (after_active(o_.chosen)) {
        for (int i = 0; i < 4; ++i) v.actual[i] = v.budget[i];
      } else {
        v.actual[0] = a1;
        v.actual[1] = a2;
        v.actual[2] = a1 - a2;
        v.actual[3] = a4;
      }
      return;
    }
    const auto months = shown_months();
    for (int i = 0; i < kMonthsShown; ++i) {
      const Period p = months[i];
      if (const GatheredRow* row = amounts_.find(account, p)) v.actual[i] = row->saldo * conv(p, 2);
      v.budget[i] = budget_of(account, p);
      if (after_active(p)) v.actual[i] = v.budget[i];
    }
    if (chosen) v.actual[12] = chosen->acumulado * conv(o_.chosen, 4);
    v.budget[12] = ytd_budget(account, o_.chosen);
  }

  // The ledger balances of the bank accounts, opening (SALDO_ANT) or closing (ACUMULADO).
  double bank_balance(Period p, bool opening) {
    if (!banks_) load_banks();
    data::ScopedTable saldos(USE(nullptr, "SALDOS", "SALDOS"));
    dbf::Table& t = saldos->table();
    double sum = 0;
    for (const std::string& account : *banks_)
      if (t.seek(xb::Value(data::company_key(o_.company) + period_key(p) + account_key(account))) && !t.eof())
        sum += data::field_number(t, opening ? "SALDO_ANT" : "ACUMULADO");
    return sum;
  }

  // The ledger accounts linked (ASIENTO1 through LIGAS) to the bank accounts whose bank exists.
  void load_banks() {
    // Set before the walk, so that a company without linked accounts also counts as loaded and is
    // not walked again for each month.
    banks_.emplace();
    const std::string company = data::company_key(o_.company);
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    data::ScopedTable entities(USE(nullptr, "ENTIDA", "ENTIDA"));
    data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
    dbf::Table& a = accounts->table();
    dbf::Table& e = entities->table();
    dbf::Table& l = links->table();
    data::walk_key_prefix(a, company, [&] {
      if (a.deleted()) return true;
      if (!e.seek(xb::Value(company + xb::padr(data::field_text(a, "BANCO"), kBankWidth))) || e.eof()) return true;
      if (l.seek(xb::Value(company + xb::padr(data::field_text(a, "ASIENTO1"), kAccountWidth))) && !l.eof())
        banks_->push_back(data::trimmed_field_text(l, "CUENTA"));
      return true;
    });
  }

  void bank_balances(StructureNode& node) {
    const bool opening = node.item.t_formula == int(FormulaKind::OpeningBalances);
    NodeValues& v = node.values;
    v = NodeValues{};
    const auto months = shown_months();
    for (int i = 0; i < kMonthsShown; ++i) v.actual[i] = bank_balance(months[i], opening) * conv(months[i], 2);
    const Period first = gathered_months(o_.chosen, rates_.fiscal).front();
    // The accumulated opening balance is that of the first fiscal month, not of the oldest month
    // shown. The closing one is the chosen month's, already in element 11, so the loop must run
    // first.
    v.actual[12] = opening ? bank_balance(first, true) * conv(first, 2) : *v.actual[11];
  }

  const StatementOptions& o_;
  const GatheredAmounts& amounts_;
  const FiscalRates& rates_;
  Budget budget_;
  std::optional<std::vector<std::string>> banks_;
};

}  // namespace

void compute_statement(Structure& structure, const StatementOptions& options, const GatheredAmounts& amounts,
                       const FiscalRates& rates) {
  Calculator(options, amounts, rates).compute(structure.root);
  evaluate_formulas(structure.root);
}

}  // namespace cashflow
