/*
 * Moves the table itself to what is sought, so the caller finds the result as the current record.
 * scan_field walks record by record and picks the comparison by the type of each value, while
 * seek_text leaves the work to the active order.
 */
#include "core/ui/grid/search.h"

#include <optional>

#include "platform/dbf/workarea.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/typed_text.h"

namespace ui::grid {

bool scan_field(dbf::Table& table, const std::string& field, const std::string& text, const std::string& bound,
                ScanDirection direction, bool from_next, const std::string& picture) {
  const int n = table.field_pos(field);
  // An unknown field ends the scan before the table has moved.
  if (n <= 0) return false;
  const long step = direction == ScanDirection::Down ? 1 : -1;
  const std::string wanted = xb::upper(xb::rtrim(text));
  const xb::Date from = xb::ctod(text), to = xb::ctod(bound);
  // A bound that is no number ("12abc") matches no amount.
  const std::optional<double> low = xb::number_from_text(text, picture), high = xb::number_from_text(bound, picture);
  auto at_end = [&] { return table.eof() || table.bof(); };
  auto matches = [&] {
    const xb::Value v = table.get(n);
    // An empty search text is found in every text value, so the scan then stops at the first one
    // it meets.
    if (v.is_text()) return xb::upper(v.text()).find(wanted) != std::string::npos;
    // Both limits are included, and an empty date never matches.
    if (v.is_date()) return !v.date().empty() && v.date().day >= from.day && v.date().day <= to.day;
    if (v.is_number()) return low && high && v.number() >= *low && v.number() <= *high;
    return false;
  };
  // Leaves the previous hit, which would otherwise be found again.
  if (from_next) table.skip(step);
  while (!at_end()) {
    if (matches()) return true;
    table.skip(step);
  }
  // Stop on the record at that end, not past it.
  if (table.eof()) table.go_bottom();
  return false;
}

bool seek_text(dbf::Table& table, const std::string& prefix, const std::string& text) {
  return table.seek(xb::Value(prefix + xb::rtrim(text)));
}

}  // namespace ui::grid
