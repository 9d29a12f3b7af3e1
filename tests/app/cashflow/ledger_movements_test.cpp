// The movements by ledger account: the lines of each account in the range with their movement's
// data, conversions by the movement's rate (a negative one as its reciprocal), the bracketed
// unconverted amounts, daily cuts (also at the end of each account), account and currency
// totals, and the report printed on "PDF".
#include "app/cashflow/ledger_movements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/print/printer.h"
#include "core/print/printers.h"
#include "core/print/xls_generator.h"
#include "platform/xbase/text.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;

// Fixture with five movements on three ledger accounts: "111" has three lines over two days, "112"
// has one, and the only line of "21" falls after the range. The figures expected in the tests all
// derive from these rows.
class LedgerMovementsTest : public FlowFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FlowFrameTest::SetUp());
    // Needed because a skip in the base SetUp returns only from there; the rows below would
    // otherwise still be added.
    if (IsSkipped()) return;
    // This row and the next supply the bank account description and the currency symbol expected
    // on the lines.
    testsupport::add_row("CUEN_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                      {"DESCRIP", t("Corriente dolares")}, {"MONEDA", t("02")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("02")}, {"SIMBOLO", t("$")}});
    const xb::Date d1 = xb::make_date(2026, 12, 1), d2 = xb::make_date(2026, 12, 2);
    // The numbers are the rate, then after the account the debit and the credit: 10 at rate 500
    // converts to a debit of 5,000.
    movement("M1", d1, 500, "111", 10, 0);
    // A negative rate divides by its absolute value: 4 / 0.002 gives a credit of 2,000, and the
    // line reports its rate as 500.
    movement("M2", d1, -0.002, "111", 0, 4);      // 1 / 0.002 = 500
    movement("M3", d2, 1, "111", 7, 0);
    movement("M4", d2, 1, "112", 3, 0);            // the same day, the next account in the file
    movement("M5", xb::make_date(2027, 1, 5), 1, "21", 99, 0);   // after the range
  }
  // Both flags concern presentation: local turns the line amounts into local currency and cuts
  // adds the daily totals. Account "21" is requested although December has nothing for it, which
  // lets the tests check how empty accounts are treated.
  cashflow::LedgerOptions options(bool local, bool cuts) const {
    cashflow::LedgerOptions o;
    o.company = kCompany;
    o.accounts = {"111", "112", "21"};
    o.first = xb::make_date(2026, 12, 1);
    o.last = xb::make_date(2026, 12, 31);
    o.to_local = local;
    o.daily_cuts = cuts;
    o.base_year = 2026;
    o.base_month = 12;
    o.company_name = "Alfa S.A.";
    return o;
  }
};

TEST_F(LedgerMovementsTest, LinesConversionsAndTotals) {
  const auto accounts = cashflow::ledger_movements(options(true, false));
  ASSERT_EQ(accounts.size(), 2u) << "21 has no lines and zero accounts are left out";
  const cashflow::LedgerAccount& a = accounts[0];
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(a.lines[0].movement, "M1");
  EXPECT_EQ(a.lines[0].bank_account, "Corriente dolares");
  EXPECT_EQ(a.lines[0].symbol, "$");
  EXPECT_DOUBLE_EQ(a.lines[0].debit, 5000);
  // A bracketed line also shows its unconverted amount, here 10 beside 5,000.
  EXPECT_TRUE(a.lines[0].bracketed);
  EXPECT_DOUBLE_EQ(a.lines[1].rate, 500);
  EXPECT_DOUBLE_EQ(a.lines[1].credit, 2000);
  EXPECT_FALSE(a.lines[2].bracketed) << "rate 1 shows no unconverted amount";
  // 5,000 from M1 plus 7 from M3, which has rate 1.
  EXPECT_DOUBLE_EQ(a.debit, 5007);
  EXPECT_DOUBLE_EQ(a.credit, 2000);
  ASSERT_EQ(a.currencies.size(), 1u);
  // Currency totals add the amounts before conversion: 10 + 7 = 17 debit, and 4 credit.
  EXPECT_DOUBLE_EQ(a.currencies[0].debit, 17);
  EXPECT_DOUBLE_EQ(a.currencies[0].credit, 4);
  // Unconverted lines: the totals still convert.
  const auto raw = cashflow::ledger_movements(options(false, false));
  EXPECT_DOUBLE_EQ(raw[0].lines[0].debit, 10);
  EXPECT_FALSE(raw[0].lines[0].bracketed);
  EXPECT_DOUBLE_EQ(raw[0].debit, 5007);
  auto zero = options(false, false);
  zero.include_zero = true;
  // With zero accounts included, "21" comes back as the third account.
  EXPECT_EQ(cashflow::ledger_movements(zero).size(), 3u);
}

TEST_F(LedgerMovementsTest, DailyCutsCloseEachAccountsLastDay) {
  const auto accounts = cashflow::ledger_movements(options(true, true));
  const auto& a = accounts[0];
  ASSERT_EQ(a.cuts.size(), 2u);
  EXPECT_EQ(a.cuts[0].after, 1u);
  EXPECT_DOUBLE_EQ(a.cuts[0].day_debit, 5000);
  EXPECT_DOUBLE_EQ(a.cuts[0].day_credit, 2000);
  EXPECT_EQ(a.cuts[1].after, 2u);
  EXPECT_DOUBLE_EQ(a.cuts[1].day_debit, 7);
  // Day figures restart at each cut while the running ones carry on: 5,000 + 7 = 5,007.
  EXPECT_DOUBLE_EQ(a.cuts[1].run_debit, 5007);
  // 112's line of the same day starts a day of its own.
  const auto& b = accounts[1];
  ASSERT_EQ(b.cuts.size(), 1u);
  // Only M4's 3; if the day were carried over from the previous account, M3's 7 would make it 10.
  EXPECT_DOUBLE_EQ(b.cuts[0].day_debit, 3);
}

TEST_F(LedgerMovementsTest, PrintsOnPdf) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  const std::string text = printtest::printed_text([&](prn::PrinterFunction& p) {
    return cashflow::print_ledger_movements(p, options(true, true));
  });
  // The order matters: each cut comes after its day's lines, and the currency totals of "111" come
  // before the heading of "112".
  printtest::expect_in_order(text, {"Movimientos de Flujo de Caja", "Tipo Mov.", "Cuenta Banco", "111 Banco Uno",
                                    "Corriente dolares", "M1", "500.00", "5,000.00", "10.00>", "M2", "4.00>",
                                    "2,000.00", "**Corte Diario:", "5,000.00", "2,000.00", "M3", "7.00",
                                    "**Corte Diario:", "5,007.00", "2,000.00", "$", "17.00", "4.00",
                                    "112 Banco Dos", "M4", "3.00"});
  // M5 is dated 5 January 2027, past the end of the range.
  EXPECT_EQ(text.find("M5"), std::string::npos);
}

TEST_F(LedgerMovementsTest, APagePerAccountIsASheetPerAccountInAWorkbook) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is not installed";
  auto o = options(true, false);
  o.page_per_account = true;
  const std::vector<std::string> written =
      workbooks_of([&](prn::PrinterFunction& p) { return cashflow::print_ledger_movements(p, o); });
  ASSERT_EQ(written.size(), 1u);
  const testsupport::ReadWorkbook book = testsupport::read_with_xlrd(written.back());
  ASSERT_TRUE(book.error.empty()) << book.error;
  // A fatal assertion, because the loop below indexes exactly two sheets. Account "21" has no
  // lines and so gets no sheet.
  ASSERT_EQ(book.sheets, (std::vector<std::string>{"111", "112"}));
  // Each sheet: its heading, then its own account's movements alone.
  const struct {
    // Entries are in sheet order, so index s selects both the expectations and the sheet.
    std::vector<std::string> has, lacks;
  } sheets[] = {{{"Tipo Mov.", "M1", "M2", "M3"}, {"M4"}}, {{"Tipo Mov.", "M4"}, {"M1", "M3"}}};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(book.sheets[std::size_t(s)]);
    std::vector<std::string> seen;
    // The first element of a cell's key is its sheet number, which keeps the other sheet's cells
    // out of the search.
    for (const auto& [at, cell] : book.cells)
      if (std::get<0>(at) == s) seen.push_back(xb::alltrim(cell.value));
    // Whole trimmed cells are compared, so a text that merely contains "M1" would not count as a
    // match.
    for (const auto& text : sheets[s].has) EXPECT_NE(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
    for (const auto& text : sheets[s].lacks) EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end()) << text;
  }
}

}  // namespace
