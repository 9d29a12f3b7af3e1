#pragma once
// Exchange-rate rules shared by the rate lookups and the postings.

#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace data {

// A signed rate as the factor it stands for: a rate below zero is the reciprocal of its absolute
// value; 0 is a missing rate and stays 0 (never a division by zero). Reversing a pair negates the
// signed rate, so the rate of a row found under the reversed pair is effective_rate(-stored).
double effective_rate(double signed_rate);

// The rate column a lookup reads (1 to 5): 0 counts as 1, anything else outside 1 to 5 gives
// none (a lookup then answers 0).
std::optional<int> rate_column(int column);

// The soft-seek key of the rate table's order T_CAMB2 for converting `from` into `to` on a date:
// company (15) + from (2) + to (2) + the days from the date to 01/01/2090 as 14 characters, so
// that the seek lands on the newest rate not after the date.
std::string rate_seek_key(std::string_view company, std::string_view from, std::string_view to,
                          xb::Date date);

}  // namespace data
