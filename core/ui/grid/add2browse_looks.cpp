// The mixin's grid font (a2bCH_FONT, the user's saved font) and column colours (COLOR_BLOCK).
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/grid_font.h"

namespace ui {

// Takes ownership of the font on both paths: with no grid set up the temporary wrapper deletes it
// on return, otherwise font_ keeps it until the next one.
void ADD2BROWSE::a2bCH_FONT(HFONT font) {
  if (!grid_) {
    fw::GdiObject<HFONT> unused(font);
    return;
  }
  // The grid lets go of the old font before it is deleted.
  grid_->_Set_xhFont(font);
  font_.reset(font);
}

bool ADD2BROWSE::LOAD_SAVED_FONT() {
  if (!grid_) return false;
  const int user = grid::window_user(grid_->hWnd());
  const std::string key = grid::saved_font_key(XU_COMP, grid_->cBrowserName, user, GetDlgCtrlID(grid_->hWnd()));
  std::optional<grid::FontSpec> spec;
  {
    // Locals go in reverse order, so the table wrapper is destroyed before the area keeper, and
    // both before the font is made.
    data::KeepArea area;
    data::ScopedTable saved(USE(nullptr, "F_BROWSE", "F_BROWSE"));
    if (!saved) return false;
    spec = grid::read_saved_font(saved->table(), key);
  }
  if (!spec) return false;
  a2bCH_FONT(grid::make_font(*spec, grid_->hWnd()));
  return true;
}

// Both colour callbacks carry their own copy of the selector and table, and each runs the
// selector, so it is called separately for text and background.
void ADD2BROWSE::COLOR_BLOCK(ColourSelector selector, std::vector<ColourPair> table) {
  if (!grid_) return;
  auto pick = [selector = std::move(selector), table = std::move(table)](const KX_BROWSE& g, int position) {
    const ColourPair system{GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
    if (!selector || position < 1 || position > int(g.columns().size())) return system;
    // With three pairs, an answer of 3 picks table[2], while 0 or 4 gives the system colours.
    const int n = selector(g, g.columns()[std::size_t(position - 1)].initial);
    return n >= 1 && n <= int(table.size()) ? table[std::size_t(n - 1)] : system;
  };
  for (auto& c : grid_->declared_columns()) {
    c.text_colour = [pick](const KX_BROWSE& g, int position) { return std::uint32_t(pick(g, position).text); };
    c.background = [pick](const KX_BROWSE& g, int position) { return std::uint32_t(pick(g, position).background); };
  }
  grid_->reconfigure();
}

}  // namespace ui
