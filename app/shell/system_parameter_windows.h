#pragma once
// The windows that edit the installation's settings in F_SYS: "Fuente Despliegue de Datos"
// (the grid and print fonts) and "Parámetros Manipulación DB" (table-engine tuning, the local
// temporary folder, colours, the idle lock and interface switches). Some settings take effect
// at once, the others at the next start (read_system_parameters).

#include <optional>
#include <string>

#include "core/data/tables.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

class SYS_FONT : public ui::WDIAG {
 public:
  static constexpr int kGridFont = 501, kSize = 502, kPrintFont = 503, kAccept = 1;

  void ABRIRBASES() override;
  void BindControls() override;
  // "Aceptar": writes the fonts, sets the report font of the session, closes.
  void DO_OK();

  TableRef F_SYS;

 private:
  std::optional<ui::WPushButton> accept_;
};

class SYS_DB : public ui::WDIAG {
 public:
  static constexpr int kMaxCommit = 501, kIdleCommit = 502, kLocalPath = 503, kGarbage = 516,
                       kSocket = 517, kDlgSize = 518, kDGroup = 519, kTimeOut = 520, kFirstRgb = 504,
                       kFirstMessageSpace = 8001, kOk = 1;

  void ABRIRBASES() override;
  void BindControls() override;
  // "OK": writes every setting, applies those that take effect at once, closes.
  void DO_OK();

  TableRef F_SYS;

 private:
  std::optional<ui::WPushButton> ok_;
};

// The windows as the menu opens them (children of the frame); null when not built.
SYS_FONT* open_SYS_FONT();
SYS_DB* open_SYS_DB();

}  // namespace shell
