#pragma once
// Password ageing, the forced password change "ACT_CLAVE" at login, the users' own change
// "CH_PASSWD" from the menu, and the log of password changes every password writer keeps.
// Both change dialogs check and save through one OwnPasswordChange: the same length rule, the
// same comparison with the stored form, the same count of misses the login keeps.

#include <optional>
#include <string>

#include "core/data/tables.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace shell {

class Principal;

// The days a password of the session's user may be used in `company` (the smaller of
// NEGOCIOS.DIAS_CLAVE and USUARIOS.DIAS_CLAVE when both are above 0, else the one above 0);
// none when neither limits it.
std::optional<int> allowed_password_age(const std::string& company);

// Whether the session's user must change the password on `today`.
bool password_expired(const std::string& company, xb::Date today);

// The shortest password a user of `company` may have: the larger of NEGOCIOS.SIZE_CLAVE and
// the user's own `user_minimum`, and never below 3.
int minimum_password_length(const std::string& company, int user_minimum);

// ORIGEN of a password-change row.
enum class PasswordOrigin : int { Other = 0, AtLogin = 1, Own = 2, Administration = 3 };

// Appends the password-change row of the user on the current row of `users` (when USUARIOS has
// the field ADASIPA): the stamp, the session's abbreviation, the session clock, the user's
// login name and the origin. P1 and P2 stay empty: no form of the passwords is kept in the log.
// The work area selected before stays selected.
void LOG_PASSWORD(const TableRef& users, PasswordOrigin origin);

// The checks and the save of a user's own change of password (the current one, the new one
// and its verification), as both change dialogs run them.
class OwnPasswordChange {
 public:
  enum class Result {
    Saved,    // stored, logged, "La Clave fue actualizada con Éxito" shown
    Refused,  // a message said why; the dialog stays
    Limit,    // the misses reached the company's INTENTOS: the user is locked (not a supervisor)
  };
  struct Options {
    std::string company;
    // The user: by login name, or the session's user by number (XUSER_NUMBER) when empty.
    std::string name;
    PasswordOrigin origin = PasswordOrigin::Other;
    // At the limit a supervisor's row is stamped (INFO_BLOQ) too, though never locked.
    bool stamp_supervisors = false;
    // The "Clave Nueva" length message's start.
    std::string short_message = "La Clave Nueva debe tener al menos ";
  };

  explicit OwnPasswordChange(Options options) : options_(std::move(options)) {}

  // The three texts as typed: passwords compare exactly, case included, here as at the login.
  Result Save(HWND owner, const std::string& current, const std::string& fresh, const std::string& verify);
  // Whether the user whose change reached the limit is a supervisor (not locked then).
  bool supervisor() const { return supervisor_; }

 private:
  Options options_;
  int failures_ = 0;  // wrong current passwords in this dialog
  bool supervisor_ = false;
};

class ACT_CLAVE {
 public:
  // Controls of the dialog.
  static constexpr int kCurrent = 501, kNew = 502, kVerify = 503;

  explicit ACT_CLAVE(std::string company)
      : company_(company), change_({.company = std::move(company), .name = {}, .origin = PasswordOrigin::AtLogin}) {}

  // Runs the dialog; 1 when the password was changed, 0 when not. Without a password date
  // nothing happens (1).
  int Run();

  // Checks and saves the three texts (the dialog's "Aceptar"); 1 saved, 0 refused with a
  // message and the dialog stays, -1 the attempts ran out and the dialog ends.
  int Save(const std::string& current, const std::string& fresh, const std::string& verify);

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  std::string company_;
  OwnPasswordChange change_;
  HWND hwnd_ = nullptr;
};

// "Cambio de Clave de Acceso" from the menu: the user changes the own password. Only a user with
// PERMISO1 or a supervisor may. When the misses reach the company's limit a clerk is locked out
// and, after "APLICACION BLOQUEADA!", the session ends through the frame's normal exit.
class CH_PASSWD {
 public:
  static constexpr int kCurrent = 501, kNew = 502, kVerify = 503;
  static constexpr const char* kLockedOut = "APLICACION BLOQUEADA!";

  // `name`: the session's login name.
  CH_PASSWD(Principal& frame, std::string company, std::string name);

  // Whether the user may change the password here; false after "Usuario desconocido..." or
  // "No es permitido el Cambio de Clave...".
  bool may_open();
  // Runs the dialog when the user may; whether the password was changed.
  bool Run();
  // The dialog's "Aceptar": 1 saved, 0 refused (the dialog stays), -1 the limit was reached
  // (the dialog ends; a clerk's session ended).
  int Save(const std::string& current, const std::string& fresh, const std::string& verify);

 private:
  static INT_PTR CALLBACK DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  Principal& frame_;
  std::string company_, name_;
  OwnPasswordChange change_;
  HWND hwnd_ = nullptr;
};

// The window as the menu opens it for the session's user.
void open_CH_PASSWD(Principal& frame, const std::string& company, const std::string& name);

}  // namespace shell
