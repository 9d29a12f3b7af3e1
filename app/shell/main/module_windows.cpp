/*
 * Registers the functions that open the module windows behind the menu items and the cash-box
 * button. Each registration is a shell::OpenerScope, which writes into the shell's table of
 * openers and takes its entry back when it is destroyed. A click later reaches
 * Principal::run_item, which finds the action in that table and passes the opener the frame,
 * company, user and item id. WinMain calls this before shell::MAIN, so a menu built afterwards
 * finds these windows.
 */
#include "app/shell/main/module_windows.h"

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/automatic_movement_windows.h"
#include "app/bankbook/balance_report_windows.h"
#include "app/bankbook/movement_form.h"
#include "app/bankbook/movement_lists.h"
#include "app/bankbook/movement_report_windows.h"
#include "app/bankbook/reconciliation_history.h"
#include "app/bankbook/reconciliation_window.h"
#include "app/cashflow/budget_window.h"
#include "app/cashflow/format_window.h"
#include "app/cashflow/designer_window.h"
#include "app/cashflow/ledger_window.h"
#include "app/cashflow/statement_window.h"
#include "app/cashboxes/cash_box_windows.h"
#include "app/cheques/cheque_entry.h"
#include "app/cheques/cheque_history.h"
#include "app/cheques/cheque_report_windows.h"
#include "app/cheques/pending_cheques.h"
#include "app/cheques/reclassification.h"
#include "app/cheques/recurring_cheques.h"
#include "app/masters/bank_tree.h"
#include "app/masters/cheque_forms.h"
#include "app/masters/code_master.h"
#include "app/masters/concepts.h"
#include "app/masters/currencies.h"
#include "app/masters/movement_templates.h"
#include "app/masters/rate_window.h"
#include "app/masters/series.h"
#include "app/masters/suppliers.h"
#include "app/shell/menu_bar.h"
#include "app/shell/principal.h"

namespace bancos {

namespace {

// A window opened with the frame as parent and the toolbar's company.
template <class Open>
shell::Opener opener(Open open) {
  // The callable is copied into the closure because the opener outlives this call. Handle and
  // company are read from the arguments at each click, so a company switched in the toolbar
  // reaches the next window without registering again. The item id is dropped here; a window that
  // needs it takes its own lambda, as CHEQHIST does.
  return [open](const shell::OpenArgs& a) { open(a.frame.hwnd, a.company); };
}

}  // namespace

void wire_module_windows() {
  // Static, since a local list would destroy its scopes on return and each destructor would
  // withdraw its opener.
  static std::vector<std::unique_ptr<shell::OpenerScope>> wired;
  // A second call would stack new scopes over the first ones, so it returns at once.
  if (!wired.empty()) return;
  // Each key must equal the action text in the bar's data; under a misspelt key is_built fails for
  // the item, which is then drawn greyed and disabled.
  const std::pair<const char*, shell::Opener> windows[] = {
      {"NEG_CAMB", opener(masters::open_NEG_CAMB)},   {"MONEDA", opener(masters::open_MONEDA)},
      {"T_CAMBIO", opener(masters::open_T_CAMBIO)},   {"MANT_SER", opener(masters::open_MANT_SER)},
      {"CONCEPT5", opener(masters::open_CONCEPT5)},   {"MANT_BAN", opener(masters::open_MANT_BAN)},
      {"DEF_MOV", opener(masters::open_DEF_MOV)},     {"HECHOPOR", opener(masters::open_HECHOPOR)},
      {"FLUJOS", opener(masters::open_FLUJOS)},       {"D_GR_CUB", opener(masters::open_D_GR_CUB)},
      {"D_GR_COB", opener(masters::open_D_GR_COB)},
      {"PROVEE", opener(masters::open_PROVEE)},
      {"MANT_B2", opener(masters::open_MANT_B2)},
      {"CHEQUES1", opener(cheques::open_CHEQUES1)},
      {"CHEQUES2", opener(cheques::open_CHEQUES2)},
      {"CHEQUES3", opener(cheques::open_CHEQUES3)},
      // "Cheques Históricos" (2447) and "Anular Cheques    " (2448) open the one window in its modes.
      {"CHEQHIST",
       [](const shell::OpenArgs& a) {
         // Only 2448 selects voiding; any other id gives the history mode.
         cheques::open_CHEQHIST(a.frame.hwnd, a.company, a.id == 2448 ? cheques::CheqHist::kVoiding
                                                                      : cheques::CheqHist::kHistory);
       }},
      {"CHEQENTR", opener(cheques::open_CHEQENTR)},
      {"LIB_BAN", opener(bankbook::open_LIB_BAN)},
      {"LIB_PEN", opener(bankbook::open_LIB_PEN)},
      {"LIB_HIST", opener(bankbook::open_LIB_HIST)},
      {"CON_BANC", opener(bankbook::open_CON_BANC)},
      {"CON_HIST", opener(bankbook::open_CON_HIST)},
      {"R_DI_CAM", opener(bankbook::open_R_DI_CAM)},
      {"R_SAL_BA", opener(bankbook::open_R_SAL_BA)},
      {"REP_LIB1", opener(bankbook::open_REP_LIB1)},
      {"REP_LIB2", opener(bankbook::open_REP_LIB2)},
      {"REP_CHQ1", opener(cheques::open_REP_CHQ1)},
      {"REP_CHQ2", opener(cheques::open_REP_CHQ2)},
      {"DEF_LIB", opener(masters::open_DEF_LIB)},
      {"DET_LIB", opener(bankbook::open_DET_LIB)},
      {"P_FLUJO", opener(cashflow::open_P_FLUJO)},
      {"P_D_FLUJO", opener(cashflow::open_P_D_FLUJO)},
      {"F_FLUJO", opener(cashflow::open_F_FLUJO)},
      {"PR_FLUJO", opener(cashflow::open_PR_FLUJO)},
      {"B_FLUJO", opener(cashflow::open_B_FLUJO)},
  };
  // A scope can be neither copied nor moved, so the list holds pointers.
  for (const auto& [action, open] : windows) wired.push_back(std::make_unique<shell::OpenerScope>(action, open));
  // The toolbar's cash-box button under the module codes that keep boxes.
  for (auto& [action, open] : cashboxes::cash_box_openers())
    wired.push_back(std::make_unique<shell::OpenerScope>(action, std::move(open)));
  // The historic bank-book list reclassifies its movements in the cheques module's windows.
  bankbook::set_reclassification_windows(
      [](HWND parent, std::uint32_t record) {
        cheques::open_reclassification(parent, cheques::ReclassSource::Movement, record);
      },
      [](HWND parent, std::uint32_t record) {
        // Both callbacks have the same signature: swapping them would still compile and would
        // exchange the two windows.
        cheques::open_reclassification_history(parent, cheques::ReclassSource::Movement, record);
      });
}

}  // namespace bancos
