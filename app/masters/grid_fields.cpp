/*
 * Binds a master window's grid to its table and lets an editable grid translate between column
 * positions and field names. GridFields::add appends to the grid and to fields_ together, so the
 * two agree only while columns are laid out through it. After an edit, put_field writes the cell's
 * value to its row.
 */
#include "app/masters/grid_fields.h"

#include "core/ui/wdiag.h"

namespace masters {

void bind_grid(ui::WDIAG& host, ui::WBLISTBOX& grid, int id, const TableRef& table, const std::string& dialog) {
  xb::Value creation = xb::Value::new_array(10);
  creation[std::size_t(ui::ListBoxData::Alias)] = xb::Value(table->Alias);
  creation[std::size_t(ui::ListBoxData::DialogName)] = xb::Value(dialog);
  creation[std::size_t(ui::ListBoxData::TableAlias)] = xb::Value(table->Alias);
  grid.INIT(host, id, creation);
  host.Add(&grid);
}

void GridFields::move_right(ui::KX_BROWSE& grid, int columns) const {
  const int to = grid.Col_Pos + columns;
  // With 5 columns and the cursor on 4, moving 1 lands on column 5; moving 2 gives 6 and goes to
  // column 1 of the next row.
  if (to > size()) {
    next_row(grid);
    return;
  }
  grid.set_cell_column(to);
}

void GridFields::next_row(ui::KX_BROWSE& grid) {
  grid.set_cell_column(1);
  grid.scroll(ui::grid::ScrollMode::LineDown);
}

void GridFields::add(ui::WBROWSE& grid, dbf::Table& table, const std::string& title, const std::string& field,
                     const std::string& picture, std::optional<int> align) {
  ui::AGREGARCOL(grid, table, title, field, picture, {}, align);
  fields_.push_back(field);
}

std::string GridFields::field_at(int position) const {
  if (position < 1 || position > size()) return "";
  return fields_[std::size_t(position - 1)];
}

int GridFields::position_of(const std::string& field) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] == field) return int(i) + 1;
  return 0;
}

void put_field(dbf::Table& table, std::uint32_t recno, const std::string& field, const xb::Value& value) {
  // The commit comes before the unlock, so the value is written while the row is still held.
  table.go_to(recno);
  table.rlock(recno);
  table.put(field, value);
  table.commit();
  table.unlock(recno);
}

}  // namespace masters
