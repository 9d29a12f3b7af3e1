// Rows of the cash-flow tables for the tests: a company with its fiscal start, a small chart of
// accounts, monthly totals, bank-book movements with their lines, budgets, report items and the
// accounts hung under them, all of company ALFA and report R1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/cashflow/statement_engine.h"
#include "app/cashflow/structure.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace flowtest {

inline constexpr char kCompany[] = "ALFA";
inline xb::Value n(double v) { return xb::Value(v); }
inline xb::Value t(const std::string& s) { return xb::Value(s); }

// The tables the engine, the layouts and the windows open.
inline std::vector<std::string> tables() {
  return {"NEGOCIOS", "ENC_FLUJ", "DET_FLUJ", "DET_FLC2", "CUENTAS", "MES_LIB4", "ENC_LIB", "DET_LIB4", "ENC_PRES",
          "DET_PRES", "F_CHEQUE", "CUEN_LIB", "ENTIDA",   "LIGAS",    "SALDOS",  "F_FLUJO", "CONTA_F", "ENC_PR_F",
          "MONEDAS",  "CONTA_F2", "LOG_ROLL", "CONCEPT5", "FLUJOS",  "DET_PR_F", "H_E_FLUJ"};
}

// Z <- 9 <- 81; 1 <- 11 <- 111, 112; 2 <- 21.
inline void chart() {
  const struct {
    const char* account;
    const char* parent;
    const char* name;
  } rows[] = {{"1", "", "Activo"},        {"11", "1", "Bancos"},  {"111", "11", "Banco Uno"},
              {"112", "11", "Banco Dos"}, {"2", "", "Gastos"},    {"21", "2", "Sueldos"},
              {"Z", "", "Otros"},         {"9", "Z", "Varios"},   {"81", "9", "Varios hijo"}};
  for (const auto& a : rows)
    testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t(a.account)}, {"POINTER", t(a.parent)},
                                     {"DESCRIP", t(a.name)}});
}
inline void company(int fiscal, int lap = 0) {
  testsupport::add_row("NEGOCIOS", {{"CODIGO", t(kCompany)}, {"DESCRIP", t("Alfa S.A.")}, {"MONEDA_CON", t("01")},
                                    {"FISCAL", n(fiscal)}, {"FISCAL_LAP", n(lap)}});
}
inline void month_total(const char* account, int year, int month, double debit, double credit) {
  testsupport::add_row("MES_LIB4", {{"NEGOCIO", t(kCompany)}, {"CUENTA_CON", t(account)}, {"ANO", n(year)},
                                    {"MES", n(month)}, {"DEBITO", n(debit)}, {"CREDITO", n(credit)}});
}
inline void movement(const char* number, xb::Date date, double rate, const char* account, double debit, double credit) {
  testsupport::add_row("ENC_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                   {"MOVIMIENTO", t(number)}, {"FECHA", xb::Value(date)}, {"CAMBIO", n(rate)}});
  testsupport::add_row("DET_LIB4", {{"NEGOCIO", t(kCompany)}, {"C_BANCO", t("B1")}, {"CUENTA", t("C1")},
                                    {"MOVIMIENTO", t(number)}, {"FECHA", xb::Value(date)}, {"CUENTA_CON", t(account)},
                                    {"DEBITO", n(debit)}, {"CREDITO", n(credit)}});
}
inline void budget(const char* account, int year, int month, double amount, int opposite = 0) {
  testsupport::add_row("DET_PRES", {{"NEGOCIO", t(kCompany)}, {"ANO", n(year)}, {"MES", n(month)},
                                    {"CUENTA", t(account)}, {"MONTO", n(amount)}, {"OPUESTO", n(opposite)}});
}
// A cash-flow code, a budget year's header and a budget row with its first month's amount.
inline void flow_code(const char* company, const char* code, const char* name) {
  testsupport::add_row("FLUJOS", {{"NEGOCIO", t(company)}, {"CODIGO", t(code)}, {"DESCRIP", t(name)}});
}
inline void budget_header(const char* company, int year) {
  testsupport::add_row("ENC_PR_F", {{"NEGOCIO", t(company)}, {"ANO", n(year)}});
}
inline void budget_amounts(const char* company, int year, const char* code, double first) {
  testsupport::add_row("DET_PR_F", {{"NEGOCIO", t(company)}, {"ANO", n(year)}, {"CODIGO", t(code)}, {"MES1", n(first)}});
}
struct ItemRow {
  int code, parent;
  const char* name;
  const char* id = "";
  const char* formula = nullptr;  // a formula line when given
  int kind = 1;                   // T_FORMULA
  std::vector<std::pair<std::string, xb::Value>> more = {};
};
inline void item(const ItemRow& r) {
  std::vector<std::pair<std::string, xb::Value>> fields = {
      {"NEGOCIO", t(kCompany)}, {"REPORTE", t("R1")},       {"CODIGO", n(r.code)},
      {"POINTER", n(r.parent)}, {"TIPO", n(0)},             {"DESCRIP", t(r.name)},
      {"ID", t(r.id)},          {"IS_FORMULA", n(r.formula ? 1 : 0)}, {"T_FORMULA", n(r.kind)},
      {"FORMULA", t(r.formula ? r.formula : "")},           {"DISTRIBUYE", n(-1)}};
  for (const auto& f : r.more) fields.push_back(f);
  testsupport::add_row("DET_FLUJ", fields);
}
inline void item(int code, int parent, const char* name, const char* id, const char* formula = nullptr, int kind = 1) {
  item(ItemRow{code, parent, name, id, formula, kind});
}
inline void hang(int code, int parent, const char* account) {
  testsupport::add_row("DET_FLC2", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R1")}, {"CODIGO", n(code)},
                                    {"CUENTA", t(account)}, {"POINTER", n(parent)}, {"P_EXPANDE", n(1)}});
}
inline void report(int grupo_dist = 1) {
  testsupport::add_row("ENC_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R1")}, {"DESCRIP", t("Flujo")},
                                    {"TITULO1", t("Flujo de Caja")}, {"GRUPO_DIST", n(grupo_dist)}});
}

// The report of the worked examples: Ingresos (ID ING, account 11 with 111 and 112), Gastos
// (GAS, account 21), the formulas Neto and Margen; monthly totals of October to December 2026
// and budgets of November and December, in a calendar fiscal year.
inline void worked_example() {
  company(1);
  report();
  item(1, 0, "Ingresos", "ING");
  hang(10, 1, "11");
  item(2, 0, "Gastos", "GAS");
  hang(11, 2, "21");
  item(3, 0, "Neto", "", "<ING>+<GAS>");
  item(4, 0, "Margen", "", "<GAS>/<ING>*100");
  month_total("111", 2026, 10, 100, 0);
  month_total("112", 2026, 10, 0, 0);  // a row of zero
  month_total("111", 2026, 11, 200, 0);
  month_total("21", 2026, 11, 0, 50);
  month_total("111", 2026, 12, 300, 0);
  budget("111", 2026, 12, 900);
  budget("11", 2026, 12, 1000);
  budget("11", 2026, 11, 400);
  budget("21", 2026, 12, 80, 1);
}

// The worked example's report computed for December 2026 (compared with November) in a kind,
// with the bank module's active month.
inline cashflow::Structure computed_example(cashflow::StatementKind kind, cashflow::Period active = {2026, 12}) {
  auto s = cashflow::load_structure(kCompany, "R1");
  cashflow::StatementOptions o;
  o.company = kCompany;
  o.chosen = {2026, 12};
  o.comparison = {2026, 11};
  o.kind = kind;
  o.active = active;
  cashflow::compute_statement(*s, o, cashflow::gather_amounts({kCompany, o.chosen, 1, false}),
                              cashflow::read_fiscal_rates(kCompany));
  return std::move(*s);
}

// The rows of a table that belong to the tests' company (the demo company has rows of its own),
// without the company.
inline std::vector<testsupport::Row> own_rows(const std::string& table, std::vector<std::string> fields) {
  fields.insert(fields.begin(), "NEGOCIO");
  std::vector<testsupport::Row> rows;
  for (testsupport::Row r : testsupport::table_rows(table, fields))
    if (r[0] == kCompany) rows.emplace_back(r.begin() + 1, r.end());
  return rows;
}

// The first node of the tree with that text.
inline const cashflow::StructureNode* find_node(const cashflow::StructureNode& root, const std::string& text) {
  const cashflow::StructureNode* found = nullptr;
  cashflow::for_each_node(root, [&](const cashflow::StructureNode& n) {
    if (!found && n.text == text) found = &n;
  });
  return found;
}

}  // namespace flowtest
