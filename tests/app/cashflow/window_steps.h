// What the cash-flow window tests do to a window as a user does, and read back from it: a click
// on a button or on a tree node, the rows a grid shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/ui/grid/row_text.h"
#include "core/ui/tree/tree_view.h"
#include "platform/xbase/text.h"
#include "tests/support/win_test.h"

namespace flowtest {

// A click on the button, as the button reports it.
inline void press(HWND h, int id) { SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(h, id))); }

// Dispatches every message waiting.
inline void drain() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Types into a numeric field as the keyboard does, from an empty field with the focus on it:
// the field takes each digit on a message it posts to itself, so each one is dispatched before
// the next. What the field then shows.
inline std::string type_number(HWND edit, const std::string& text) {
  SetFocus(edit);
  SetWindowTextA(edit, "");
  for (unsigned char c : text) {
    SendMessageA(edit, WM_CHAR, WPARAM(c), 0);
    drain();
  }
  char shown[64] = {};
  GetWindowTextA(edit, shown, sizeof shown);
  return xb::alltrim(shown);
}

// A left click on the node's text as the mouse gives it; done once the tree marked it (and so
// has run its click callback). The node is unmarked first, so that a click on a marked node
// waits for the click too.
inline void click_node(ui::TREEVIEW& tree, const ui::TreeNode& n) {
  ASSERT_TRUE(n) << "no such node";
  n->TreeItem()._Marked(false);
  tree.REFRESH();
  UpdateWindow(tree.hWnd);
  drain();
  for (const auto& target : tree.positions()) {
    if (target.node != n || target.kind != ui::TREEVIEW::Kind::Text) continue;
    const LPARAM at = MAKELPARAM((target.r.left + target.r.right) / 2, (target.r.top + target.r.bottom) / 2);
    SendMessageA(tree.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tree.hWnd, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(testsupport::pump_until([&] { return n->TreeItem().Marked(); }, std::chrono::seconds(5)));
    drain();
    return;
  }
  ADD_FAILURE() << "not painted: " << n->TreeItem().GetText();
}

// The rows a grid shows, each cell trimmed.
inline std::vector<std::vector<std::string>> grid_rows(HWND list) {
  std::vector<std::vector<std::string>> rows;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text(std::size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    const ui::grid::RowText row = ui::grid::parse_row_text(text.c_str());
    if (row.recno == 0) continue;
    std::vector<std::string> cells;
    for (const auto& c : row.cells) cells.push_back(xb::alltrim(c.text));
    while (!cells.empty() && cells.back().empty()) cells.pop_back();  // the filler column
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace flowtest
