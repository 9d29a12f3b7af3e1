// Reading and writing the rows of the demo company's tables as the cheque tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace cheque_test {

using testsupport::Row;
inline std::string text_of(dbf::Table& t, const std::string& field) { return testsupport::field_text(t, field); }
// The rows of a table in record order (deleted ones left out), with the named fields.
inline std::vector<Row> rows_of(const std::string& table, const std::vector<std::string>& fields) {
  return testsupport::table_rows(table, fields);
}
// Every field of every row of a table, in record order.
inline std::vector<Row> all_fields(const std::string& table) { return testsupport::all_rows({table})[table]; }

// Every field of every row of the tables (the roll-back log left out: a roll-back writes its
// row there).
inline std::map<std::string, std::vector<Row>> everything(
    const std::vector<std::string>& tables = cheque_tables()) {
  std::map<std::string, std::vector<Row>> out;
  for (const std::string& table : tables)
    if (table != "LOG_ROLL") out[table] = all_fields(table);
  return out;
}

// Writes a field of the rows of a table whose `key_field` is `key`; how many it wrote.
inline int set_field(const std::string& table, const std::string& key_field, const std::string& key,
                     const std::string& field, const xb::Value& value) {
  return testsupport::set_field_where(table, key_field, key, field, value);
}

// The balance of an account in CUEN_LIB.
inline double account_saldo(const char* bank, const char* account) {
  for (const Row& r : rows_of("CUEN_LIB", {"BANCO", "CUENTA", "SALDO"})) {
    if (r[0] == bank && r[1] == account) return std::stod(r[2]);
  }
  ADD_FAILURE() << "no account " << bank << "/" << account;
  return 0;
}

// The last number taken of a series, "?" without the series.
inline std::string series_number(const char* code) {
  for (const Row& r : rows_of("SERIALES", {"CODIGO", "NUMERO"})) {
    if (r[0] == code) return r[1];
  }
  return "?";
}

// The last `n` rows.
inline std::vector<Row> last_rows(std::vector<Row> rows, std::size_t n) {
  return std::vector<Row>(rows.end() - std::ptrdiff_t(std::min(n, rows.size())), rows.end());
}

}  // namespace cheque_test
