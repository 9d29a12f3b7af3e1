/*
 * Gives the master trees their popup menus and keeps a row's code and record number in an item's
 * two cargo values. master_item fills them and code_of and recno_of read them back, so both sides
 * must agree on which is which.
 */
#include "app/masters/master_tree.h"

#include "platform/xbase/text.h"

namespace masters {

void define_master_menu(ui::TREEVIEW& tree) {
  tree.DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...", "",
                    "Limpiar Sub-Arbol", "Agregar...", "Modificar...", "Borrar...", "Buscar...", "Limpiar Busqueda"});
}

void define_list_menu(ui::TREEVIEW& tree) {
  // Menu texts go by position: the three empty ones after "Limpiar Sub-Arbol" keep "Buscar..." in
  // place 14, as in the master menu.
  tree.DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...", "",
                    "Limpiar Sub-Arbol", "", "", "", "Buscar...", "Limpiar Busqueda"});
}

ui::NewItem master_item(const std::string& shown, const std::string& code, std::uint32_t recno) {
  ui::NewItem n;
  n.cText = shown;
  n.xCargo = xb::Value(code);
  n.xCargo2 = xb::Value(double(recno));
  return n;
}

std::string code_of(const ui::TreeNode& n) { return xb::rtrim(n->TreeItem().Getcargo(1).text_or("")); }

std::uint32_t recno_of(const ui::TreeNode& n) {
  const xb::Value v = n->TreeItem().Getcargo(2);
  // A cargo that is not a number reads as 0.
  return v.is_number() ? std::uint32_t(v.number()) : 0;
}

bool first_level(const ui::TreeNode& n) { return n && n->GetParent() && n->GetParent()->IsRoot(); }

bool second_level(const ui::TreeNode& n) { return n && n->GetParent() && first_level(parent_of(n)); }

ui::TreeNode parent_of(const ui::TreeNode& n) {
  return n && n->GetParent() ? n->GetParent()->shared_from_this() : nullptr;
}

}  // namespace masters
