#include "core/ui/grid/kx_browse.h"

namespace ui {

bool KX_BROWSE::Init(fw::QZ_WDIALOG& owner, int nId, grid::RowSource rows, std::vector<grid::ColumnDesc> columns,
                     const Options& options) {
  if (rows.table() || !rows.is_array()) return Init(owner, nId, rows.table(), std::move(columns), options);
  array_ = rows.rows();
  return Init(owner, nId, static_cast<dbf::Table*>(nullptr), std::move(columns), options);
}

// The cell is the element's item at the column's initial number (the element itself for the
// first column when it is no array), formatted by the column's type as a table's value is.
grid::CellText KX_BROWSE::array_cell(const grid::ColumnDesc& c) const {
  const xb::Value element = nav_->source().element();
  xb::Value item;
  if (element.is_array()) {
    if (c.initial >= 1 && std::size_t(c.initial) <= element.array()->size()) item = element[std::size_t(c.initial)];
  } else if (c.initial == 1) {
    item = element;
  }
  grid::ColumnDesc shown = c;
  shown.value = [item](dbf::Table*) { return item; };
  return grid::cell_text(shown, nullptr);
}

}  // namespace ui
