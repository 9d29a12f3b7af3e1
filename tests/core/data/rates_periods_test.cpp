/*
 * Checks the exchange-rate and posting-date rules as plain functions, without opening company
 * tables. The rate tests follow a stored rate from its column and search key to the factor it
 * stands for. The period tests cover the verdict on a date and the message built from that
 * verdict.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/data/periods.h"
#include "core/data/rates.h"
#include "platform/xbase/dates.h"

namespace {

// The sign tells how a rate is applied: a positive one is the factor itself, a negative one is
// divided into 1, so -4 gives 0.25 and -0.5 gives 2. Zero stays 0 and is not divided.
TEST(Rates, SignedRateRule) {
  struct Case {
    double signed_rate;
    double factor;
  } cases[] = {{2.5, 2.5}, {-4, 0.25}, {-0.5, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(data::effective_rate(c.signed_rate), c.factor);
}

TEST(Rates, ReversedPairIsTheNegatedSignedRate) {
  EXPECT_DOUBLE_EQ(data::effective_rate(-8), 0.125);  // stored 8 under the reversed pair
  EXPECT_DOUBLE_EQ(data::effective_rate(-(-8.0)), 8);  // a signed reciprocal reversed again
  // A reversed rate stored as 0 is a missing rate, not an infinite one.
  const double reversed_zero = data::effective_rate(-0.0);
  EXPECT_EQ(reversed_zero, 0);
  EXPECT_TRUE(std::isfinite(reversed_zero));
}

// Column 0 falls back to 1. Results for 6 and -1 are empty, so a caller must test the result
// before using it as a column.
TEST(Rates, ColumnChoice) {
  EXPECT_EQ(data::rate_column(0), 1);
  EXPECT_EQ(data::rate_column(1), 1);
  EXPECT_EQ(data::rate_column(5), 5);
  EXPECT_FALSE(data::rate_column(6));
  EXPECT_FALSE(data::rate_column(-1));
}

TEST(Rates, SeekKeyOrdersNewestFirst) {
  // The key is the company padded to 15 characters, the two currencies, and a number right-aligned
  // in 14. The left padding makes text order agree with numeric order. The number falls as the
  // date advances, reaching 1 on 31 December 2089.
  const std::string key = data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2089, 12, 31));
  EXPECT_EQ(key, "HOTEL          USCR" + std::string(13, ' ') + "1");
  // A later date gives a smaller key, so the soft seek finds the newest row not after it.
  EXPECT_LT(data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2026, 3, 11)),
            data::rate_seek_key("HOTEL", "US", "CR", xb::make_date(2026, 3, 10)));
}

TEST(Periods, PostingDateCheck) {
  using data::PostingDateCheck;
  // The cases sit on the month's edges: 28 February is closed, 1 April is open. The same 15 March
  // is Ok or BeingPosted depending on the flag alone, and an empty date is invalid whatever the
  // period.
  const data::AccountingPeriod march{2026, 3};
  struct Case {
    xb::Date date;
    data::AccountingPeriod period;
    bool mayoriza;
    PostingDateCheck check;
  } cases[] = {
      {xb::make_date(2026, 3, 15), march, false, PostingDateCheck::Ok},
      {xb::make_date(2026, 3, 15), march, true, PostingDateCheck::BeingPosted},
      {xb::make_date(2026, 2, 28), march, false, PostingDateCheck::Closed},
      {xb::make_date(2025, 12, 31), march, false, PostingDateCheck::Closed},
      {xb::make_date(2026, 4, 1), march, true, PostingDateCheck::Ok},
      {xb::make_date(2027, 1, 1), march, false, PostingDateCheck::Ok},
      {xb::Date(), march, false, PostingDateCheck::InvalidDate},
      {xb::make_date(2001, 1, 1), data::AccountingPeriod{}, false, PostingDateCheck::Ok},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::check_posting_date(c.date, c.period, c.mayoriza), c.check)
        << xb::dtos(c.date);
  }
  EXPECT_TRUE(data::date_in_open_period(xb::make_date(2001, 1, 1), {}));
  EXPECT_FALSE(data::date_in_open_period(xb::make_date(2026, 2, 1), march));
}

TEST(Periods, Messages) {
  // The company's period comes first in the text and the operation's second, so swapping the
  // arguments would show as 3 and 2 exchanged.
  const auto closed = data::posting_date_message(data::PostingDateCheck::Closed,
                                                 xb::make_date(2026, 2, 10), {2026, 3});
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->title, "Error 1");
  EXPECT_EQ(closed->text,
            "La Fecha de la Operación contablemente se encuentra cerrada\r"
            "Periodo Contable Actual Mes:         3 Año:      2026\r"
            "Periodo Operación Mes:         2 Año:      2026");
  const auto invalid =
      data::posting_date_message(data::PostingDateCheck::InvalidDate, xb::Date(), {2026, 3});
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->text, "La fecha digitada es inválida");
  EXPECT_EQ(invalid->title, "Error");
  // An accepted date has no message, even when the date and period are empty.
  EXPECT_FALSE(data::posting_date_message(data::PostingDateCheck::Ok, xb::Date(), {}));
}

}  // namespace
