// The cash-flow budgets' table work: the fiscal month labels, what a typed field reads as (a
// text that is no number, or wider than its field, refused), the rows of the codes a year lacks,
// a second header of a year refused (also when two stations add it at once), and the delete
// cascade, each change whole or not at all.
#include "app/cashflow/budgets.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/file_signal.h"
#include "tests/support/table_rows.h"

namespace {

using namespace flowtest;
using testsupport::Row;

class BudgetsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(flowtest::tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    messages_ = std::make_unique<data::MessageRecorder>();
    company(1);
    flow_code(kCompany, "OPE1", "Cobros");
    flow_code(kCompany, "OPE2", "Pagos");
    flow_code("BETA", "BET1", "Otra empresa");
    budget_header(kCompany, 2026);
  }
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // The budget rows of the test's company (the demo company has a budget of its own), without it.
  static std::vector<Row> own(const std::string& table, std::vector<std::string> fields) {
    fields.insert(fields.begin(), "NEGOCIO");
    std::vector<Row> rows;
    for (Row r : testsupport::table_rows(table, fields))
      if (r[0] == kCompany || r[0] == "BETA") {
        if (r[0] == "BETA") r[1] = "BETA " + r[1];
        rows.emplace_back(r.begin() + 1, r.end());
      }
    return rows;
  }
  static std::vector<Row> details() { return own("DET_PR_F", {"ANO", "CODIGO", "MES1", "MES12"}); }
  static std::vector<Row> headers() { return own("ENC_PR_F", {"ANO", "DESCRIP", "CAMBIO1", "XCAMBIO12"}); }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

TEST_F(BudgetsTest, FiscalMonthLabelsStartAtTheFiscalMonth) {
  struct Case {
    int fiscal;
    const char* first;
    const char* second;
    const char* last;
  } const cases[] = {
      {1, "ENERO", "FEBRERO", "DICIEMBRE"},
      {4, "ABRIL", "MAYO", "MARZO"},
      {12, "DICIEMBRE", "ENERO", "NOVIEMBRE"},
      {0, "ENERO", "FEBRERO", "DICIEMBRE"},  // a start month the company never set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fiscal);
    const auto names = cashflow::fiscal_month_names(c.fiscal);
    EXPECT_EQ(names[0], c.first);
    EXPECT_EQ(names[1], c.second);
    EXPECT_EQ(names[11], c.last);
  }
}

TEST_F(BudgetsTest, TypedFieldsReadAsTheirPictureShowsNumbers) {
  using cashflow::kBudgetAmountPicture;
  using cashflow::kBudgetRatePicture;
  struct Case {
    const char* text;
    const char* picture;
    std::optional<double> read;
  } const cases[] = {
      {"2,500,000.00", kBudgetAmountPicture, 2500000},
      {"2500000", kBudgetAmountPicture, 2500000},
      {"99,999,999,999.99", kBudgetAmountPicture, 99999999999.99},
      {"100,000,000,000.00", kBudgetAmountPicture, std::nullopt},  // wider than the field shows
      {"-1,250.50", kBudgetAmountPicture, -1250.5},
      {"", kBudgetAmountPicture, 0},
      {"12abc", kBudgetAmountPicture, std::nullopt},
      {"1.2.3", kBudgetAmountPicture, std::nullopt},
      {"1,23", kBudgetAmountPicture, std::nullopt},
      {"abc", kBudgetAmountPicture, std::nullopt},
      {"540.2512", kBudgetRatePicture, 540.2512},
      {"999,999.9999", kBudgetRatePicture, 999999.9999},
      {"1,000,000", kBudgetRatePicture, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> read = cashflow::typed_budget_number(c.text, c.picture);
    ASSERT_EQ(read.has_value(), c.read.has_value());
    if (read) {
      EXPECT_EQ(std::llround(*read * 10000), std::llround(*c.read * 10000));
    }
  }
  // Twelve fields: the first one refused is named, and no value is taken for it.
  std::array<std::string, 12> texts;
  texts.fill("1");
  texts[2] = "12x";
  std::array<std::string, 12> names;
  for (int m = 0; m < 12; ++m) names[std::size_t(m)] = "Mes " + std::to_string(m + 1);
  const cashflow::TypedMonths typed = cashflow::typed_months(texts, kBudgetAmountPicture, "El monto del ", names);
  EXPECT_EQ(typed.refusal, "El monto del Mes 3 no es un número válido: 12x");
  texts[2] = "3";
  EXPECT_EQ(cashflow::typed_months(texts, kBudgetAmountPicture, "El monto del ", names).refusal, "");
}

TEST_F(BudgetsTest, ChoosingAYearAddsTheCodesItLacksOnce) {
  budget_amounts(kCompany, 2026, "OPE1", 150);
  EXPECT_EQ(cashflow::add_missing_codes(kCompany, 2026), 1);
  EXPECT_EQ(details(), (std::vector<Row>{{"2026", "OPE1", "150", "0"}, {"2026", "OPE2", "0", "0"}}));
  EXPECT_EQ(cashflow::add_missing_codes(kCompany, 2026), 0);
  // A code created after the budget shows up the next time.
  flow_code(kCompany, "FIN1", "Financieros");
  EXPECT_EQ(cashflow::add_missing_codes(kCompany, 2026), 1);
  EXPECT_EQ(details().size(), 3u);
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(BudgetsTest, AHeaderOfAnExistingYearIsRefusedAndAChangedOneAddsNoSecondRow) {
  cashflow::BudgetHeader h;
  h.year = 2027;
  h.description = "Presupuesto 2027";
  h.rates.fill(540.25);
  h.averages.fill(530);
  EXPECT_EQ(cashflow::save_budget_header(kCompany, h, true), "");
  EXPECT_EQ(headers(), (std::vector<Row>{{"2026", "", "0", "0"}, {"2027", "Presupuesto 2027", "540.25", "530"}}));
  EXPECT_EQ(details(), (std::vector<Row>{{"2027", "OPE1", "0", "0"}, {"2027", "OPE2", "0", "0"}}));

  // The same year again: refused, nothing written.
  h.description = "Otra vez";
  EXPECT_EQ(cashflow::save_budget_header(kCompany, h, true), cashflow::kBudgetYearExists);
  EXPECT_EQ(headers().size(), 2u);
  EXPECT_EQ(details().size(), 2u);

  // Changed: the header rewritten, no second row of any code.
  h.description = "Revisado";
  h.rates[0] = 545;
  EXPECT_EQ(cashflow::save_budget_header(kCompany, h, false), "");
  EXPECT_EQ(headers()[1], (Row{"2027", "Revisado", "545", "530"}));
  EXPECT_EQ(details().size(), 2u);

  // Another company's year of the same number is its own.
  EXPECT_EQ(cashflow::save_budget_header("BETA", h, true), "");
  EXPECT_EQ(details().back(), (Row{"BETA 2027", "BET1", "0", "0"}));

  h.year = 0;
  EXPECT_EQ(cashflow::save_budget_header(kCompany, h, true), cashflow::kNoBudgetYear);
  h.year = 2031;
  EXPECT_EQ(cashflow::save_budget_header(kCompany, h, false), cashflow::kChooseBudgetYear) << "no such year";
}

TEST_F(BudgetsTest, DeletingAYearTakesItsRowsAndNothingElse) {
  budget_amounts(kCompany, 2026, "OPE1", 10);
  budget_amounts(kCompany, 2026, "OPE2", 20);
  budget_header(kCompany, 2027);
  budget_amounts(kCompany, 2027, "OPE1", 30);
  ASSERT_TRUE(cashflow::delete_budget_year(kCompany, 2026));
  EXPECT_EQ(headers(), (std::vector<Row>{{"2027", "", "0", "0"}}));
  EXPECT_EQ(details(), (std::vector<Row>{{"2027", "OPE1", "30", "0"}}));
}

// Two stations adding one year at the same moment: the second one's check waits until the
// first one's year is on disk, then refuses it. This station checks and appends; at its commit
// the other station is let go, and the commit waits until the other one waits for it.
TEST_F(BudgetsTest, TwoStationsAddingOneYearAtOnceSaveItOnce) {
  const std::string go = (folder_->path() / "go").string();
  testsupport::ChildProcess other(testsupport::program_beside("budget_helper"),
                                  {PATH.substr(0, PATH.size() - 1), kCompany, "2029", go});
  ASSERT_TRUE(other.started());
  ASSERT_TRUE(testsupport::wait_for_file(go + ".ready")) << other.output();
  bool other_waited = false;
  {
    data::ScopedLocalCommit meanwhile([&](dbf::Workspace& ws) {
      std::ofstream(go) << "go";
      other_waited = testsupport::wait_for_file(go + ".waiting", std::chrono::seconds(30));
      ws.commit_transaction();
    });
    cashflow::BudgetHeader h;
    h.year = 2029;
    h.description = "Primera";
    EXPECT_EQ(cashflow::save_budget_header(kCompany, h, true), "");
  }
  ASSERT_EQ(other.wait(std::chrono::minutes(1)), 0) << other.output();
  EXPECT_TRUE(other_waited) << "the other station never waited";
  std::ifstream answer(go + ".answer");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(answer), {}), cashflow::kBudgetYearExists);
  EXPECT_EQ(headers(), (std::vector<Row>{{"2026", "", "0", "0"}, {"2029", "Primera", "0", "0"}}));
  EXPECT_EQ(details(), (std::vector<Row>{{"2029", "OPE1", "0", "0"}, {"2029", "OPE2", "0", "0"}}));
}

// A commit that fails leaves the tables as they were: no header without its rows, no year half
// deleted.
TEST_F(BudgetsTest, AFailedCommitLeavesNothingHalfDone) {
  budget_amounts(kCompany, 2026, "OPE1", 10);
  budget_amounts(kCompany, 2026, "OPE2", 20);
  const auto failing = [](dbf::Workspace&) { throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error"); };
  const auto before_headers = headers();
  const auto before_details = details();
  {
    data::ScopedLocalCommit fail(failing);
    EXPECT_FALSE(cashflow::delete_budget_year(kCompany, 2026));
    cashflow::BudgetHeader h;
    h.year = 2028;
    EXPECT_EQ(cashflow::save_budget_header(kCompany, h, true), cashflow::kBudgetNotSaved);
    flow_code(kCompany, "FIN1", "Financieros");
    flow_code(kCompany, "FIN2", "Intereses");
    EXPECT_EQ(cashflow::add_missing_codes(kCompany, 2026), 0);
  }
  EXPECT_EQ(headers(), before_headers);
  EXPECT_EQ(details(), before_details);
}

}  // namespace
