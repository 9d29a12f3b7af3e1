/*
 * Checks how old a company's exchange rates may grow before a warning, against small companies
 * written row by row. The first test pins the limit date computed from the company's settings and
 * a fixed day. The second goes from table rows to the warning lines and on to the message box,
 * with rate ages counted back from XDATE(). Each case calls fresh() before adding rows, so no row
 * or box of the case before can count.
 */
#include "app/shell/rate_review.h"

#include "core/data/date_time.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ShellTest;

class RateReviewTest : public ShellTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // The base has by now built its full set of tables and hooked the message boxes; this swaps
    // the company but keeps the hook.
    fresh({"NEGOCIOS", "MONEDAS", "T_CAMBIO"});
  }
  // Only the tables the rates need, anew for each case.
  void fresh(const std::vector<std::string>& tables) {
    data::workspace().close_all();
    // Released first, because the assignment below would build the new company while the old one
    // still existed. The tables are closed before that, since they belong to the old folder.
    folder_.reset();
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    testsupport::use_demo_company(*folder_);
    boxes.clear();
  }
  // A company of its own: accounting currency 01, currencies 01, 02 and 03.
  void make_company(int check_mon, int cant_mon) {
    add_row("NEGOCIOS", {{"CODIGO", xb::Value("ALFA")}, {"DESCRIP", xb::Value("Alfa")},
                         {"MONEDA_CON", xb::Value("01")}, {"CHECK_MON", xb::Value(double(check_mon))},
                         {"CANT_MON", xb::Value(double(cant_mon))}});
    // These names come back inside the expected warnings of the second test, so the two must
    // change together.
    for (const auto& [code, name] : {std::pair{"01", "Colones"}, {"02", "Dólares"}, {"03", "Euros"}})
      add_row("MONEDAS", {{"NEGOCIO", xb::Value("ALFA")}, {"CODIGO", xb::Value(code)},
                          {"DESCRIP", xb::Value(name)}});
  }
  void add_rate(const char* from, int days_ago) {
    // LIMITE lies far ahead, so FECHA alone makes a rate old in these cases: days_ago 11 against a
    // count of 10 is too old although LIMITE has not passed.
    add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("ALFA")}, {"MONEDA1", xb::Value(from)},
                         {"MONEDA2", xb::Value("01")},
                         {"FECHA", xb::Value(xb::add_days(XDATE(), -days_ago))},
                         {"LIMITE", xb::Value(xb::make_date(2090, 1, 1))},
                         {"CAMBIO", xb::Value(500.0)}});
  }
};

TEST_F(RateReviewTest, LimitDateOfDaysOrMonths) {
  struct Case {
    // With check_mon 1, cant_mon counts days; with the 0 and 2 used here it counts months. Ten
    // days before 5 March 2026 is 23 February, and one month before 31 March 2024 falls on 29
    // February, as there is no 31st.
    const char* name;
    int check_mon, cant_mon;
    xb::Date today;
    xb::Date limit;  // empty: no check
  };
  const Case cases[] = {
      {"no count: no check", 1, 0, xb::make_date(2026, 3, 31), {}},
      {"days", 1, 10, xb::make_date(2026, 3, 5), xb::make_date(2026, 2, 23)},
      {"one month keeps the day", 0, 1, xb::make_date(2026, 3, 15), xb::make_date(2026, 2, 15)},
      {"a missing day becomes the month's last", 0, 1, xb::make_date(2024, 3, 31),
       xb::make_date(2024, 2, 29)},
      {"across the year", 2, 3, xb::make_date(2026, 2, 10), xb::make_date(2025, 11, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh({"NEGOCIOS"});
    add_row("NEGOCIOS", {{"CODIGO", xb::Value("ALFA")}, {"CHECK_MON", xb::Value(double(c.check_mon))},
                         {"CANT_MON", xb::Value(double(c.cant_mon))}});
    data::ScopedTable negocios(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    // The key is padded to 15 characters, the width of the company code in the index.
    ASSERT_TRUE(negocios->Seek(xb::Value(xb::padr("ALFA", 15))));
    const std::optional<xb::Date> limit = shell::OBT_DIA_F(negocios, c.today);
    // value_or turns "no limit" into an empty date, so the case without a count can sit in the
    // same table as the others.
    EXPECT_EQ(limit.value_or(xb::Date()), c.limit);
  }
}

TEST_F(RateReviewTest, CurrenciesWithoutACurrentRateAreListed) {
  struct Case {
    const char* name;
    int check_mon, cant_mon;
    int dollar_days, euro_days;  // age of the newest rate, -1 for none
    std::vector<std::string> lines;
  };
  const std::string dollars = "Debe actualizar la definición de tipos de cambio de Dólares a Colones";
  const std::string euros = "Debe actualizar la definición de tipos de cambio de Euros a Colones";
  // The limit day itself still passes: with a count of 10, a rate 10 days old is accepted and one
  // of 11 is reported. For months, 20 days is within one month and 70 beyond it whatever today's
  // date is. Currency 01 has no rate in any case and is not reported, being the accounting
  // currency.
  const Case cases[] = {
      {"no count: nothing", 1, 0, -1, -1, {}},
      {"rates within the days", 1, 10, 5, 10, {}},
      {"a rate older than the days", 1, 10, 11, 2, {dollars}},
      {"no rate at all", 1, 10, 3, -1, {euros}},
      {"months", 0, 1, 20, 70, {euros}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh({"NEGOCIOS", "MONEDAS", "T_CAMBIO"});
    make_company(c.check_mon, c.cant_mon);
    if (c.dollar_days >= 0) add_rate("02", c.dollar_days);
    if (c.euro_days >= 0) add_rate("03", c.euro_days);
    EXPECT_EQ(shell::rate_review_lines("ALFA"), c.lines);
    shell::CHECK_CAMBIO(nullptr, "ALFA");
    if (c.lines.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      // Fatal on purpose, as boxes[0] is read next.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "Atención");
    }
    boxes.clear();
  }
}

}  // namespace
