/*
 * Builds the text of a column's callback and compiles it. field_expression puts the work-area
 * number before a plain field name, ANALIZA can wrap that in a TRANSFORM call, and COMPILE turns
 * the text into a block. While compiling, ColumnNames looks names up in the given table first or,
 * by alias or area number, in the session's workspace.
 */
#include "core/ui/grid/column_expression.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/data/area_expression.h"
#include "core/data/tables.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui::grid {

namespace {

bool is_area_number(std::string_view alias) {
  return !alias.empty() && std::all_of(alias.begin(), alias.end(), [](char c) { return c >= '0' && c <= '9'; });
}

class ColumnNames : public xb::Resolver {
 public:
  explicit ColumnNames(const dbf::Table& table) : table_(table) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    const dbf::Table* t = table_of(alias);
    if (!t) return std::nullopt;
    const int n = t->field_pos(name);
    if (n == 0) return std::nullopt;
    return data::field_binding(*t, n);
  }

 private:
  // The given table answers without a workspace lookup. The alias M is refused unless it is this
  // table's own, so the workspace is not asked for it.
  const dbf::Table* table_of(std::string_view alias) const {
    if (alias.empty() || alias == "FIELD" || alias == xb::upper(table_.alias())) return &table_;
    if (alias == "M") return nullptr;
    if (is_area_number(alias)) {
      const int area = std::stoi(std::string(alias));
      return area == table_.area() ? &table_ : data::workspace().table(area);
    }
    return data::workspace().table(alias);
  }
  const dbf::Table& table_;
};

}  // namespace

std::string field_expression(const std::string& field, const dbf::Table& table) {
  if (field.find('(') != std::string::npos) return field;
  return xb::str(xb::Value(table.area())) + "->" + field;
}

std::string ANALIZA(const std::string& expression, const std::string& picture) {
  // For example, 3->PRICE with picture 999.99 becomes TRANSFORM(3->PRICE,'999.99').
  return "TRANSFORM(" + expression + ",'" + picture + "')";
}

xb::Block COMPILE(const std::string& text, dbf::Table& table) {
  return xb::compile_block("{||" + text + "}", ColumnNames(table));
}

}  // namespace ui::grid
