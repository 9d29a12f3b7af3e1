/*
 * Computes weekdays, period limits, week numbers and Easter from xb::Date values. An empty date
 * passes through as an empty date or 0, so callers need no check first. Week arithmetic rests on
 * DOW2 and BOW: first_monday anchors a year, and WEEK and FDOW count sevens from it.
 */
#include "core/framework/dates.h"

#include "core/winbridge/system.h"
#include "platform/xbase/dates.h"

namespace fw {

int DOW2(xb::Date d) {
  if (d.empty()) return 0;
  const int sunday_first = xb::dow(d);  // 1 = Sunday
  return sunday_first == 1 ? 7 : sunday_first - 1;
}

// Monday moves by 0 days, Sunday by -6.
xb::Date BOW(xb::Date d) { return d.empty() ? d : xb::add_days(d, 1 - DOW2(d)); }

xb::Date BOM(xb::Date d) { return d.empty() ? d : xb::make_date(xb::year(d), xb::month(d), 1); }

xb::Date EOM(xb::Date d) { return d.empty() ? d : xb::make_date(xb::year(d), xb::month(d), LASTDAY(d)); }

xb::Date EOY(xb::Date d) { return d.empty() ? d : xb::make_date(xb::year(d), 12, 31); }

int LASTDAY(xb::Date d) { return d.empty() ? 0 : xb::days_in_month(xb::year(d), xb::month(d)); }

int DOY(xb::Date d) {
  return d.empty() ? 0 : xb::days_between(d, xb::make_date(xb::year(d), 1, 1)) + 1;
}

namespace {
// The Monday of week 1 of a year: the week that holds its first Thursday.
xb::Date first_monday(int year) {
  const xb::Date jan4 = xb::make_date(year, 1, 4);  // always in week 1
  return BOW(jan4);
}
}  // namespace

int WEEK(xb::Date d) {
  if (d.empty()) return 0;
  int year = xb::year(d);
  if (d < first_monday(year)) --year;  // before week 1: the previous year's last week
  const int week = xb::days_between(d, first_monday(year)) / 7 + 1;
  // Week 53 is week 1 of the next year when that year starts on Monday to Thursday.
  if (week == 53 && DOW2(xb::make_date(year + 1, 1, 1)) <= 4) return 1;
  return week;
}

// Week 1 may begin in the previous year: for 2025 it gives 30 December 2024.
xb::Date FDOW(int nWeek, int nYear) { return xb::add_days(first_monday(nYear), (nWeek - 1) * 7); }

xb::Date OSTERN(int nYear) {
  int m, n;
  if (nYear >= 1582 && nYear <= 1699) m = 22, n = 2;
  else if (nYear >= 1700 && nYear <= 1799) m = 23, n = 3;
  else if (nYear >= 1800 && nYear <= 1899) m = 23, n = 4;
  else if (nYear >= 1900 && nYear <= 2099) m = 24, n = 5;
  else if (nYear >= 2100 && nYear <= 2199) m = 24, n = 6;
  else return xb::Date();
  const int a = nYear % 19, b = nYear % 4, c = nYear % 7;
  const int d = (19 * a + m) % 30;
  const int e = (2 * b + 4 * c + 6 * d + n) % 7;
  // For 2024, d = 4 and e = 5, so 22 + 4 + 5 = 31 March; sums from 32 up fall in April.
  if (22 + d + e < 32) return xb::make_date(nYear, 3, 22 + d + e);
  int day = d + e - 9;
  // Gauss's two exceptions move Easter a week earlier: 1981 computes 26 and gives 19 April, 1954
  // computes 25 and gives 18.
  if (day == 26) day = 19;
  else if (day == 25 && a > 10 && d == 28 && e == 6) day = 18;
  return xb::make_date(nYear, 4, day);
}

xb::Date FGETDATE(const std::string& cFile) {
  const auto stamp = wb::file_stamp(cFile);
  return stamp ? stamp->date : xb::Date();
}

}  // namespace fw
