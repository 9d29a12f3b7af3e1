// "Listado de Pre-Pagos": the selection by concept and by date, the amounts converted into the
// chosen currency with their totals, "Ninguna" without conversion or totals, voids never shown;
// and the list printed on "PDF" and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_reports.h"
#include "app/deposits/deposit_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"

namespace {

using deposit_test::dec;
using deposits::DepositListOptions;

// Three deposits: 153 000 colones (bank, the 18th), 100 dollars (cash, the 18th) and a bank
// deposit of the 19th that was voided.
void save_deposits(const std::string& ini) {
  data::MessageRecorder quiet;
  deposits::DepositForm form;
  form.ini_file = ini;
  {
    deposits::DepositPosting posting(form);
    deposits::DepositDocument bank = deposit_test::bank_deposit();
    ASSERT_TRUE(posting.PROCESAR(bank).has_value()) << quiet.messages().back().text;
    deposits::DepositDocument cash = deposit_test::cash_deposit();
    ASSERT_TRUE(posting.PROCESAR(cash).has_value()) << quiet.messages().back().text;
    deposits::DepositDocument voided = deposit_test::bank_deposit();
    voided.fecha = dec(19);
    voided.num_dep = "NULO-1";
    voided.split.clear();
    ASSERT_TRUE(posting.PROCESAR(voided).has_value()) << quiet.messages().back().text;
  }
  deposits::DepositVoid voider(ini);
  ASSERT_TRUE(voider.ANULAR(3, dec(19), "01")) << quiet.messages().back().text;
}

class DepositReportsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(deposit_test::deposit_tables());
    deposit_test::open_box_session(*folder_);
    ASSERT_NO_FATAL_FAILURE(save_deposits(deposit_test::station_ini(*folder_, true)));
  }
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

TEST_F(DepositReportsTest, SelectionConvertsTotalsAndLeavesVoidsOut) {
  struct Case {
    const char* name;
    DepositListOptions options;
    std::vector<std::vector<std::string>> groups;  // per group: "number doc amount converted"
    bool totals;
    double gran_total;
  };
  const Case cases[] = {
      {"by concept in dollars", {{"DB", "DC"}, "02", dec(1), dec(31), true},
       {{"00000001 TR-7788 153000.00 300.00"}, {"00500001 EF-01 100.00 100.00"}}, true, 400},
      {"one concept", {{"DC"}, "02", dec(1), dec(31), true}, {{"00500001 EF-01 100.00 100.00"}}, true, 100},
      {"by date in colones", {{"DB", "DC"}, "01", dec(18), dec(19), false},
       {{"00000001 TR-7788 153000.00 153000.00", "00500001 EF-01 100.00 51000.00"}}, true, 204000},
      {"dates without deposits", {{"DB", "DC"}, "01", dec(1), dec(17), false}, {{}}, true, 0},
      {"Ninguna", {{"DB", "DC"}, deposits::kNoCurrency, dec(1), dec(31), true},
       {{"00000001 TR-7788 153000.00 153000.00"}, {"00500001 EF-01 100.00 100.00"}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const deposits::DepositList list = deposits::list_deposits(c.options);
    std::vector<std::vector<std::string>> groups;
    for (const auto& g : list.groups) {
      std::vector<std::string> rows;
      for (const auto& r : g.rows) {
        rows.push_back(r.movimiento + " " + r.num_dep + " " + xb::alltrim(xb::str(r.monto, 16, 2)) + " " +
                       xb::alltrim(xb::str(r.convertido, 16, 2)));
      }
      groups.push_back(rows);
    }
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(list.totals, c.totals);
    if (c.totals) {
      EXPECT_EQ(std::llround(list.gran_total * 100), std::llround(c.gran_total * 100));
    }
  }
}

class DepositReportsPrintTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(save_deposits(ini_));
  }
};

TEST_F(DepositReportsPrintTest, ListPrintsRowsAndTotalsButNoneWithNinguna) {
  for (const bool none : {false, true}) {
    SCOPED_TRACE(none);
    DepositListOptions o{{"DB", "DC"}, none ? deposits::kNoCurrency : "02", dec(1), dec(31), true};
    const std::string text = printtest::printed_text([&](prn::PrinterFunction& p) {
      if (!p.START_DOC("Listado de Pre-Pagos")) return false;
      p._TITLE1("LISTADO DE PRE-PAGOS");
      p._TITLE2("Del :" + xb::dtoc(o.desde) + " al " + xb::dtoc(o.hasta));
      deposits::print_deposit_list(p, deposits::list_deposits(o), o);
      p.RESETPRINT();
      return true;
    });
    SCOPED_TRACE(text);
    printtest::expect_in_order(text, {"LISTADO DE PRE-PAGOS", "# Mov.", "# de Doc.", "DB", "TR-7788", "Mora Ana",
                                      "DC", "EF-01", "Vargas Luis"});
    EXPECT_EQ(text.find("NULO-1"), std::string::npos) << "a void deposit is never listed";
    EXPECT_EQ(printtest::count_of(text, "Total por Concepto"), none ? 0u : 2u);
    EXPECT_EQ(printtest::count_of(text, "Gran Total"), none ? 0u : 1u);
    if (!none) {
      EXPECT_NE(text.find("400.00"), std::string::npos);
    }
  }
}

}  // namespace
