#pragma once
// Index key bytes: text keys as they are (machine order), numbers and dates in the sortable
// binary form, so that every key compares byte by byte.

#include <string>

#include "platform/xbase/value.h"

namespace dbf {

// Eight bytes whose byte order is the numeric order of v.
std::string numeric_key(double v);
// A date as the numeric key of its day number (the empty date as day 0).
std::string date_key(xb::Date d);
// The number a numeric key stands for.
double numeric_from_key(const std::string& key);

}  // namespace dbf
