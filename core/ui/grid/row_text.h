// The text of one grid row, as the list item holds it: the painter and the tooltips work from it
// and never read the table. Cells are tab-separated; the row colour, the cell colours and the
// record number follow a marker that cell data can never form, because every tab, "|", "!" and
// chr(255) coming from data is escaped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::grid {

struct CellColours {
  std::uint32_t background = 0;
  std::uint32_t text = 0;
};

struct Cell {
  std::string text;  // what is drawn
  std::string tip;   // the tooltip offered for it; empty: none of its own
  bool has_tip = false;
};

struct RowText {
  std::vector<Cell> cells;                  // one per column, in screen order
  std::optional<std::uint32_t> row_colour;  // text colour of the whole row
  std::vector<CellColours> colours;         // one per cell (missing ones read as 0, 0)
  std::uint32_t recno = 0;
};

std::string build_row_text(const RowText& row);
// The row a list item holds; an empty or foreign text gives a row without cells and record 0.
RowText parse_row_text(std::string_view text);
// Record number of a list item; 0 for an empty row.
std::uint32_t row_record(std::string_view text);

}  // namespace ui::grid
