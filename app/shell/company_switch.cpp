/*
 * Runs a modal login for another company and returns the accepted user name. CHANGE_USER opens the
 * dialog, Ctrl_CHANGE handles its messages, and Verif_CHANGE decides whether the dialog closes
 * accepted, closes refused or stays open for another try. The dialog's end code carries the
 * outcome: 1 for accepted, 2 for refused or cancelled.
 */
#include "app/shell/company_switch.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/tables.h"
#include "core/data/users.h"
#include "core/ui/msgbox.h"
#include "core/ui/wdialog.h"

namespace shell {

namespace {
constexpr UINT kMsgPasswordAge = 2220;
}  // namespace

CHANGE_NEGOCIO::CHANGE_NEGOCIO(HWND frame, std::string company)
    : Negocio(data::company_key(company)), oParent(frame) {}

LoginCheck CHANGE_NEGOCIO::Verif_CHANGE(const std::string& name, const std::string& password) {
  data::ScopedTable users;
  if (const auto refused = check_password(Negocio, name, password, users)) return *refused;
  const TableRef& uref = users;
  // From here on the password has been accepted and users is read as the user's row. A supervisor
  // is let in even when BLOQUEADO is 1.
  const bool supervisor = data::field_number(users, "SUPERVISOR") == 1;
  // A clerk locked out of the system is not let into another company either.
  if (!supervisor && data::optional_field_number(users->table(), "BLOQUEADO") == 1) {
    ui::XMESSAGE_BOX(nullptr, "Ud. tiene temporalmente bloqueado el Acceso al Sistema", "ERROR", 0);
    return LoginCheck::End;
  }
  set_user_globals(uref);
  reset_failed_logins(Negocio, name);
  xCount = 0;
  uName = name;
  return LoginCheck::Ok;
}

INT_PTR CHANGE_NEGOCIO::Ctrl_CHANGE(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM) {
  switch (nMsg) {
    case WM_INITDIALOG:
      SetFocus(GetDlgItem(hDlg, kName));
      // Returning 0 keeps the focus just set; a nonzero result would let the dialog manager choose
      // the control.
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, 2);
        return 1;
      }
      if (LOWORD(wParam) != IDOK) return 0;
      // Enter in the name field also arrives as IDOK; it moves on to the password instead of
      // checking an unfinished login.
      if (GetFocus() == GetDlgItem(hDlg, kName)) {
        SetFocus(GetDlgItem(hDlg, kPassword));
        return 1;
      }
      {
        char name[64] = {}, password[64] = {};
        GetDlgItemTextA(hDlg, kName, name, sizeof name);
        GetDlgItemTextA(hDlg, kPassword, password, sizeof password);
        const LoginCheck check = Verif_CHANGE(name, password);
        SecureZeroMemory(password, sizeof password);
        switch (check) {
          case LoginCheck::Ok:
            accepted_ = std::string(name);
            EndDialog(hDlg, 1);
            // Posted rather than sent, so the handler does not wait for the frame to deal with it.
            if (oParent) PostMessageA(oParent, kMsgPasswordAge, 0, 0);
            break;
          case LoginCheck::End: EndDialog(hDlg, 2); break;
          case LoginCheck::Retry: SetFocus(GetDlgItem(hDlg, kPassword)); break;
        }
      }
      return 1;
  }
  return 0;
}

std::optional<std::string> CHANGE_NEGOCIO::CHANGE_USER() {
  xCount = 0;
  // A name accepted in an earlier run must not survive into this one.
  accepted_.reset();
  const std::int32_t end = ui::DIALOG_BOX(GetModuleHandleA(nullptr), "CHANGE_NEG",
                                          [this](HWND h, UINT m, WPARAM w, LPARAM l) {
                                            return std::int32_t(Ctrl_CHANGE(h, m, w, l));
                                          });
  // Any end code but 1 gives no name, including one from a dialog that could not be opened.
  if (end != 1) return std::nullopt;
  return accepted_;
}

}  // namespace shell
