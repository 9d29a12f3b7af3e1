// Editcell: the in-cell edit box of an editable grid. Editar opens a borderless box with an edit
// control exactly over the current cell, edits the value in a masked edit with the column's
// picture and writes it back into the table field of the cell's column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace ui {

class KX_BROWSE;

namespace grid {

enum class CellWrite { Written, Refused };

// Writes an edited text into `field` of record `recno`, read as a value of the field's kind
// under the column's picture (xb::value_from_text: numbers with the picture's separators, dates
// in the session's format, texts as they are). The record is locked (a shared table refuses
// writes without) and read again before the write, so the write lands on that record whatever
// moved the table meanwhile; a text that is no value of that kind ("12abc" for an amount, a day
// that does not exist) is refused and the field keeps its value.
CellWrite write_cell_text(dbf::Table& table, std::uint32_t recno, const std::string& field, const std::string& text,
                          const std::string& picture = "");

// The picture a cell is edited with: an amount's picture (only "9", "," and ".") gets "@K" in
// front, so that the first typed key replaces the whole value.
std::string cell_edit_picture(const std::string& picture);

}  // namespace grid

class Editcell {
 public:
  virtual ~Editcell() = default;
  // Edits the grid's current cell when `key` starts an edit (Space, Enter, 1, 48 to 111) in the
  // box of template "EDICION"; with `clear` a text starts as blanks of its length. True when a
  // value was written.
  bool Editar(dbf::Table& table, KX_BROWSE& grid, UINT nMsg, WPARAM nKey, LPARAM lParam, bool clear = false);
  // The edit control of the open box (none while closed).
  HWND edit_window() const { return edit_; }
  // Called once the box is open, before it takes messages (tests type into it from here).
  std::function<void(HWND)> on_open;

 private:
  HWND edit_ = nullptr;
};

}  // namespace ui
