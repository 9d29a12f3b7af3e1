#pragma once
// The report-structure designer "Definición Reportes Flujos de Caja" (B_FLUJO): the chosen
// report's tree of groups, formulas and spacers with the ledger accounts hung under the groups
// on the left, the chart of accounts on the right; "<-" hangs an account, "Space" adds a spacer,
// Up/Down move a node among its siblings, the tree's popup adds, modifies and deletes items
// through the item editors (E_FLUJO, E_FLUJO2, E_FLUJO3), the context menu keeps the report
// headers (B_FLUJO2); the coverage checks show their rows in "CHK_C" and the structure prints
// through the printer dialog. Every change goes to the tables at once (structure_edit.h).

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cashflow/formula.h"
#include "app/cashflow/structure.h"
#include "app/cashflow/structure_edit.h"
#include "core/print/printer.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cashflow {

inline constexpr char kChooseFlowReport[] = "Debe seleccionar un Reporte de Flujo válido";
inline constexpr char kChooseGroup[] = "Debe seleccionar un Grupo";
inline constexpr char kChooseAccount[] = "Debe seleccionar una FLUJO";
inline constexpr char kNotAtLevelZero[] = "No se pueden agregar Flujos al nivel 0";
inline constexpr char kOnlyItemsMove[] = "Solamente se pueden mover grupos o Flujos traspasadas";
inline constexpr char kNoGroupUnderAccount[] = "No puede agregar un grupo en una FLUJO...";
inline constexpr char kNotEditable[] = "Este elemento no es editable...";
inline constexpr char kInheritedAccount[] = "No se pueden borrar flujos heredados";
inline constexpr char kNeedDescription[] = "Debe definir una descripción";
inline constexpr char kBadId[] = "El ID no puede contener \"<\", \">\" ni comillas";
// The coverage result's dialog and its caption.
inline constexpr char kCoverageDialog[] = "CHK_C";
inline constexpr char kCoverageCaption[] = "Cuentas Verificadas";

// The designer's messages: reload the two combos, reload the report list, select the report of
// the header just written.
enum DesignerMessage : UINT { kReloadCombos = 1034, kReloadReports = 1035, kSelectReport = 1036 };

// The kind mark of a designer tree node (the second cargo).
using NodeKind = StructureNode::Kind;
NodeKind node_kind(const ui::TreeNode& node);
// The item or hung-account code of a node (0 for the root and sub-accounts).
int node_code(const ui::TreeNode& node);

class B_FLUJO : public ui::WDIAG {
 public:
  enum Control : int {
    kStructure = 901, kAccounts = 902, kReports = 603, kFlujoBal = 601, kGrupoDist = 602, kAccountShown = 501,
    kUp = 201, kDown = 202, kHang = 204, kSpace = 206, kPrintStructure = 205, kSaveShape = 207,
    kDefaultShape = 208, kMissing = 209, kRepeated = 210,
  };
  explicit B_FLUJO(std::string company);
  ~B_FLUJO() override;

  void BindControls() override;
  void CONFIGBROW() override;

  // The report chosen in the list ("" none).
  std::string report() const;
  // The report list; `select` chosen when given and present.
  void LOAD_REPORTS(const std::string& select = "");
  // The chosen report's structure into the left tree, the expanded state as it was.
  void LOAD_BALANCE();
  // "Fórmula P.Y.G. p/B.General" and "Grupo de Distribución".
  void LOAD_COMBOS();
  // The structure read again after a change, each branch opened or closed as it was; the node
  // of that kind and code (when there is one) shown and chosen.
  void reload(NodeKind kind, int code);

  void MOVE(Direction d);
  void HANG();
  void SPACE();
  void IMPRIMIR_ESTRUCTURA();
  void GUARDAR_FORMA();
  void FORMA_DEFECTO();
  void FALTAN();
  void SOBRAN();
  // The tree's popup: add under, modify or delete the node.
  void ADD_ITEM(const ui::TreeNode& node);
  void MOD_ITEM(const ui::TreeNode& node);
  void DEL_ITEM(const ui::TreeNode& node);
  // The context menu: the report headers.
  void ADD_REPORTE();
  void MOD_REPORTE();
  void RECOD_REPORTE();
  void DEL_REPORTE();

  ui::TREEVIEW& structure_tree() { return *structure_; }
  ui::TREEVIEW& accounts_tree() { return *accounts_; }
  // The node of the left tree that holds that kind and code (null when none).
  ui::TreeNode find(NodeKind kind, int code) const;
  const std::optional<Structure>& structure() const { return loaded_; }
  // The editor opened last (null once closed): what the tests drive.
  ui::WDIAG* editor() const;

  std::string NEGOCIO;
  std::vector<std::string> reports;       // the codes of the report list
  std::vector<int> formulas, groups;      // the codes of combos 601 and 602
  std::string pending_report;             // the report kSelectReport chooses

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The single node marked in a tree, or null.
  ui::TreeNode selected(ui::TREEVIEW& tree) const;
  bool need_report();
  void fill(const ui::TreeNode& parent, const StructureNode& node);
  // The editor just opened becomes the one editor() answers.
  void track(ui::WDIAG* editor);
  void show_coverage(const std::vector<CoverageRow>& rows);
  // The opened state of every item and hung account, by kind and code.
  std::map<std::pair<int, int>, bool> opened_state() const;
  void apply_state(const ui::TreeNode& node, const std::map<std::pair<int, int>, bool>& state);
  void on_structure_click(const ui::TreeNode& node);

  std::unique_ptr<ui::TREEVIEW> structure_, accounts_;
  std::optional<Structure> loaded_;
  std::string company_name_;
  std::deque<std::optional<ui::WPushButton>> buttons_;  // bound by address: never moved
  std::weak_ptr<ui::WDIAG*> editor_;
};

B_FLUJO* open_B_FLUJO(HWND parent, const std::string& company);

// "Imprimir Estructura" onto a printer already set up: the tree's nodes indented by level, the
// ones with children in bold.
void print_structure(prn::PrinterFunction& p, const StructureNode& root, const std::string& company_name);

// --- the editors: each disables the designer while open and posts it kReloadCombos when closed.

// The base of the editors: the designer it belongs to and the save its "Aceptar" runs.
class DesignerEditor : public ui::WDIAG {
 public:
  enum Control : int { kAccept = IDOK, kCancel = IDCANCEL };
  explicit DesignerEditor(B_FLUJO& designer);
  ~DesignerEditor() override;
  // "Aceptar": false (and the editor stays) when a rule refused it.
  virtual bool SAVE() = 0;

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  virtual void bind_editor() {}
  virtual void fill_editor() {}
  B_FLUJO& designer_;
  std::deque<std::optional<ui::WPushButton>> buttons_;  // bound by address: never moved
};

// "E_FLUJO": a group or formula, new (under `parent`) or modified.
class E_FLUJO : public DesignerEditor {
 public:
  enum Control : int {
    kDescription = 502, kFormula = 503, kId = 504, kNumber = 505, kGroupList = 901, kOpen = 201, kClose = 202,
    kPlus = 203, kMinus = 204, kTimes = 205, kDivide = 206, kAppendNumber = 207, kErase = 208, kAppendGroup = 209,
    kIsFormula = 1001, kOpposite = 1002, kNoAnalysis = 1003, kNoExpanded = 1004, kVirtual = 1005, kOnlyTitle = 1006,
    kOppositeAmount = 1007, kOppositePercent = 1008, kKind = 601, kHighlight = 602, kDistribution = 603,
    kFont = 604, kDistribution2 = 605,
  };
  // Mode 1 a new child of `item.pointer`, 2 the item as it is.
  E_FLUJO(B_FLUJO& designer, int mode, FlowItem item);
  bool SAVE() override;
  // A token of the builder, as its button appends it; the refusal is shown.
  void append(FormulaToken kind, const std::string& text);
  // Enables the formula controls by "Fórmula" and the kind.
  void enable_formula();
  const FlowItem& item() const { return item_; }

 protected:
  void bind_editor() override;
  void fill_editor() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  std::string formula_text() const;
  int mode_;
  FlowItem item_;
  std::vector<std::string> ids_;      // the IDs of list 901
  std::vector<int> distributions_;    // the codes of combo 603 (-1 first)
};

// "E_FLUJO2": the print flags of a hung account.
class E_FLUJO2 : public DesignerEditor {
 public:
  enum Control : int { kDescription = 502, kNoExpanded = 1004, kOnlyTitle = 1006 };
  E_FLUJO2(B_FLUJO& designer, int code, std::string text, bool p_expande, bool p_titulo);
  bool SAVE() override;

 protected:
  void fill_editor() override;

 private:
  int code_;
  std::string text_;
  bool p_expande_, p_titulo_;
};

// "E_FLUJO3": a spacer's height, rule and lines.
class E_FLUJO3 : public DesignerEditor {
 public:
  enum Control : int { kSpaces = 501, kKind = 601, kLine1 = 503, kLine2 = 504, kLine3 = 505 };
  E_FLUJO3(B_FLUJO& designer, FlowItem item);
  bool SAVE() override;

 protected:
  void bind_editor() override;
  void fill_editor() override;

 private:
  FlowItem item_;
};

// "B_FLUJO2": a report header, added (mode 1), modified (2) or recoded (3).
class B_FLUJO2 : public DesignerEditor {
 public:
  enum Control : int {
    kCode = 501, kDescription = 502, kTitle1 = 503, kTitle2 = 504, kTitle3 = 505, kTitle4 = 506, kAdjustment = 507,
    kOpposite = 1001,
  };
  enum class Mode { Add = 1, Modify = 2, Recode = 3 };
  B_FLUJO2(B_FLUJO& designer, Mode mode, ReportHeader header);
  bool SAVE() override;

 protected:
  void bind_editor() override;
  void fill_editor() override;

 private:
  Mode mode_;
  ReportHeader header_;
};

// The text of the second title of a modified report.
inline constexpr char kReservedTitle[] = "Reservado para Rango Meses";

}  // namespace cashflow
