#pragma once
// Exchange rates: the rules shared by the lookups and the postings, and the lookups of the rate
// in force in the open rate table.

#include <optional>
#include <string>
#include <string_view>

#include "core/data/tables.h"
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

// The rate in force on a date for converting currency B into currency A, from the open rate
// table (order T_CAMB2): 1 for equal currencies, the row of B->A, else the reciprocal of the
// row of A->B; 0 when there is none (also for a stored 0). The current area is kept.
double CAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view currency_a,
                   std::string_view currency_b, xb::Date date, int column = 1);
// The same for the workstation's date, with a daily increment per day since the row's date.
double CAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                  std::string_view currency_b, double daily_increment = 0, int extra_days = 0,
                  int column = 1);
// Like the two above, but a rate of the reversed pair is answered negated (a negative rate
// stands for the reciprocal of its absolute value).
double XCAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view currency_a,
                    std::string_view currency_b, xb::Date date, int column = 1);
double XCAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                   std::string_view currency_b, int column = 1);

// The FECHA of the rate in force today (today for equal currencies, empty when none).
xb::Date CFECHA_ACT(std::string_view company, const TableRef& rates, std::string_view currency_a,
                    std::string_view currency_b);
