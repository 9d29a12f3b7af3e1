/*
 * Checks the calendar functions against fixed dates, many of them at the turn of a year, a month
 * or a week, where the rules differ from plain counting. The tests do not depend on each other.
 */
#include "core/framework/dates.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"

namespace {

using xb::make_date;

TEST(DatesTest, WeekNumbers) {
  struct Case {
    int y, m, d, week;
  };
  // A week belongs to the year that holds its Thursday. 31 December 2015 is a Thursday in week 53,
  // so Sunday 3 January 2016 still counts as 53, while 1 January 2026, a Thursday, falls in week
  // 1.
  const Case cases[] = {
      {2021, 1, 1, 53},   // a Friday: the last week of 2020
      {2024, 12, 31, 1},  // a Tuesday: 1 January 2025 is a Wednesday
      {2021, 1, 4, 1},    {2020, 12, 31, 53}, {2026, 1, 1, 1},   {2025, 12, 28, 52},
      {2024, 1, 1, 1},    {2023, 1, 1, 52},   {2015, 12, 31, 53}, {2016, 1, 3, 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.d) + "/" + std::to_string(c.m) + "/" + std::to_string(c.y));
    EXPECT_EQ(fw::WEEK(make_date(c.y, c.m, c.d)), c.week);
  }
}

TEST(DatesTest, Easter) {
  struct Case {
    int year, month, day;
  };
  const Case cases[] = {
      {2024, 3, 31}, {2025, 4, 20}, {1981, 4, 19},  // 26 becomes 19
      {1954, 4, 18},                                // 25 becomes 18
      {2000, 4, 23}, {1818, 3, 22}, {2100, 3, 28}, {1700, 4, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(fw::OSTERN(c.year), make_date(c.year, c.month, c.day));
  }
  // Years outside the supported range give an empty date; 1700 and 2100 still have results.
  EXPECT_TRUE(fw::OSTERN(1581).empty());
  EXPECT_TRUE(fw::OSTERN(2200).empty());
}

TEST(DatesTest, WeekDaysMonthsAndYears) {
  const xb::Date wednesday = make_date(2024, 2, 14);
  struct Case {
    const char* name;
    xb::Date got, expected;
  };
  // Weeks run from Monday to Sunday, so Sunday the 18th goes back six days to the 12th. Week 1 of
  // 2025 starts in 2024 because its Thursday is 2 January 2025.
  const Case cases[] = {
      {"BOW", fw::BOW(wednesday), make_date(2024, 2, 12)},
      {"BOW of a Sunday", fw::BOW(make_date(2024, 2, 18)), make_date(2024, 2, 12)},
      {"BOM", fw::BOM(wednesday), make_date(2024, 2, 1)},
      {"EOM in a leap year", fw::EOM(wednesday), make_date(2024, 2, 29)},
      {"EOY", fw::EOY(wednesday), make_date(2024, 12, 31)},
      {"FDOW of week 1", fw::FDOW(1, 2021), make_date(2021, 1, 4)},
      {"FDOW of week 1 in the year before", fw::FDOW(1, 2025), make_date(2024, 12, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
  EXPECT_EQ(fw::DOW2(wednesday), 3);
  EXPECT_EQ(fw::DOW2(make_date(2024, 2, 18)), 7);
  EXPECT_EQ(fw::LASTDAY(make_date(2023, 2, 1)), 28);
  EXPECT_EQ(fw::DOY(make_date(2024, 12, 31)), 366);
}

}  // namespace
