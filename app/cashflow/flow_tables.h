#pragma once
// What the cash-flow code shares about its tables: the widths and keys of the report tables
// (ENC_FLUJ, DET_FLUJ, DET_FLC2), the rate of a bank-book movement as it converts its lines, and
// the chart of accounts (CUENTAS) read by account and by parent.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/data/tables.h"

namespace cashflow {

inline constexpr int kReportWidth = 15;   // ENC_FLUJ.REPORTE
inline constexpr int kAccountWidth = 15;  // CUENTAS.CUENTA, DET_LIB4.CUENTA_CON, CUEN_LIB.CUENTA
inline constexpr int kBankWidth = 15;     // CUEN_LIB.BANCO
inline constexpr int kMovementWidth = 15; // ENC_LIB.MOVIMIENTO
// The refusal of a report printed before a month was chosen.
inline constexpr char kChooseMonth[] = "Debe seleccionar el Año y Mes por imprimir";

// Accounts or items nested deeper than this are taken for a loop in their parents.
inline constexpr int kMaxDepth = 64;

// Company + report as the report tables' keys begin.
std::string report_key(std::string_view company, std::string_view report);
// An item code as the keys hold it (STR(code, 4)).
std::string code_key(int code);

// The factor a movement's stored rate (ENC_LIB.CAMBIO) converts its lines by: a negative rate
// is the reciprocal of its absolute value, a missing (0) one counts as 1.
double movement_rate(double stored);

// The company's chart of accounts, each parent read once.
class ChartOfAccounts {
 public:
  explicit ChartOfAccounts(std::string_view company);

  // The parent account ("" at the top level or for an unknown account).
  const std::string& parent(const std::string& account);
  std::string description(const std::string& account);
  // The accounts whose parent it is, in key order.
  std::vector<std::string> children(const std::string& account);

 private:
  std::string company_;
  data::ScopedTable table_;
  std::unordered_map<std::string, std::string> parents_;
};

}  // namespace cashflow
