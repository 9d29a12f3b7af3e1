#include <algorithm>

#include "core/ui/grid/kx_browse.h"

namespace ui {

void KX_BROWSE::_Set_aDBFelder(std::vector<grid::ColumnDesc> columns) {
  if (!list_) return;
  initial_ = std::move(columns);
  RECT client{};
  GetClientRect(list_, &client);
  const int old_lines = setup_.title_lines;
  setup_ = grid::setup_columns(initial_, {options_.name, options_.frozen, int(client.right)}, grid::framework_ini());
  header_height_ += text_height_ * (setup_.title_lines - old_lines);
  SendMessageA(list_, LB_SETHORIZONTALEXTENT, WPARAM(setup_.starts.back()), 0);
  Col_Pos = std::clamp(Col_Pos, 1, std::max(1, int(setup_.columns.size()) - 1));
  // The row texts hold the old columns: every row is made again.
  REFRESHALL();
  redraw_all();
}

}  // namespace ui
