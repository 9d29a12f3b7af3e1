// What the cash-flow window tests do to a window as a user does, and read back from it: a click
// on a button or on a tree node, the rows a grid shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/ui/tree/tree_view.h"
#include "platform/xbase/text.h"
#include "tests/support/grid_rows.h"
#include "tests/support/tree_click.h"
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
  if (!testsupport::click_node_text(tree, n)) {
    ADD_FAILURE() << "not painted: " << n->TreeItem().GetText();
    return;
  }
  EXPECT_TRUE(testsupport::pump_until([&] { return n->TreeItem().Marked(); }, std::chrono::seconds(5)));
  drain();
}

using testsupport::grid_rows;

}  // namespace flowtest
