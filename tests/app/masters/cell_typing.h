// Typing into a grid's cell as a user does: the first key on the grid opens the in-cell editor,
// the rest of the text follows it into the editor's box, then Enter.
#pragma once

#include <cctype>
#include <string>

#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/kx_browse.h"

namespace masters_test {

inline void type_in_cell(ui::KX_BROWSE& grid, ui::Editcell& editor, int column, const std::string& text) {
  grid.set_cell_column(column);
  editor.on_open = [text](HWND edit) {
    for (char ch : text.substr(1)) PostMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
    PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  };
  SendMessageA(grid.hWnd(), WM_KEYDOWN, WPARAM(std::toupper(static_cast<unsigned char>(text[0]))), 1);
}

}  // namespace masters_test
