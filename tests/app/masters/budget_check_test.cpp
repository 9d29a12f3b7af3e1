// The budget check without a window: a document's lines against the month's budget, the
// posted lines, the earlier overruns and the factors, as a table of cases.

#include "app/masters/budget_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/app/masters/masters_fixture.h"
#include "tests/support/demo_company.h"

namespace {

using masters::CHK_PRES;
using masters_test::kCompany;
using V = std::vector<std::pair<std::string, xb::Value>>;

// The tables copied into each test's folder. A table that a test adds rows to has to be in this
// list.
std::vector<std::string> budget_tables() {
  return {"NEGOCIOS", "CUENTAS", "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV", "DET_AS", "DET_AS4",
          "T_CAMBIO"};
}

class BudgetCheckTest : public testing::Test {
 protected:
  // Kept apart from start so that a test can call TearDown and then start again with another
  // fiscal year.
  void SetUp() override { start(1, 0); }
  // Builds a fresh company whose chart has account 51 under 5; the factor cases depend on that
  // parent link.
  void start(double fiscal, double lap) {
    folder_ = std::make_unique<testsupport::DemoCompany>(budget_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"FISCAL", xb::Value(fiscal)},
                                      {"FISCAL_LAP", xb::Value(lap)}});
    account("5", "");
    account("51", "5");
  }
  // The tables are closed while their folder still exists, and the folder is released last. Tests
  // also call this in mid-run, so it must leave a state from which start can begin again.
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }
  // no_presup set to 1 marks an account that is left out of the budget check.
  static void account(const char* code, const char* parent, double no_presup = 0) {
    testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value(code)},
                                     {"POINTER", xb::Value(parent)}, {"NO_PRESUP", xb::Value(no_presup)}});
  }
  // The defaults give March 2024, the month of the 15 March date most checks here use.
  static void budget(const char* code, double amount, int year = 2024, int month = 3) {
    testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value(kCompany)}, {"ANO", xb::Value(double(year))},
                                      {"MES", xb::Value(double(month))}, {"CUENTA", xb::Value(code)},
                                      {"MONTO", xb::Value(amount)}});
  }
  // The factor is a percentage of the budget: 50 turns a budget of 1000 into 500.
  static void factor(const char* code, double f) {
    testsupport::add_row("FAC_PRES", {{"NEGOCIO", xb::Value(kCompany)}, {"ANO", xb::Value(2024.0)},
                                      {"MES", xb::Value(3.0)}, {"CUENTA", xb::Value(code)}, {"FACTOR", xb::Value(f)}});
  }
  // The line has an exchange rate of 1, so the debit counts as given. The entry code is what
  // over_budget compares with the excluded one.
  static void posted(const char* code, double debit, int day = 10, const char* entry = "A1", int month = 3) {
    testsupport::add_row("DET_AS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value(code)},
                                    {"FECHA", xb::Value(xb::make_date(2024, month, day))},
                                    {"MOVIMIENTO", xb::Value(entry)}, {"DEBITO", xb::Value(debit)},
                                    {"T_CAMBIO", xb::Value(1.0)}});
  }
  // An overrun already recorded for the account in March 2024, which lowers what a new document is
  // charged.
  static void logged(const char* code, double overrun) {
    testsupport::add_row("DET_AS4", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value(code)},
                                     {"ANO", xb::Value(2024.0)}, {"MES", xb::Value(3.0)},
                                     {"SOBREGIRO", xb::Value(overrun)}});
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

// The charge is posted plus document, less the budget and the overruns already logged, and at most
// the document's own net. So 900 + 300 - 1000 gives 200; 1200 + 300 - 1000 gives 500 but is held
// to 300; and with 150 logged the first sum falls to 50. A factor changes the budget first: 200 %
// makes it 2000, and 1800 + 300 - 2000 leaves 100.
TEST_F(BudgetCheckTest, TheOverrunChargedToTheDocument) {
  struct Case {
    const char* name;
    std::function<void()> rows;
    double document;        // net debit of the document on account 51
    const char* excluded;
    bool over;
    // Both stay 0 on a line that is not over, even where a budget row exists.
    double presup, sobregiro;
  } const cases[] = {
      {"900 posted, 300 more", [] { budget("51", 1000); posted("51", 900); }, 300, "", true, 1000, 200},
      {"1,200 posted: the document's net", [] { budget("51", 1000); posted("51", 1200); }, 300, "", true, 1000, 300},
      {"within the budget", [] { budget("51", 1000); posted("51", 600); }, 300, "", false, 0, 0},
      {"earlier overruns leave room", [] { budget("51", 1000); posted("51", 900); logged("51", 150); }, 300, "",
       true, 1000, 50},
      {"other months do not count", [] { budget("51", 1000); posted("51", 900, 1, "A1", 4); posted("51", 900, 29, "A1", 2); },
       300, "", false, 0, 0},
      {"the excluded entry", [] { budget("51", 1000); posted("51", 900, 10, "A7"); }, 300, "A7", false, 0, 0},
      {"a parent's factor", [] { budget("51", 1000); factor("5", 50); posted("51", 400); }, 300, "", true, 500, 200},
      {"its own factor first", [] { budget("51", 1000); factor("5", 50); factor("51", 200); posted("51", 1800); },
       300, "", true, 2000, 100},
      {"no budget row", [] { posted("51", 5000); }, 300, "", false, 0, 0},
      {"NO_PRESUP", [] { account("52", "5", 1); }, 0, "", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs empty tables, otherwise the rows of the previous ones would add to its
    // budget and postings.
    TearDown();
    SetUp();
    c.rows();
    CHK_PRES check(kCompany, xb::make_date(2024, 3, 15), "CHEQUES");
    // The arguments are debit, credit, account and exchange rate.
    check.ADD_CUENTA(c.document, 0, "51", 1);
    EXPECT_EQ(check.over_budget(1, c.excluded), c.over);
    // The account keeps its line whether or not it is over, so the two values can be read in
    // either case.
    ASSERT_EQ(check.lines().size(), 1u);
    EXPECT_DOUBLE_EQ(check.lines()[0].presup, c.presup);
    EXPECT_DOUBLE_EQ(check.lines()[0].sobregiro, c.sobregiro);
  }
}

// Two additions to one account merge into a single line, each converted at its own rate: 500 at 2
// makes a debit of 1000, and 100 at 1 a credit of 100. The net of 900 is far above the budget of
// 10, so the pass comes from NO_PRESUP alone.
TEST_F(BudgetCheckTest, AnAccountWithoutBudgetCheckPasses) {
  account("52", "5", 1);
  budget("52", 10);
  CHK_PRES check(kCompany, xb::make_date(2024, 3, 15), "ENTIDA");
  check.ADD_CUENTA(500, 0, "52", 2);
  check.ADD_CUENTA(0, 100, "52", 1);
  EXPECT_FALSE(check.over_budget());
  ASSERT_EQ(check.lines().size(), 1u);
  EXPECT_DOUBLE_EQ(check.lines()[0].debito, 1000);
  EXPECT_DOUBLE_EQ(check.lines()[0].credito, 100);
}

// 7 and 8 are each other's parent and neither has a factor, so the climb in search of one would go
// round for ever unless it is stopped. It must end with the budget unchanged, and 1100 against
// 1000 leaves 100.
TEST_F(BudgetCheckTest, AFactorLoopInTheChartEnds) {
  account("7", "8");
  account("8", "7");
  budget("7", 1000);
  CHK_PRES check(kCompany, xb::make_date(2024, 3, 15), "ENTIDA");
  check.ADD_CUENTA(1100, 0, "7", 1);
  EXPECT_TRUE(check.over_budget());
  EXPECT_DOUBLE_EQ(check.lines()[0].presup, 1000);  // 100 %
  EXPECT_DOUBLE_EQ(check.lines()[0].sobregiro, 100);
}

TEST_F(BudgetCheckTest, TheBudgetRateOfTheFiscalMonth) {
  // FISCAL 7 with FISCAL_LAP: March 2024 is the ninth month of fiscal year 2024 (July 2023 on);
  // August 2024 the second month of fiscal year 2025.
  TearDown();
  // SetUp has already made a company with FISCAL 1, so the TearDown above has to come before this
  // start.
  start(7, 1);
  V header{{"NEGOCIO", xb::Value(kCompany)}, {"ANO", xb::Value(2024.0)}, {"CAMBIO9", xb::Value(2.0)}};
  testsupport::add_row("ENC_PRES", header);
  testsupport::add_row("ENC_PRES", {{"NEGOCIO", xb::Value(kCompany)}, {"ANO", xb::Value(2025.0)}, {"CAMBIO2", xb::Value(3.0)}});
  // Budget rows are filed by calendar year and month, while the rate is looked up by fiscal year
  // and month. March gives 100 at CAMBIO9 of 2024, which is 200; August gives 100 at CAMBIO2 of
  // 2025, which is 300.
  budget("51", 100, 2024, 3);
  budget("51", 100, 2024, 8);
  struct Case {
    int month;
    double presup;
  } const cases[] = {{3, 200}, {8, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    CHK_PRES check(kCompany, xb::make_date(2024, c.month, 15), "ENTIDA");
    // 1000 is above both converted budgets, so presup is filled in each case.
    check.ADD_CUENTA(1000, 0, "51", 1);
    EXPECT_TRUE(check.over_budget());
    EXPECT_DOUBLE_EQ(check.lines()[0].presup, c.presup);
  }
}

// A plain TEST, as the lookup needs no tables. A module without a code comes back as it was given,
// and an empty one stays empty.
TEST(BudgetCheckOverrunModuleCodeTest, TheModulesCodes) {
  struct Case {
    const char* module;
    const char* code;
  } const cases[] = {{"CONTA", "08"}, {"INVENT", "01"}, {"CXP", "05"}, {"CHEQUES", "04"}, {"ENTIDA", "07"},
                     {"OTRO", "OTRO"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(masters::overrun_module_code(c.module), c.code);
  }
}

}  // namespace
