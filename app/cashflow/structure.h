#pragma once
// A cash-flow report structure as the statement works with it: the report header (ENC_FLUJ),
// its items (DET_FLUJ) as a tree of groups, formula lines and spacers, and under each group the
// ledger accounts hung there (DET_FLC2), each followed by its sub-accounts of the chart of
// accounts (CUENTAS). Every node carries the statement's values: thirteen actual elements and
// thirteen budget elements, each possibly without value.
//
// Formula lines are evaluated here over the tree with the formula language of formula.h: a
// reference names the first group (depth first, formulas excluded) whose ID matches, and a
// missing group or element counts as 0.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cashflow {

// Elements of a node's values: 1 to 13, stored at 0 to 12.
inline constexpr int kElements = 13;
// Result columns of a formula: 1 to 13 the actual elements, 14 to 26 the budget elements.
inline constexpr int kFormulaColumns = 26;

using Amount = std::optional<double>;  // none = the element holds no value ("---.--")

struct NodeValues {
  std::array<Amount, kElements> actual{};
  std::array<Amount, kElements> budget{};
  // The element of a formula column (1-26).
  Amount column(int n) const { return n <= kElements ? actual[n - 1] : budget[n - kElements - 1]; }
  void set_column(int n, Amount v) { (n <= kElements ? actual[n - 1] : budget[n - kElements - 1]) = v; }
};

// Formula kinds (`T_FORMULA`).
enum class FormulaKind { Editable = 1, OpeningBalances = 2, ClosingBalances = 3 };

// One DET_FLUJ row.
struct FlowItem {
  int codigo = 0, pointer = 0, tipo = 0;
  std::string descrip;
  bool is_formula = false;
  int t_formula = 1;
  std::string formula, id;  // the ID without trailing blanks
  bool opuesto = false, opuesto2 = false, opuesto3 = false, no_analiza = false;
  int t_resalta = 1, t_letra = 0;
  int distribuye = -1, distrib2 = 0;
  bool p_expande = false, p_titulo = false, virtual_line = false, expandido = false;
  double espacios = 0;
  int t_espacio = 1;
  std::array<std::string, 3> lineas;
};

// One ENC_FLUJ row.
struct ReportHeader {
  std::string reporte, descrip;
  std::array<std::string, 4> titulos;
  bool opuesto = false;
  double ajuste = 0;
  int flujo_bal = 0, grupo_dist = 0;
};

struct StructureNode {
  // Tree marks of the designer: 2 group, 4 formula, 5 spacer, 3 account hung under a group,
  // 1 sub-account of such an account.
  enum class Kind { Root = 0, SubAccount = 1, Group = 2, Account = 3, Formula = 4, Spacer = 5 };
  Kind kind = Kind::Root;
  int level = 0;             // 0 the root, 1 the top-level items
  FlowItem item;             // the item of a group, formula or spacer
  int account_code = 0;      // DET_FLC2.CODIGO of an account hung under a group
  std::string account;       // the ledger account of an account or sub-account node
  std::string text;          // the line's text
  bool p_expande = false, p_titulo = false;  // an account node's print flags
  bool expandido = false;                    // an account node's saved expanded state
  NodeValues values;
  StructureNode* parent = nullptr;
  std::vector<std::unique_ptr<StructureNode>> children;

  bool is_item() const { return kind == Kind::Group || kind == Kind::Formula || kind == Kind::Spacer; }
  bool is_value_node() const { return kind == Kind::Account || kind == Kind::SubAccount; }
  StructureNode& add(std::unique_ptr<StructureNode> child);
};

struct Structure {
  ReportHeader header;
  StructureNode root;

  Structure() = default;
  // The root lives in the object: a move hands its children the new root as their parent.
  Structure(Structure&& other) noexcept : header(std::move(other.header)), root(std::move(other.root)) { adopt(); }
  Structure& operator=(Structure&& other) noexcept {
    header = std::move(other.header);
    root = std::move(other.root);
    adopt();
    return *this;
  }

 private:
  void adopt() {
    for (auto& child : root.children) child->parent = &root;
  }
};

// Reads the header and the structure of a report of the company from the open session's
// tables (ENC_FLUJ, DET_FLUJ, DET_FLC2, CUENTAS); siblings by ascending code, a group's
// accounts before its child items. Nothing when the report has no header.
std::optional<Structure> load_structure(std::string_view company, std::string_view report);

// --- formulas over the tree

// EVAL_FORMPYG: the value for column n (1-26) of the first group node, depth first from `root`,
// whose ID equals `id` padded to the ID width; 0 when no group carries it or the element is empty.
double EVAL_FORMPYG(const StructureNode& root, std::string_view id, int column);

// The value of an editable formula line for column n: its formula over the tree, its sign
// reversed with `OPUESTO`; none when the text is outside the language or a divisor is 0.
Amount formula_value(const StructureNode& root, const FlowItem& item, int column);
// Every editable formula line of the tree gets its 26 columns.
void evaluate_formulas(StructureNode& root);

// CHECK_FORMULAS: each editable formula evaluated for column 1; the message listing the failed
// ones ("Errores de Sintáxis en las siguientes fórmulas: \r" ...), or "" when all pass.
std::string CHECK_FORMULAS(const StructureNode& root);

// Depth-first walk (a node before its children).
template <class F>
void for_each_node(StructureNode& node, F&& visit) {
  visit(node);
  for (auto& child : node.children) for_each_node(*child, visit);
}
template <class F>
void for_each_node(const StructureNode& node, F&& visit) {
  visit(node);
  for (const auto& child : node.children) for_each_node(static_cast<const StructureNode&>(*child), visit);
}

}  // namespace cashflow
