/*
 * Checks the way from a column's field text to a value. field_expression adds the work area to a
 * plain field name, ANALIZA wraps the result in a TRANSFORM call with the picture, and COMPILE
 * turns the text into a block that reads the table when it is called. Names may also reach another
 * open table, which OtherTable supplies for as long as it lives.
 */
#include "core/ui/grid/column_expression.h"

#include <gtest/gtest.h>

#include "core/data/tables.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/error.h"
#include "tests/core/ui/grid/grid_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kOtherArea = 7;

// A second table among the session's work areas, alias OTRA, one record NOMBRE "Banco Uno"; in
// an area of its own (the grid's table is in another set of areas, area 1).
class OtherTable {
 public:
  OtherTable() {
    const std::string path = (dir_.path() / "OTRA.DBF").string();
    dbf::Workspace::create(path, {{"NOMBRE", 'C', 12, 0}});
    dbf::OpenOptions o;
    o.shared = false;
    o.alias = "OTRA";
    o.area = kOtherArea;
    area_ = data::workspace().use(path, o);
    dbf::Table& t = *data::workspace().table(area_);
    t.append_blank();
    t.put("NOMBRE", xb::Value(std::string("Banco Uno")));
    t.commit();
    t.go_top();
  }
  // The body runs before dir_ is destroyed, so the table is closed before its directory goes.
  ~OtherTable() { data::workspace().close(area_); }
  int area() const { return area_; }

 private:
  testsupport::TempDir dir_;
  int area_ = 0;
};

TEST(ColumnExpressionTest, FieldTextBecomesAnExpression) {
  gridtest::GridTable t(gridtest::numbered_rows(1));
  // The area number is padded on the left to ten characters: area 1 gives nine spaces and then
  // 1->CODE.
  const std::string area = std::to_string(t.table().area());
  struct Case {
    const char* name;
    std::string field, expression;
  } cases[] = {
      {"a field gets the table's work area", "CODE", std::string(10 - area.size(), ' ') + area + "->CODE"},
      {"a text holding ( is used as it is", "STR(NUM*2,4)", "STR(NUM*2,4)"},
      {"also a condition", "IF(NUM>5,'A','B')", "IF(NUM>5,'A','B')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::grid::field_expression(c.field, t.table()), c.expression);
  }
  EXPECT_EQ(ui::grid::ANALIZA("CODE", "@!"), "TRANSFORM(CODE,'@!')");
}

TEST(ColumnExpressionTest, CompiledOnTheTableAndTheSessionsAreas) {
  gridtest::GridTable t(gridtest::numbered_rows(3));
  OtherTable other;
  dbf::Table& table = t.table();
  // The expected values belong to record 2, where NUM is 20: STR(NUM*2,4) gives 40 in four
  // characters.
  table.go_to(2);
  struct Case {
    const char* name;
    std::string text, value;
  } cases[] = {
      {"a field by the table's area", ui::grid::ANALIZA(ui::grid::field_expression("CODE", table), "XXXXXX"),
       "C00002"},
      {"an expression of the table's fields", ui::grid::ANALIZA("STR(NUM*2,4)", "XXXX"), "  40"},
      {"a plain name", "CODE", "C00002"},
      {"FIELD->", "FIELD->NUM+1", ""},
      {"the table's alias", "GRIDT->CODE", "C00002"},
      {"another open table by alias", "OTRA->NOMBRE", "Banco Uno   "},
      {"another open table by area", std::to_string(other.area()) + "->NOMBRE", "Banco Uno   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xb::Block block = ui::grid::COMPILE(c.text, table);
    const xb::Value v = block({});
    // An empty value marks the one numeric case, NUM + 1 = 21.
    if (c.value.empty()) {
      EXPECT_EQ(v.number(), 21);
    } else {
      // Field texts keep their trailing blanks, so Banco Uno comes back filled up to its 12
      // characters.
      EXPECT_EQ(v.text(), c.value);
    }
  }
  // The callback reads the record the table is on when it runs.
  const xb::Block code = ui::grid::COMPILE("CODE", table);
  table.go_to(3);
  EXPECT_EQ(code({}).text(), "C00003");
  // An unknown field or alias fails while compiling, before any block is called.
  EXPECT_THROW(ui::grid::COMPILE("NOFIELD", table), xb::Error);
  EXPECT_THROW(ui::grid::COMPILE("NOALIAS->CODE", table), xb::Error);
}

}  // namespace
