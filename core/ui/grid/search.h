// The searches of the grid's search window: a seek in the active order (DO_SEARCH) and a scan
// for records whose field contains a text or lies in a range (DO_LOCATE, DO_CONTINUE).
#pragma once

#include <string>

namespace dbf {
class Table;
}

namespace ui::grid {

enum class ScanDirection { Down, Up };

// From the table's current record (the next one when `from_next`), the first record whose field
// holds `text` (case ignored) or, for dates and numbers, lies between `text` and `bound` read as
// such (numbers as typed under the column's `picture`, xb::number_from_text). True when one was
// found; otherwise the table stays on the last record passed at that end.
bool scan_field(dbf::Table& table, const std::string& field, const std::string& text, const std::string& bound,
                ScanDirection direction, bool from_next = false, const std::string& picture = "");

// Seeks prefix + text (trailing blanks cut) in the active order; false leaves the table at the end.
bool seek_text(dbf::Table& table, const std::string& prefix, const std::string& text);

}  // namespace ui::grid
