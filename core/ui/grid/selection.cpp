/*
 * Holds the selection as record numbers instead of row positions, so it stays with the records
 * when the list scrolls. Rows are translated through the navigator at the moment of a click or
 * toggle.
 */
#include "core/ui/grid/selection.h"

#include <algorithm>

#include "core/ui/grid/kx_browse.h"

namespace ui {
namespace grid {

bool toggle_record(std::vector<std::uint32_t>& selected, std::uint32_t recno) {
  const auto at = std::find(selected.begin(), selected.end(), recno);
  if (at != selected.end()) {
    selected.erase(at);
    return false;
  }
  selected.push_back(recno);
  return true;
}

}  // namespace grid

bool KX_BROWSE::IsSelectedRecord(std::uint32_t recno) const {
  return options_.multiple && std::find(aSelRecords.begin(), aSelRecords.end(), recno) != aSelRecords.end();
}

// Without a veto callback every click is allowed.
bool KX_BROWSE::ClickAllowed(int row) const {
  return !bLBDownBlock || bLBDownBlock(nav_->row_recno(row));
}

void KX_BROWSE::ToggleSelection(int row) {
  if (!options_.multiple || row < 0 || row >= int(SendMessageA(list_, LB_GETCOUNT, 0, 0))) return;
  const std::uint32_t recno = nav_->row_recno(row);
  const bool now = grid::toggle_record(aSelRecords, recno);
  RECT r{};
  // Only the toggled row is repainted; the callback follows, when aSelRecords already holds the
  // new state.
  if (SendMessageA(list_, LB_GETITEMRECT, WPARAM(row), LPARAM(&r)) != LB_ERR) InvalidateRect(list_, &r, FALSE);
  if (bSelectChange) bSelectChange(recno, now);
}

}  // namespace ui
