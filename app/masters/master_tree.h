#pragma once
// What the master windows built on the tree view share: the popup of their trees, an item that
// keeps its code (cargo 1) and record number (cargo 2), and reading them back.

#include <cstdint>
#include <string>

#include "core/ui/tree/tree_view.h"

namespace masters {

// Expand, collapse, clear, add, modify, delete and search, without the marking entries.
void define_master_menu(ui::TREEVIEW& tree);
// The standard menu of a tree that only chooses (lists and windows over a tree of codes): the
// master menu without its add, change and delete items.
void define_list_menu(ui::TREEVIEW& tree);

// An item showing `shown`, keeping `code` and `recno`.
ui::NewItem master_item(const std::string& shown, const std::string& code, std::uint32_t recno);
// The code and record number a node keeps ("" and 0 for a blank one).
std::string code_of(const ui::TreeNode& node);
std::uint32_t recno_of(const ui::TreeNode& node);

// Which level a node stands on: a child of the root, or a child of one of them.
bool first_level(const ui::TreeNode& node);
bool second_level(const ui::TreeNode& node);
// The parent of a node below the root.
ui::TreeNode parent_of(const ui::TreeNode& node);

}  // namespace masters
