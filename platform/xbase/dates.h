#pragma once
// Dates: day numbers, the session's date format with its epoch, date parts and names, the clock.

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace xb {

// The date of year/month/day, or the empty date when that day does not exist.
Date make_date(int year, int month, int day);

// Year, month and day of a date (all 0 for the empty date).
struct YearMonthDay {
  int year = 0, month = 0, day = 0;
};
YearMonthDay split_date(Date d);

// Today's date from the workstation clock.
Date today();

// Text to date in the session's format; two-digit years go into epoch..epoch+99. Blank or
// impossible texts give the empty date.
Date ctod(std::string_view text);
// Date to text in the session's format; the empty date gives the format with blanks ("  /  /  ").
std::string dtoc(Date d);
// Date as eight digits "YYYYMMDD"; the empty date gives eight blanks.
std::string dtos(Date d);
// dtos() appended to out, for index keys built in a reused buffer (inline: once per record).
inline void append_dtos(std::string& out, Date date) {
  if (date.empty()) {
    out.append(8, ' ');
    return;
  }
  const YearMonthDay ymd = split_date(date);
  char buf[8];
  int y = ymd.year;  // at most 9999: split_date gives nothing past that
  for (int i = 3; i >= 0; --i, y /= 10) buf[i] = char('0' + y % 10);
  buf[4] = char('0' + ymd.month / 10);
  buf[5] = char('0' + ymd.month % 10);
  buf[6] = char('0' + ymd.day / 10);
  buf[7] = char('0' + ymd.day % 10);
  out.append(buf, 8);
}

// "YYYYMMDD" to date; blank or impossible texts give the empty date. Call it qualified
// (xb::stod): with a std::string argument an unqualified call would also see std::stod.
Date stod(std::string_view text);
Date stod(const std::string& text);
Date stod(const char* text);

// Date parts (0 for the empty date).
int year(Date d);
int month(Date d);
int day(Date d);
// Day of the week, 1 = Sunday ... 7 = Saturday (0 for the empty date).
int dow(Date d);
// Spanish month name, "Enero" ... "Diciembre" ("" outside 1..12).
std::string month_name(int month);
// Spanish day name, "Domingo" ... "Sábado" ("" outside 1..7).
std::string day_name(int dow);
// Month name of a date ("" for the empty date).
std::string cmonth(Date d);
// Day name of a date ("" for the empty date).
std::string cdow(Date d);

// Days after d (negative: before); the empty date stays empty, and so does a result outside
// the years 1 to 9999.
Date add_days(Date d, int days);
// Days from b to a (a - b).
int days_between(Date a, Date b);

// Time of day "hh:mm:ss" from the workstation clock.
std::string time_of_day();
// Seconds since midnight with hundredths.
double seconds();

// Is a leap year in the Gregorian calendar.
bool is_leap_year(int year);
// Days in a month (0 for an invalid month).
int days_in_month(int year, int month);

}  // namespace xb
