// Multiple selection in the grid: the selected records (aSelRecords), toggled by a click on a
// row or by Space on the current row, each toggle told to the select-change callback and the
// dialog; and the click veto, which may refuse a click on another row.
#pragma once

#include <cstdint>
#include <vector>

namespace ui::grid {

// Adds `recno` to the selected records or takes it out; true when it is selected now.
bool toggle_record(std::vector<std::uint32_t>& selected, std::uint32_t recno);

}  // namespace ui::grid
