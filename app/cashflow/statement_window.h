#pragma once
// The window "Reporte de Flujo de Caja" (P_FLUJO): the years and months of the bank book in one
// tree, the chosen report's structure in the other, the statement kind and its options; a
// click on a month loads the structure, "Imprimir" gathers the figures, checks the formulas and
// prints through the printer dialog (printer, preview or workbook).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cashflow/flow_tables.h"
#include "app/cashflow/statement_engine.h"
#include "app/cashflow/statement_print.h"
#include "app/cashflow/structure.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cashflow {

inline constexpr char kChooseReport[] = "Debe seleccionar un Reporte P.Y.G. válido";

class P_FLUJO : public ui::WDIAG {
 public:
  enum Control : int {
    kStructure = 901, kMonths = 902, kLevel = 506, kUnit = 601, kGroups = 602, kFormulas = 603,
    kCompareYear = 604, kCompareMonth = 605, kAdjustment = 507, kComparative = 202, kNMonths = 203,
    kOnlyMonth = 204, kYearToDate = 205, kSpecial = 206, kMonthCount = 606, kReports = 607, kFormats = 608,
    kCurrency = 609, kIncludeZero = 1001, kHistoric = 1002, kWithBudget = 1003, kFromLines = 1004,
    kPrint = 201, kDefault = 207, kExit = 1,
  };
  explicit P_FLUJO(std::string company);
  ~P_FLUJO() override;

  void BindControls() override;
  void CONFIGBROW() override;

  // A month leaf of the years tree: the month, its comparison (the month before) and the
  // budget year; the structure is loaded.
  void CHOOSE_MONTH(int year, int month);
  // The chosen report's structure into the tree; false after its message without a report.
  bool LOAD_STRUCTURE();
  // "Imprimir".
  void IMPRIMIR();
  // What the window's controls say, for the engine and the layouts.
  StatementOptions engine_options() const;
  StatementPrintOptions print_options() const;
  StatementKind kind() const;

  ui::TREEVIEW& months_tree() { return *months_; }
  ui::TREEVIEW& structure_tree() { return *structure_tree_; }

  std::string NEGOCIO;
  int YEAR = 0, MONTH = 0;
  int aMes = 0, aAno = 0;  // the bank module's active month
  std::vector<std::string> reports, formats, currencies;  // the combos' codes
  std::optional<Structure> structure;

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void choose_kind(int id);
  // The report list from the headers (ENC_FLUJ), or from the chosen month's historic headers
  // (H_E_FLUJ); the report chosen before stays chosen when it is in the list.
  void load_reports(bool historic);
  // Whether the report has a historic header for the chosen month.
  bool historic_header(const std::string& report) const;
  void fill_tree(const ui::TreeNode& parent, const StructureNode& node);
  // The items' saved expanded state (EXPANDIDO) on the structure tree's nodes.
  void apply_saved_state(const ui::TreeNode& node);
  std::string chosen_code(int combo, const std::vector<std::string>& codes) const;

  std::unique_ptr<ui::TREEVIEW> months_, structure_tree_;
  std::string company_name_, accounting_currency_;
  int fiscal_ = 1;
  std::optional<ui::WPushButton> print_, default_, exit_;
};

// The window as the menu opens it (child of the frame); null when not built.
P_FLUJO* open_P_FLUJO(HWND parent, const std::string& company);

}  // namespace cashflow
