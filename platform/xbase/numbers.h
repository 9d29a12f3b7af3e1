#pragma once
// Numbers: rounding, STR and its relatives, text to number, integer part and modulo.

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace xb {

// Rounds half away from zero at the given decimals (negative: tens, hundreds, ...); decimal
// halves held inexactly in binary (2.675) round as written.
double round(double n, int decimals);

// Integer part (towards zero).
double int_part(double n);

// Remainder with the sign of the dividend (the `%` operator); throws EG_ZERODIV for 0.
double modulus(double a, double b);

// MOD(): remainder with the sign of the divisor; throws EG_ZERODIV for 0.
double mod(double a, double b);

// The digits of |n| with exactly decimals places, as "%.*f" prints them (no sign).
std::string fixed_digits(double n, int decimals);

// STR(n, width, decimals): right-aligned in width, rounded at decimals; asterisks when the
// number does not fit. width < 0 takes the default width, decimals < 0 the default decimals;
// a width above 1024 throws EG_STROVERFLOW.
std::string str(double n, int width = -1, int decimals = -1);

// STR() of a number value: the default width and decimals come from the value's hints
// (a field's width, a literal's decimals, the session's decimals for computed numbers).
std::string str(const Value& n, int width = -1, int decimals = -1);

// STRZERO(): STR with the leading blanks turned into zeros (the sign, if any, first).
std::string strzero(const Value& n, int width = -1, int decimals = -1);

// Default width and decimals STR uses for a number value.
int default_width(const Number& n);
int default_decimals(const Number& n);

// VAL(): the number at the start of a text (blanks, sign, digits, one point); 0 when none.
// The result's decimals hint is the count of digits after the point.
Value val(std::string_view text);

// A number for a field N(width, decimals): rounded to the field's decimals.
Value field_number(double n, int width, int decimals);

}  // namespace xb
