#pragma once
// "Reporte de Movimientos de Flujo de Caja" without its window: for chosen ledger accounts and a
// date range, every bank-book counterpart line posted to them (DET_LIB4) with its movement's
// concept, document, bank account, date, number, description, currency and rate, the amounts
// optionally converted by the movement's rate, daily cuts, account totals and totals per
// currency; and its printout.
//
// A stored negative rate stands for the reciprocal of its absolute value and a missing (0) rate
// for 1, as in the statement engine. A daily cut closes every account's last day too, so that
// no day's totals run on into the next account.

#include <string>
#include <string_view>
#include <vector>

#include "core/print/printer.h"
#include "platform/xbase/dates.h"

namespace cashflow {

inline constexpr char kChooseAccounts[] =
    "Debe seleccionar un conjunto de cuentas válidas.\rMarque o desmarque las cuentas con un click izquierdo.";

struct LedgerOptions {
  std::string company;
  std::vector<std::string> accounts;  // leaf ledger accounts, in the order printed
  xb::Date first, last;
  bool to_local = false;     // "Expresar en Moneda Local"
  bool daily_cuts = false;   // "Cortes Diarios"
  bool include_zero = false; // "Inlcuir Saldos en Cero"
  bool page_per_account = false;
  int base_year = 0, base_month = 0;  // the chosen month ("Mes Base")
  std::string company_name;
};

struct LedgerLine {
  std::string concept_text, document, bank_account, movement, description, symbol, currency;
  xb::Date date;
  double rate = 1;                 // the movement's rate as a factor
  double debit = 0, credit = 0;    // as printed (converted with `to_local`)
  double raw_debit = 0, raw_credit = 0;  // in the bank account's currency
  bool bracketed = false;          // the unconverted amount is shown too
};

struct DailyCut {
  std::size_t after = 0;  // index of the line the cut follows
  double run_debit = 0, run_credit = 0, day_debit = 0, day_credit = 0;
};

struct CurrencyTotal {
  std::string currency, symbol;
  double debit = 0, credit = 0;
};

struct LedgerAccount {
  std::string account, description;
  std::vector<LedgerLine> lines;
  std::vector<DailyCut> cuts;
  double debit = 0, credit = 0;  // converted, whatever `to_local` says
  std::vector<CurrencyTotal> currencies;  // in order of first appearance
};

// The figures of the accounts (those without lines only with `include_zero`).
std::vector<LedgerAccount> ledger_movements(const LedgerOptions& o);
// The report on a printer object whose destination was chosen; false when it did not start.
bool print_ledger_movements(prn::PrinterFunction& p, const LedgerOptions& o);

}  // namespace cashflow
