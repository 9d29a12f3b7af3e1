/*
 * Runs the application's main window and the session behind it, from login to process exit. Init
 * creates the frame, logs the user in, then builds menu, toolbar, status bar and timer, because
 * those steps use the company and user that the login returns. Timer ticks are reposted as the
 * frame's own messages, which poll the lock file and enforce the forced-exit deadline. Exit and
 * EXIT_LOGIN both close the tables and end the process, but only Exit stamps the logout time, and
 * only after checking that the remembered LOG_E_S record is still this session's.
 */
#include "app/shell/principal.h"

#include <fstream>
#include <utility>

#include "app/shell/captions.h"
#include "core/ui/kept_windows.h"
#include "app/shell/lock_file.h"
#include "app/shell/mail_settings.h"
#include "app/shell/password_change.h"
#include "app/shell/passwords.h"
#include "app/shell/rate_review.h"
#include "app/shell/system_parameters.h"
#include "app/shell/temp_files.h"
#include "app/shell/user_settings.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "core/data/users.h"
#include "core/data/waits.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "core/ui/wdialog.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/text.h"

namespace shell {

namespace {

struct ModuleNames {
  const char* code;
  const char* title;
  const char* extension;
};
// Only this build's module; the frame of the sibling modules is theirs.
constexpr ModuleNames kModules[] = {
    {"CHK", "Entida/Cheques Korvanel", "CHK"},
};

// The sibling module codes that open a window of their own at start; VENTAS runs its extra
// program instead, which this build does not have.
struct FirstWindowOf {
  const char* code;
  UINT command;  // 0: nothing is opened
  bool minimise;
};
constexpr FirstWindowOf kFirstWindows[] = {
    {"MAILSERVER", 2984, true}, {"C_TEL", 4369, false},    {"C_R_TEL", 4369, false},
    {"HOTEL", 0, false},        {"KX_SERVER", 0, false},   {"VENTAS", 0, false},
    {"INTERFAZ", 3532, true},   {"WEBSERV", 3686, true},   {"TEL", 3636, false},
    {"PDA_REST", 3764, false},  {"CONTROL", 3727, false},  {"STATSERV", 3956, true},
    {"HANDPUNCH", 4562, true},  {"GETUP", 4607, true},     {"QOV", 4735, true},
    {"PESKO", 4735, true},      {"TROQ", 4804, true},
};

// The strip of each module code: its template and the cash-box window its button opens. The
// modules' own buttons stand for menu items of their programs, which this one does not have.
struct ModuleStrip {
  const char* code;
  const char* strip;
  CashBoxKind boxes;
};
constexpr ModuleStrip kStrips[] = {
    {"HOTEL", "hToolbar", CashBoxKind::FrontDesk},  {"HOT_1", "hToolbar", CashBoxKind::FrontDesk},
    {"HOT_2", "hToolbar", CashBoxKind::FrontDesk},  {"VENTAS", "hToolbar", CashBoxKind::SalesPoint},
    {"RES", "Toolbar", CashBoxKind::Reservations},  {"DEPO", "Toolbar", CashBoxKind::Reservations},
    {"CNT", "hToolbar", CashBoxKind::None},         {"CHICA", "hToolbar", CashBoxKind::Casino},
    {"CASINO", "hToolbar", CashBoxKind::Casino},
};

// A code without an entry falls back to the "Toolbar" template without a cash-box kind, so the
// caller needs no test for an unknown module.
ModuleStrip strip_of(const std::string& module_code) {
  for (const auto& s : kStrips)
    if (module_code == s.code) return s;
  return {"", "Toolbar", CashBoxKind::None};
}

// GetComputerNameA takes the buffer length in characters, which for a char array equals its
// sizeof. A failed call gives an empty name, and the login goes on with that.
std::string computer_name() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof name;
  if (!GetComputerNameA(name, &n)) return {};
  return xb::upper(name);
}

}  // namespace

std::string Principal::frame_title(const std::string& module_code) {
  for (const auto& m : kModules)
    if (module_code == m.code) return m.title;
  return {};
}

std::string Principal::module_extension(const std::string& module_code) {
  for (const auto& m : kModules)
    if (module_code == m.code) return m.extension;
  return "XXX";
}

// A code whose command is 0, such as HOTEL, still counts here: the start message is posted, but
// first_window then returns nothing and the handler opens no window.
bool Principal::posts_first_window(const std::string& module_code) {
  for (const auto& f : kFirstWindows)
    if (module_code == f.code) return true;
  return false;
}

std::optional<Principal::FirstWindow> Principal::first_window(const std::string& module_code) {
  for (const auto& f : kFirstWindows)
    if (module_code == f.code && f.command != 0) return FirstWindow{f.command, f.minimise};
  return std::nullopt;
}

bool is_session_row(const TableRef& log, const SessionRow& row) {
  if (log->Eof() || log->RecNo() != row.recno) return false;
  const dbf::Table& t = log->table();
  // Texts are compared as the table returns them, which is why append_session_row reads its values
  // back after writing. WS_HOST takes part only when the table has that column; without it, date,
  // time and user decide.
  return log->FieldGet("FECHA").date() == row.fecha && data::field_text(log, "HORA") == row.hora &&
         (t.field_pos("WS_HOST") == 0 || data::field_text(log, "WS_HOST") == row.ws_host) &&
         data::field_text(log, "USUARIO") == row.usuario;
}

bool write_session_row(const SessionRow& row, const std::function<void(const TableRef&)>& write) {
  data::ScopedTable log(USE(nullptr, "LOG_E_S"));
  const TableRef& ref = log;
  // Record 0 means that no row was appended, and a number past LastRec can be left over after the
  // table has shrunk. Both are turned away before GoTo.
  if (row.recno == 0 || row.recno > log->LastRec()) return false;
  log->GoTo(row.recno);
  if (!is_session_row(ref, row)) return false;
  data::KeepArea keep(ref);
  // The lock object lives until the function returns, so the callback writes under it. Destruction
  // runs in reverse order: the lock first, then the kept area, then the table.
  const data::RecordLock lock(ref);
  write(ref);
  return true;
}

SessionRow append_session_row(const std::string& user, const std::string& host) {
  SessionRow row;
  row.fecha = XDATE();
  row.hora = XTIME();
  row.ws_host = host;
  {
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    const TableRef& ref = log;
    const dbf::Table& t = log->table();
    data::KeepArea keep(ref);
    const data::NewRecord added(ref);
    // Optional columns go through this helper, which skips those the table does not have. FECHA,
    // HORA and USUARIO are written directly and must exist.
    auto put = [&](const char* field, const xb::Value& v) {
      if (t.field_pos(field) > 0) log->FieldPut(field, v);
    };
    log->FieldPut("FECHA", xb::Value(row.fecha));
    log->FieldPut("HORA", xb::Value(row.hora));
    log->FieldPut("USUARIO", xb::Value(user));
    put("INFO_USER", xb::Value(data::user_and_computer()));
    put("WS_HOST", xb::Value(row.ws_host));
    put("MODULO", xb::Value(EXT_MODULO));
    put("ID_USUARIO", xb::Value(XUSER_ABREVIA));
    put("POLL_F", xb::Value(row.fecha));
    put("POLL_H", xb::Value(row.hora));
    // The number is taken while the new record is still the current one; write_session_row later
    // uses it to return to this row.
    row.recno = log->RecNo();
    // Read back as the table holds them (padded to the field widths).
    row.hora = data::field_text(log, "HORA");
    row.usuario = data::field_text(log, "USUARIO");
    if (t.field_pos("WS_HOST") > 0) row.ws_host = data::field_text(log, "WS_HOST");
  }
  return row;
}

bool write_logout(const SessionRow& row) {
  // Date and time are taken before the table is opened and the record locked, so a wait for either
  // does not shift the logout time.
  const xb::Date fecha = XDATE();
  const std::string hora = XTIME();
  return write_session_row(row, [&](const TableRef& log) {
    log->FieldPut("FECHA_SAL", xb::Value(fecha));
    log->FieldPut("HORA_SAL", xb::Value(hora));
  });
}

// The static is created on first use and shared by the whole process. Ingresar fills it after a
// login and empties it when the login fails.
std::optional<SessionRow>& session_log_row() {
  static std::optional<SessionRow> row;
  return row;
}

// Teardown starts by nulling the pointer behind alive_, which the subclassed handler was
// registered with, so its holders can tell that the frame is going. The windows and timers follow,
// and the toolbar is released last.
Principal::~Principal() {
  *alive_ = nullptr;
  // The windows live in the frame's MDI client: they go before it.
  ui::close_kept_windows();
  stop();
  // The callback stored by Init captures this frame. Left in place, it would be called on a
  // destroyed object when another window became active.
  ui::set_menu_set({});
  TOOLBAR = nullptr;
  // The shared global is cleared only if it still refers to this frame's strip; another toolbar
  // put there in the meantime is left alone.
  if (XTBARSELF == Toolbar) XTBARSELF.reset();
  Toolbar.reset();
}

bool Principal::Init() {
  Por_Salir = 0;
  Activo = 1;
  Do_Login = true;
  EXT_MODULO = module_extension(kModuleCode);
  ui::MDIFrameOptions o;
  o.class_name = kClassName;
  o.caption = frame_title(kModuleCode);
  o.std_icon = "MDIFRAMEICON";
  if (!MDIFrame::Init(o)) return false;
  XAPPHANDLE = hwnd;
  KORVANEL_APP = hwnd;
  read_mail_settings();
  read_system_parameters();

  const std::optional<LoginResult> login = Ingresar();
  // Ingresar has already asked for the process to end when it returns nothing. This return is
  // reached when end_process is overridden and comes back.
  if (!login) return false;
  ACT_USER = login->name;
  ACT_NEG = login->company;
  ACT_UID = XUSER_NUMBER.value_or(-1);
  name_user_settings(login->company, login->name);
  LOAD_TRADUCT(login->company);
  MenuSet(0, nullptr, login->name, login->company);
  // Every window asks for the bar of its context when it becomes active.
  ui::set_menu_set([this](ui::WDIAG& w) { MenuSet(w.nMenuContext, &w); });
  // The module's strip: the company selector and the user's abbreviation, and the cash-box
  // button of the module codes that keep boxes ("CHK" keeps none).
  Toolbar = std::make_shared<MToolBar>();
  const ModuleStrip strip = strip_of(module_code);
  // The globals are set only after the strip has been built. If that fails, Toolbar is dropped and
  // the session continues without one, so later code has to test the pointer.
  if (Toolbar->Init(*this, strip.strip, {}, strip.boxes)) {
    TOOLBAR = Toolbar.get();
    XTBARSELF = Toolbar;
    Toolbar->SETNEGOCIO(login->company);
  } else {
    Toolbar.reset();
  }
  CHECK_CAMBIO(hwnd, login->company);
  BORRAR_TEMPS();
  // These three messages go through WndProcPR because the framework's procedure answers them
  // before HandleMessage would see them.
  ui::subclass(hwnd, alive_, {WM_MENURBUTTONUP, WM_RBUTTONDOWN, WM_MENUSELECT},
               &Principal::WndProcPR);
  // Posting leaves the message in the queue until messages are next processed, so the first window
  // does not open in the middle of this setup.
  if (posts_first_window(module_code)) PostMessageA(hwnd, kMsgFirstWindow, 0, 0);

  StatusBar = std::make_unique<fw::QZ_StatusBar>();
  StatusBar->Init(hwnd);
  oStatusBar = StatusBar.get();
  if (Toolbar) Toolbar->show_user();
  UpdateClient();
  SetTimer(hwnd, kQuitTimer, kQuitTimerMs, nullptr);
  return true;
}

std::optional<LoginResult> Principal::Ingresar() {
  std::optional<LoginResult> login = Login();
  if (!login) {
    XREC_E_S.reset();
    session_log_row().reset();
    EXIT_LOGIN();
    return std::nullopt;
  }
  splash = std::make_unique<NEW_LOGO>(hwnd);
  if (splash->shown()) XWAITMILLISEC(NEW_LOGO::kPauseMs);
  {
    // An empty marker file is created when none can be opened for reading; an existing one keeps
    // its content. The temporary stream closes it again at the end of the statement.
    const std::string alive = PATH + "KORVANEL.ALV";
    if (!std::ifstream(alive)) std::ofstream{alive};
  }

  // The row is written before the password age is tested, so that a session ended by a refused
  // password change already has a row to close.
  const SessionRow row = append_session_row(login->user, computer_name());
  XREC_E_S = row.recno;
  session_log_row() = row;

  // A password older than its allowed days is changed now, or the session ends.
  if (password_expired(login->company, XDATE()) && ACT_CLAVE(login->company).Run() != 1) {
    // Exit is used here and not EXIT_LOGIN, because the session row exists by now and should
    // receive its logout time.
    Exit();
    return std::nullopt;
  }
  return login;
}

bool Principal::Salir() {
  if (ui::XMESSAGE_BOX(hwnd, "¿Desea salir de la aplicación?", "Cierre de Aplicación",
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return false;
  // With the default end_process this call does not return; the true below reaches OnClose only
  // when end_process is overridden.
  Exit();
  return true;
}

bool Principal::OnClose() {
  // Once Exit or EXIT_LOGIN has run, closing the window goes straight to the base class and does
  // not ask the exit question again.
  if (ended_) return MDIFrame::OnClose();
  if (!Salir()) return false;
  return MDIFrame::OnClose();
}

void Principal::LOGOUT_USER() {
  // Without a completed login there is no row and nothing is stamped. The result of write_logout
  // is not needed: a row that is no longer this session's stays untouched and the exit continues.
  if (XREC_E_S && session_log_row()) write_logout(*session_log_row());
  BORRAR_TEMPS();
}

std::optional<LRESULT> Principal::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // A timer message that arrives while a handler shows a dialog is not handled twice.
  if (InWndProc) return std::nullopt;
  // The guard covers every message, not just timers: what arrives while a handler is running is
  // not queued for later. A quit check lost that way is made up for by the next timer tick.
  InWndProc = true;
  // Each case must leave through break. The flag is cleared only after the switch, so a return
  // from inside it would make the frame ignore all later messages here.
  switch (nMsg) {
    case WM_NCACTIVATE: Activo = wParam ? 1 : 0; break;
    case WM_TIMER:
      if (wParam == 1) PostMessageA(hwnd, kMsgTimer1, 0, 0);
      if (wParam == kQuitTimer) PostMessageA(hwnd, kMsgQuitCheck, 0, 0);
      if (wParam == kDeadlineTimer) PostMessageA(hwnd, kMsgDeadline, 0, 0);
      break;
    case kMsgTimer1:
    case kMsgQuitCheck: CHECK_QUIT(); break;
    case kMsgDeadline: check_deadline(); break;
    case kMsgLockSession:
      if (!IsIconic(hwnd)) BLOQ_SESSION();
      break;
    case kMsgFirstWindow:
      if (const auto first = first_window(module_code)) {
        // The command is posted, so it runs after ShowWindow has minimised the frame for the
        // entries that ask for it.
        PostMessageA(hwnd, WM_COMMAND, first->command, 0);
        if (first->minimise) ShowWindow(hwnd, SW_MINIMIZE);
      }
      break;
    case kMsgPasswordAge:
      // The company switch asks again: an expired password is changed now or the session ends.
      if (password_expired(ACT_NEG, XDATE()) && ACT_CLAVE(ACT_NEG).Run() != 1) Exit();
      break;
    case kMsgCaptureOn:
    case kMsgCaptureOff:
      // 1030 and 1031 lie in the WM_USER range, whose numbers have no fixed meaning, so the
      // parameter 99 must match as well before capture is switched.
      if (lParam == kCaptureParam) capture = nMsg == kMsgCaptureOn;
      break;
    default: break;
  }
  InWndProc = false;
  return std::nullopt;
}

LRESULT Principal::WndProcPR(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam,
                                  LPARAM lParam) {
  if (nMsg == WM_MENUSELECT) on_menu_select(wParam, lParam);
  else on_right_click();
  // The framework handles the message between the two steps: the selected item is already recorded
  // by then, and the not-available text is written afterwards so that the framework's own help
  // does not replace it.
  const LRESULT result = ui::pass_on(nIndex, h, nMsg, wParam, lParam);
  if (nMsg == WM_MENUSELECT) say_why_not_available(wParam);
  return result;
}

// The framework's menu help answers the keyboard only; an item that is not built yet says so
// under the mouse as well, or a user pointing at a greyed item is never told why.
void Principal::say_why_not_available(WPARAM wParam) {
  const UINT flags = HIWORD(wParam);
  // For a popup entry the low word is a position and not an id, so it could match an unrelated
  // help entry. A closing menu reports flags of 0xFFFF, which include MF_POPUP, and stops here
  // too.
  if (!oStatusBar || !(flags & MF_MOUSESELECT) || (flags & (MF_POPUP | MF_SYSMENU))) return;
  const UINT item = LOWORD(wParam);
  for (const auto& e : aEVars.menu_help) {
    if (e.id == item && e.text == kNotYetAvailable) {
      oStatusBar->SetText(1, e.text, -1, 32);
      return;
    }
  }
}

void Principal::on_right_click() {
  if (!capture && XSUPERACCESS != 1) return;
  HMENU menu = GetMenu(hwnd);
  if (cual == 0 || !menu || GetMenuState(menu, cual, MF_BYCOMMAND) == UINT(-1)) return;
  // The click is turned into a marked selection that comes back through WndProcPR to
  // on_menu_select. The value 99 in lParam tells it from a real selection, where lParam is a menu
  // handle. The high word of wParam is zero, so say_why_not_available ignores it.
  PostMessageA(hwnd, WM_MENUSELECT, cual, kCaptureParam);
}

void Principal::on_menu_select(WPARAM wParam, LPARAM lParam) {
  if (!capture && XSUPERACCESS != 1) return;
  // A real selection ends after recording the item; only the marked message from on_right_click
  // goes on to act on it.
  cual = LOWORD(wParam);
  if (lParam != kCaptureParam) return;
  if (!capture) {
    // A supervisor's right click: the usage log of that item.
    if (const Opener* open = find_opener(kUsageLogAction))
      (*open)(OpenArgs{*this, GET_NEGOCIO(), ACT_USER, int(cual)});
    return;
  }
  Chequear(int(cual));
}

std::optional<LRESULT> Principal::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A menu's command (not an accelerator's, not a control's) while capturing marks the item.
  const bool from_menu = HIWORD(wParam) == 0 && lParam == 0;
  HMENU menu = GetMenu(hwnd);
  // Only ids found on the bar are intercepted. Any other command still reaches the base class
  // while capturing, and an intercepted one returns 0 without running its action.
  if (capture && from_menu && menu && GetMenuState(menu, LOWORD(wParam), MF_BYCOMMAND) != UINT(-1)) {
    Chequear(LOWORD(wParam));
    return 0;
  }
  return MDIFrame::OnCommand(wParam, lParam);
}

void Principal::Chequear(int id, std::optional<bool> state) {
  HMENU menu = hwnd ? GetMenu(hwnd) : nullptr;
  const UINT now = menu ? GetMenuState(menu, UINT(id), MF_BYCOMMAND) : UINT(-1);
  // A given state wins. Otherwise the mark on the bar is inverted, or the one in the rights when
  // the bar lacks the item. For a ticked item now & MF_CHECKED is 8, not 0, so checked becomes
  // false.
  const bool checked = state ? *state : now != UINT(-1) ? (now & MF_CHECKED) == 0 : !rights.GET_CHECKS(id);
  if (now != UINT(-1)) CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  // The rights are told even when the item is not on the bar, so the change does not depend on a
  // menu being present.
  rights.set_check(id, checked);
}

// This alters the present bar only; unlike Chequear, it records nothing in the rights.
void Principal::Sombrear(int id, bool grayed) {
  HMENU menu = hwnd ? GetMenu(hwnd) : nullptr;
  if (!menu || GetMenuState(menu, UINT(id), MF_BYCOMMAND) == UINT(-1)) return;
  EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
}

void Principal::CHECK_QUIT() {
  // Por_Salir becomes nonzero when the countdown starts. Without this test each later check would
  // set Time_Salir anew and keep pushing the deadline back.
  if (IN_CH_STRUC == 1 || Por_Salir != 0) return;
  const std::optional<std::string> flags = read_lock_file();
  if (!flags) return;
  // A leading '1' removes both exemptions, so for a locked module the branch below starts the
  // countdown for supervisors as well.
  if (!flags->empty() && (*flags)[0] == '1') {
    XNO_SALIR = 0;
    XSUPERACCESS = 0;
  }
  if (!locks_module(*flags, kModuleCode)) return;
  if (!warning) {
    warning = std::make_unique<ui::ALARM>();
    // If the window cannot be made, the pointer is emptied and the countdown still runs, only
    // without a visible warning.
    if (!warning->NEW()) warning.reset();
  }
  if (XNO_SALIR == 0 && XSUPERACCESS == 0) {
    if (warning)
      warning->PUT_TEXT(std::nullopt, "Debe salir del sistema en máximo 5 minutos!",
                        "Pasados los 5 minutos, el sistema automáticamente", "se cerrará.");
    Por_Salir = 1;
    SetTimer(hwnd, kDeadlineTimer, kDeadlineTimerMs, nullptr);
    // The start time is what check_deadline measures from; the 30-second timer merely decides how
    // often it looks.
    Time_Salir = tick_clock();
  } else if (!notified_) {
    if (warning)
      warning->PUT_TEXT(std::nullopt, "Se ha solicitado a todos los usuarios", "salir del Sistema.",
                        "En _su_ calidad de Supervisor, Ud. NO será obligado");
    notified_ = true;
  } else if (warning) {
    // At the first check after the notice the texts are blanked, so an exempt user sees it for one
    // interval of the quit timer, about a minute.
    warning->PUT_TEXT(std::nullopt, "", "", "");
  }
}

void Principal::check_deadline() {
  if (IN_CH_STRUC == 1) {
    KillTimer(hwnd, kDeadlineTimer);
    return;
  }
  if (XSUPERACCESS != 0 || Por_Salir != 1 || !Time_Salir) return;
  // Unsigned subtraction stays right when the tick count wraps: from 4294967000 to 299704 the
  // difference is 300000, which is no longer below the limit. The program then ends at the first
  // check at or past that point.
  if (tick_clock() - *Time_Salir < kForcedExitMs) return;
  // A posting in its transaction finishes first; the next check ends the program.
  if (XADSTRANS == 1) return;
  EXIT_LOGIN();
}

// The tests run in a fixed order: the session's own name, the account lock, then the password.
// Each failure returns before the failed-login counts are reset, so only a full success clears
// them.
LoginCheck Principal::Verif_Session(const std::string& name, const std::string& password) {
  data::ScopedTable users(data::find_user(XU_COMP, name));
  // Another user's password never unlocks this session.
  if (!users || data::field_text(users, "NOMBRE") != data::user_name_key(users->table(), uName))
    return refuse(XU_COMP, name, false, false, false);
  // A locked account is answered with End before the password is looked at, and BLOQ_SESSION then
  // closes the session.
  if (data::optional_field_number(users->table(), "BLOQUEADO") == 1) {
    ui::XMESSAGE_BOX(hwnd, "Ud. tiene temporalmente bloqueado el Acceso al Sistema", "ERROR", 0);
    return LoginCheck::End;
  }
  const bool supervisor = data::field_number(users, "SUPERVISOR") == 1;
  const bool scrambled = data::optional_field_number(users->table(), "ADASIPA") == 1;
  if (!password_matches(password, data::field_text(users, "PASSWORD"), scrambled))
    return refuse(XU_COMP, name, true, true, supervisor);
  // As at the login, a plain stored password does not stay plain.
  if (users->table().field_pos("ADASIPA") > 0) {
    const TableRef& uref = users;
    scramble_plain(uref, XU_COMP);
  }
  reset_failed_logins(XU_COMP, name);
  xCount = 0;
  return LoginCheck::Ok;
}

namespace {

// Controls of "BLOQ_SESSION".
enum SessionLockControl : int { kLockName = 500, kLockPassword = 501 };
// The dialog needs its own timer: when HandleMessage opens it, InWndProc is set and the frame's
// deadline messages are ignored until it closes. The id 1 belongs to the dialog's window and does
// not clash with the frame's timers.
constexpr UINT kLockDeadlineTimer = 1;
constexpr UINT kLockDeadlineMs = 30000;

// XAPP_IN_MESSAGETIME for the dialog's life; the activity time starts again after it.
class InSessionLock {
 public:
  InSessionLock() { XAPP_IN_MESSAGETIME = 1; }
  ~InSessionLock() {
    XAPP_IN_MESSAGETIME = 0;
    XAPP_LAST_MESSAGETIME = GetTickCount();
  }
  // Copying is ruled out because a copy's destructor would end the state while the dialog is still
  // open.
  InSessionLock(const InSessionLock&) = delete;
  InSessionLock& operator=(const InSessionLock&) = delete;
};

}  // namespace

void Principal::BLOQ_SESSION() {
  InSessionLock open;
  enum { kContinue = 1, kEnd = 2 };
  const std::int32_t end = ui::DIALOG_BOX(
      GetModuleHandleA(nullptr), "BLOQ_SESSION", [this](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
        switch (m) {
          case WM_INITDIALOG:
            xCount = 0;  // the attempts of this dialog
            SetDlgItemTextA(h, kLockName, xb::rtrim(uName).c_str());
            SetTimer(h, kLockDeadlineTimer, kLockDeadlineMs, nullptr);
            SetFocus(GetDlgItem(h, kLockPassword));
            // Returning 0 tells the dialog manager to keep the focus just set on the password
            // field; a nonzero value would let it choose the default control.
            return 0;
          case WM_TIMER:
            // This can end the program while the dialog is still on screen, once the five minutes
            // have passed.
            if (w == kLockDeadlineTimer) check_deadline();
            return 1;
          case WM_COMMAND: {
            if (LOWORD(w) == IDCANCEL) {
              if (ui::XMESSAGE_BOX(h, "Realmente desea salir de KORVANEL?", "Advertencia",
                                   MB_OKCANCEL) == IDOK)
                EndDialog(h, kEnd);
              return 1;
            }
            if (LOWORD(w) != IDOK) return 0;
            char name[64] = {}, password[64] = {};
            GetDlgItemTextA(h, kLockName, name, sizeof name);
            GetDlgItemTextA(h, kLockPassword, password, sizeof password);
            const LoginCheck check = Verif_Session(name, password);
            // A plain memset on an array that is not read again may be dropped by the optimiser;
            // SecureZeroMemory is not.
            SecureZeroMemory(password, sizeof password);
            // A result other than Ok or End closes nothing, so the dialog stays up for another
            // attempt.
            if (check == LoginCheck::Ok) EndDialog(h, kContinue);
            if (check == LoginCheck::End) EndDialog(h, kEnd);
            return 1;
          }
          case WM_DESTROY: KillTimer(h, kLockDeadlineTimer); return 0;
        }
        return 0;
      });
  // Anything but kContinue ends the session. The ended_ test avoids a second EXIT_LOGIN when the
  // deadline check has already run one from inside the dialog.
  if (end != kContinue && !ended_) EXIT_LOGIN();
}

void Principal::AboutBox() {
  enum AboutControl : int { kUser = 300, kVersionText = 301, kSeries = 302 };
  // The user's full name (USUARIO); the login name when the row is gone.
  std::string full_name = ACT_USER;
  {
    // The enclosing block ends before the dialog opens, so the user table is not held while the
    // box is on screen. The name is copied into full_name, which the dialog procedure can refer to
    // because the box is modal.
    data::ScopedTable users(data::find_user(ACT_NEG, ACT_USER));
    if (users) full_name = data::field_text(users, "USUARIO");
  }
  ui::DIALOG_BOX(GetModuleHandleA(nullptr), "ACERCA_DE",
                 [&full_name](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
                   if (m == WM_INITDIALOG) {
                     SetDlgItemTextA(h, kUser, xb::rtrim(full_name).c_str());
                     SetDlgItemTextA(h, kVersionText, kVersion);
                     SetDlgItemTextA(h, kSeries, "Serie Korvanel");
                     return 1;
                   }
                   if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
                     EndDialog(h, 1);
                     return 1;
                   }
                   return 0;
                 });
}

void Principal::ADS_xINFO() {
  // The server is asked only when the program runs on the ADSCDX driver. Another driver and a
  // server without an answer both end in the same message.
  const auto info = DEF_RDD == "ADSCDX" ? tableserver::management_info(XADSDIRECTORY) : std::nullopt;
  if (!info) {
    ui::XMESSAGE_BOX(hwnd, "Servidor Advantage no disponible...", "", 0);
    return;
  }
  ui::XMESSAGE_BOX(hwnd,
                   "Sesiones: " + std::to_string(info->sessions) + "\rServer Versión: " +
                       info->version + "\rLocking Scheme: " +
                       (info->proprietary_locking ? "Propietario" : "Compatible") +
                       "\rRecord Cache: " + std::to_string(XADSCACHERECORDS),
                   "Versión Advantage Database Server", 0);
}

// Both exit paths and the destructor call this, so it must bear being run twice: killing a stopped
// timer merely fails, resetting an empty pointer does nothing, and IsWindow covers a window
// already destroyed.
void Principal::stop() {
  if (hwnd && IsWindow(hwnd)) {
    KillTimer(hwnd, kQuitTimer);
    KillTimer(hwnd, kDeadlineTimer);
  }
  warning.reset();
  splash.reset();
}

// The order matters: timers stop first so that no new check starts, and the logout is written
// before close_all because it still needs the tables. Setting ended_ then lets OnClose skip its
// question.
void Principal::Exit() {
  stop();
  LOGOUT_USER();
  ended_ = true;
  // Every table is written and closed before the process goes.
  XDUMMYADSTABLE.reset();
  data::workspace().close_all();
  end_process(0);
}

// Serves the failed login, the passed deadline and the lock dialog that was not satisfied. It also
// skips BORRAR_TEMPS, so the temporary files are not cleared on this path.
void Principal::EXIT_LOGIN() {
  stop();
  ended_ = true;
  XDUMMYADSTABLE.reset();
  data::workspace().close_all();
  end_process(0);
}

// ExitProcess does not unwind the stack, so destructors of objects in the calling functions do not
// run. Whatever has to be written or closed must be done before this call.
void Principal::end_process(int code) { ExitProcess(UINT(code)); }

}  // namespace shell
