// The column objects application windows declare their grids with: WBCOLUMN (one column, as the
// window describes it), AGREGARCOL (a column from a field and its picture, or from a caller's
// callback) and WBROWSE's column list, which CONFIGURE turns into the engine's descriptors.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/grid/columns.h"

namespace dbf {
class Table;
}

namespace ui {

inline constexpr int kAlignRight = 2;

struct WBCOLUMN {
  int wbAlign = 0;                   // kAlignRight: right-aligned (amounts)
  grid::ValueBlock wbBlock;          // the cell's value
  grid::ColourBlock wbFGColor;       // text colour, by grid and column position
  grid::ColourBlock wbBGColor;       // background
  std::string wbCargo;               // the field name, for columns made from a field
  std::function<void()> wbHeadBlock; // run by a click on the title
  std::string wbHeading;
  std::optional<std::string> wbPicture;  // none: ten "X" wide
  bool wbSpecial = false;            // the value comes from a caller's callback
  bool wbTSBlock = false;            // that callback gives finished text
};

// Pixel width of a text of n characters in the grid's dialog (the framework's field width).
using CharWidth = std::function<int(int)>;

// CONFIGURE's descriptors from the columns, their values read on the table's current record.
std::vector<grid::ColumnDesc> configure_columns(const std::vector<WBCOLUMN>& cols, dbf::Table* table,
                                                const CharWidth& width);

// The column list of a grid; positions from 1. Nothing shows until CONFIGURE.
class WBROWSE {
 public:
  void ADDCOLUMN(WBCOLUMN col) { wbCols.push_back(std::move(col)); }
  WBCOLUMN& GETCOLUMN(int n) { return wbCols.at(std::size_t(n - 1)); }
  void MODCOLUMN(int n, WBCOLUMN col) { wbCols.at(std::size_t(n - 1)) = std::move(col); }
  void INSCOLUMN(int n, WBCOLUMN col);
  void DELCOLUMN(int n);
  int COLCOUNT() const { return int(wbCols.size()); }

  std::vector<WBCOLUMN> wbCols;
};

// A column of `field` formatted through `picture`, or, with a callback, the callback's value
// (finished text with `text_block`); appended to the grid.
void AGREGARCOL(WBROWSE& grid, dbf::Table& table, const std::string& heading, const std::string& field,
                const std::optional<std::string>& picture, grid::ValueBlock callback = {},
                std::optional<int> align = std::nullopt, bool text_block = false);

}  // namespace ui
