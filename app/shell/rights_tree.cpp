/*
 * Builds the tree of menu rights a user holds, shows it in a window and prints it. `rights_tree`
 * makes one branch per module group and lets `TreeBuilder` descend through DERECHOS, where a row's
 * N_ID is the pointer its child rows are filed under. The window keeps the finished tree in
 * `shown`, from which both the tree view and the printout are made, so the two agree.
 */
#include "app/shell/rights_tree.h"

#include <algorithm>
#include <set>

#include "app/shell/open_windows.h"
#include "app/shell/user_accounts.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/setup.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// A top branch of the tree: its caption and the module code that begins the keys of its
// first-level rows.
struct Group {
  const char* text;
  const char* module;
};
constexpr Group kGroups[] = {
    {"CONTABILIDAD", "00"},     {"INVENTARIO", "01"},    {"FACTURACION / CXC", "03"},
    {"ENTIDA / CHEQUES", "04"}, {"CUENTAS X PAGAR", "05"}, {"NOMINA / RECURSOS HUMANOS", "06"},
    {"ACTIVOS FIJOS", "08"},    {"HOTELERIA", "09"},     {"RESTAURANTES", "10"},
    {"MANTENIMIENTOS", "21"},   {"WEBSERVER", "22"},
};
constexpr int kPointerWidth = 10;
constexpr const char* kBelowModule = "  ";  // MODULO of the rows under another row

// Reads the user's grants once and then follows DERECHOS level by level. One open table serves the
// whole recursion, so no level may rely on its position after going deeper.
class TreeBuilder {
 public:
  TreeBuilder(const std::string& company, bool supervisor, int user)
      : supervisor_(supervisor), granted_(read_design({"MENUS", company, user})) {}

  // Appends the granted rows filed under `module` and `pointer` to `parent`. `path` holds the ids
  // from the top down to this level.
  void children(RightNode& parent, const std::string& module, int pointer, std::set<int>& path) {
    // The rows of the level first: the walk of the next level moves the table.
    struct Row {
      std::string text;
      int id;
    };
    std::vector<Row> rows;
    dbf::Table& t = rows_->table();
    // The pointer is right-aligned to ten places, as the index key needs: the first level of
    // module "03" searches for "03", nine blanks and "0".
    data::walk_key_prefix(t, module + xb::str(double(pointer), kPointerWidth), [&] {
      rows.push_back({xb::rtrim(data::field_text(t, "DESCRIP")), int(data::field_number(t, "N_ID"))});
      return true;
    });
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.text < b.text; });
    for (const Row& r : rows) {
      // A row without the right is dropped together with everything below it, even if a deeper row
      // is granted.
      if (!granted(r.id)) continue;
      RightNode node{r.text, r.id, {}};
      // Stops endless descent when rows point back to an ancestor: if 7 lies under 5 and 5 again
      // under 7, the second 5 is listed without children. Erasing the id afterwards lets it open
      // again in another branch. Id 0 is skipped because pointer 0 marks the first level.
      if (r.id != 0 && path.insert(r.id).second) {
        children(node, kBelowModule, r.id, path);
        path.erase(r.id);
      }
      parent.children.push_back(std::move(node));
    }
  }

 private:
  bool granted(int n_id) const {
    if (supervisor_) return true;
    const int id = kRightsTreeBase + n_id;
    // For a user who is not a supervisor, ids outside the range are left out here, whereas
    // `MenuRights::allowed` lets them run. The check also guards the index below.
    if (id < kFirstRightId || id > kLastRightId) return false;
    // An id with no stored value counts as not granted.
    return granted_[std::size_t(id - kFirstRightId)].value_or(false);
  }

  bool supervisor_;
  StoredDesign granted_;  // the user's MENUS rows
  data::ScopedTable rows_{USE(nullptr, "DERECHOS", "DERECHO2")};
};

// Prints the node and then its children, depth first, each level two columns further right: level
// 2 starts at column 19. Nodes with children use the other font.
void print_node(prn::PrinterFunction& p, const RightNode& node, int level) {
  if (node.children.empty()) p.LETRAN();
  else p.LETRANB();
  // Taken once, so that the code and the text land on the same line.
  const double row = p.PRow + 1;
  if (node.cargo != 0) p.PRINTOUT(row, 0, xb::Value(xb::str(double(node.cargo), 9)));
  p.PRINTOUT(row, 15 + 2 * level, xb::Value(node.text));
  p.LETRAN();
  p.NEXT_PAGE();
  for (const RightNode& child : node.children) print_node(p, child, level + 1);
}

// The tree view's item of a node: its text, its right as the cargo.
ui::NewItem tree_item(const RightNode& node) {
  ui::NewItem item;
  item.cText = node.text;
  item.xCargo = xb::Value(double(node.cargo));
  return item;
}

}  // namespace

RightNode rights_tree(const std::string& company, bool supervisor, const std::string& name, int user) {
  RightNode root{"USUARIO: " + xb::rtrim(name), 0, {}};
  TreeBuilder builder(company, supervisor, user);
  for (const Group& g : kGroups) {
    RightNode group{g.text, 0, {}};
    // Each group starts with an empty path. A group stays in the tree even when the user has no
    // right in it.
    std::set<int> path;
    builder.children(group, g.module, 0, path);
    root.children.push_back(std::move(group));
  }
  return root;
}

void print_rights_tree(prn::PrinterFunction& p, const RightNode& tree, const std::string& company,
                       const std::string& name) {
  // The company code stands in for the description when NEGOCIOS has no row for it.
  std::string description = xb::alltrim(company);
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company))))
      description = xb::rtrim(data::field_text(companies, "DESCRIP"));
  }
  p._TITLE2("DERECHOS DE ACCESO");
  p._TITLE3("Usuario: " + xb::rtrim(name));
  p.LETRAN();
  p.HEADER("Negocio: " + description);
  p.LETRANB();
  const double row = p.PRow + 1;
  if (p.EXCEL()) {
    p.PRINTOUT(row, 0, xb::Value("Módulo / Código / Opción"));
  } else {
    p.PRINTOUT(row, 0, xb::Value("Módulo / Código"));
    p.PRINTOUT(row, 15, xb::Value("Opción"));
  }
  p.LETRAN();
  for (const RightNode& group : tree.children) print_node(p, group, 0);
}

void V_DERECHOS::BindControls() {
  // Comes first, because the tree's name and items below are taken from it.
  shown = rights_tree(Negocio, Supervisor, Nombre, Usuario);
  Tree = std::make_unique<ui::TREEVIEW>(this, kTree);
  Tree->_TREE_NAME(shown.text);
  Tree->S_CARGO = true;
  Tree->P_CARGO = "999999999";
  Tree->M_CARGO = 8;
  Tree->DEFINE_MENU({"Expander...", "Expander item", "Colapsar...", "Colapsar item", "", "", "", "Limpiar Todo...", "",
                     "Limpiar Sub-Arbol", "", "", "", "", ""});
  // A std::function, since the lambda has to call itself by name. Its reference captures are fine
  // because it runs before this method returns.
  const std::function<void(const ui::TreeNode&, const RightNode&)> add = [&](const ui::TreeNode& at,
                                                                             const RightNode& node) {
    for (const RightNode& child : node.children) {
      add(at->AddLastChild(tree_item(child)), child);
    }
  };
  // The root's text was set through `_TREE_NAME`, so only its descendants are added.
  add(Tree->GetRoot(), shown);
  Tree->EXPAND(1);
  Tree->REFRESH();
  bind_button(*this, print_, kPrint, &V_DERECHOS::IMPRIMIR);
  close_.emplace(this, IDCANCEL);
  Add(&*close_, [this](ui::WDIALOG&, ui::WControlWindow&, int) {
    TERMINAR();
    return 1;
  });
}

// Prints the tree as it was loaded when the window was built, without reading the tables of rights
// again. If the setup or the start of the document fails, nothing is printed.
void V_DERECHOS::IMPRIMIR() {
  prn::PrinterFunction p(hwnd);
  if (!prn::SETUPPRINTER(p, 1, true)) return;
  if (!p.START_DOC("Derechos de Acceso")) return;
  print_rights_tree(p, shown, Negocio, Nombre);
  p.RESETPRINT();
}

V_DERECHOS* open_V_DERECHOS(const std::string& company, bool supervisor, const std::string& name, int user) {
  return ui::open_kept_window<V_DERECHOS>("DERECHOS", {}, company, supervisor, name, user);
}

}  // namespace shell
