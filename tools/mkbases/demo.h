#pragma once
// Rows of the demo company as read from data/demo.txt, checked against the schema and turned
// into typed cells for the table engine.

#include <string>
#include <string_view>
#include <vector>

#include "tools/mkbases/schema.h"

namespace mkbases {

// One "FIELD = value" of a demo row, the value as written (code page 1252).
struct DemoValue {
  std::string field;
  std::string text;
};

struct DemoRow {
  std::string table;
  std::vector<DemoValue> values;
  int line = 0;

  // The value given for a field (any case), or null.
  const DemoValue* find(std::string_view field) const;
  // Sets or replaces a value.
  void set(const std::string& field, const std::string& text);
};

struct DemoData {
  std::vector<DemoRow> rows;

  // The rows of one table (any case), in file order.
  std::vector<const DemoRow*> rows_of(std::string_view table) const;
};

// Reads the demo text (UTF-8, converted to code page 1252). A block "[TABLE]" starts a row;
// a value "a..b" of whole numbers repeats the row once per number. Throws FormatError.
DemoData parse_demo(std::string_view text, const std::string& source = "demo");

// UTF-8 to code page 1252; false when a character has no place in it.
bool utf8_to_cp1252(std::string_view in, std::string& out);

// A field's value as the table engine takes it.
struct Cell {
  const FieldDef* field = nullptr;
  std::string text;      // C and M (memo lines end in CR LF)
  double number = 0;     // N
  std::string date;      // D: "YYYYMMDD", blanks for the empty date
  bool logical = false;  // L
};

// Converts a row's values; throws std::runtime_error naming the row's line when one does not
// fit its field.
std::vector<Cell> row_cells(const TableDef& table, const DemoRow& row);

// Problems of the demo data against the schema: unknown tables or fields, values that do not
// fit, rows for templates, passwords written in the file.
std::vector<std::string> check_demo(const DemoData& demo, const Schema& schema);

}  // namespace mkbases
