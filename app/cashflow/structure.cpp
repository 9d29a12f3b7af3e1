/*
 * Builds a report's structure as a tree from its tables and evaluates the formula lines over that
 * tree. load_structure hands the work to a Loader, which reads the header and then descends from
 * parent code 0, adding ledger accounts and sub-accounts along the way. The nodes come out without
 * values; the group values must be filled in before evaluate_formulas or CHECK_FORMULAS gives
 * meaningful results. Both go through the same evaluation, which looks up each referenced ID among
 * the group nodes.
 */
#include "app/cashflow/structure.h"

#include <algorithm>
#include <functional>

#include "app/cashflow/flow_tables.h"
#include "app/cashflow/formula.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace cashflow {

namespace {

// Only the exact value 1 counts as true; another nonzero number reads as false.
bool flag(const dbf::Table& t, std::string_view field) { return data::field_number(t, field) == 1; }
// The conversion to int drops a fraction toward zero, so 2.9 becomes 2.
int whole(const dbf::Table& t, std::string_view field, double fallback = 0) {
  return int(data::field_number(t, field, fallback));
}

FlowItem read_item(const dbf::Table& t) {
  FlowItem i;
  i.codigo = whole(t, "CODIGO");
  i.pointer = whole(t, "POINTER");
  i.tipo = whole(t, "TIPO");
  i.descrip = data::trimmed_field_text(t, "DESCRIP");
  i.is_formula = flag(t, "IS_FORMULA");
  i.t_formula = whole(t, "T_FORMULA");
  // Unlike the other texts, the formula is taken untrimmed and goes to the Formula parser as
  // stored.
  i.formula = data::field_text(t, "FORMULA");
  i.id = data::trimmed_field_text(t, "ID");
  i.opuesto = flag(t, "OPUESTO");
  i.opuesto2 = flag(t, "OPUESTO2");
  i.opuesto3 = flag(t, "OPUESTO3");
  i.no_analiza = flag(t, "NO_ANALIZA");
  i.t_resalta = whole(t, "T_RESALTA", 1);
  i.t_letra = whole(t, "T_LETRA");
  i.distribuye = whole(t, "DISTRIBUYE");
  i.distrib2 = whole(t, "DISTRIB2");
  i.p_expande = flag(t, "P_EXPANDE");
  i.p_titulo = flag(t, "P_TITULO");
  i.virtual_line = flag(t, "VIRTUAL");
  i.expandido = flag(t, "EXPANDIDO");
  i.espacios = data::field_number(t, "ESPACIOS");
  i.t_espacio = whole(t, "T_ESPACIO", 1);
  i.lineas = {data::trimmed_field_text(t, "LINEA1"), data::trimmed_field_text(t, "LINEA2"),
              data::trimmed_field_text(t, "LINEA3")};
  return i;
}

// Made for one load: items_ and accounts_ point into tables that load() holds open as locals, so
// the loading methods may run only while load() is active.
class Loader {
 public:
  Loader(std::string_view company, std::string_view report)
      : report_(report_key(company, report)), chart_(company) {}

  std::optional<Structure> load() {
    data::ScopedTable headers(USE(nullptr, "ENC_FLUJ", "ENC_FLUJ"));
    dbf::Table& h = headers->table();
    if (!h.seek(xb::Value(report_)) || h.eof()) return std::nullopt;
    Structure s;
    s.header.reporte = data::trimmed_field_text(h, "REPORTE");
    s.header.descrip = data::trimmed_field_text(h, "DESCRIP");
    // Fields TITULO1 to TITULO4 go to positions 0 to 3.
    for (int n = 0; n < 4; ++n) s.header.titulos[n] = data::trimmed_field_text(h, "TITULO" + std::to_string(n + 1));
    s.header.opuesto = flag(h, "OPUESTO");
    s.header.ajuste = data::field_number(h, "AJUSTE");
    s.header.flujo_bal = whole(h, "FLUJO_BAL");
    s.header.grupo_dist = whole(h, "GRUPO_DIST");

    // The two index orders are searched by report plus a code: in DET_FLUJ that is the parent
    // item's code, in DET_FLC2 the code of the item the accounts hang under.
    data::ScopedTable items(USE(nullptr, "DET_FLUJ", "DET_FLU2"));
    data::ScopedTable accounts(USE(nullptr, "DET_FLC2", "DET_FLU22"));
    items_ = &items->table();
    accounts_ = &accounts->table();
    s.root.kind = StructureNode::Kind::Root;
    // Code 0 stands for the root, so items whose parent code is 0 become the top level.
    load_children(s.root, 0, 0);
    return s;
  }

 private:
  // Adds the accounts of a node first and its child items after them, then descends into each
  // child. Below the depth bound nothing more is added and no error is raised.
  void load_children(StructureNode& parent, int code, int depth) {
    // Item codes are unique within the report, so a loop in the parents cannot revisit a code;
    // the depth bound keeps a damaged table from recursing without end all the same.
    if (depth > kMaxDepth) return;
    // Formula lines may carry accounts as well as groups; the root and spacers skip this part.
    if (parent.kind == StructureNode::Kind::Group || parent.kind == StructureNode::Kind::Formula) {
      struct Hung {
        int code;
        std::string account;
        bool p_expande, p_titulo, expandido;
      };
      std::vector<Hung> hung;
      data::walk_key_prefix(*accounts_, report_ + code_key(code), [&] {
        if (!accounts_->deleted())
          hung.push_back({whole(*accounts_, "CODIGO"), data::trimmed_field_text(*accounts_, "CUENTA"),
                          flag(*accounts_, "P_EXPANDE"), flag(*accounts_, "P_TITULO"), flag(*accounts_, "EXPANDIDO")});
        return true;
      });
      // The walk delivers rows in index order, so siblings are put in code order here. Rows
      // sharing a code have no guaranteed order among themselves.
      std::sort(hung.begin(), hung.end(), [](const Hung& a, const Hung& b) { return a.code < b.code; });
      for (const Hung& h : hung) {
        const std::string& account = h.account;
        auto node = std::make_unique<StructureNode>();
        node->kind = StructureNode::Kind::Account;
        node->account_code = h.code;
        node->account = account;
        node->p_expande = h.p_expande;
        node->p_titulo = h.p_titulo;
        node->expandido = h.expandido;
        node->text = chart_.description(account) + " (" + account + ")";
        StructureNode& added = parent.add(std::move(node));
        // The depth of sub-accounts is counted afresh from each hung account, independent of how
        // deep the group lies.
        load_sub_accounts(added, account, 0);
      }
    }
    // The rows are collected before descending because the recursive calls walk the same table and
    // move its position; descending inside the walk would lose the place.
    std::vector<FlowItem> children;
    data::walk_key_prefix(*items_, report_ + code_key(code), [&] {
      if (!items_->deleted()) children.push_back(read_item(*items_));
      return true;
    });
    std::sort(children.begin(), children.end(), [](const FlowItem& a, const FlowItem& b) { return a.codigo < b.codigo; });
    for (auto& item : children) {
      // Item 7 with parent 7 would otherwise be added beneath itself again and again until the
      // depth bound.
      if (item.codigo == code) continue;  // an item that names itself as parent
      auto node = std::make_unique<StructureNode>();
      // The formula flag takes precedence over the type; among the rest, type 0 is a group and
      // another type a spacer, whose line text is left empty.
      node->kind = item.is_formula ? StructureNode::Kind::Formula
                                   : (item.tipo == 0 ? StructureNode::Kind::Group : StructureNode::Kind::Spacer);
      node->text = node->kind == StructureNode::Kind::Spacer ? std::string() : item.descrip;
      // The item is moved only after kind and text have been taken from it. From here on its code
      // has to be read from the node, and before the node itself is moved into the parent.
      node->item = std::move(item);
      const int child_code = node->item.codigo;
      StructureNode& added = parent.add(std::move(node));
      load_children(added, child_code, depth + 1);
    }
  }

  void load_sub_accounts(StructureNode& parent, const std::string& account, int depth) {
    if (depth > kMaxDepth) return;
    std::vector<std::string> subs = chart_.children(account);
    // Account codes are compared as text, so "10" sorts before "9".
    std::sort(subs.begin(), subs.end());
    for (const auto& sub : subs) {
      // An account listed as its own child is left out, which would otherwise repeat down to the
      // depth bound.
      if (sub == account) continue;
      auto node = std::make_unique<StructureNode>();
      node->kind = StructureNode::Kind::SubAccount;
      node->account = sub;
      node->text = chart_.description(sub) + " (" + sub + ")";
      StructureNode& added = parent.add(std::move(node));
      load_sub_accounts(added, sub, depth + 1);
    }
  }

  std::string report_;
  ChartOfAccounts chart_;
  dbf::Table* items_ = nullptr;
  dbf::Table* accounts_ = nullptr;
};

// Both IDs are padded to kIdWidth, so trailing blanks make no difference. The node is tested
// before its children and the first match wins, so with duplicate IDs the later groups cannot be
// reached. Formula nodes do not match, but the search does go through their children.
const StructureNode* find_group(const StructureNode& node, const std::string& padded_id) {
  if (node.kind == StructureNode::Kind::Group && xb::padr(node.item.id, kIdWidth) == padded_id) return &node;
  for (const auto& child : node.children)
    if (const StructureNode* found = find_group(*child, padded_id)) return found;
  return nullptr;
}

}  // namespace

// Sets the level from the parent's own, so a tree must be built from the top down: a subtree
// attached later would keep old levels below its first node. Nodes are held by pointer, so the
// returned reference stays valid when the vector grows.
StructureNode& StructureNode::add(std::unique_ptr<StructureNode> child) {
  child->parent = this;
  child->level = level + 1;
  children.push_back(std::move(child));
  return *children.back();
}

std::optional<Structure> load_structure(std::string_view company, std::string_view report) {
  return Loader(company, report).load();
}

double EVAL_FORMPYG(const StructureNode& root, std::string_view id, int column) {
  // Guards the array access in NodeValues::column: column 1 reads the first actual element, 14 the
  // first budget element, and 0 or 27 would fall outside both arrays.
  if (column < 1 || column > kFormulaColumns) return 0;
  const StructureNode* group = find_group(root, xb::padr(id, kIdWidth));
  return group ? group->values.column(column).value_or(0.0) : 0.0;
}

namespace {

// Parses the formula text on each call and resolves its references for one column. The sign is
// reversed after evaluation, so 150 becomes -150 with opuesto; a failed formula has no value to
// reverse and keeps its error.
FormulaResult evaluate_item(const StructureNode& root, const FlowItem& item, int column) {
  const Formula formula(item.formula);
  FormulaResult result = formula.evaluate(
      [&](const std::string& id) -> std::optional<double> { return EVAL_FORMPYG(root, id, column); });
  if (result.value && item.opuesto) result.value = -*result.value;
  return result;
}

// Formula lines of the opening and closing balance kinds are excluded, so evaluate_formulas leaves
// their values untouched and CHECK_FORMULAS does not report them.
bool editable_formula(const StructureNode& node) {
  return node.kind == StructureNode::Kind::Formula &&
         node.item.t_formula == static_cast<int>(FormulaKind::Editable);
}

}  // namespace

Amount formula_value(const StructureNode& root, const FlowItem& item, int column) {
  return evaluate_item(root, item, column).value;
}

void evaluate_formulas(StructureNode& root) {
  // A formula reads groups only, never another formula, so the order of evaluation is free.
  for_each_node(root, [&](StructureNode& node) {
    if (!editable_formula(node)) return;
    // A column whose evaluation fails is set to no value, which also clears what was there before.
    for (int n = 1; n <= kFormulaColumns; ++n) node.values.set_column(n, formula_value(root, node.item, n));
  });
}

std::string CHECK_FORMULAS(const StructureNode& root) {
  std::string list;
  for_each_node(root, [&](const StructureNode& node) {
    if (!editable_formula(node)) return;
    // One column is enough to find faults in the text, but the evaluation uses the current values
    // of that column, so the result can depend on them as well.
    const FormulaResult result = evaluate_item(root, node.item, 1);
    if (result.ok()) return;
    list += node.item.descrip + "\rCódigo Interno: " + std::to_string(node.item.codigo);
    // The error number is added only when the failure is something other than a syntax error,
    // which the heading already names.
    if (result.error != xb::EG_SYNTAX) list += "\rCódigo Error: " + std::to_string(result.error);
    list += "\r";
  });
  return list.empty() ? std::string() : "Errores de Sintáxis en las siguientes fórmulas: \r" + list;
}

}  // namespace cashflow
