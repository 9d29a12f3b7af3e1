#pragma once
// The cheque reports without their windows: the issued cheques ("Reporte de Cheques Emitidos")
// or the pending ones ("Reporte de Cheques Pendientes.") of chosen accounts and suppliers over a
// date range, grouped by bank account or by supplier, in date order (optionally cut into ranges
// of some days), cheque-number order or supplier order (optionally subtotalled per supplier),
// each cheque optionally followed by its accounting lines.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/print/printer.h"
#include "platform/xbase/dates.h"

namespace cheques {

enum class ChequeGrouping : int { Account = 1, Supplier = 2 };
enum class ChequeOrder : int { Date = 1, Number = 2, Supplier = 3 };

struct ChequeReportOptions {
  bool pending = false;  // the pending cheques (PENC_CHE, PDET_CHE)
  // The marked accounts as (bank, account), in the tree's order; printed bank by bank in the
  // order the banks first appear.
  std::vector<std::pair<std::string, std::string>> accounts;
  std::vector<std::string> suppliers;  // the chosen suppliers' codes
  xb::Date start, end;
  int days = 0;  // the length of a date range in the date order; 0 (or below) one range
  ChequeGrouping grouping = ChequeGrouping::Account;
  ChequeOrder order = ChequeOrder::Date;
  bool detail_by_code = false;  // the supplier order of the bank grouping: by code, else by name
  bool group_by_code = false;   // the order of the suppliers of the supplier grouping
  bool subtotal = false;        // per supplier, in the supplier order of the bank grouping
  bool accounting = false;      // each cheque's accounting lines
  bool include_void = false;    // issued cheques only
};

// The options text printed in the box of the page head.
std::string cheque_report_options_text(std::string_view company, std::string_view description,
                                       const ChequeReportOptions& options);

// The report on a printer object whose destination was chosen; false when it did not start.
bool print_cheque_report(prn::PrinterFunction& printer, std::string_view company, const ChequeReportOptions& options);

}  // namespace cheques
