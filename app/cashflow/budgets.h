#pragma once
// The cash-flow budgets of a company without their windows: one header per fiscal year
// (ENC_PR_F: description, budget currency, twelve budget and twelve average rates by fiscal
// month) and, for every cash-flow code of FLUJOS, twelve monthly amounts (DET_PR_F). What the
// budget windows type is read here as well: a text that does not read as a number, or that is
// wider than its field shows, is refused with a message and never written as 0. A change of
// several rows (a header with the rows of its codes, a year deleted, the codes added to a year)
// runs in one transaction.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cashflow {

inline constexpr char kTreeError[] = "Error Interno de Arbol";
inline constexpr char kChooseBudgetYear[] = "Debe seleccionar un Año válido";
inline constexpr char kBudgetYearExists[] = "Este Año Presupuestal ya se encuentra definido";
inline constexpr char kNoBudgetYear[] = "Debe definir un Año Fiscal válido";
inline constexpr char kBudgetNotSaved[] = "No se pudo guardar el Presupuesto.  Por favor vuelva a intentar...";
inline constexpr char kDeleteBudgetYear[] = "Desea borrar el Presupuesto de Flujo Anual?";
// The pictures of the amounts (as the grid shows them) and of the rates.
inline constexpr char kBudgetAmountPicture[] = "99,999,999,999.99";
inline constexpr char kBudgetRatePicture[] = "999,999.9999";
inline constexpr int kBudgetMonths = 12;

using MonthValues = std::array<double, kBudgetMonths>;

// The label of each fiscal month: month n is the (n - 1)-th after the fiscal start month,
// wrapping after December (a start in April gives Abril, Mayo, ... Marzo).
std::array<std::string, kBudgetMonths> fiscal_month_names(int fiscal);

struct BudgetHeader {
  int year = 0;
  std::string description;
  std::string currency;  // a code of MONEDAS; "" keeps the stored one
  MonthValues rates{};     // CAMBIO1-12, "T.C. Presupuesto"
  MonthValues averages{};  // XCAMBIO1-12, "T.C. Promedio"
};

// The company's budget years, in key order.
std::vector<int> budget_years(std::string_view company);
std::optional<BudgetHeader> read_budget_header(std::string_view company, int year);

// A DET_PR_F row of zero amounts for every cash-flow code of the company that the year has no
// row for, in one transaction; how many were added (0 also when the transaction failed).
int add_missing_codes(std::string_view company, int year);

// "Aceptar" of the header: `adding` appends the year's header (refused with kBudgetYearExists
// when the year has one, kNoBudgetYear for a year below 1), else rewrites the existing one; the
// rows of the codes the year lacks follow in the same transaction. "" when saved, else the
// message (nothing written).
std::string save_budget_header(std::string_view company, const BudgetHeader& header, bool adding);

// "Borrar Año": every DET_PR_F row of the year and its header, in one transaction. Whether the
// deletion was kept.
bool delete_budget_year(std::string_view company, int year);

// The twelve amounts of a DET_PR_F row, and "Aceptar" of the amounts dialog on it.
std::optional<MonthValues> read_budget_amounts(std::uint32_t recno);
bool save_budget_amounts(std::uint32_t recno, const MonthValues& amounts);

// What a budget field was typed with, read as its picture shows numbers (thousands commas,
// one point, a sign first); none when it is no number or the picture cannot show it.
std::optional<double> typed_budget_number(std::string_view text, std::string_view picture);
// The twelve fields of a dialog read that way; the message naming the first field refused
// ("El monto del Mes 3 no es un número válido: 12x") when one is.
struct TypedMonths {
  MonthValues values{};
  std::string refusal;  // "" when every field read
};
TypedMonths typed_months(const std::array<std::string, kBudgetMonths>& texts, std::string_view picture,
                         std::string_view what, const std::array<std::string, kBudgetMonths>& names);

}  // namespace cashflow
