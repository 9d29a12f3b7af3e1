// FEC_HORA, "Acceso Fecha / Hora": whether this session reads the date and time from the
// workstation's clock instead of the table server's (XFEC_HORA_LOCAL). It opens no table.
#pragma once

#include <optional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

class FEC_HORA : public ui::WDIAG {
 public:
  static constexpr int kLocalClock = 501;

  // Opens the window "FEC_HORA" with the box ticked when the session uses the local clock;
  // false when it could not.
  bool New(const std::string& cCompany, int nUser);

  void BindControls() override;

 private:
  // "Aceptar": the box's state becomes the session's setting.
  void Aceptar();

  std::string company_;
  int user_ = 0;
  std::optional<ui::WCheckBox> local_;
  std::optional<ui::WPushButton> accept_, leave_;
};

}  // namespace shell
