// Every tag of the schema compiles with the runtime's expression compiler against its table,
// and the compiler agrees with the schema check on the kind and length of each key.

#include <gtest/gtest.h>

#include <memory>

#include "platform/xbase/error.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/text.h"
#include "tests/tools/mkbases/data_files.h"

namespace {

// A field of an empty record: blanks of the field's width, zero, the empty date.
class BlankField : public xb::Accessor {
 public:
  // Keeps its own copy of the definition, so the accessor does not depend on how long the caller's
  // FieldDef lives.
  explicit BlankField(const mkbases::FieldDef& f) : field_(f) {}
  xb::Value get() const override {
    switch (field_.type) {
      case 'C': return xb::Value(std::string(static_cast<size_t>(field_.width), ' '));
      // The zero carries the field's width and decimals, which STR without a length argument
      // needs: for ANO N 4 the key must come out 4 characters long, not a default width.
      case 'N':
        return xb::Value(xb::Number{0, static_cast<std::int16_t>(field_.width),
                                    static_cast<std::int16_t>(field_.decimals)});
      case 'D': return xb::Value(xb::Date{});
      case 'L': return xb::Value(false);
      // Reached by memo fields, which read as empty text.
      default: return xb::Value(std::string());
    }
  }

 private:
  mkbases::FieldDef field_;
};

class TableNames : public xb::Resolver {
 public:
  explicit TableNames(const mkbases::TableDef& t) : table_(t) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    // Accepts a bare field name or one qualified with this table's name in either case; another
    // alias stays unresolved, as a tag may use only its own table.
    if (!alias.empty() && xb::upper(alias) != xb::upper(table_.name)) return std::nullopt;
    const mkbases::FieldDef* f = table_.find_field(name);
    if (!f) return std::nullopt;
    xb::Binding b;
    b.accessor = std::make_shared<BlankField>(*f);
    // Memo fields bind as text like C fields; what is left after N and D is taken as logical.
    b.type = f->type == 'C' || f->type == 'M' ? xb::Type::Text
             : f->type == 'N'                 ? xb::Type::Number
             : f->type == 'D'                 ? xb::Type::Date
                                              : xb::Type::Logical;
    b.width = f->width;
    b.decimals = f->decimals;
    return b;
  }

 private:
  // Held by reference, so the definition must outlive the resolver; the test passes an element of
  // the project schema, which does.
  const mkbases::TableDef& table_;
};

TEST(ExpressionsProjectSchemaTest, EveryKeyAndConditionCompilesAgainstItsTable) {
  int tags = 0;
  for (const auto& table : mkbases_test::project_schema().tables) {
    TableNames names(table);
    for (const auto& tag : table.tags) {
      ++tags;
      std::string where = table.name + "." + tag.name + " = " + tag.key;
      try {
        // A failed compile throws and is caught inside the loop, so one bad tag is reported and
        // the rest are still checked.
        xb::Expression key = xb::compile(tag.key, names);
        auto shape = mkbases::key_shape(table, tag.key);
        // Text keys are checked twice against key_shape: by the length the compiler declares and
        // by the length of the text it really produces from blank fields. Keys of another kind
        // need only compile.
        if (shape.type == 'C') {
          EXPECT_EQ(key.result_type(), xb::Type::Text) << where;
          EXPECT_EQ(key.result_length(), shape.length) << where;
          std::string text;
          key.evaluate_text(text);
          EXPECT_EQ(static_cast<int>(text.size()), shape.length) << where;
        }
        if (!tag.condition.empty()) {
          EXPECT_EQ(xb::compile(tag.condition, names).result_type(), xb::Type::Logical) << where;
        }
      } catch (const xb::Error& e) {
        ADD_FAILURE() << where << ": " << e.what();
      }
    }
  }
  // Keeps the test from passing on a schema that loaded empty or in part, where the loops would
  // have little to check.
  EXPECT_GT(tags, 400);
}

}  // namespace
