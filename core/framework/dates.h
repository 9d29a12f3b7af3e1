// The framework's date arithmetic. Weeks start on Monday; week numbers follow the rule that
// week 1 holds the year's first Thursday.
#pragma once

#include <string>

#include "platform/xbase/value.h"

namespace fw {

// 1 (Monday) to 7 (Sunday); 0 for the empty date.
int DOW2(xb::Date d);
// The Monday of d's week.
xb::Date BOW(xb::Date d);
// First and last day of d's month, 31 December of its year.
xb::Date BOM(xb::Date d);
xb::Date EOM(xb::Date d);
xb::Date EOY(xb::Date d);
// The number of the last day of d's month.
int LASTDAY(xb::Date d);
// Day of the year, from 1.
int DOY(xb::Date d);
// Week number 1 to 53.
int WEEK(xb::Date d);
// The Monday of week nWeek of nYear.
xb::Date FDOW(int nWeek, int nYear);
// Easter Sunday by Gauss's rule, for 1582 to 2199; the empty date outside those years.
xb::Date OSTERN(int nYear);
// The file's date (local time), the empty date when it does not exist.
xb::Date FGETDATE(const std::string& cFile);

}  // namespace fw
