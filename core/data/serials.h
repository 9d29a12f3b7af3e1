#pragma once
// Document numbers from the number series of table SERIALES (one row per company and series):
// taken under the row's lock, given back when still the last one taken, else recorded as lost
// in BAD_SRLS.

#include <string>
#include <string_view>

#include "core/data/tables.h"

// Takes the next number of the company's series and answers it formatted (15 characters);
// "NO_SERIAL!" padded when the series does not exist, or, after a message, when the number would
// not fit in 15 characters (nothing is taken then). Uses XADS_SERIALES when set, else `series`,
// else opens its own table.
std::string GET_NXSERIAL(xb::ObjectRef owner, std::string_view company, std::string_view code,
                         const xb::Value& ignored = {}, const TableRef& series = nullptr);
// The number the next GET_NXSERIAL would give, without taking it.
std::string GET_CURRENTSERIAL(xb::ObjectRef owner, std::string_view company, std::string_view code);
// Gives a number back when it is still the last one taken of the series of the company (the
// session's by default): the row is locked and re-read before comparing. A number that a
// roll-back has already given back is left alone: one this session took inside a transaction
// that was rolled back (another workstation may hold it by now), or the series' next number.
// Any other is recorded in BAD_SRLS. Blank numbers and "NO_SERIAL!" are ignored.
void CANCEL_SERIAL(xb::ObjectRef owner, std::string_view code, std::string_view number,
                   std::string_view company = {});
