#pragma once
// The window "Reporte de Movimientos de Flujo de Caja" (P_D_FLUJO): the months that have
// bank-book lines in one tree, the chart of accounts (current, or as SALDOS kept it in the
// chosen month) in the other; the marked accounts' lines print through the printer dialog.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cashflow/ledger_movements.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cashflow {

class P_D_FLUJO : public ui::WDIAG {
 public:
  enum Control : int {
    kAccounts = 901, kMonths = 902, kAllLeaves = 202, kAllTop = 203, kPagePerAccount = 1003, kIncludeZero = 1001,
    kToLocal = 1002, kLevel = 506, kFirst = 507, kLast = 508, kDailyCuts = 1004, kCurrentChart = 1005,
    kPrint = 201, kExit = 1,
  };
  explicit P_D_FLUJO(std::string company);
  ~P_D_FLUJO() override;

  void BindControls() override;
  void CONFIGBROW() override;
  // A month leaf: the accounts tree of that month and its first and last day.
  void CHOOSE_MONTH(int year, int month);
  void LOAD_SALDOS();
  // The marked accounts as leaves, in tree order.
  std::vector<std::string> marked_leaves() const;
  LedgerOptions options() const;
  void IMPRIMIR();

  ui::TREEVIEW& months_tree() { return *months_; }
  ui::TREEVIEW& accounts_tree() { return *accounts_; }

  std::string NEGOCIO;
  int YEAR = 0, MONTH = 0, LastYear = 0, LastMonth = 0;
  bool historic = false;  // the chart loaded is SALDOS's

 protected:
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  std::unique_ptr<ui::TREEVIEW> months_, accounts_;
  std::string company_name_;
  std::optional<ui::WPushButton> all_leaves_, all_top_, print_, exit_;
};

P_D_FLUJO* open_P_D_FLUJO(HWND parent, const std::string& company);

}  // namespace cashflow
