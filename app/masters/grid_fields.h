#pragma once
// The grids of the master windows over their tables: the grid bound to its list box of the
// window's template; the columns of an editable grid by the fields they show (laid out once with
// AGREGARCOL, then a column's field found by its position and the reverse, as the grids' key and
// Enter handling need them); the cell cursor moved on after an edit; a cell's value written into
// its row.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/dbf/workarea.h"

namespace ui {
class WDIAG;
}

namespace masters {

// The grid on list box `id` of the host's template over `table`, its column layout kept under
// the section `dialog`; added to the host's controls.
void bind_grid(ui::WDIAG& host, ui::WBLISTBOX& grid, int id, const TableRef& table, const std::string& dialog);

class GridFields {
 public:
  // A column of `field` appended to the grid.
  void add(ui::WBROWSE& grid, dbf::Table& table, const std::string& title, const std::string& field,
           const std::string& picture, std::optional<int> align = std::nullopt);
  void clear() { fields_.clear(); }
  // The field of a column (a position from 1); "" past the columns.
  std::string field_at(int position) const;
  // The position of the field's column, 0 when none shows it.
  int position_of(const std::string& field) const;
  int size() const { return int(fields_.size()); }
  // The cell cursor `columns` to the right, to the next row's first column past the last one.
  void move_right(ui::KX_BROWSE& grid, int columns) const;
  static void next_row(ui::KX_BROWSE& grid);

 private:
  std::vector<std::string> fields_;
};

// `field` of row `recno` of a work table set to `value`, under the row's lock.
void put_field(dbf::Table& table, std::uint32_t recno, const std::string& field, const xb::Value& value);

}  // namespace masters
