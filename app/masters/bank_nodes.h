#pragma once
// The company's banks and their accounts as the two levels of a tree: each node carries its
// code and record number (master_item); banks and accounts sorted by code.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/masters/master_tree.h"
#include "core/ui/tree/tree_view.h"

namespace masters {

// Fills the tree (emptied first) and opens both levels. `skip_bank`/`skip_account`, when
// given, leave that account out, and with it a bank that has no other.
void load_bank_nodes(ui::TREEVIEW& tree, const std::string& company, const std::string& skip_bank = "",
                     const std::string& skip_account = "");
// The tree shows each node's code at its right, as the bank trees do.
void show_node_codes(ui::TREEVIEW& tree);
// The tree as the report windows use it: codes shown, several accounts marked, banks never.
void mark_accounts_only(ui::TREEVIEW& tree);
// The marked accounts as (bank, account), in the tree's order.
std::vector<std::pair<std::string, std::string>> marked_accounts(ui::TREEVIEW& tree);
// Which level a node stands on.
bool is_bank(const ui::TreeNode& n);
bool is_account(const ui::TreeNode& n);

}  // namespace masters
