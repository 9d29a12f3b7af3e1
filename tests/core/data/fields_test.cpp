// Field reads of the current record: texts and numbers, blank fields, fields a table lacks.

#include "core/data/fields.h"

#include <gtest/gtest.h>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using FieldsTest = data_test::DataSetTest;

TEST_F(FieldsTest, TextsAndNumbersWithTheirFallbacks) {
  TableRef t = USE(nullptr, "TMP_AS1.DBF");
  ADD_NEW_REC(t);
  t->FieldPut("CUENTA_CON", xb::Value("10102"));
  t->FieldPut("DEBITO", xb::Value(125.5));
  dbf::Table& engine = t->table();
  struct Case {
    const char* name;
    const char* field;
    std::string text;  // the same from the reads of optional fields
    double number;     // with the fallback 7
  } cases[] = {
      {"text field", "CUENTA_CON", "10102          ", 7},
      {"number field", "DEBITO", "", 125.5},
      {"missing field", "NO_HAY", "", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data::optional_field_text(engine, c.field), c.text);
    EXPECT_DOUBLE_EQ(data::optional_field_number(engine, c.field, 7), c.number);
    if (!engine.field_pos(c.field)) continue;  // the plain reads are for fields the table has
    EXPECT_EQ(data::field_text(engine, c.field), c.text);
    EXPECT_EQ(data::field_text(t, c.field), c.text);
    EXPECT_DOUBLE_EQ(data::field_number(engine, c.field, 7), c.number);
    EXPECT_DOUBLE_EQ(data::field_number(t, c.field, 7), c.number);
  }
  EXPECT_DOUBLE_EQ(data::field_number(engine, "CREDITO"), 0);  // the default fallback
  KILLTABLA(t);
}

}  // namespace
