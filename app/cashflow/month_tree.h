#pragma once
// The years-and-months tree of the cash-flow report windows: the span of dates a company's rows
// cover in a table, one node per year of it with twelve month leaves, and the month of a leaf.

#include <optional>
#include <string_view>

#include "app/cashflow/statement_engine.h"
#include "core/ui/tree/tree_view.h"
#include "platform/xbase/dates.h"

namespace cashflow {

// The first and the last date of the company's rows, walked in an order that begins with the
// company and the date; both empty without rows.
struct DateSpan {
  xb::Date first, last;
};
DateSpan date_span(std::string_view file, std::string_view order, std::string_view company);

// A node "yyyy" per year of the span with leaves month name, two blanks and the month number in
// two places in parentheses ("Enero  ( 1)", or "(01)" with fill '0'); leaf cargo yyyymm.
void fill_month_tree(ui::TREEVIEW& tree, const DateSpan& span, char fill);

// The year and month of a month leaf; nothing for any other node.
std::optional<Period> month_of_leaf(const ui::TreeNode& node);

}  // namespace cashflow
