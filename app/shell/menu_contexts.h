#pragma once
// The operations of the active window in the frame's "Editar" popup, by the window's menu
// context id (as a rule the id of the menu item that opened it). Each entry calls a method the
// active window registers under the entry's method name; the suite's contexts of other modules
// are theirs and not listed here.

#include <string>
#include <vector>

namespace shell {

struct ContextEntry {
  std::string caption;  // "" a separator
  int id = 0;           // menu item id; 0 an automatic one
  std::string method;   // the window's method the entry calls
  // The item id whose right the entry needs; 0 its own id. Entries without an id of their own
  // that rewrite posted data borrow the right of a neighbour.
  int right = 0;
  int right_id() const { return right != 0 ? right : id; }
};

struct MenuContextDef {
  int id;
  std::string window;  // the window class that passes this context
  std::vector<ContextEntry> entries;
};

// Every context of this program's windows, in lookup order.
const std::vector<MenuContextDef>& menu_contexts();
// The context `id`; null for 0 and for an unknown one.
const MenuContextDef* find_menu_context(int id);

// The text of the single item of an "Editar" popup without operations.
inline constexpr const char* kNoOperations = "No hay operaciones asociadas";

}  // namespace shell
