#pragma once
// The figures of the cash-flow statement: the month's and the preceding months' amounts per
// ledger account gathered from the bank book (monthly totals of MES_LIB4, or the movement lines
// of DET_LIB4 at each movement's rate), posted up the chart of accounts, and the values of every
// node of a report structure for one statement kind, with the budget amounts of DET_PRES and the
// rates of ENC_PRES. Formula lines are evaluated over the computed tree (structure.h).

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/cashflow/structure.h"

namespace cashflow {

enum class StatementKind { Comparative = 1, Months = 2, OnlyMonth = 3, YearToDate = 4, Special = 5 };

// A year and a month.
struct Period {
  int year = 0, month = 0;
  friend bool operator<(const Period& a, const Period& b) {
    return std::tie(a.year, a.month) < std::tie(b.year, b.month);
  }
  friend bool operator==(const Period& a, const Period& b) { return a.year == b.year && a.month == b.month; }
  Period previous() const { return month == 1 ? Period{year - 1, 12} : Period{year, month - 1}; }
};

// The company's fiscal calendar and budget rates, for GET_T_CAMBIO.
struct FiscalRates {
  int fiscal = 1;      // NEGOCIOS.FISCAL, first month of the fiscal year
  int fiscal_lap = 0;  // NEGOCIOS.FISCAL_LAP
  // ENC_PRES per fiscal year: CAMBIO1-12 and XCAMBIO1-12 by fiscal month.
  struct Year {
    std::array<double, 12> cambio{}, xcambio{};
  };
  std::map<int, Year> years;

  // The fiscal year a calendar month belongs to, and its month within it (1-12).
  int fiscal_year(Period p) const;
  int fiscal_month(int month) const;
  // GET_T_CAMBIO: mode 1 the budget rate, 2 the average rate of the month, 3 and 4 their
  // averages from the fiscal year's first month; 1 when the month's own rate is 0. A stored
  // negative rate stands for the reciprocal of its absolute value.
  double GET_T_CAMBIO(int month, int year, int mode) const;
};

// Reads NEGOCIOS and ENC_PRES of the company.
FiscalRates read_fiscal_rates(std::string_view company);

// The months gathered for a chosen month: back from it, at most twelve, ending with the fiscal
// start month; oldest first.
std::vector<Period> gathered_months(Period chosen, int fiscal);

// One row of the work table (F_SALDOS).
struct GatheredRow {
  double debitos = 0, creditos = 0, saldo = 0, acumulado = 0;
  double debitos2 = 0, creditos2 = 0;  // the amounts gathered directly, before posting up
  bool no_subir = false;               // created by posting up
  double saldo_ant = 0;
};

// The work table: rows by account and month.
class GatheredAmounts {
 public:
  GatheredRow* find(const std::string& account, Period p);
  const GatheredRow* find(const std::string& account, Period p) const;
  GatheredRow& row(const std::string& account, Period p);  // appended when missing
  const std::map<std::pair<std::string, Period>, GatheredRow>& rows() const { return rows_; }
  std::map<std::pair<std::string, Period>, GatheredRow>& rows() { return rows_; }

 private:
  std::map<std::pair<std::string, Period>, GatheredRow> rows_;
};

struct GatherOptions {
  std::string company;
  Period chosen;
  int fiscal = 1;           // first month of the fiscal year
  bool from_lines = false;  // "Totalizar sobre DET_LIB4": the movement lines at their rates
};

// Fills the work table from the session's tables (MES_LIB4, or ENC_LIB and DET_LIB4), posts it
// up the chart (CUENTAS) and computes the running sums.
GatheredAmounts gather_amounts(const GatherOptions& options);

struct StatementOptions {
  std::string company;
  Period chosen;
  Period comparison;         // the comparative kind's second month
  StatementKind kind = StatementKind::Comparative;
  Period active;             // the bank module's active month (F_CHEQUE.MES, ANHO)
  bool second_currency = false;  // amounts in the budget currency
  bool from_lines = false;
};

// Computes every node of the structure: value nodes from the work table and the budget, total
// nodes as the sums of their children, the bank-balance formulas, then the editable formulas.
void compute_statement(Structure& structure, const StatementOptions& options, const GatheredAmounts& amounts,
                       const FiscalRates& rates);

// The conversion factor of actual amounts for a month and mode: 1 in the accounting currency,
// else 1 / GET_T_CAMBIO.
double conversion(const FiscalRates& rates, bool second_currency, Period p, int mode);

// The bank module's active month of the company (F_CHEQUE); {0, 0} when none is set.
Period active_month(std::string_view company);

}  // namespace cashflow
