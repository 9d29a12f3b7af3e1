#pragma once
// Field reads of the current record as the modules want them: a text or a number, with the
// value a blank or missing field stands for.

#include <string>
#include <string_view>

#include "core/data/tables.h"

namespace data {

// The field's text; "" when it holds none.
std::string field_text(const dbf::Table& t, std::string_view field);
std::string field_text(const TableRef& t, std::string_view field);
// The same without its trailing blanks.
std::string trimmed_field_text(const dbf::Table& t, std::string_view field);
// The field's number; `fallback` when it holds none.
double field_number(const dbf::Table& t, std::string_view field, double fallback = 0);
double field_number(const TableRef& t, std::string_view field, double fallback = 0);

// The same for fields that older tables may lack: a missing field reads as "" or `fallback`.
std::string optional_field_text(const dbf::Table& t, std::string_view field);
double optional_field_number(const dbf::Table& t, std::string_view field, double fallback = 0);

}  // namespace data
