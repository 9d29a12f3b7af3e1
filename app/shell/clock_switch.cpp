/*
 * Lets the user change XFEC_HORA_LOCAL through one check box; only "Aceptar" stores the box's
 * state, while the other button just closes.
 */
#include "app/shell/clock_switch.h"

#include "core/data/session.h"

namespace shell {

bool FEC_HORA::New(const std::string& cCompany, int nUser) {
  company_ = cCompany;
  user_ = nUser;
  if (!Open("FEC_HORA")) return false;
  // The box is created in BindControls, so it can be set only after Open; a value other than 1
  // shows as unticked.
  local_->_Checked(XFEC_HORA_LOCAL == 1);
  return true;
}

void FEC_HORA::BindControls() {
  local_.emplace(this, kLocalClock);
  accept_.emplace(this, IDOK);
  leave_.emplace(this, IDCANCEL);
  Add(&*local_);
  Add(&*accept_, [](ui::WDIALOG& d, ui::WControlWindow&, int code) {
    auto& self = static_cast<FEC_HORA&>(d);
    if (code == BN_CLICKED) {
      // Has to come before TERMINAR, while the box can still be read.
      self.Aceptar();
      self.TERMINAR();
    }
    return 0;
  });
  Add(&*leave_, [](ui::WDIALOG& d, ui::WControlWindow&, int code) {
    if (code == BN_CLICKED) static_cast<FEC_HORA&>(d).TERMINAR();
    return 0;
  });
}

void FEC_HORA::Aceptar() { XFEC_HORA_LOCAL = local_->Checked() ? 1 : 0; }

}  // namespace shell
