// The exchange-rate rules, and the lookups of the rate in force on the demo company's tables.

#include "core/data/rates.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/data/date_time.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using RatesTest = data_test::DataSetTest;

xb::Date d(int y, int m, int day) { return xb::make_date(y, m, day); }

TEST_F(RatesTest, SignedRateRule) {
  struct Case {
    double signed_rate;
    double factor;
  } cases[] = {{2.5, 2.5}, {-4, 0.25}, {-0.5, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(data::effective_rate(c.signed_rate), c.factor);
}

TEST_F(RatesTest, ReversedPairIsTheNegatedSignedRate) {
  EXPECT_DOUBLE_EQ(data::effective_rate(-8), 0.125);  // stored 8 under the reversed pair
  EXPECT_DOUBLE_EQ(data::effective_rate(-(-8.0)), 8);  // a signed reciprocal reversed again
  // A reversed rate stored as 0 is a missing rate, not an infinite one.
  const double reversed_zero = data::effective_rate(-0.0);
  EXPECT_EQ(reversed_zero, 0);
  EXPECT_TRUE(std::isfinite(reversed_zero));
}

TEST_F(RatesTest, ColumnChoice) {
  EXPECT_EQ(data::rate_column(0), 1);
  EXPECT_EQ(data::rate_column(1), 1);
  EXPECT_EQ(data::rate_column(5), 5);
  EXPECT_FALSE(data::rate_column(6));
  EXPECT_FALSE(data::rate_column(-1));
}

TEST_F(RatesTest, SeekKeyOrdersNewestFirst) {
  const std::string key = data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2089, 12, 31));
  EXPECT_EQ(key, "HOTEL          USCR" + std::string(13, ' ') + "1");
  // A later date gives a smaller key, so the soft seek finds the newest row not after it.
  EXPECT_LT(data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2026, 3, 11)),
            data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2026, 3, 10)));
}

// The demo company holds 02->01 from 02/01/2026 (505) and from 01/12/2026 (510).
TEST_F(RatesTest, LookupsOfTheRateInForce) {
  static bool added = false;
  if (!added) {
    data_test::add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("DEMO")}, {"MONEDA1", xb::Value("03")},
                         {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(d(2026, 1, 1))},
                         {"LIMITE", xb::Value(d(2090, 1, 1))}, {"CAMBIO", xb::Value(0.0)}});
    added = true;
  }
  TableRef rates = USE(nullptr, "T_CAMBIO");
  const int caller = rates->Area;
  struct Case {
    const char *a, *b;
    xb::Date date;
    int column;
    double cambio, xcambio;
  } cases[] = {
      {"01", "02", d(2026, 6, 1), 1, 505, 505},               // direct
      {"01", "02", d(2026, 12, 5), 1, 510, 510},              // the newer row
      {"01", "02", d(2026, 12, 5), 2, 508, 508},              // another column
      {"01", "02", d(2026, 1, 1), 1, 0, 0},                   // before the first row
      {"02", "01", d(2026, 6, 1), 1, 1.0 / 505, -505},        // reversed pair
      {"01", "01", d(2026, 6, 1), 1, 1, 1},                   // same currency
      {"01", "04", d(2026, 6, 1), 1, 0, 0},                   // missing
      {"03", "01", d(2026, 6, 1), 1, 0, 0},                   // reversed row stored as 0
      {"01", "02", d(2026, 6, 1), 7, 0, 0},                   // no such column
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CAMBIO_SPEC("DEMO", rates, c.a, c.b, c.date, c.column), c.cambio)
        << c.a << "<-" << c.b << " " << xb::dtos(c.date) << " col " << c.column;
    EXPECT_DOUBLE_EQ(XCAMBIO_SPEC("DEMO", rates, c.a, c.b, c.date, c.column), c.xcambio)
        << c.a << "<-" << c.b << " " << xb::dtos(c.date);
  }
  EXPECT_EQ(data::workspace().current_area(), caller);
  KILLTABLA(rates);
}

TEST_F(RatesTest, DateOfTheRateInForceToday) {
  TableRef rates = USE(nullptr, "T_CAMBIO");
  EXPECT_EQ(CFECHA_ACT("DEMO", rates, "01", "01"), XDATE());
  const xb::Date in_force = CFECHA_ACT("DEMO", rates, "01", "02");
  EXPECT_TRUE(in_force.empty() || in_force <= XDATE());
  EXPECT_TRUE(CFECHA_ACT("DEMO", rates, "01", "07").empty());
  KILLTABLA(rates);
  EXPECT_TRUE(messages_->messages().empty());
}

}  // namespace
