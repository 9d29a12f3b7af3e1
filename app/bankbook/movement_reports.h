#pragma once
// The bank-book movement reports without their windows: the posted movements ("Reporte de
// Movimientos Históricos", with the running balance) or the pending ones ("Reporte de
// Movimientos Pendientes") of chosen accounts over a date range, in date order (optionally cut
// into ranges of some days), in movement order or in concept order (optionally subtotalled per
// concept), each movement optionally followed by its accounting lines, with range, concept and
// account totals and a summary by concept.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/print/printer.h"
#include "platform/xbase/dates.h"

namespace bankbook {

enum class MovementOrder : int { Date = 1, Movement = 2, Concept = 3 };

struct MovementReportOptions {
  bool pending = false;  // the pending movements (PENC_LI, PDET_LI) instead of the posted ones
  // The marked accounts as (bank, account), in the tree's order; printed bank by bank in the
  // order the banks first appear.
  std::vector<std::pair<std::string, std::string>> accounts;
  xb::Date start, end;
  int days = 0;  // the length of a date range in the date order; 0 (or below) one range
  MovementOrder order = MovementOrder::Date;
  bool subtotal = false;    // per concept, in the concept order
  bool accounting = false;  // each movement's accounting lines, landscape
  bool summary = false;     // a summary by concept after each account (date and movement orders)
  std::vector<std::string> concepts;  // the chosen concepts, in the list's order
};

// The date ranges of a run: one from start to end without a length, else consecutive ranges of
// `days` days from the start, the last one cut at the end.
std::vector<std::pair<xb::Date, xb::Date>> date_ranges(xb::Date start, xb::Date end, int days);

// The options text printed in the box of the page head.
std::string report_options_text(std::string_view company, std::string_view description,
                                const MovementReportOptions& options);

// The report on a printer object whose destination was chosen; false when it did not start.
bool print_movement_report(prn::PrinterFunction& printer, std::string_view company,
                           const MovementReportOptions& options);

}  // namespace bankbook
