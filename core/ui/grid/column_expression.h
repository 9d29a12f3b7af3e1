// Columns made from a field's text: the expression that reads it (the field of the table's own
// work area, or the text as it is when it is an expression itself), its formatting through the
// column's picture (ANALIZA) and the callback compiled from it (COMPILE).
#pragma once

#include <string>

#include "platform/xbase/value.h"

namespace dbf {
class Table;
}

namespace ui::grid {

// "n->FIELD" with the table's work-area number as STR gives it; a text holding "(" is an
// expression already and stays as it is.
std::string field_expression(const std::string& field, const dbf::Table& table);
// The expression's value formatted through the picture.
std::string ANALIZA(const std::string& expression, const std::string& picture);
// The callback "{||" text "}". Names are the table's fields (plain, FIELD->, its alias or its
// area number) or, with an alias or an area number, the fields of the session's other open
// tables. Throws xb::Error as the expression compiler does.
xb::Block COMPILE(const std::string& text, dbf::Table& table);

}  // namespace ui::grid
