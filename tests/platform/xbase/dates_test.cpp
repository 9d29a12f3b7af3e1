/*
 * Checks how dates turn into text and back, in the session's display format and in the fixed
 * eight-digit form, along with calendar arithmetic and the clock. Display conversions read the
 * shared settings for format, century and epoch, which the fixture resets before each test. An
 * empty date is a value of its own: it shows as blanks, and text that names no real day becomes
 * one instead of raising an error.
 */
#include "platform/xbase/dates.h"

#include <gtest/gtest.h>

#include "platform/xbase/settings.h"

namespace xb {
namespace {

class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

TEST_F(DatesTest, TextToDateInSessionFormat) {
  struct Case {
    const char* text;
    int y, m, d;  // 0,0,0: the empty date
  } cases[] = {
      {"01/01/79", 2079, 1, 1},  // below the epoch: next century
      {"01/01/80", 1980, 1, 1},
      {"31/12/99", 1999, 12, 31},
      {"29/02/24", 2024, 2, 29},
      {"29/02/23", 0, 0, 0},
      {"29/02/2000", 2000, 2, 29},
      {"29/02/1900", 0, 0, 0},
      {"31/04/26", 0, 0, 0},
      {"  /  /  ", 0, 0, 0},
      {"", 0, 0, 0},
      {"5/3/26", 2026, 3, 5},
      {"00/01/26", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Date d = ctod(c.text);
    // A year of 0 marks text that must give the empty date. Among them, 29/02/1900 fails because
    // 1900 divides by 100 but not by 400, while 2000 divides by both.
    if (c.y == 0) {
      EXPECT_TRUE(d.empty());
    } else {
      EXPECT_EQ(d, make_date(c.y, c.m, c.d));
    }
  }
}

TEST_F(DatesTest, DateToTextFormatsAndCentury) {
  const Date d = make_date(2026, 3, 5);
  EXPECT_EQ(dtoc(d), "05/03/26");
  EXPECT_EQ(dtoc(Date{}), "  /  /  ");
  settings().century = true;
  EXPECT_EQ(dtoc(d), "05/03/2026");
  EXPECT_EQ(ctod("05/03/2026"), d);
  settings().date_format = "dd.mm.yyyy";
  EXPECT_EQ(dtoc(d), "05.03.2026");
  // The century switch overrides the number of year digits in the format: "dd.mm.yyyy" now shows
  // only two.
  settings().century = false;
  EXPECT_EQ(dtoc(d), "05.03.26");
  // Two-digit years fall in the hundred years that start at the epoch, here 1920 to 2019, so 19
  // becomes 2019 and 20 becomes 1920.
  settings().epoch = 1920;
  EXPECT_EQ(ctod("01.01.19"), make_date(2019, 1, 1));
  EXPECT_EQ(ctod("01.01.20"), make_date(1920, 1, 1));
}

TEST_F(DatesTest, EightDigitsBothWays) {
  EXPECT_EQ(dtos(make_date(2024, 2, 29)), "20240229");
  EXPECT_EQ(dtos(Date{}), "        ");
  EXPECT_EQ(stod("20240229"), make_date(2024, 2, 29));
  EXPECT_TRUE(stod("20230229").empty());
  EXPECT_TRUE(stod("        ").empty());
  EXPECT_TRUE(stod("2024").empty());
}

// DTOS as a key part: appended after what the buffer holds, at both ends of the calendar and
// for day numbers outside it.
TEST_F(DatesTest, EightDigitsAppendedToAKey) {
  struct Case {
    Date date;
    const char* expected;
  } cases[] = {
      {make_date(2024, 2, 29), "AB20240229"}, {Date{}, "AB        "},
      {make_date(1, 1, 1), "AB00010101"},     {make_date(9999, 12, 31), "AB99991231"},
      {Date{5373485}, "AB00000000"},          {Date{-5}, "AB00000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string key = "AB";
    append_dtos(key, c.date);
    EXPECT_EQ(key, c.expected);
    // The offset of 2 skips the "AB" prefix, so dtos must give the same eight characters that were
    // appended. Days outside the calendar give zeros, and only the empty date gives blanks.
    EXPECT_EQ(dtos(c.date), std::string(c.expected + 2));
  }
}

TEST_F(DatesTest, PartsNamesAndArithmetic) {
  const Date d = make_date(2024, 2, 29);  // a Thursday
  EXPECT_EQ(year(d), 2024);
  EXPECT_EQ(month(d), 2);
  EXPECT_EQ(day(d), 29);
  // Days count from Sunday as 1, which makes Thursday 5 and Saturday 7.
  EXPECT_EQ(dow(d), 5);
  EXPECT_EQ(cdow(d), "Jueves");
  EXPECT_EQ(cmonth(d), "Febrero");
  EXPECT_EQ(day_name(4), "Miércoles");
  EXPECT_EQ(day_name(7), "Sábado");
  EXPECT_EQ(add_days(d, 1), make_date(2024, 3, 1));
  EXPECT_EQ(add_days(make_date(2023, 2, 28), 1), make_date(2023, 3, 1));
  // The result is the first date minus the second, and 366 because the span includes 29 February
  // 2024.
  EXPECT_EQ(days_between(make_date(2025, 1, 1), make_date(2024, 1, 1)), 366);
  EXPECT_TRUE(add_days(Date{}, 5).empty());
  EXPECT_TRUE(add_days(make_date(9999, 12, 31), 1).empty());  // no year 10000 to show
  EXPECT_EQ(year(Date{}), 0);
  EXPECT_EQ(dow(make_date(1980, 1, 1)), 3);  // a Tuesday
}

TEST_F(DatesTest, ClockShapes) {
  const std::string t = time_of_day();
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
  const double s = seconds();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  EXPECT_FALSE(today().empty());
}

}  // namespace
}  // namespace xb
