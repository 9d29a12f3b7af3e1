#pragma once
// Two reports over the posted bank book of a date range, without their windows:
// - the exchange differential ("Reporte de Diferencial Cambiario"): the accounts kept in one
//   currency, each movement revalued from its own rate to the rate at the end date, and the
//   revaluation of the opening balance, in a detail (portrait) or a summary (landscape) layout;
// - the bank balances ("Reporte de Saldos Bancarios"): per chosen group of accounts, each
//   account's opening balance, its movements summed by concept group, its final balance and its
//   cheques not yet delivered, all converted into one currency.
// The figures are computed first (the tests read them) and then printed on a printer object.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/tables.h"
#include "core/print/printer.h"
#include "platform/xbase/dates.h"

namespace bankbook {

// The account's running balance before `start`: before its first movement dated on or after it
// in ENC_LIB2 order (that movement's SALDO less its effect), else the SALDO of its last
// movement; 0 without movements. `movements` is ENC_LIB on order ENC_LIB2; it is moved.
double opening_balance(const TableRef& movements, const TableRef& concepts, std::string_view company,
                       std::string_view bank, std::string_view account, xb::Date start);

// --- exchange differential

struct DifferentialOptions {
  xb::Date start, end;
  double t1 = 0, t2 = 0;   // the rates at the start and at the end date, as typed
  std::string currency;    // the accounts' currency
  bool summary = false;    // one row per account, landscape
};

struct DifferentialMovement {
  std::string number;
  xb::Date date;
  double amount = 0;
  bool deposit = false;
  double rate = 0;        // the movement's rate, a negative one as its reciprocal
  double adjustment = 0;  // amount x (T2 - rate)
};

struct DifferentialAccount {
  std::string bank, bank_name, account, description;
  double opening = 0;             // O
  double opening_adjustment = 0;  // AO = O x (T2 - T1)
  double debit_adjustments = 0, credit_adjustments = 0;  // AD, AC
  double converted_debits = 0, converted_credits = 0;    // CD, CC
  double deposits = 0, withdrawals = 0;                  // D, W
  double total_adjustment = 0;                           // TA
  std::vector<DifferentialMovement> movements;

  double final_balance() const { return opening + deposits - withdrawals; }
  // O x T1 + CD + AO + AD - CC - AC, which equals F x T2.
  double total(double t1) const;
  // Whether the account closes with a block (detail) or prints a row (summary).
  bool moved() const {
    return debit_adjustments > 0 || credit_adjustments > 0 || converted_debits > 0 || converted_credits > 0;
  }
};

// Every account of the company kept in the options' currency, in CUEN_LIB order.
std::vector<DifferentialAccount> differential_accounts(std::string_view company, const DifferentialOptions& options);
// The report on a printer object whose destination was chosen; false when it did not start.
bool print_differential(prn::PrinterFunction& printer, std::string_view company, const DifferentialOptions& options);

// --- bank balances

inline constexpr std::size_t kBalanceColumns = 6;  // the concept groups that get a column

struct BalanceOptions {
  xb::Date start, end;
  std::vector<std::string> groups;  // account groups (GR_C_LIB codes), in the order printed
  std::string currency;             // the currency the amounts are shown in
};

struct BalanceAccount {
  std::string bank, account, description;
  double rate = 0;         // R: from the account's currency into the chosen one, at the end date
  double opening = 0;      // O x R
  double deposits = 0, withdrawals = 0;  // D, W, converted
  double undelivered = 0;  // U: the cheques not delivered, void ones left out
  std::vector<double> columns;  // one per concept-group column: withdrawals less deposits
  double final_balance() const { return opening + deposits - withdrawals; }
};

struct BalanceGroup {
  std::string code, description;
  std::vector<BalanceAccount> accounts;
};

// The concept groups that get a column: the company's first six (GR_CONC5), code and ABREVIA.
std::vector<std::pair<std::string, std::string>> balance_columns(std::string_view company);
std::vector<BalanceGroup> bank_balances(std::string_view company, const BalanceOptions& options);
bool print_bank_balances(prn::PrinterFunction& printer, std::string_view company, const BalanceOptions& options);

// The refusal both windows give when both dates are empty.
inline constexpr const char* kDatesMissing = "Debe de digitar las fechas correctamente";

}  // namespace bankbook
