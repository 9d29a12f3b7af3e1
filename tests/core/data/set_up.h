// Set-up steps of the data layer's tests on the built data set.
#pragma once

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/tableserver/client.h"

namespace data_test {

// Appends a row to a table of BASES\ with the given fields.
inline void add_row(const char* table,
                    std::initializer_list<std::pair<const char*, xb::Value>> fields) {
  data::ScopedTable t(USE(nullptr, table));
  ADD_NEW_REC(t);
  for (const auto& [name, value] : fields) t->FieldPut(name, value);
  UNLOCK_NEW_REC(t);
}

// The session uses the table server on the data set's folder (fatal failure when it does not
// answer: call it inside ASSERT_NO_FATAL_FAILURE).
inline void use_table_server() {
  ASSERT_TRUE(tableserver::server_loaded(PATH));
  DEF_RDD = "ADSCDX";
  XADSPARAMS[0] = PATH;
}

}  // namespace data_test
