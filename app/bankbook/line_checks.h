#pragma once
// The checks every posting window makes of a counterpart line before it posts it: a blocked
// ledger account, the budget item and its axis, the cash-flow code and the cost centre, as the
// company's NEGOCIOS switches ask for them.

#include <functional>
#include <string>

#include "core/data/tables.h"

namespace bankbook {

// The tables the checks read, opened by the posting window (NEGOCIOS stands on the company).
struct LineCheckTables {
  TableRef negocios;  // NEGOCIOS
  TableRef cuentas;   // CUENTAS
  TableRef partidas;  // PARTIDAS (PARTIDA2)
  TableRef det_par2;  // DET_PAR2 (DET_PAR22)
  TableRef flujos;    // FLUJOS
  TableRef det_cc;    // DET_CC (DET_CC2)
};

// A counterpart line of the grid as the checks see it.
struct CheckedLine {
  std::string cuenta_con, partida, eje, flujo, c_costo;
};

struct LineCheckOptions {
  // Whether a budget item's axes are checked (the reclassification's lines carry no axis).
  bool axes = true;
};

// The refusal of the grid's line at `row` (from 1), in the order of the checks; empty when the
// line passes.
std::string counterpart_line_refusal(const LineCheckTables& tables, int row,
                                     const CheckedLine& line,
                                     const LineCheckOptions& options = {});

// Tells the form that the lines are being checked for the life of the scope (its wait window):
// `say(true)` at the start, `say(false)` at the end; an empty callback says nothing.
class LinesCheckScope {
 public:
  explicit LinesCheckScope(const std::function<void(bool)>& say) : say_(say) {
    if (say_) say_(true);
  }
  ~LinesCheckScope() {
    if (say_) say_(false);
  }
  LinesCheckScope(const LinesCheckScope&) = delete;
  LinesCheckScope& operator=(const LinesCheckScope&) = delete;

 private:
  const std::function<void(bool)>& say_;
};

}  // namespace bankbook
