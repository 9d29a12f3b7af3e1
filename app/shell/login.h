#pragma once
// UserLogin: the login of the session's user against USUARIOS, with the dialog "XLOGINUSR"
// (companies, name, password), the system's global lock, the lock file, the user's own lock,
// the attempt limit of the company and the scramble of plain stored passwords.
//
// The unattended logins from "CENTRAL.TXT" and "HPUNCH.TXT" belong to other module codes and
// keep a password in clear text; this module never reads them.

#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace shell {

// This build's module code.
inline constexpr const char* kModuleCode = "CHK";

// What a successful login gives the frame.
struct LoginResult {
  std::string name;     // the user name as typed
  std::string company;  // company code (15 characters)
  std::string user;     // USUARIOS.USUARIO
  bool operator==(const LoginResult&) const = default;
};

// The outcome of one check of the typed data.
enum class LoginCheck {
  Ok,     // logged in
  Retry,  // refused; the dialog stays open for another attempt
  End,    // refused; the program ends (lock, limit reached)
};

class UserLogin {
 public:
  virtual ~UserLogin() = default;

  // Runs the dialog; the result after a successful login, none when the user cancelled, the
  // attempts ran out or the lock file appeared.
  std::optional<LoginResult> Login();

  // Checks name and password for the company (the dialog's "&Ok"); fills the session globals
  // on success. Messages go through the program's message box.
  LoginCheck Verificar(const std::string& company, const std::string& name,
                       const std::string& password);

  std::string GetUserName() const { return uName; }
  std::string GetUserPass() const { return uPass; }

  // The dialog's handler (for the dialog procedure).
  INT_PTR CtrlLoginDlg(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam);

  std::string uName, uPass, uComp, uUsuario;
  std::vector<std::string> combo1;  // company codes in the order of the list
  int xCount = 0;                   // failed attempts in this dialog
  int xBloq = 0;                    // 1 when the lock file ended the dialog
  // Where the last company is kept ([LAST_NEG] LAST_NEG); a bare name lies in the Windows folder.
  std::string ini_file = "KORVANEL.INI";
  // Lock-file check of the open dialog.
  static constexpr UINT kLockFileTimer = 1;
  static constexpr UINT kLockFileMs = 20000;
  UINT lock_timer_ms = 0;  // the check's period while its timer runs, 0 when stopped

  // The dialog's pictures from the program's "BMP\" folder, "ART1.BMP" in area 210 and
  // "ADS2.BMP" in area 201, drawn with kPictureTransparent left out; none for a file that
  // cannot be loaded, which leaves its area empty.
  static constexpr COLORREF kPictureTransparent = RGB(1, 1, 1);
  fw::GdiObject<HBITMAP> hBit, hBit2;
  int FirstView = 1;  // 1 until the first paint, which fades the dialog in

 protected:
  // "Acceso Denegado", the failure counted against the company's limit; at the limit a clerk
  // with a wrong password is locked out and the program must end.
  LoginCheck refuse(const std::string& company, const std::string& name, bool known,
                    bool wrong_password, bool supervisor);
  // Finds the user in the company and compares the typed password with the stored one, as
  // every login does; a match scrambles the company's plain stored passwords, leaves `users`
  // on the user's row and answers none, anything else answers the refusal.
  std::optional<LoginCheck> check_password(const std::string& company, const std::string& name,
                                           const std::string& password, data::ScopedTable& users);

 private:
  void on_init(HWND hDlg);
  void on_ok(HWND hDlg);
  void on_paint(HWND hDlg);
  bool verified_ = false;  // the dialog's last check passed
};

// After a successful check: scrambles the plain stored passwords of the company (`users` on
// the user's row) that can be kept in the scrambled form; the others stay plain (their owners
// still get in). Needs the field ADASIPA.
void scramble_plain(const TableRef& users, const std::string& company);

// The session globals of the user on the current row of USUARIOS: XSUPERACCESS, XUSER_NUMBER,
// XIDIOMA, XFECHA_CLAVE, XNO_SALIR, XUSER_ABREVIA, XDO_CHAT and the sub-base XDBACCESS (the
// optional fields only when the table has them).
void set_user_globals(const TableRef& users);

// Failed attempts of a user kept across dialogs and restarts, in the program's own table
// "INT_LOG" (sibling programs do not know it); nothing when the table is not there, and then
// only the dialog's own count holds the limit.
int failed_logins(const std::string& company, const std::string& name);
int count_failed_login(const std::string& company, const std::string& name);
void reset_failed_logins(const std::string& company, const std::string& name);

}  // namespace shell
