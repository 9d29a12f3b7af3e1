#include "app/shell/password_change.h"

#include <algorithm>

#include "app/shell/login.h"
#include "app/shell/passwords.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/ui/msgbox.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/binding.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr int kMinimumLength = 3;
constexpr int kChangedAtLogin = 1;  // ORIGEN of the password-change log

std::string user_number_key(const std::string& company) {
  return data::company_key(company) + xb::padl(std::to_string(XUSER_NUMBER.value_or(0)), 4);
}

// The session user's row, current in `users` (order USUARIO3); false when there is none.
bool seek_user(const TableRef& users, const std::string& company) {
  data::KeepOrder order(users->table(), "USUARIO3");
  return users->Seek(xb::Value(user_number_key(company)));
}

int box(HWND owner, const std::string& text, const std::string& title = "Error") {
  return ui::XMESSAGE_BOX(owner, text, title, 0);
}

}  // namespace

std::optional<int> allowed_password_age(const std::string& company) {
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  if (companies->table().field_pos("DIAS_CLAVE") == 0 || users->table().field_pos("DIAS_CLAVE") == 0)
    return std::nullopt;
  const int of_company =
      companies->Seek(xb::Value(data::company_key(company))) ? int(data::field_number(companies, "DIAS_CLAVE")) : 0;
  const int of_user = seek_user(users, company) ? int(data::field_number(users, "DIAS_CLAVE")) : 0;
  if (of_company > 0 && of_user > 0) return std::min(of_company, of_user);
  if (of_company > 0) return of_company;
  if (of_user > 0) return of_user;
  return std::nullopt;
}

bool password_expired(const std::string& company, xb::Date today) {
  if (XFECHA_CLAVE.empty()) return false;
  const std::optional<int> allowed = allowed_password_age(company);
  return allowed && xb::days_between(today, XFECHA_CLAVE) > *allowed;
}

int ACT_CLAVE::Save(const std::string& current, const std::string& fresh,
                    const std::string& verify) {
  // The texts as typed: passwords compare exactly, case included, here as at the login and the
  // session lock.
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  const TableRef& uref = users;
  if (!seek_user(uref, company_)) {
    box(hwnd_, "Usuario Inexistente");
    return 0;
  }
  int minimum = int(data::optional_field_number(users->table(), "SIZE_CLAVE"));
  int limit = 0;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company_)))) {
      minimum = std::max(minimum, int(data::optional_field_number(companies->table(), "SIZE_CLAVE")));
      limit = int(data::optional_field_number(companies->table(), "INTENTOS"));
    }
  }
  minimum = std::max(minimum, kMinimumLength);
  if (int(xb::alltrim(fresh).size()) < minimum) {
    box(hwnd_, "La Clave Nueva debe tener al menos " + std::to_string(minimum) + " dígitos");
    return 0;
  }
  const bool scrambled = data::optional_field_number(users->table(), "ADASIPA") == 1;
  const std::string name = xb::rtrim(data::field_text(users, "NOMBRE"));
  if (!password_matches(current, data::field_text(users, "PASSWORD"), scrambled)) {
    box(hwnd_, "La Clave de Acceso Actual no coincide con la verificación");
    // Counted in this dialog, and across dialogs where the data set keeps the count (INT_LOG).
    ++failures_;
    if (limit > 0 && std::max(failures_, count_failed_login(company_, name)) >= limit) {
      box(hwnd_, "Se ha excedido el número máximo de Intentos permitidos", "ERROR");
      if (data::field_number(users, "SUPERVISOR") != 1) {
        data::KeepArea keep(uref);
        const data::RecordLock lock(uref);
        users->FieldPut("BLOQUEADO", xb::Value(1.0));
        users->FieldPut("INFO_BLOQ", xb::Value(data::info_user()));
      }
      return -1;
    }
    return 0;
  }
  if (typed_password(fresh) != typed_password(verify)) {
    box(hwnd_, "La Clave de Acceso Nueva no coincide con la verificación");
    return 0;
  }
  if (typed_password(fresh) == typed_password(current)) {
    box(hwnd_, "La Clave de Acceso Nueva no puede ser igual a la actual");
    return 0;
  }
  // The stored form must give the password back whole.
  if (const std::string problem = password_problem(fresh); !problem.empty()) {
    box(hwnd_, problem);
    return 0;
  }
  {
    data::KeepArea keep(uref);
    const data::RecordLock lock(uref);
    users->FieldPut("PASSWORD", xb::Value(ENCRYPT_STRING(typed_password(fresh))));
    users->FieldPut("ADASIPA", xb::Value(1.0));
    users->FieldPut("F_CLAVE", xb::Value(XDATE()));
    users->FieldPut("H_CLAVE", xb::Value(XTIME()));
    users->FieldPut("INFO_CLAVE", xb::Value(data::info_user()));
  }
  reset_failed_logins(company_, name);
  XFECHA_CLAVE = XDATE();
  {
    // The change is logged without the passwords themselves.
    data::ScopedTable log(USE(nullptr, "ADASIPA"));
    const TableRef& lref = log;
    data::KeepArea keep(lref);
    const data::NewRecord row(lref);
    log->FieldPut("INFO_USER", xb::Value(data::info_user()));
    log->FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
    log->FieldPut("FECHA", xb::Value(XDATE()));
    log->FieldPut("HORA", xb::Value(XTIME()));
    log->FieldPut("NOMBRE", xb::Value(name));
    log->FieldPut("ORIGEN", xb::Value(double(kChangedAtLogin)));
  }
  box(hwnd_, "La Clave fue actualizada con Éxito", "Informe");
  return 1;
}

INT_PTR CALLBACK ACT_CLAVE::DlgProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const wb::BoundMessage<ACT_CLAVE> self(h, msg, l, wb::BindFrom::DialogParam);
  if (msg == WM_INITDIALOG) {
    if (self) self->hwnd_ = h;
    SetFocus(GetDlgItem(h, kCurrent));
    return FALSE;
  }
  if (!self || msg != WM_COMMAND) return FALSE;
  if (LOWORD(w) == IDCANCEL) {
    EndDialog(h, 0);
    return TRUE;
  }
  if (LOWORD(w) != IDOK) return FALSE;
  // Enter moves from field to field before it reaches "Aceptar".
  const HWND focus = GetFocus();
  for (const int id : {kCurrent, kNew}) {
    if (focus == GetDlgItem(h, id)) {
      SetFocus(GetDlgItem(h, id + 1));
      return TRUE;
    }
  }
  if (focus == GetDlgItem(h, kVerify)) {
    SetFocus(GetDlgItem(h, IDOK));
    return TRUE;
  }
  char texts[3][64] = {};
  for (int i = 0; i < 3; ++i) GetDlgItemTextA(h, kCurrent + i, texts[i], sizeof texts[i]);
  const int saved = self->Save(texts[0], texts[1], texts[2]);
  SecureZeroMemory(texts, sizeof texts);
  if (saved != 0) EndDialog(h, saved == 1 ? 1 : 0);
  return TRUE;
}

int ACT_CLAVE::Run() {
  if (XFECHA_CLAVE.empty()) return 1;
  ui::NEW_LOG_DIAG("ACT_CLAVE");
  const INT_PTR end = DialogBoxParamA(GetModuleHandleA(nullptr), "ACT_CLAVE", XAPPHANDLE,
                                      &ACT_CLAVE::DlgProc, reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  return end == 1 ? 1 : 0;
}

}  // namespace shell
