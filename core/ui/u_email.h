// U_EMAIL: the small window in which a user records the e-mail address that the program's
// mails go to (the USUARIOS row of the company and user it is opened for). "Aceptar" stores a
// valid address and closes; an invalid one is refused with a message and the window stays.
#pragma once

#include <optional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace ui {

class U_EMAIL : public WDIAG {
 public:
  // Opens the window "U_EMAIL" showing the user's stored address; false when it could not.
  bool New(const std::string& cCompany, int nUser);

  void ABRIRBASES() override;
  void BindControls() override;

  static constexpr int kAddress = 501;

 private:
  // Stores the field's address; true when it was stored.
  bool Aceptar();

  std::string company_;
  int user_ = 0;
  TableRef users_;
  std::optional<WEdit> address_;
  std::optional<WPushButton> accept_, leave_;
};

}  // namespace ui
