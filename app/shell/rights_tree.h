#pragma once
// "Derechos de Acceso a Korvanel": the menu items a user of the company may use, as the tree of
// rights in DERECHOS lays them out by module (right N_ID is menu item 2300 + N_ID), and its
// print.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace prn {
class PrinterFunction;
}

namespace shell {

// One node of the tree: its text and its right (N_ID; 0 for the root and the module groups).
struct RightNode {
  std::string text;
  int cargo = 0;
  std::vector<RightNode> children;
};

// Menu item id of right N_ID.
inline constexpr int kRightsTreeBase = 2300;

// The tree of user `user` (USUARIOS.CODIGO) named `name` in `company`: the root "USUARIO: " +
// name, under it the module groups, under each the rows of DERECHOS of that module at the top
// and below a row the rows that point at it, each level sorted by text. A row shows only when
// the user's MENUS row for its item is granted, or for a supervisor. A row that points back at
// one of its own ancestors is not followed again.
RightNode rights_tree(const std::string& company, bool supervisor, const std::string& name, int user);

// The tree printed on a started run: titles "DERECHOS DE ACCESO" and "Usuario: " + name, the
// company in the head's box, one line per node (the right's code, then its text indented by
// its level), nodes with children in bold.
void print_rights_tree(prn::PrinterFunction& p, const RightNode& tree, const std::string& company,
                       const std::string& name);

class V_DERECHOS : public ui::WDIAG {
 public:
  static constexpr int kTree = 901, kPrint = 201;

  V_DERECHOS(std::string company, bool supervisor, std::string name, int user)
      : Negocio(std::move(company)), Supervisor(supervisor), Nombre(std::move(name)), Usuario(user) {}

  void BindControls() override;
  // "Imprimir": the printer choice, then the tree.
  void IMPRIMIR();

  std::unique_ptr<ui::TREEVIEW> Tree;
  RightNode shown;  // what the tree shows
  std::string Negocio;
  bool Supervisor;
  std::string Nombre;
  int Usuario;

 private:
  std::optional<ui::WPushButton> print_, close_;
};

V_DERECHOS* open_V_DERECHOS(const std::string& company, bool supervisor, const std::string& name, int user);

}  // namespace shell
