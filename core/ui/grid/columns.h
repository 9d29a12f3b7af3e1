// The grid's columns: the descriptor of one column, the text of a cell by the column's type, and
// the set-up that turns the descriptors as given into the columns on screen (hidden columns and
// the saved order and widths of the framework's INI file, the filler column, the start of each).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace dbf {
class Table;
}

namespace ui {
class KX_BROWSE;
}

namespace ui::grid {

// Colour of a cell: (the grid, column position) -> COLORREF.
using ColourBlock = std::function<std::uint32_t(const KX_BROWSE&, int)>;
// The value of a cell on the table's current record.
using ValueBlock = std::function<xb::Value(dbf::Table*)>;

// One column. Types: I C S A Z (text), J N M (formatted with the picture), D (date), L (logical),
// B R P E (a caller's value formatted with the picture, may carry "text|tooltip").
struct ColumnDesc {
  ValueBlock value;
  char type = 'C';
  int edit_mode = 0;          // 0: not editable; 1 or 3: editable
  // The edit mode given as a callback: it gets the edited text (the table on the cell's record)
  // and answers whether it stored it.
  std::function<bool(const std::string&)> edit_block;
  std::function<void(std::uint32_t, const std::string&)> end_edit_block;  // record, typed text
  std::vector<std::string> choices;  // of a drop-down cell (Z)
  int width = 100;            // pixels
  std::string title;          // "\r" splits it in two lines; "\t" and a number: its own colour
  std::string picture;
  std::string field;          // the field shown, for the search and the cell edit
  ColourBlock text_colour;    // both empty: the system colours
  ColourBlock background;
  std::function<void()> head_block;  // run by a click on the title (sortable columns)
  std::vector<HGDIOBJ> pictures;     // bitmaps of I, J, P cells; brushes of A, E cells
  int initial = 0;            // position as first given, from 1 (set by the set-up)
};

bool is_right_aligned(char type);
// A column showing a field of the table's current record, under the picture when given.
ColumnDesc field_column(const std::string& field, char type, int width, const std::string& title,
                        const std::string& picture = "");
// A column of the grid's array mode: it shows the item of each element at the column's position.
ColumnDesc array_column(char type, int width, const std::string& title, const std::string& picture = "");
// Text of the cell on the current record, without its tooltip part.
struct CellText {
  std::string text;
  std::optional<std::string> tip;
};
CellText cell_text(const ColumnDesc& c, dbf::Table* table);

// The INI keys the grid reads: (section, key) -> value, none when the key is missing.
using IniReader = std::function<std::optional<std::string>(const std::string&, const std::string&)>;
// The framework's INI file.
IniReader framework_ini();

struct ColumnSetup {
  std::vector<ColumnDesc> columns;  // in screen order, the filler column last
  std::vector<int> starts;          // start of every column, then the end of the last
  int title_lines = 1;
};

struct SetupOptions {
  std::string name;      // the dialog's name: the INI section
  int frozen = 0;        // leading columns that keep their places
  int client_width = 0;  // of the list, for the filler column
};

// SetaDbFelder: the columns as shown, from the descriptors as first given.
ColumnSetup setup_columns(const std::vector<ColumnDesc>& initial, const SetupOptions& options,
                          const IniReader& ini);

// Title as drawn (leading blank, without its colour) and its own colour when it has one.
std::string title_text(const std::string& title);
std::optional<std::uint32_t> title_colour(const std::string& title);

}  // namespace ui::grid
