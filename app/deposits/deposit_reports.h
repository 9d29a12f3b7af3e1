#pragma once
// "Listado de Pre-Pagos" (REP_DEP): the reservation deposits of chosen concepts between two
// dates, by concept or by date, amounts converted into a chosen currency ("Ninguna": as
// received, without totals); void deposits are never listed. The selection is built first and
// printed after, into the printer object the window set up.

#include <string>
#include <vector>

#include "core/print/printer.h"
#include "platform/xbase/value.h"

namespace deposits {

// The currency "Ninguna" of the report's currency list.
inline const std::string kNoCurrency(20, '*');

struct DepositListOptions {
  std::vector<std::string> concepts;  // the concepts chosen (901)
  std::string moneda;                 // the currency chosen (601); kNoCurrency: none
  xb::Date desde, hasta;              // 501, 502
  bool by_concept = true;             // 1001
  bool booking = false;               // 1006: the booking instead of the comment
};

struct DepositListRow {
  std::string movimiento, num_dep, concepto, simbolo, nombre, comentario;
  xb::Date fecha;
  double monto = 0;       // as received; negative for a concept whose TIPO is 0
  double convertido = 0;  // in the chosen currency
};

struct DepositListGroup {
  std::string concepto, descrip;  // empty when listed by date
  std::vector<DepositListRow> rows;
  double total = 0;
};

struct DepositList {
  std::vector<DepositListGroup> groups;
  double gran_total = 0;
  bool totals = true;  // false with "Ninguna"
};

// The selection of the report for the session's company (XU_COMP).
DepositList list_deposits(const DepositListOptions& options);

// Prints the list into the printer object (its document started): heads, rows, totals.
void print_deposit_list(prn::PrinterFunction& p, const DepositList& list, const DepositListOptions& options);

}  // namespace deposits
