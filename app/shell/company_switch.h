#pragma once
// CHANGE_NEGOCIO: the login in another company that the toolbar's company selector asks for
// (dialog "CHANGE_NEG", "Acceso a Compañía"). It checks as the login does: names in upper
// case, the password compared in the stored (scrambled) form, a plain stored password
// scrambled on success, failures counted against the company's limit in this dialog and
// across dialogs (INT_LOG), a clerk with a wrong password locked at the limit, and a locked
// clerk refused. Nothing of the session changes unless the switch succeeds.

#include <optional>
#include <string>

#include "app/shell/login.h"
#include "platform/win32/windows.h"

namespace shell {

class CHANGE_NEGOCIO : public UserLogin {
 public:
  // Controls of "CHANGE_NEG".
  static constexpr int kName = 500, kPassword = 501;

  // `frame` gets message 2220 (the password age) after a successful switch.
  CHANGE_NEGOCIO(HWND frame, std::string company);

  // Runs the dialog to its end; the accepted user name, none when refused or cancelled.
  std::optional<std::string> CHANGE_USER();
  // Checks name and password in the company; on success the session globals of the user come
  // from the row (not the company: the toolbar sets it).
  LoginCheck Verif_CHANGE(const std::string& name, const std::string& password);
  // The dialog's handler.
  INT_PTR Ctrl_CHANGE(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM lParam);

  std::string Negocio;  // the company asked for
  HWND oParent = nullptr;

 private:
  std::optional<std::string> accepted_;
};

}  // namespace shell
