/*
 * Decides when a password is too old and carries out a user's own change of it. Both dialogs run
 * through run_change_dialog, which hands the typed texts to their Save; that calls
 * OwnPasswordChange::Save and turns its result into 1, 0 or -1. The shared Save finds the user,
 * checks the texts, writes the row, clears the count of misses and logs the change. Work areas,
 * locks and tables are held by scope objects, so the order in which these are declared is also the
 * order of release, reversed.
 */
#include "app/shell/password_change.h"

#include <algorithm>

#include "app/shell/login.h"
#include "app/shell/passwords.h"
#include "app/shell/principal.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/data/users.h"
#include "core/ui/msgbox.h"
#include "core/ui/wdialog.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

constexpr int kMinimumLength = 3;

// The company key followed by the user number padded to four places: user 7 gives three blanks and
// "7". A session without a number looks for 0.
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

// Controls shared by both change dialogs.
enum ChangeControl : int { kCurrent = 501, kNew = 502, kVerify = 503 };

// Runs a change dialog: Enter moves from field to field before it reaches "Aceptar", which
// hands the three texts to `save` (1 saved, 0 stays, -1 ends). The dialog's end: 1 saved.
int run_change_dialog(const char* name, HWND& hwnd,
                      const std::function<int(const std::string&, const std::string&, const std::string&)>& save) {
  const std::int32_t end =
      ui::DIALOG_BOX(GetModuleHandleA(nullptr), name, [&](HWND h, UINT msg, WPARAM w, LPARAM) -> std::int32_t {
        if (msg == WM_INITDIALOG) {
          // Kept for the callers' message boxes, which need the dialog as owner while save runs;
          // cleared again when the dialog ends.
          hwnd = h;
          SetFocus(GetDlgItem(h, kCurrent));
          // With 0 Windows leaves the focus where it was just set.
          return 0;
        }
        if (msg != WM_COMMAND) return 0;
        if (LOWORD(w) == IDCANCEL) {
          EndDialog(h, 0);
          return 1;
        }
        if (LOWORD(w) != IDOK) return 0;
        // Enter arrives as IDOK whichever field has the focus. From 501 it goes to 502, from 502
        // to 503, from 503 to the button; only with the focus elsewhere, as after a click on the
        // button, do the texts get saved.
        const HWND focus = GetFocus();
        for (const int id : {kCurrent, kNew}) {
          if (focus == GetDlgItem(h, id)) {
            SetFocus(GetDlgItem(h, id + 1));
            return 1;
          }
        }
        if (focus == GetDlgItem(h, kVerify)) {
          SetFocus(GetDlgItem(h, IDOK));
          return 1;
        }
        // Each text is cut at 63 characters plus the closing null.
        char texts[3][64] = {};
        for (int i = 0; i < 3; ++i) GetDlgItemTextA(h, kCurrent + i, texts[i], sizeof texts[i]);
        const int saved = save(texts[0], texts[1], texts[2]);
        SecureZeroMemory(texts, sizeof texts);
        // Both 1 and -1 close the dialog, but -1 closes it with 0, so the caller of the run sees
        // "not changed".
        if (saved != 0) EndDialog(h, saved == 1 ? 1 : 0);
        return 1;
      });
  hwnd = nullptr;
  return end == 1 ? 1 : 0;
}

}  // namespace

std::optional<int> allowed_password_age(const std::string& company) {
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  data::ScopedTable users(USE(nullptr, "USUARIOS", "USUARIOS"));
  // Ageing needs the column in both tables; if either lacks it, no password grows old.
  if (companies->table().field_pos("DIAS_CLAVE") == 0 || users->table().field_pos("DIAS_CLAVE") == 0)
    return std::nullopt;
  // A missing row counts as 0, the same as no limit. Company 90 and user 30 give 30; company 0 and
  // user 30 give 30 as well.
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
  // The last allowed day still passes: with 30 days and a change on 1 March, 31 March is day 30
  // and valid, 1 April is day 31 and expired.
  return allowed && xb::days_between(today, XFECHA_CLAVE) > *allowed;
}

int minimum_password_length(const std::string& company, int user_minimum) {
  int minimum = user_minimum;
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  if (companies->Seek(xb::Value(data::company_key(company))))
    minimum = std::max(minimum, int(data::optional_field_number(companies->table(), "SIZE_CLAVE")));
  // Company 6 and user 4 give 6; when both are 0 the floor of 3 holds.
  return std::max(minimum, kMinimumLength);
}

void LOG_PASSWORD(const TableRef& users, PasswordOrigin origin) {
  if (users->table().field_pos("ADASIPA") == 0) return;
  const std::string name = xb::rtrim(data::field_text(users, "NOMBRE"));
  // Declared before the log table, so it is destroyed after it: the new row is finished, the log
  // closes, and then the earlier work area comes back.
  data::KeepArea keep;
  data::ScopedTable log(USE(nullptr, "ADASIPA"));
  const TableRef& lref = log;
  data::workspace().select(lref->Area);
  const data::NewRecord row(lref);
  log->FieldPut("INFO_USER", xb::Value(data::info_user()));
  log->FieldPut("USUARIO", xb::Value(XUSER_ABREVIA));
  log->FieldPut("FECHA", xb::Value(XDATE()));
  log->FieldPut("HORA", xb::Value(XTIME()));
  log->FieldPut("NOMBRE", xb::Value(name));
  log->FieldPut("ORIGEN", xb::Value(double(int(origin))));
}

// The checks run in a fixed order: user, length, current password, verification, difference from
// the old one, storable form. The first that fails shows its message and returns, and nothing is
// written to the password fields before all have passed. A too short new password therefore never
// counts as a miss.
OwnPasswordChange::Result OwnPasswordChange::Save(HWND owner, const std::string& current,
                                                  const std::string& fresh, const std::string& verify) {
  const std::string& company = options_.company;
  data::ScopedTable users;
  if (options_.name.empty()) {
    users = data::ScopedTable(USE(nullptr, "USUARIOS", "USUARIOS"));
    const TableRef& all = users;
    // Closing the table makes it test false, so both ways of finding the user share the check
    // below.
    if (!seek_user(all, company)) users.close();
  } else {
    users = data::ScopedTable(data::find_user(company, options_.name));
  }
  if (!users) {
    box(owner, "Usuario Inexistente");
    return Result::Refused;
  }
  const TableRef& uref = users;
  const int minimum = minimum_password_length(company, int(data::optional_field_number(users->table(), "SIZE_CLAVE")));
  // Stays 0 when the company has no row, which turns the counting of misses off.
  int limit = 0;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    if (companies->Seek(xb::Value(data::company_key(company))))
      limit = int(data::optional_field_number(companies->table(), "INTENTOS"));
  }
  // Outer blanks don't count: "  ab " has length 2 and fails a minimum of 3.
  if (int(xb::alltrim(fresh).size()) < minimum) {
    box(owner, options_.short_message + std::to_string(minimum) + " dígitos");
    return Result::Refused;
  }
  // 1 marks a row whose password is in the form ENCRYPT_STRING gives; the save below sets it.
  const bool scrambled = data::optional_field_number(users->table(), "ADASIPA") == 1;
  const std::string name = xb::rtrim(data::field_text(users, "NOMBRE"));
  supervisor_ = data::field_number(users, "SUPERVISOR") == 1;
  if (!password_matches(current, data::field_text(users, "PASSWORD"), scrambled)) {
    box(owner, "La Clave de Acceso Actual no coincide con la verificación");
    // Counted in this dialog, and across dialogs and the login where the data set keeps the
    // count (INT_LOG); without a limit nothing is counted.
    if (limit <= 0) return Result::Refused;
    ++failures_;
    // The larger count decides. With a limit of 3, a first miss here still ends the dialog if
    // count_failed_login returns 3.
    if (std::max(failures_, count_failed_login(company, name)) < limit) return Result::Refused;
    box(owner, "Se ha excedido el número máximo de Intentos permitidos", "ERROR");
    // A clerk is locked and stamped; a supervisor is at most stamped, and only if the option asks
    // for it.
    if (!supervisor_ || options_.stamp_supervisors) {
      data::KeepArea keep(uref);
      const data::RecordLock lock(uref);
      if (!supervisor_) users->FieldPut("BLOQUEADO", xb::Value(1.0));
      users->FieldPut("INFO_BLOQ", xb::Value(data::info_user()));
    }
    return Result::Limit;
  }
  // Both sides go through typed_password, the same form that is stored, so what is compared is
  // what gets saved.
  if (typed_password(fresh) != typed_password(verify)) {
    box(owner, "La Clave de Acceso Nueva no coincide con la verificación");
    return Result::Refused;
  }
  if (typed_password(fresh) == typed_password(current)) {
    box(owner, "La Clave de Acceso Nueva no puede ser igual a la actual");
    return Result::Refused;
  }
  // The stored form must give the password back whole.
  if (const std::string problem = password_problem(fresh); !problem.empty()) {
    box(owner, problem);
    return Result::Refused;
  }
  {
    data::KeepArea keep(uref);
    // Password and marker change under one lock. A new password beside an old marker would be
    // compared in the wrong form at the next check.
    const data::RecordLock lock(uref);
    users->FieldPut("PASSWORD", xb::Value(ENCRYPT_STRING(typed_password(fresh))));
    users->FieldPut("ADASIPA", xb::Value(1.0));
    users->FieldPut("F_CLAVE", xb::Value(XDATE()));
    users->FieldPut("H_CLAVE", xb::Value(XTIME()));
    users->FieldPut("INFO_CLAVE", xb::Value(data::info_user()));
  }
  // Otherwise earlier misses would still count towards the limit after a successful change.
  reset_failed_logins(company, name);
  // XFECHA_CLAVE belongs to the session, so it moves only if the changed row is the session
  // user's. The -1 keeps a session without a number from matching user 0.
  if (options_.name.empty() || int(data::field_number(users, "CODIGO")) == XUSER_NUMBER.value_or(-1))
    XFECHA_CLAVE = XDATE();
  LOG_PASSWORD(uref, options_.origin);
  box(owner, "La Clave fue actualizada con Éxito", "Informe");
  return Result::Saved;
}

int ACT_CLAVE::Save(const std::string& current, const std::string& fresh, const std::string& verify) {
  switch (change_.Save(hwnd_, current, fresh, verify)) {
    case OwnPasswordChange::Result::Saved: return 1;
    case OwnPasswordChange::Result::Refused: return 0;
    case OwnPasswordChange::Result::Limit: return -1;
  }
  return 0;
}

int ACT_CLAVE::Run() {
  if (XFECHA_CLAVE.empty()) return 1;
  ui::NEW_LOG_DIAG("ACT_CLAVE");
  return run_change_dialog("ACT_CLAVE", hwnd_, [this](const std::string& c, const std::string& f, const std::string& v) {
    return Save(c, f, v);
  });
}

// The members are copied before change_ takes the strings by move, because they are declared
// before it in the class. Moving change_ up there would leave company_ and name_ built from
// emptied strings.
CH_PASSWD::CH_PASSWD(Principal& frame, std::string company, std::string name)
    : frame_(frame),
      company_(company),
      name_(name),
      change_({.company = std::move(company), .name = std::move(name), .origin = PasswordOrigin::Own,
               .stamp_supervisors = true}) {}

// Opens and closes its own table; the later save looks the user up again.
bool CH_PASSWD::may_open() {
  data::ScopedTable users(data::find_user(company_, name_));
  if (!users) {
    box(frame_.hwnd, "Usuario desconocido...");
    return false;
  }
  if (data::optional_field_number(users->table(), "PERMISO1") != 1 && data::field_number(users, "SUPERVISOR") != 1) {
    box(frame_.hwnd, "No es permitido el Cambio de Clave...", "Atención");
    return false;
  }
  return true;
}

int CH_PASSWD::Save(const std::string& current, const std::string& fresh, const std::string& verify) {
  switch (change_.Save(hwnd_, current, fresh, verify)) {
    case OwnPasswordChange::Result::Saved: return 1;
    case OwnPasswordChange::Result::Refused: return 0;
    case OwnPasswordChange::Result::Limit: break;
  }
  // A supervisor is only stamped and may try again.
  if (change_.supervisor()) return 0;
  // The frame takes no input while the message is up.
  EnableWindow(frame_.hwnd, FALSE);
  box(hwnd_, kLockedOut, "ATENCION");
  // The session ends as a normal exit ends it: the logout is written and the tables closed.
  frame_.Exit();
  // Returned after the exit, so the dialog loop still closes this dialog.
  return -1;
}

// Refused, cancelled and locked out all come back as false.
bool CH_PASSWD::Run() {
  if (!may_open()) return false;
  ui::NEW_LOG_DIAG("CH_PASSWD");
  return run_change_dialog("CH_PASSWD", hwnd_, [this](const std::string& c, const std::string& f, const std::string& v) {
           return Save(c, f, v);
         }) == 1;
}

void open_CH_PASSWD(Principal& frame, const std::string& company, const std::string& name) {
  CH_PASSWD(frame, company, name).Run();
}

}  // namespace shell
