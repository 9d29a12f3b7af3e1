#pragma once
// The fields of a print format (F_FLUJO) that belong to each of its fourteen columns: column 0
// the year to date (ACUMULADO, P_ACUM, ... SIZE_ACUM), 1 the current month (ACTUAL, P_ACTUAL,
// ... SIZE_ACT), 2 to 13 month -1 to month -12 (MENOS1, P_MENOS1, ... SIZE1).

#include <string>

namespace cashflow {

inline constexpr int kFormatColumns = 14;

struct FormatColumnFields {
  std::string shown, percent, budget, budget_percent, dist, budget_dist, size;
};
FormatColumnFields format_column_fields(int column);

}  // namespace cashflow
