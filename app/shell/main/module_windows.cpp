#include "app/shell/main/module_windows.h"

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/movement_form.h"
#include "app/cheques/cheque_entry.h"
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
  return [open](const shell::OpenArgs& a) { open(a.frame.hwnd, a.company); };
}

}  // namespace

void wire_module_windows() {
  static std::vector<std::unique_ptr<shell::OpenerScope>> wired;
  if (!wired.empty()) return;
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
      {"LIB_BAN", opener(bankbook::open_LIB_BAN)},
      {"DEF_LIB", opener(masters::open_DEF_LIB)},
  };
  for (const auto& [action, open] : windows) wired.push_back(std::make_unique<shell::OpenerScope>(action, open));
}

}  // namespace bancos
