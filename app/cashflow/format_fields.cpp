/*
 * Builds a column's field names from one shared suffix, with exceptions for column 0 and the
 * sizes: column 3 gives MENOS2, P_MENOS2 and SIZE2.
 */
#include "app/cashflow/format_fields.h"

namespace cashflow {

FormatColumnFields format_column_fields(int column) {
  const std::string n = std::to_string(column - 1);
  const std::string suffix = column == 0 ? "ACUM" : column == 1 ? "ACTUAL" : "MENOS" + n;
  FormatColumnFields f;
  f.shown = column == 0 ? "ACUMULADO" : suffix;
  f.percent = "P_" + suffix;
  f.budget = "PR_" + suffix;
  f.budget_percent = "PP_" + suffix;
  f.dist = "D_" + suffix;
  f.budget_dist = "DD_" + suffix;
  f.size = column == 0 ? "SIZE_ACUM" : column == 1 ? "SIZE_ACT" : "SIZE" + n;
  return f;
}

}  // namespace cashflow
