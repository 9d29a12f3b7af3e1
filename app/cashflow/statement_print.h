#pragma once
// The pages of the cash-flow statement once its figures are computed (statement_engine.h): the
// titles and header block, the five kinds with their column positions and headings, the
// highlighting of group and formula lines, spacers and page breaks, and the special kind laid
// out by a print format of F_FLUJO with its distribution-factor ("Dist") columns. The same run
// writes a workbook when the printer object is in spreadsheet mode: every value in its column.
//
// A cell that cannot be computed - an element without value, a percentage or "Dist" whose base
// is zero or missing, a formula whose divisor is zero - prints the missing-value text; printing
// never stops on a value.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cashflow/statement_engine.h"
#include "app/cashflow/structure.h"
#include "core/print/printer.h"

namespace cashflow {

// The missing-value texts of the amount and percentage columns.
inline constexpr char kMissingAmount[] = "         ---.--";
inline constexpr char kMissingPercent[] = "   -.--";

// A print format of F_FLUJO: per column (0 year to date, 1 current month, 2-13 month -1 to
// month -12) whether it is shown, its sub-columns and its start in percent of the line width.
struct SpecialFormat {
  std::string codigo, descrip;
  struct Column {
    bool shown = false, percent = false, budget = false, budget_percent = false, dist = false, budget_dist = false;
    double size = 0;
  };
  std::array<Column, 14> columns;
  double desc_pos = 0, desc_size = 0, com_pos = 0, com_size = 0;
  bool show_com = false;
  int orient = 0;  // 0 portrait, 1 landscape
  int letra = 0;   // 0 small, 1 very small, 2 extra small
  bool centrar = false;
};

// The company's format with that code; nothing when there is none.
std::optional<SpecialFormat> read_special_format(std::string_view company, std::string_view code);

// Distribution factors of CONTA_F by month: per factor 0-9 the actual and the budget divisor.
struct DistributionFactors {
  struct Month {
    std::array<double, 10> actual{}, budget{};
  };
  std::map<Period, Month> months;
  // GET_FAC: kind 1 actual, 2 budget; factor 0 counts as 1; 0 when the month has no record.
  double GET_FAC(Period p, int kind, int factor) const;
};
DistributionFactors read_distribution_factors(std::string_view company);

struct StatementPrintOptions {
  StatementKind kind = StatementKind::Comparative;
  bool with_budget = false;       // "Con Presupuesto"
  int n_months = 12;              // "n Meses": 12, 9, 6 or 3
  double unit = 1;                // "Unidad:"
  int groups_choice = 3;          // "Grupos:" 1 light grey, 2 white, 3 as the item says
  int formulas_choice = 4;        // "Fórmulas:" 1 light grey, 2 dark grey, 3 white, 4 as the item says
  bool include_zero = false;      // "Inlcuir Saldos en Cero"
  bool historic = false;          // "Usar Formato Histórico de Estado"
  double adjustment = 0;          // "Ajuste:" (the header only)
  int expand_level = 99;          // lines below this level print their children
  Period chosen, comparison;
  int fiscal = 1;
  std::string company_name;
  // The second currency: its name and the rates of modes 1 to 4 for the third title.
  std::string currency_name;
  bool second_currency = false;
  std::optional<SpecialFormat> format;  // the special kind's format
};

// --- the row rules

struct LineRules {
  double amount_sign = 1;   // the report's and the line's (or an ancestor's) opposite sign
  double percent_sign = 1;  // OPUESTO3 of the line or an ancestor
  const StructureNode* base = nullptr;  // the distribution base, none when it names no item
  int factor = 0;           // DISTRIB2 of the nearest line or ancestor that has one
};
LineRules line_rules(const Structure& s, const StructureNode& line);

// element / unit x sign; none for an element without value.
Amount line_amount(const LineRules& rules, Amount element, double unit);
// element / base x 100 x sign; none when either is missing or the base is 0.
Amount line_percent(const LineRules& rules, Amount element, Amount base);
// SHOW_ITEM: whether the line prints at all (a virtual line never, an expanded one with
// "No imprimir expandido" not, a line of empty or zero amounts only with `include_zero`).
bool SHOW_ITEM(const StructureNode& line, bool expanded, bool include_zero);
// Whether an expanded line prints as its title alone.
bool title_only(const StructureNode& line, bool expanded);

// The header block and the titles of the run.
std::string statement_header_text(const Structure& s, const StatementPrintOptions& o);
std::array<std::string, 4> statement_titles(const Structure& s, const StatementPrintOptions& o, const FiscalRates& r);

// Prints the computed statement on a printer object whose destination was chosen; false when
// the run did not start.
bool PRINT_TREE(prn::PrinterFunction& p, const Structure& s, const StatementPrintOptions& o, const FiscalRates& rates,
                const DistributionFactors& factors);

}  // namespace cashflow
