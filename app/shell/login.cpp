/*
 * Checks a typed company, user name and password against the user table and runs the modal dialog
 * that asks for them. The OK button hands the typed data to Verificar, which compares the password
 * first, then looks at the locks, and sets the session globals only once everything has passed. A
 * failed comparison goes through refuse, which counts the attempt and decides between another try
 * and the end. The dialog and the checks share the attempt counter, the lock-file flag and the
 * owner window of the message boxes. Login trusts neither the end code nor the flags alone, so a
 * successful check must set verified_ before it closes the dialog.
 */
#include "app/shell/login.h"

#include <algorithm>

#include "app/shell/lock_file.h"
#include "app/shell/passwords.h"
#include "app/shell/splash.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/data/users.h"
#include "core/ui/handles.h"
#include "core/ui/msgbox.h"
#include "core/ui/toolbar.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/system.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

// Controls of "XLOGINUSR".
enum LoginControl : int {
  // These numbers must match the control ids in the dialog template.
  kCompanyCombo = 601,
  kNameEdit = 500,
  kPasswordEdit = 501,
  kSessionsText = 1010,
  kVersionText = 1111,
  kArtArea = 210,
  kAdsArea = 201,
};

constexpr const char* kLockedTitle = "ATENCION";
constexpr const char* kGloballyLocked = "Se encuentra globalmente bloqueado el Acceso al Sistema";

HWND box_owner = nullptr;  // the login dialog while it is open

// Verificar can also run without the dialog; box_owner is then null and the message gets no owner
// window.
int box(const std::string& text, const std::string& title, UINT type = 0) {
  return ui::XMESSAGE_BOX(box_owner, text, title, type);
}

bool has_field(const TableRef& t, const char* name) { return t->table().field_pos(name) > 0; }

// Writes fields of the current record of `t` under its record lock.
template <class F>
void write_locked(const TableRef& t, F&& write) {
  // Destructors run in reverse order, so the lock ends before KeepArea does.
  data::KeepArea keep(t);
  const data::RecordLock lock(t);
  write();
}

}  // namespace

// Works on the current row first, then on the company's other plain rows. It leaves the table on
// whichever row it touched last, so a caller that still needs its own row must go back to it.
void scramble_plain(const TableRef& users, const std::string& company) {
  auto scramble_current = [&] {
    // Padded to the full field width, so the test and the encryption both work on the same
    // fixed-length text.
    const std::string stored = xb::padr(data::field_text(users, "PASSWORD"), kPasswordWidth);
    if (!password_problem(stored).empty()) return;
    // Text and flag change under one lock, because check_password chooses the way to compare from
    // ADASIPA; one without the other would make the right password fail.
    write_locked(users, [&] {
      users->FieldPut("PASSWORD", xb::Value(ENCRYPT_STRING(stored)));
      users->FieldPut("ADASIPA", xb::Value(1.0));
    });
  };
  if (data::field_number(users, "ADASIPA") == 0) scramble_current();
  std::vector<std::uint32_t> plain;
  {
    data::KeepOrder order(users->table(), "USUARIO5");
    // The order USUARIO5 is searched by company key followed by the flag digit, so "0" lands on
    // the company's first plain row.
    users->Seek(xb::Value(data::company_key(company) + "0"));
    while (!users->Eof() && data::field_text(users, "NEGOCIO") == data::company_key(company) &&
           data::field_number(users, "ADASIPA") == 0) {
      // Only the record numbers are collected here. Setting ADASIPA to 1 during the walk would
      // move the row within this order, and Skip would then continue from the wrong place.
      plain.push_back(users->RecNo());
      users->Skip();
    }
  }
  for (const std::uint32_t r : plain) {
    users->GoTo(r);
    scramble_current();
  }
}

namespace {

// Answers 0 for an unknown company or one without a limit, which refuse takes as unlimited
// attempts.
int company_limit(const std::string& company) {
  data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  if (!companies->Seek(xb::Value(data::company_key(company)))) return 0;
  return int(data::optional_field_number(companies->table(), "INTENTOS"));
}

}  // namespace

// --- failed attempts kept across dialogs

namespace {
constexpr const char* kFailedLogins = "INT_LOG";
std::string user_key(const std::string& company, const std::string& name) {
  // The name is upper-cased and padded to 20, so "ana" and "ANA" share one counter.
  // count_failed_login must store NOMBRE in the same form, or its row would not be found again.
  return data::company_key(company) + xb::padr(xb::upper(name), 20);
}
}  // namespace

int failed_logins(const std::string& company, const std::string& name) {
  if (!IS_FILE(nullptr, kFailedLogins)) return 0;
  data::ScopedTable t(USE(nullptr, kFailedLogins, kFailedLogins));
  return t->Seek(xb::Value(user_key(company, name))) ? int(data::field_number(t, "FALLOS")) : 0;
}

// Answers the new count, or 0 when the table is not there, so that the maximum taken in refuse
// falls back on the dialog's own count.
int count_failed_login(const std::string& company, const std::string& name) {
  if (!IS_FILE(nullptr, kFailedLogins)) return 0;
  data::ScopedTable t(USE(nullptr, kFailedLogins, kFailedLogins));
  const TableRef& ref = t;
  int n = 0;
  if (t->Seek(xb::Value(user_key(company, name)))) {
    // A stored 2 becomes 3, which is both written and returned.
    n = int(data::field_number(t, "FALLOS")) + 1;
    write_locked(ref, [&] { t->FieldPut("FALLOS", xb::Value(double(n))); });
  } else {
    n = 1;
    data::KeepArea keep(ref);
    // The first failure of this user creates the row, already counting 1.
    const data::NewRecord row(ref);
    t->FieldPut("NEGOCIO", xb::Value(data::company_key(company)));
    t->FieldPut("NOMBRE", xb::Value(xb::padr(xb::upper(name), 20)));
    t->FieldPut("FALLOS", xb::Value(1.0));
  }
  return n;
}

void reset_failed_logins(const std::string& company, const std::string& name) {
  if (!IS_FILE(nullptr, kFailedLogins)) return;
  data::ScopedTable t(USE(nullptr, kFailedLogins, kFailedLogins));
  const TableRef& ref = t;
  // The row stays and only its count returns to 0; a count that is already 0 is not written, so an
  // ordinary login takes no lock here.
  if (t->Seek(xb::Value(user_key(company, name))) && data::field_number(t, "FALLOS") != 0)
    write_locked(ref, [&] { t->FieldPut("FALLOS", xb::Value(0.0)); });
}

// --- the check

std::optional<LoginCheck> UserLogin::check_password(const std::string& company, const std::string& name,
                                                    const std::string& password,
                                                    data::ScopedTable& users) {
  users = data::ScopedTable(data::find_user(company, name));
  // An unknown name is refused as not known, so it counts only in this dialog and no user row gets
  // locked.
  if (!users) return refuse(company, name, false, false, false);
  const TableRef& uref = users;
  const bool supervisor = data::field_number(users, "SUPERVISOR") == 1;
  const bool has_flag = has_field(uref, "ADASIPA");
  // Without the field ADASIPA, or with a value other than 1, the stored text is compared as plain.
  const bool scrambled = has_flag && data::field_number(users, "ADASIPA") == 1;
  if (!password_matches(password, data::field_text(users, "PASSWORD"), scrambled))
    return refuse(company, name, true, true, supervisor);
  if (has_flag) {
    const std::uint32_t user_row = users->RecNo();
    scramble_plain(uref, company);
    // scramble_plain moves the record pointer. Without this step Verificar would read the rights
    // and locks of another user.
    users->GoTo(user_row);
  }
  return std::nullopt;
}

LoginCheck UserLogin::Verificar(const std::string& company, const std::string& name,
                                const std::string& password) {
  data::ScopedTable users;
  // From here on `users` stands on the row of the user whose password matched.
  if (const auto refused = check_password(company, name, password, users)) return *refused;
  const TableRef& uref = users;
  const bool supervisor = data::field_number(users, "SUPERVISOR") == 1;

  // A lock of the system lets only supervisors in, after a notice; anybody else must leave.
  const auto locked_out = [&](const char* supervisor_note) {
    box(std::string(kGloballyLocked) + (supervisor ? supervisor_note
                                                   : "\rSe le notificará cuando tenga Acceso nuevamente..."),
        kLockedTitle);
    return !supervisor;
  };
  {
    data::ScopedTable system(USE(nullptr, "F_SYS"));
    system->GoTop();
    // An empty F_SYS counts as not locked.
    if (!system->Eof() && data::optional_field_number(system->table(), "BLOQUEADO") == 1 &&
        locked_out("\rEn su calidad de Supervisor, recuerde desbloquear..."))
      return LoginCheck::End;
  }
  // The file alone does not lock: its flags must cover this module's code. A supervisor passes
  // here too, after a second notice if the system lock was also on.
  if (const auto flags = read_lock_file(); flags && locks_module(*flags, kModuleCode) &&
                                           locked_out("\rEn su calidad de Supervisor, se le permite entrar..."))
    return LoginCheck::End;
  // A supervisor ignores this personal lock, just as refuse does not set it for one.
  if (!supervisor && data::optional_field_number(users->table(), "BLOQUEADO") == 1) {
    box("Ud. tiene temporalmente bloqueado el Acceso al Sistema", "ERROR");
    return LoginCheck::End;
  }

  set_user_globals(uref);
  XU_COMP = data::company_key(company);
  uUsuario = data::field_text(users, "USUARIO");
  // Reached only after the lock checks, so a right password on a locked account leaves its failure
  // count as it was.
  reset_failed_logins(company, name);
  xCount = 0;
  // on_init reads this entry to preselect the company next time.
  wb::WRITEPVPROFSTRING("LAST_NEG", "LAST_NEG", company, ini_file);
  uName = name;
  uPass = password;
  uComp = data::company_key(company);
  return LoginCheck::Ok;
}

void set_user_globals(const TableRef& users) {
  const dbf::Table& u = users->table();
  XSUPERACCESS = data::field_number(users, "SUPERVISOR") == 1 ? 1 : 0;
  XUSER_NUMBER = int(data::field_number(users, "CODIGO"));
  // Stored from 0 but used from 1: a stored 0, or a missing field, gives 1.
  XIDIOMA = int(data::optional_field_number(u, "IDIOMA")) + 1;
  XFECHA_CLAVE = u.field_pos("F_CLAVE") > 0 ? users->FieldGet("F_CLAVE").date() : xb::Date();
  XNO_SALIR = int(data::optional_field_number(u, "NO_SALIR"));
  XUSER_ABREVIA = u.field_pos("ABREVIA") > 0 ? data::field_text(users, "ABREVIA") : "XX";
  XDO_CHAT = int(data::optional_field_number(u, "NO_CHAT"));
  const std::string subbase = data::optional_field_text(u, "SUBBASE");
  // Padding to two characters makes an empty text and a blank one compare alike; both mean no
  // sub-base.
  if (xb::padr(subbase, 2) == "  ") {
    XDBACCESS = xb::Value::new_array({"", "  ", xb::Value()});
  } else {
    data::ScopedTable subbases(USE(nullptr, "SUBBASES"));
    const bool found = subbases->Seek(xb::Value(subbase));
    // A code not found in SUBBASES is still kept, with an empty directory.
    XDBACCESS = xb::Value::new_array(
        {found ? data::field_text(subbases, "DIRECTORIO") : "", subbase, xb::Value()});
  }
}

LoginCheck UserLogin::refuse(const std::string& company, const std::string& name, bool known,
                             bool wrong_password, bool supervisor) {
  box("Acceso Denegado", "Serie Korvanel", MB_ICONWARNING);
  const int limit = company_limit(company);
  // Without a limit nothing is counted, neither here nor in INT_LOG.
  if (limit <= 0) return LoginCheck::Retry;
  // Every failure counts in this dialog; a known user's also across dialogs and restarts where
  // the data set keeps them (INT_LOG), so that the limit holds on every data set.
  ++xCount;
  // The larger count decides. With a limit of 5 and 3 failures kept from earlier, the first
  // failure here gives max(1, 4) = 4 and a retry; the second gives max(2, 5) = 5 and ends the
  // program.
  const int count = known ? std::max(xCount, count_failed_login(company, name)) : xCount;
  if (count < limit) return LoginCheck::Retry;
  box("Se ha excedido el número máximo de Intentos permitidos", "ERROR");
  if (known && wrong_password && !supervisor) {
    data::ScopedTable users(data::find_user(company, name));
    const TableRef& uref = users;
    if (users && has_field(uref, "BLOQUEADO")) {
      write_locked(uref, [&] {
        // Verificar tests this field at the next login, so the lock lasts beyond this run.
        users->FieldPut("BLOQUEADO", xb::Value(1.0));
        if (has_field(uref, "INFO_BLOQ")) users->FieldPut("INFO_BLOQ", xb::Value(data::info_user()));
      });
    }
  }
  return LoginCheck::End;
}

// --- the dialog

namespace {

// Draws the picture at the top left of the dialog's area `id`, cut to the area.
void draw_in_area(HWND hDlg, HDC dc, int id, HBITMAP picture) {
  HWND area = GetDlgItem(hDlg, id);
  if (!picture || !area) return;
  RECT r{};
  GetWindowRect(area, &r);
  // GetWindowRect answers screen coordinates, while the device context draws in the dialog's
  // client coordinates; the two points are the corners of the rectangle.
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&r), 2);
  // IntersectClipRect can only narrow the clip region, so it must be restored afterwards, or the
  // second picture would be cut to the first one's area as well.
  wb::SavedDC clip(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  wb::TRANSBMP(ui::num(dc), ui::num(picture), r.left, r.top, UserLogin::kPictureTransparent);
}

}  // namespace

void UserLogin::on_init(HWND hDlg) {
  // Invisible until its first paint fades it in.
  if (ui::fading_allowed()) ui::SETTRANSPARENCY(hDlg, 0);
  FirstView = 1;
  hBit.reset(load_program_picture("ART1.BMP"));
  hBit2.reset(load_program_picture("ADS2.BMP"));
  XNUMCOLORS = 1000;
  if (DEF_RDD == "ADSCDX") {
    if (const auto info = tableserver::management_info(XADSDIRECTORY)) {
      SetDlgItemTextA(hDlg, kSessionsText, ("Sesiones: " + std::to_string(info->sessions)).c_str());
      SetDlgItemTextA(hDlg, kVersionText, ("Versión: " + info->version).c_str());
    }
  }
  char last[64] = {};
  GetPrivateProfileStringA("LAST_NEG", "LAST_NEG", "", last, sizeof last, ini_file.c_str());
  // Brought to the same form as the codes in the loop below, so that the two can be compared.
  const std::string last_company = data::company_key(last);
  combo1.clear();
  HWND combo = GetDlgItem(hDlg, kCompanyCombo);
  // The first company is selected when the remembered one is no longer in the table.
  int selected = 0;
  {
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    for (companies->GoTop(); !companies->Eof(); companies->Skip()) {
      const std::string code = data::company_key(data::field_text(companies, "CODIGO"));
      // The size before the push is the index this company gets: for the third one it is 2. on_ok
      // uses the list position as an index into combo1, so both must keep the same order.
      if (code == last_company) selected = int(combo1.size());
      combo1.push_back(code);
      SendMessageA(combo, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(xb::rtrim(data::field_text(companies, "DESCRIP")).c_str()));
    }
  }
  if (!combo1.empty()) SendMessageA(combo, CB_SETCURSEL, WPARAM(selected), 0);
  if (SetTimer(hDlg, kLockFileTimer, kLockFileMs, nullptr)) lock_timer_ms = kLockFileMs;
  SetFocus(GetDlgItem(hDlg, kNameEdit));
}

void UserLogin::on_ok(HWND hDlg) {
  // Enter in the name field arrives here as OK; it moves on to the password instead of using up an
  // attempt.
  if (GetFocus() == GetDlgItem(hDlg, kNameEdit)) {
    SetFocus(GetDlgItem(hDlg, kPasswordEdit));
    return;
  }
  const LRESULT sel = SendDlgItemMessageA(hDlg, kCompanyCombo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers a negative value when nothing is selected, which is the case with an
  // empty company list.
  if (sel < 0 || std::size_t(sel) >= combo1.size()) {
    box("Debe seleccionar una compañía válida", "Error");
    return;
  }
  // Each buffer takes up to 63 characters and the closing zero.
  char name[64] = {}, password[64] = {};
  GetDlgItemTextA(hDlg, kNameEdit, name, sizeof name);
  GetDlgItemTextA(hDlg, kPasswordEdit, password, sizeof password);
  switch (Verificar(combo1[std::size_t(sel)], name, password)) {
    case LoginCheck::Ok:
      verified_ = true;
      EndDialog(hDlg, 1);
      break;
    case LoginCheck::End: EndDialog(hDlg, 2); break;
    case LoginCheck::Retry: SetFocus(GetDlgItem(hDlg, kPasswordEdit)); break;
  }
  // Every outcome of the switch arrives here, so the typed password does not stay on the stack.
  SecureZeroMemory(password, sizeof password);
}

void UserLogin::on_paint(HWND hDlg) {
  {
    wb::PaintScope paint(hDlg);
    draw_in_area(hDlg, paint.dc(), kArtArea, hBit.get());
    draw_in_area(hDlg, paint.dc(), kAdsArea, hBit2.get());
  }
  if (FirstView == 1) {
    // Cleared before the fade starts, so a paint handled during the fade does not start another
    // one.
    FirstView = 0;
    ui::RUN_TRANSPARENCY(hDlg, 0, ui::kFadeStep);
  }
}

INT_PTR UserLogin::CtrlLoginDlg(HWND hDlg, UINT nMsg, WPARAM wParam, LPARAM) {
  switch (nMsg) {
    case WM_INITDIALOG:
      // Set before on_init, so that a message shown from there on already belongs to the dialog.
      box_owner = hDlg;
      on_init(hDlg);
      return 0;  // the focus is set
    case WM_PAINT:
      on_paint(hDlg);
      return 1;
    case WM_TIMER:
      // While the dialog is open, the presence of the file is enough to end it; its module flags
      // are not looked at.
      if (wParam == kLockFileTimer && read_lock_file()) {
        xBloq = 1;
        EndDialog(hDlg, 2);
      }
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        on_ok(hDlg);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, 2);
        return 1;
      }
      return 0;
    // Runs however the dialog was ended, so the timer, the pictures and the owner handle do not
    // outlive the window.
    case WM_DESTROY:
      KillTimer(hDlg, kLockFileTimer);
      lock_timer_ms = 0;
      hBit.reset();
      hBit2.reset();
      box_owner = nullptr;
      return 0;
  }
  return 0;
}

std::optional<LoginResult> UserLogin::Login() {
  // Cleared on each call, so a second login with the same object does not inherit the outcome of
  // the first.
  xBloq = 0;
  xCount = 0;
  verified_ = false;
  const std::int32_t end = ui::DIALOG_BOX(GetModuleHandleA(nullptr), "XLOGINUSR",
                                          [this](HWND h, UINT m, WPARAM w, LPARAM l) {
                                            return std::int32_t(CtrlLoginDlg(h, m, w, l));
                                          });
  // Only a check that passed logs in: a modal loop ended by a quit message answers no choice.
  if (end != 1 || xBloq != 0 || !verified_) return std::nullopt;
  return LoginResult{uName, uComp, uUsuario};
}

}  // namespace shell
