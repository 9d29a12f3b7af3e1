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

// Field n (from 1) of a table as a name of an expression: read on the current record, with the
// field's type and width.
xb::Binding field_binding(const dbf::Table& table, int n);

}  // namespace data
