// The rows of the session's shared tables as tests compare them: fields as text, numbers without
// trailing zeros, dates as yyyymmdd, deleted rows left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace testsupport {

using Row = std::vector<std::string>;

// A field as a test compares it: text trimmed, numbers with their decimals cut of trailing
// zeros, dates as yyyymmdd (an empty one "").
inline std::string field_text(dbf::Table& t, const std::string& field) {
  const xb::Value v = t.get(field);
  if (v.is_number()) {
    std::string s = xb::alltrim(xb::str(v.number(), 24, 8));
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  if (v.is_date()) return xb::alltrim(xb::dtos(v.date()));
  return xb::alltrim(v.text_or(""));
}

// The rows of a table in record order with the named fields.
inline std::vector<Row> table_rows(const std::string& table, const std::vector<std::string>& fields) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  std::vector<Row> out;
  dbf::Table& e = t->table();
  e.set_order(0);
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (e.deleted()) continue;
    Row row;
    for (const auto& f : fields) row.push_back(field_text(e, f));
    out.push_back(row);
  }
  return out;
}

// Every field of every row of the tables, by table.
inline std::map<std::string, std::vector<Row>> all_rows(const std::vector<std::string>& tables) {
  std::map<std::string, std::vector<Row>> out;
  for (const std::string& table : tables) {
    std::vector<std::string> fields;
    {
      const data::KeepArea keep;
      data::ScopedTable t(USE(nullptr, table));
      for (int i = 1; i <= t->FCount(); ++i) fields.push_back(t->FieldName(i));
    }
    out[table] = table_rows(table, fields);
  }
  return out;
}

// Writes a field of every row of a table whose `key_field` is `key`; false when there is none.
inline bool set_rows_field(const std::string& table, const std::string& key_field,
                           const std::string& key, const std::string& field,
                           const xb::Value& value) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  e.set_order(0);
  bool found = false;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (e.deleted() || xb::alltrim(e.get(key_field).text_or("")) != key) continue;
    const data::RecordLock lock(t);
    e.put(field, value);
    found = true;
  }
  return found;
}

// The record of the first row of a table whose `field` is `value` (trimmed); 0 when none.
inline std::uint32_t record_where(const std::string& table, const std::string& field,
                                  const std::string& value) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  e.set_order(0);
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (!e.deleted() && xb::alltrim(e.get(field).text_or("")) == value) return e.recno();
  }
  return 0;
}

}  // namespace testsupport
