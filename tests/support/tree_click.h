// Clicks on the nodes of the owner-drawn tree as the mouse gives them, where the tree paints the
// node's text. Header only: it needs the tree's library, which only some test programs link.
#pragma once

#include <optional>

#include "core/framework/gdi.h"
#include "core/ui/tree/tree_view.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/win32/windows.h"

namespace testsupport {

// The point on the node's text where the tree paints it now, near the text's left end (a long
// text runs on past the tree's right edge); none when the node is not shown. The tree is
// painted first, into memory, so that the answer holds whether or not its window has painted.
// The node is taken by value: the painting renews the tree's targets, which may hold it.
inline std::optional<LPARAM> node_text_point(ui::TREEVIEW& tree, const ui::TreeNode node) {
  if (!node) return std::nullopt;
  tree.REFRESH();
  RECT rc{};
  GetClientRect(tree.hWnd, &rc);
  {
    const wb::WindowDC screen(tree.hWnd);
    const fw::GdiObject<HBITMAP> canvas(CreateCompatibleBitmap(screen.get(), rc.right, rc.bottom));
    const wb::MemoryDC memory(screen.get(), canvas.get());
    tree.PAINT_TREE(memory.get(), 0, rc.bottom);
  }
  for (const ui::TREEVIEW::Target& t : tree.positions())
    if (t.node == node && t.kind == ui::TREEVIEW::Kind::Text)
      return MAKELPARAM(t.r.left + 4, (t.r.top + t.r.bottom) / 2);
  return std::nullopt;
}

// A left click on the node's text (the button pressed and let go); false when it is not shown.
// The tree answers a single click once its double-click wait is over: the caller pumps until
// the effect it expects.
inline bool click_node_text(ui::TREEVIEW& tree, const ui::TreeNode node) {
  const std::optional<LPARAM> at = node_text_point(tree, node);
  if (!at) return false;
  SendMessageA(tree.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, *at);
  SendMessageA(tree.hWnd, WM_LBUTTONUP, 0, *at);
  return true;
}

}  // namespace testsupport
