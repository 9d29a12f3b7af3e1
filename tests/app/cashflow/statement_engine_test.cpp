// The statement's figures on worked examples: the months gathered for a fiscal year that starts
// in April, monthly totals unconverted against movement lines at their rates (0 as 1, a negative
// rate as its reciprocal), posting up the chart without counting a parent twice, running sums,
// the budget rates of GET_T_CAMBIO, the node values of the kinds (an empty month against a zero
// one, budget after the active month), and the formula lines with their check.
#include "app/cashflow/statement_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/movement_writer.h"
#include "app/cashflow/structure.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/support/demo_company.h"

namespace {

using cashflow::Amount;
using cashflow::Period;
using cashflow::StructureNode;

using namespace flowtest;

class StatementEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(flowtest::tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    chart();
  }
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }

  cashflow::GatheredAmounts gather(Period chosen, int fiscal, bool from_lines = false) {
    return cashflow::gather_amounts({kCompany, chosen, fiscal, from_lines});
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

double saldo(const cashflow::GatheredAmounts& a, const char* account, Period p) {
  const cashflow::GatheredRow* row = a.find(account, p);
  return row ? row->saldo : -999999;
}

TEST_F(StatementEngineTest, MonthsGatheredEndWithTheFiscalStart) {
  const struct {
    Period chosen;
    int fiscal;
    std::size_t count;
    Period first;
  } cases[] = {
      {{2027, 2}, 4, 11, {2026, 4}},   // April to February
      {{2027, 4}, 4, 1, {2027, 4}},    // the first fiscal month alone
      {{2026, 12}, 1, 12, {2026, 1}},  // a calendar year
      {{2026, 3}, 1, 3, {2026, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chosen.year) + "/" + std::to_string(c.chosen.month));
    const auto months = cashflow::gathered_months(c.chosen, c.fiscal);
    ASSERT_EQ(months.size(), c.count);
    EXPECT_EQ(months.front(), c.first);
    EXPECT_EQ(months.back(), c.chosen);
  }
}

TEST_F(StatementEngineTest, MonthlyTotalsPostedUpOnceWithRunningSums) {
  month_total("111", 2026, 3, 999, 0);  // before the fiscal start: not gathered
  month_total("111", 2026, 4, 100, 0);
  month_total("11", 2026, 5, 5, 0);     // a parent's own lines
  month_total("112", 2026, 12, 0, 30);
  month_total("111", 2027, 2, 50, 10);
  month_total("81", 2026, 6, 70, 0);
  month_total("9", 2026, 6, 3, 0);
  const auto a = gather({2027, 2}, 4);
  EXPECT_EQ(a.find("111", {2026, 3}), nullptr);
  EXPECT_DOUBLE_EQ(saldo(a, "111", {2026, 4}), 100);
  EXPECT_DOUBLE_EQ(saldo(a, "11", {2026, 4}), 100);
  EXPECT_TRUE(a.find("11", {2026, 4})->no_subir);
  EXPECT_DOUBLE_EQ(saldo(a, "11", {2026, 5}), 5);
  EXPECT_FALSE(a.find("11", {2026, 5})->no_subir);
  EXPECT_DOUBLE_EQ(saldo(a, "1", {2026, 5}), 5);
  EXPECT_DOUBLE_EQ(saldo(a, "1", {2026, 12}), -30);
  EXPECT_DOUBLE_EQ(saldo(a, "1", {2027, 2}), 40);
  // 81 is posted into 9 and Z before 9 itself: Z gets 9's own 3 once, not 73 again.
  EXPECT_DOUBLE_EQ(saldo(a, "9", {2026, 6}), 73);
  EXPECT_DOUBLE_EQ(saldo(a, "Z", {2026, 6}), 73);
  // Every account gets a row of the chosen month; the running sums from April.
  EXPECT_DOUBLE_EQ(saldo(a, "112", {2027, 2}), 0);
  EXPECT_DOUBLE_EQ(a.find("112", {2027, 2})->acumulado, -30);
  EXPECT_DOUBLE_EQ(a.find("111", {2027, 2})->acumulado, 140);
  EXPECT_DOUBLE_EQ(a.find("1", {2027, 2})->acumulado, 115);
  EXPECT_DOUBLE_EQ(a.find("Z", {2027, 2})->acumulado, 73);
  EXPECT_DOUBLE_EQ(a.find("111", {2027, 2})->debitos2, 50);
}

TEST_F(StatementEngineTest, MovementLinesAtTheirRatesMonthlyTotalsUnconverted) {
  const xb::Date d = xb::make_date(2026, 12, 5);
  movement("M1", d, 0, "111", 10, 0);        // no rate: 1
  movement("M2", d, 500, "111", 10, 0);
  movement("M3", d, -0.002, "111", 10, 0);   // the reciprocal of 0.002: 500
  movement("M4", d, -500, "111", 0, 10);     // 1 / 500
  movement("M5", xb::make_date(2026, 11, 30), 7, "111", 1, 0);  // another month
  month_total("111", 2026, 12, 7, 0);
  const auto lines = gather({2026, 12}, 12, true);
  const cashflow::GatheredRow* row = lines.find("111", {2026, 12});
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row->debitos, 10 + 5000 + 5000, 1e-6);
  EXPECT_NEAR(row->creditos, 0.02, 1e-9);
  EXPECT_NEAR(row->saldo, 10009.98, 1e-6);
  EXPECT_NEAR(saldo(lines, "1", {2026, 12}), 10009.98, 1e-6);
  EXPECT_EQ(lines.find("111", {2026, 11}), nullptr);  // the fiscal year starts in December
  const auto totals = gather({2026, 12}, 12, false);
  EXPECT_DOUBLE_EQ(saldo(totals, "111", {2026, 12}), 7);
}

TEST_F(StatementEngineTest, BudgetRatesByModeAndFiscalYear) {
  company(4, 1);
  // Fiscal year 2027 runs April 2026 to March 2027 (numbered by the year it ends in).
  std::vector<std::pair<std::string, xb::Value>> fields{{"NEGOCIO", t(kCompany)}, {"ANO", n(2027)}};
  const double cambio[12] = {500, 510, 0, 530, 540, 550, 560, 570, 580, 590, 600, -0.002};
  const double xcambio[12] = {505, 515, 525, 535, 545, 555, 565, 575, 585, 595, 605, 615};
  for (int m = 1; m <= 12; ++m) {
    fields.emplace_back("CAMBIO" + std::to_string(m), n(cambio[m - 1]));
    fields.emplace_back("XCAMBIO" + std::to_string(m), n(xcambio[m - 1]));
  }
  testsupport::add_row("ENC_PRES", fields);
  const cashflow::FiscalRates r = cashflow::read_fiscal_rates(kCompany);
  EXPECT_EQ(r.fiscal_year({2026, 4}), 2027);
  EXPECT_EQ(r.fiscal_year({2027, 3}), 2027);
  EXPECT_EQ(r.fiscal_month(4), 1);
  EXPECT_EQ(r.fiscal_month(3), 12);
  const struct {
    int month, year, mode;
    double rate;
  } cases[] = {
      {4, 2026, 1, 500},   {5, 2026, 2, 515},
      {5, 2026, 3, 505},   {5, 2026, 4, 510},   // averages from the first fiscal month
      {6, 2026, 1, 1},     {6, 2026, 3, 1},     // the month's own rate 0: 1
      {6, 2026, 4, 515},
      {3, 2027, 1, 500},                        // a negative stored rate: its reciprocal
      {4, 2027, 1, 1},                          // fiscal year 2028 has no rates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.year) + " mode " + std::to_string(c.mode));
    EXPECT_NEAR(r.GET_T_CAMBIO(c.month, c.year, c.mode), c.rate, 1e-9);
  }
  EXPECT_NEAR(cashflow::conversion(r, true, {2026, 4}, 1), 1.0 / 500, 1e-12);
  EXPECT_EQ(cashflow::conversion(r, false, {2026, 4}, 1), 1);
}

class StatementEngineValuesTest : public StatementEngineTest {
 protected:
  void SetUp() override {
    StatementEngineTest::SetUp();
    worked_example();
  }

  cashflow::Structure compute(cashflow::StatementKind kind, Period active = {2026, 12}) {
    return computed_example(kind, active);
  }
  static const StructureNode& node(const StructureNode& root, const std::string& text) {
    const StructureNode* found = find_node(root, text);
    EXPECT_NE(found, nullptr) << text;
    return *found;
  }
};

TEST_F(StatementEngineValuesTest, StructureLoadsGroupsAccountsAndSubAccounts) {
  auto s = cashflow::load_structure(kCompany, "R1");
  ASSERT_TRUE(s.has_value());
  const StructureNode& root = s->root;
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[0]->kind, StructureNode::Kind::Group);
  EXPECT_EQ(root.children[2]->kind, StructureNode::Kind::Formula);
  const StructureNode& bancos = *root.children[0]->children.at(0);
  EXPECT_EQ(bancos.kind, StructureNode::Kind::Account);
  EXPECT_EQ(bancos.text, "Bancos (11)");
  ASSERT_EQ(bancos.children.size(), 2u);
  EXPECT_EQ(bancos.children[0]->kind, StructureNode::Kind::SubAccount);
  EXPECT_EQ(bancos.children[1]->account, "112");
  EXPECT_EQ(bancos.children[1]->level, 3);
  EXPECT_FALSE(cashflow::load_structure(kCompany, "NADA").has_value());
}

TEST_F(StatementEngineValuesTest, MonthsKindEmptyMonthAgainstZeroRowAndYearToDate) {
  const auto s = compute(cashflow::StatementKind::Months);
  const StructureNode& dos = node(s.root, "Banco Dos (112)");
  EXPECT_FALSE(dos.values.actual[8].has_value());   // September: no row
  ASSERT_TRUE(dos.values.actual[9].has_value());    // October: a row of zero
  EXPECT_EQ(*dos.values.actual[9], 0);
  const StructureNode& ingresos = node(s.root, "Ingresos");
  EXPECT_EQ(ingresos.values.actual[9], Amount(100));
  EXPECT_EQ(ingresos.values.actual[10], Amount(200));
  EXPECT_EQ(ingresos.values.actual[11], Amount(300));
  EXPECT_EQ(ingresos.values.actual[12], Amount(600));
  EXPECT_FALSE(ingresos.values.actual[0].has_value());  // January: nothing gathered
  EXPECT_EQ(ingresos.values.budget[11], Amount(1000));   // the hung account's budget, not its children's
  EXPECT_EQ(ingresos.values.budget[12], Amount(1400));
  const StructureNode& gastos = node(s.root, "Gastos");
  EXPECT_EQ(gastos.values.actual[10], Amount(-50));
  EXPECT_EQ(gastos.values.budget[11], Amount(-80));     // OPUESTO
  const StructureNode& neto = node(s.root, "Neto");
  EXPECT_EQ(neto.values.actual[10], Amount(150));
  EXPECT_EQ(neto.values.actual[12], Amount(550));
  EXPECT_EQ(neto.values.budget[11], Amount(920));
  // "Margen" divides by Ingresos, which is empty in January: 0, a zero divisor, no value there.
  const StructureNode& margen = node(s.root, "Margen");
  EXPECT_FALSE(margen.values.actual[0].has_value());
  EXPECT_NEAR(*margen.values.actual[10], -25, 1e-9);
}

TEST_F(StatementEngineValuesTest, ComparativeKindAndBudgetAfterTheActiveMonth) {
  {
    const auto s = compute(cashflow::StatementKind::Comparative);
    const auto& v = node(s.root, "Ingresos").values;
    EXPECT_EQ(v.actual[0], Amount(300));
    EXPECT_EQ(v.actual[1], Amount(200));
    EXPECT_EQ(v.actual[2], Amount(100));
    EXPECT_EQ(v.actual[3], Amount(600));
    EXPECT_EQ(v.budget[0], Amount(1000));
    EXPECT_EQ(v.budget[1], Amount(400));
    EXPECT_EQ(v.budget[3], Amount(1400));
  }
  {
    // The bank module still works in November: December shows its budget.
    const auto s = compute(cashflow::StatementKind::Comparative, {2026, 11});
    const auto& v = node(s.root, "Ingresos").values;
    EXPECT_EQ(v.actual[0], Amount(1000));
    EXPECT_EQ(v.actual[1], Amount(400));
    EXPECT_EQ(v.actual[3], Amount(1400));
  }
  {
    const auto s = compute(cashflow::StatementKind::Months, {2026, 11});
    const auto& v = node(s.root, "Ingresos").values;
    EXPECT_EQ(v.actual[10], Amount(200));   // November is open: actual
    EXPECT_EQ(v.actual[11], Amount(1000));  // December: budget
  }
}

TEST_F(StatementEngineValuesTest, CheckFormulasListsSyntaxAndZeroDivisors) {
  item(5, 0, "Injertada", "", "<ING>+QOUT('x')");
  item(6, 0, "Sin grupo", "", "<NADIE>+1");
  item(7, 0, "Por cero", "", "<ING>/<VACIO>");
  item(8, 0, "Vacio", "VACIO");
  item(9, 0, "Saldos", "", nullptr, 2);
  auto s = compute(cashflow::StatementKind::Comparative);
  EXPECT_EQ(cashflow::CHECK_FORMULAS(s.root),
            "Errores de Sintáxis en las siguientes fórmulas: \r"
            "Injertada\rCódigo Interno: 5\r"
            "Por cero\rCódigo Interno: 7\rCódigo Error: 5\r");
  EXPECT_EQ(node(s.root, "Sin grupo").values.actual[0], Amount(1));
  EXPECT_EQ(cashflow::EVAL_FORMPYG(s.root, "ING", 1), 300);
  EXPECT_EQ(cashflow::EVAL_FORMPYG(s.root, "ING", 14), 1000);
  EXPECT_EQ(cashflow::EVAL_FORMPYG(s.root, "NADIE", 1), 0);
  // With the bad ones gone the check passes.
  auto& items = s.root.children;
  for (auto it = items.begin(); it != items.end();)
    it = ((*it)->item.codigo == 5 || (*it)->item.codigo == 7) ? items.erase(it) : it + 1;
  EXPECT_EQ(cashflow::CHECK_FORMULAS(s.root), "");
}

}  // namespace

namespace {

// The statement over movements that the bank book's own writer posted, inside its transaction,
// on the demo company's colones account: both ways of gathering (the movement lines at their
// rates, and the month totals) move by what was posted, a negative rate as its reciprocal.
class StatementEnginePostedTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> names = flowtest::tables();
    for (const char* name : {"DET_LIB", "DET_LIB3", "SERIALES", "BAD_SRLS"}) names.push_back(name);
    folder_ = std::make_unique<testsupport::DemoCompany>(names);
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
  }
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }
  // Posts a deposit of `amount` credited to ledger account 40101 at `rate`.
  void post(double amount, double rate) {
    std::vector<data::ScopedTable> t;
    for (const char* name : {"CONCEPT5", "CUEN_LIB", "ENC_LIB", "DET_LIB", "DET_LIB3", "DET_LIB4", "MES_LIB4"})
      t.push_back(data::ScopedTable(USE(nullptr, name, name)));
    ASSERT_TRUE(t[1]->Seek(xb::Value(xb::padr("DEMO", 15) + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15))));
    bankbook::Movement m;
    m.banco = "BNCR";
    m.cuenta = "CC-200-001";
    m.fecha = xb::make_date(2026, 12, 20);
    m.hora = "12:00:00";
    m.concepto = "DP";
    m.descrip = "Depósito";
    m.monto = amount;
    m.cambio = rate;
    m.month_rate = data::effective_rate(rate);
    bankbook::WriterOptions options;
    options.balance = bankbook::WriterOptions::Balance::ByConcept;
    data::Transaction transaction;
    ASSERT_TRUE(transaction.ok());
    bankbook::TRANSACCION({t[0], t[1], t[2], t[3], t[4], t[5], t[6]}, m,
                          {{"40101", 0, amount, "Ingresos", "", "", "", "", "OPE1", "", 1}}, options);
    ASSERT_TRUE(transaction.commit());
  }
  double credited(bool from_lines) {
    const auto gathered = cashflow::gather_amounts({"DEMO", {2026, 12}, 1, from_lines});
    const cashflow::GatheredRow* row = gathered.find("40101", {2026, 12});
    return row ? row->creditos2 : 0;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

TEST_F(StatementEnginePostedTest, PostedMovementsReachBothGatherings) {
  const double lines_before = credited(true), totals_before = credited(false);
  ASSERT_NO_FATAL_FAILURE(post(1000, 1));
  ASSERT_NO_FATAL_FAILURE(post(300, 2));
  ASSERT_NO_FATAL_FAILURE(post(50, -0.5));  // 1 / 0.5: 100
  EXPECT_NEAR(credited(true) - lines_before, 1000 + 600 + 100, 1e-6);
  EXPECT_NEAR(credited(false) - totals_before, 1000 + 600 + 100, 1e-6);
}

}  // namespace
