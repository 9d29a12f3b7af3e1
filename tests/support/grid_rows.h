// What a grid's list shows, read back from its list box: the rows as the grid wrote them, or
// their cells' texts. Header only: it needs the grid's library, which only some test programs
// link.
#pragma once

#include <string>
#include <vector>

#include "core/ui/grid/row_text.h"
#include "platform/win32/windows.h"
#include "platform/xbase/text.h"

namespace testsupport {

// Every row the list shows that stands for a record, in the list's order.
inline std::vector<ui::grid::RowText> grid_row_texts(HWND list) {
  std::vector<ui::grid::RowText> rows;
  const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (length < 0) continue;
    std::string text(std::size_t(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::size_t(length));
    ui::grid::RowText row = ui::grid::parse_row_text(text);
    if (row.recno != 0) rows.push_back(std::move(row));
  }
  return rows;
}

// How the cells' texts are read: with the blanks of both sides taken off, or of the right one
// only (a right-aligned amount keeps the blanks before it).
enum class CellTrim { Both, Right };

// The cells' texts of every row the list shows, without the empty filler cells the grid puts
// after the last column.
inline std::vector<std::vector<std::string>> grid_rows(HWND list, CellTrim trim = CellTrim::Both) {
  std::vector<std::vector<std::string>> rows;
  for (const ui::grid::RowText& row : grid_row_texts(list)) {
    std::vector<std::string> cells;
    for (const ui::grid::Cell& c : row.cells) cells.push_back(trim == CellTrim::Both ? xb::alltrim(c.text) : xb::rtrim(c.text));
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    rows.push_back(std::move(cells));
  }
  return rows;
}

}  // namespace testsupport
