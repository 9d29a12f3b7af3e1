#pragma once
// Password ageing and the forced password change "ACT_CLAVE": a password older than the days
// the company or the user allows must be changed before the session goes on.

#include <optional>
#include <string>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace shell {

// The days a password of the session's user may be used in `company` (the smaller of
// NEGOCIOS.DIAS_CLAVE and USUARIOS.DIAS_CLAVE when both are above 0, else the one above 0);
// none when neither limits it.
std::optional<int> allowed_password_age(const std::string& company);

// Whether the session's user must change the password on `today`.
bool password_expired(const std::string& company, xb::Date today);

class ACT_CLAVE {
 public:
  // Controls of the dialog.
  static constexpr int kCurrent = 501, kNew = 502, kVerify = 503;

  explicit ACT_CLAVE(std::string company) : company_(std::move(company)) {}

  // Runs the dialog; 1 when the password was changed, 0 when not. Without a password date
  // nothing happens (1).
  int Run();

  // Checks and saves the three texts (the dialog's "Aceptar"); 1 saved, 0 refused with a
  // message and the dialog stays, -1 the attempts ran out and the dialog ends.
  int Save(const std::string& current, const std::string& fresh, const std::string& verify);

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  std::string company_;
  HWND hwnd_ = nullptr;
  int failures_ = 0;  // wrong current passwords in this dialog
};

}  // namespace shell
