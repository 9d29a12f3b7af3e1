#pragma once
// Expressions held as text (keys and results that callers name) evaluated on the current record
// of a table object.

#include <string_view>

#include "core/data/tables.h"
#include "platform/xbase/expr.h"

namespace data {

// Compiles the text with the table's fields as its names (plain or FIELD->); throws xb::Error
// as xb::compile does, EG_NOVAR for a name that is no field of the table.
xb::Expression compile_on(const TableRef& table, std::string_view text);

}  // namespace data
