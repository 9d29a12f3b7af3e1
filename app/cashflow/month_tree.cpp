/*
 * Turns the dates of a company's records into a tree of years and months and back: date_span finds
 * the range, fill_month_tree builds the nodes, and month_of_leaf decodes the number a leaf
 * carries.
 */
#include "app/cashflow/month_tree.h"

#include <string>

#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

namespace cashflow {

DateSpan date_span(std::string_view file, std::string_view order, std::string_view company) {
  data::ScopedTable table(USE(nullptr, file, order));
  dbf::Table& t = table->table();
  DateSpan span;
  data::walk_key_prefix(t, data::company_key(company), [&] {
    if (t.deleted()) return true;
    const xb::Date d = t.get("FECHA").date_or({});
    if (d.empty()) return true;
    // Both ends are compared on each dated record, so the result does not depend on the order of
    // the walk.
    if (span.first.empty() || d < span.first) span.first = d;
    if (span.last.empty() || d > span.last) span.last = d;
    return true;
  });
  return span;
}

void fill_month_tree(ui::TREEVIEW& tree, const DateSpan& span, char fill) {
  if (span.first.empty()) return;
  for (int y = xb::year(span.first); y <= xb::year(span.last); ++y) {
    ui::NewItem year;
    year.cText = std::to_string(y);
    year.xCargo = xb::Value(double(y * 100));
    const ui::TreeNode node = tree.GetRoot()->AddLastChild(year);
    for (int m = 1; m <= 12; ++m) {
      ui::NewItem month;
      month.cText = xb::month_name(m) + "  (" + xb::padl(std::to_string(m), 2, fill) + ")";
      month.xCargo = xb::Value(double(y * 100 + m));
      node->AddLastChild(month);
    }
  }
}

std::optional<Period> month_of_leaf(const ui::TreeNode& node) {
  if (!node || node->IsParent()) return std::nullopt;
  // The cargo 202403 gives year 2024 and month 3; a number such as 202400, or the 0 of a cargo
  // without a number, has month 0 and is refused.
  const int key = int(node->TreeItem().Getcargo().number_or(0));
  if (key % 100 < 1 || key % 100 > 12) return std::nullopt;
  return Period{key / 100, key % 100};
}

}  // namespace cashflow
