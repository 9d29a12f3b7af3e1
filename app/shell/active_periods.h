#pragma once
// "Definición de Mes Y Año Activo": the active month and year of four modules of the suite for
// one company, each kept in its module's settings table, shown and changed at once.

#include <array>
#include <optional>
#include <string>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

class ED_M_ACT : public ui::WDIAG {
 public:
  // One module's row of the window.
  struct Module {
    const char* table;      // settings table, sought by company on its order of that name
    TableRef ED_M_ACT::*held;  // the window's member that holds it
    const char* month;      // its month field
    const char* year;       // its year field
    int month_id, year_id;  // the edit fields
    int label_id;
  };
  static const std::array<Module, 4>& modules();
  static constexpr int kAccept = 1;

  explicit ED_M_ACT(std::string company) : NEGOCIO(std::move(company)) {}

  void ABRIRBASES() override;
  void BindControls() override;
  // "&Aceptar": writes the month and the year of each module that has a row, closes.
  void PROCESAR();

  TableRef F_FAC, F_INV, F_CHEQUE, F_PAGAR;
  std::string NEGOCIO;

 private:
  std::optional<ui::WPushButton> accept_;
  std::array<bool, 4> found_{};
};

// The window as the menu opens it for the company (a child of the frame); null when not built.
ED_M_ACT* open_ED_M_ACT(const std::string& company);

}  // namespace shell
