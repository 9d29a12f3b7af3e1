// The cash-flow statement of a structure of 360 lines (60 groups of four hung accounts, and a
// formula line per group; 600 tree nodes with a sub-account under each account) over 24 months
// of 100 000 movement lines (ENC_LIB headers with their
// DET_LIB4 lines at changing rates), and the same from the monthly totals: the time to gather
// the work table (both ways), to compute the tree for the n-months kind and to evaluate the
// formulas, and the peak memory of the process.
//   bench_cashflow
#include "platform/win32/windows.h"

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/cashflow/statement_engine.h"
#include "app/cashflow/structure.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "tests/support/demo_company.h"

namespace {

// The sizes depend on each other: the monthly totals take 60 * 4 * 24 = 5760 rows from the
// movement loop, so fewer movements than that would leave them incomplete, and the period chosen
// in main is the last of the 24 months.
constexpr char kCompany[] = "ALFA";
constexpr int kGroups = 60;
constexpr int kAccountsPerGroup = 4;
constexpr int kMovements = 100000;
constexpr int kMonths = 24;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
// The peak covers the whole process up to the call, so the figure printed at the end includes
// building the tables. PeakPagefileUsage counts committed bytes, not the working set, and cb must
// hold the structure's size before the call.
double peak_megabytes() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return double(c.PeakPagefileUsage) / 1048576.0;
}
xb::Value v(double d) { return xb::Value(d); }
xb::Value v(const std::string& s) { return xb::Value(s); }

// Fixed widths keep the codes distinct: group 3, account 2 gives "A00302", and its sub-account
// "A003021".
std::string account(int group, int n) { return "A" + xb::strzero(v(double(group)), 3) + xb::strzero(v(double(n)), 2); }
std::string sub_account(int group, int n) { return account(group, n) + "1"; }

// The new record stays in scope until the last field is put; fields not listed are left as the
// append made them.
void put_row(const TableRef& table, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
  const data::NewRecord row(table);
  for (const auto& [name, value] : fields) table->table().put(name, value);
}

// Fills the structure and its chart first and closes them, then writes movements and totals, whose
// accounts are the sub-accounts made in the first half.
void build() {
  TableRef header = USE(nullptr, "ENC_FLUJ"), items = USE(nullptr, "DET_FLUJ"), hung = USE(nullptr, "DET_FLC2"),
           chart = USE(nullptr, "CUENTAS"), companies = USE(nullptr, "NEGOCIOS");
  put_row(companies, {{"CODIGO", v(kCompany)}, {"FISCAL", v(1.0)}});
  put_row(header, {{"NEGOCIO", v(kCompany)}, {"REPORTE", v("R1")}, {"DESCRIP", v("Banco")}, {"GRUPO_DIST", v(1.0)}});
  // One counter numbers groups, hung accounts and formula lines alike, so a code is unique across
  // both detail tables. Each group takes six: group 0 has 1, its accounts 2 to 5 and its formula
  // 6; group 1 starts at 7.
  int code = 1;
  for (int g = 0; g < kGroups; ++g) {
    const int group = code++;
    put_row(items, {{"NEGOCIO", v(kCompany)}, {"REPORTE", v("R1")}, {"CODIGO", v(double(group))},
                    {"POINTER", v(0.0)}, {"DESCRIP", v("Grupo " + std::to_string(g))},
                    {"ID", v("G" + std::to_string(g))}, {"DISTRIBUYE", v(-1.0)}});
    for (int a = 0; a < kAccountsPerGroup; ++a) {
      put_row(hung, {{"NEGOCIO", v(kCompany)}, {"REPORTE", v("R1")}, {"CODIGO", v(double(code++))},
                     {"CUENTA", v(account(g, a))}, {"POINTER", v(double(group))}, {"P_EXPANDE", v(1.0)}});
      put_row(chart, {{"NEGOCIO", v(kCompany)}, {"CUENTA", v(account(g, a))}, {"POINTER", v("TOP")}});
      put_row(chart, {{"NEGOCIO", v(kCompany)}, {"CUENTA", v(sub_account(g, a))}, {"POINTER", v(account(g, a))}});
    }
    // Each formula refers to its own group, the first and the next one, wrapping at the end: group
    // 0 gives "<G0>/<G0>*100-(<G1>+1)" and group 59 refers back to G0.
    const std::string formula = "<G" + std::to_string(g) + ">/<G0>*100-" + "(<G" + std::to_string((g + 1) % kGroups) + ">+1)";
    put_row(items, {{"NEGOCIO", v(kCompany)}, {"REPORTE", v("R1")}, {"CODIGO", v(double(code++))},
                    {"POINTER", v(0.0)}, {"DESCRIP", v("Formula " + std::to_string(g))}, {"IS_FORMULA", v(1.0)},
                    {"T_FORMULA", v(1.0)}, {"FORMULA", v(formula)}, {"DISTRIBUYE", v(-1.0)}});
  }
  for (TableRef* t : {&header, &items, &hung, &chart, &companies}) KILLTABLA(*t);

  TableRef movements = USE(nullptr, "ENC_LIB"), lines = USE(nullptr, "DET_LIB4"), totals = USE(nullptr, "MES_LIB4");
  for (int m = 0; m < kMovements; ++m) {
    const int month = m % kMonths;
    // Days stop at 28 so that the date exists in every month. Movement 25 falls in month 1, which
    // is 26 February 2025.
    const xb::Date date = xb::make_date(2025 + month / 12, 1 + month % 12, 1 + m % 28);
    const std::string number = "M" + xb::strzero(v(double(m)), 7);
    // Movements go to sub-accounts only, never to the hung account itself: movement 25 gives group
    // 3, account 1, so "A003011".
    const std::string leaf = sub_account((m / 7) % kGroups, m % kAccountsPerGroup);
    // Of every five movements one has a zero rate, one a negative rate and three 500, so the
    // gathering meets all three cases.
    const double rate = m % 5 == 0 ? 0 : m % 5 == 1 ? -0.002 : 500;
    put_row(movements, {{"NEGOCIO", v(kCompany)}, {"BANCO", v("B1")}, {"CUENTA", v("C1")},
                        {"MOVIMIENTO", v(number)}, {"FECHA", xb::Value(date)}, {"CAMBIO", v(rate)}});
    put_row(lines, {{"NEGOCIO", v(kCompany)}, {"C_BANCO", v("B1")}, {"CUENTA", v("C1")}, {"MOVIMIENTO", v(number)},
                    {"FECHA", xb::Value(date)}, {"CUENTA_CON", v(leaf)}, {"DEBITO", v(double(m % 100))},
                    {"CREDITO", v(double(m % 37))}});
    // Gives each sub-account exactly one row per month: row 1500 is sub-account "A002011" in
    // January 2026. These amounts are not sums of the movement lines, so the two runs in main
    // compare times, not results.
    if (m < kGroups * kAccountsPerGroup * kMonths)
      put_row(totals, {{"NEGOCIO", v(kCompany)}, {"CUENTA_CON", v(sub_account((m / kMonths) % kGroups, (m / kMonths / kGroups) % kAccountsPerGroup))},
                       {"ANO", v(double(2025 + month / 12))}, {"MES", v(double(1 + month % 12))},
                       {"DEBITO", v(double(m % 100))}, {"CREDITO", v(double(m % 37))}});
  }
  for (TableRef* t : {&movements, &lines, &totals}) KILLTABLA(*t);
}

}  // namespace

int main() {
  testsupport::DemoCompany folder({"NEGOCIOS", "ENC_FLUJ", "DET_FLUJ", "DET_FLC2", "CUENTAS", "MES_LIB4", "ENC_LIB",
                                   "DET_LIB4", "ENC_PRES", "DET_PRES", "F_CHEQUE"});
  testsupport::use_demo_company(folder);
  XU_COMP = kCompany;
  auto start = std::chrono::steady_clock::now();
  build();
  std::printf("tables built: %.1f s\n", seconds_since(start));

  start = std::chrono::steady_clock::now();
  auto structure = cashflow::load_structure(kCompany, "R1");
  int nodes = 0;
  cashflow::for_each_node(structure->root, [&](const cashflow::StructureNode&) { ++nodes; });
  // The walk also counts the root, which is not a node of the statement, hence the one taken off.
  std::printf("structure of %d nodes loaded: %.3f s\n", nodes - 1, seconds_since(start));

  const cashflow::Period chosen{2026, 12};
  // Both runs use the same loaded structure, and from_lines must go to the gathering and to the
  // options alike.
  for (bool from_lines : {true, false}) {
    start = std::chrono::steady_clock::now();
    const auto amounts = cashflow::gather_amounts({kCompany, chosen, 1, from_lines});
    const double gathered = seconds_since(start);
    start = std::chrono::steady_clock::now();
    cashflow::StatementOptions o;
    o.company = kCompany;
    o.chosen = chosen;
    o.comparison = {2026, 11};
    o.kind = cashflow::StatementKind::Months;
    o.active = chosen;
    o.from_lines = from_lines;
    // The fiscal rates are read inside the timed call, so their reading counts as computing time.
    cashflow::compute_statement(*structure, o, amounts, cashflow::read_fiscal_rates(kCompany));
    const double computed = seconds_since(start);
    start = std::chrono::steady_clock::now();
    const std::string errors = cashflow::CHECK_FORMULAS(structure->root);
    std::printf("%s: gathered %zu rows in %.3f s, computed in %.3f s, checked in %.3f s%s\n",
                from_lines ? "movement lines (DET_LIB4)" : "monthly totals (MES_LIB4)", amounts.rows().size(),
                gathered, computed, seconds_since(start), errors.empty() ? "" : " (formula errors)");
  }
  std::printf("peak memory: %.1f MB\n", peak_megabytes());
  data::workspace().close_all();
  return 0;
}
