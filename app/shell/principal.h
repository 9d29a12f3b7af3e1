#pragma once
// Principal: the program's multiple-document frame and the session's central object. Its
// initialisation logs the user in, writes the session's LOG_E_S row, enforces password ageing,
// lays out the status bar, loads the company's captions, reminds of stale rates and clears the
// temporary tables; its exit paths write the logout time into that same row. It keeps the
// user's rights on the menu items, rebuilds the menu bar whenever a window becomes active or
// the company changes, and holds the toolbar strip with the company selector.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/login.h"
#include "app/shell/menu_bar.h"
#include "app/shell/module_toolbar.h"
#include "app/shell/rights.h"
#include "app/shell/splash.h"
#include "core/data/tables.h"
#include "core/framework/statusbar.h"
#include "core/ui/app.h"
#include "core/ui/menus.h"
#include "core/ui/wait.h"
#include "core/ui/wdiag.h"
#include "platform/xbase/value.h"

namespace shell {

// The session's row of LOG_E_S as it was written, to find it again before writing into it.
struct SessionRow {
  std::uint32_t recno = 0;
  xb::Date fecha;
  std::string hora;
  std::string ws_host;
  std::string usuario;
};

// Whether LOG_E_S's current record is still the session's row (another workstation's pack or
// repair may have put a different row at that number).
bool is_session_row(const TableRef& log, const SessionRow& row);

// Writes the logout (or error) fields into the session's row under its lock, only when the row
// at XREC_E_S is still this session's; whether it wrote.
bool write_session_row(const SessionRow& row, const std::function<void(const TableRef&)>& write);

// Appends a session's LOG_E_S row at login (the user code the login returned, the computer's
// name) and answers it as the table holds it.
SessionRow append_session_row(const std::string& user, const std::string& host);

// Writes the logout date and time into the session's row, only while it is still the
// session's; whether it wrote.
bool write_logout(const SessionRow& row);

// The session's LOG_E_S row once the login wrote it (the logout and the error handler write
// into it).
std::optional<SessionRow>& session_log_row();

class Principal : public ui::MDIFrame, public UserLogin {
 public:
  static constexpr const char* kClassName = "KORVANEL32";
  static constexpr UINT kQuitTimer = 2;
  static constexpr UINT kQuitTimerMs = 60000;

  ~Principal() override;

  // Creates the frame, logs the user in and builds what the session needs; false when the frame
  // could not be made. A login that fails ends the program (EXIT_LOGIN).
  bool Init();

  // Login, session row, password ageing; the login's result, or none after EXIT_LOGIN.
  std::optional<LoginResult> Ingresar();
  // The user's close request: the exit question; false when the program stays.
  bool Salir();
  // Normal end: logout time, temporary files, the process ends with code 0.
  void Exit();
  // End without a logout time.
  void EXIT_LOGIN();
  // Writes FECHA_SAL and HORA_SAL into the session's row (when it still is the session's).
  void LOGOUT_USER();

  bool OnClose() override;
  // The session lock "BLOQ_SESSION": the session's user gives the password again.
  void BLOQ_SESSION();
  // Checks the lock dialog's name and password: only the session's own user, and not a locked
  // account, may go on.
  LoginCheck Verif_Session(const std::string& name, const std::string& password);
  static constexpr UINT kMsgLockSession = 2223;

  // The frame's own messages: the timers, the lock-file check and the forced-exit deadline.
  std::optional<LRESULT> HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;

  // "Acerca de...": the user's name, the version and the series; "&Ok" closes it.
  void AboutBox();
  static constexpr const char* kVersion = "3.2.01 (30/04/2008)";

  // The table server's state in one message (or that there is none).
  void ADS_xINFO();

  // The lock-file check (every 60 seconds): warns, and starts the 5 minutes of a user who must
  // leave.
  void CHECK_QUIT();
  // The forced-exit deadline (every 30 seconds): 5 minutes after the warning the program ends
  // without a logout time, once no transaction is running.
  void check_deadline();

  // Frame messages.
  static constexpr UINT kMsgTimer1 = 2215, kMsgQuitCheck = 2216, kMsgDeadline = 2217;
  static constexpr UINT kDeadlineTimer = 3;
  static constexpr UINT kDeadlineTimerMs = 30000;
  static constexpr DWORD kForcedExitMs = 300000;
  // The tick count the forced exit measures with (tests put their own).
  std::function<DWORD()> tick_clock = [] { return GetTickCount(); };

  // The first window a sibling module code opens at start (message 2219): the menu command
  // posted to the frame, and whether the frame is minimised then.
  struct FirstWindow {
    UINT command;
    bool minimise;
  };
  static std::optional<FirstWindow> first_window(const std::string& module_code);
  // Whether the frame posts 2219 to itself at start for that code.
  static bool posts_first_window(const std::string& module_code);
  static constexpr UINT kMsgFirstWindow = 2219, kMsgPasswordAge = 2220;
  // The module code the frame runs as (what 2219 opens depends on it).
  std::string module_code = kModuleCode;

  // Capture mode (between 1030 and 1031 with lParam 99, sent by the rights administration): a
  // right click on a menu item toggles its check mark.
  // While capturing, every click on an item of the bar, left or right, toggles its check mark
  // and runs nothing, and the bar is built with the items of the rights' range ungreyed.
  static constexpr UINT kMsgCaptureOn = 1030, kMsgCaptureOff = 1031;
  static constexpr LPARAM kCaptureParam = 99;
  bool capture = false;
  UINT cual = 0;  // the menu item selected last
  std::optional<LRESULT> OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The check mark of item `id` of the bar: toggled without `state`, else set; for ids 2000 to
  // 7000 the mark is kept in the check vector too (the bar is rebuilt from it).
  void Chequear(int id, std::optional<bool> state = std::nullopt);
  // Greys or ungreys item `id` of the bar (nothing when the bar has none).
  void Sombrear(int id, bool grayed);

  // The frame title of a module code ("" for an unknown one) and its EXT_MODULO ("XXX").
  static std::string frame_title(const std::string& module_code);
  static std::string module_extension(const std::string& module_code);

  // --- menus and rights
  // Rebuilds the menu bar: "&Archivo", "Editar" with the operations of `window` for menu
  // context `context` (0: none), the module's popups, "Ventanas" and "Acerca de". A company
  // given becomes ACT_NEG; a user given has the rights loaded first.
  void MenuSet(int context = 0, ui::WDIAG* window = nullptr,
               const std::optional<std::string>& user = std::nullopt,
               const std::optional<std::string>& company = std::nullopt);
  // Loads the rights of `user` (a login name) in ACT_NEG.
  void LOAD_DERECHOS(const std::string& user, const RightsOptions& options = {});
  bool GET_RIGHTS(int id) const { return rights.GET_RIGHTS(id); }
  bool GET_CHECKS(int id) const { return rights.GET_CHECKS(id); }
  // What every item's action runs: nothing without the right of `right_id` or for a window not
  // built yet; else the window is opened with the toolbar's company (DO_ACTION keeps the id for
  // the usage log).
  void run_item(const std::string& action, int id, int right_id);
  // An "Editar" entry: the window's method, only with the right of `right_id` and while the
  // window lives.
  void run_method(const std::weak_ptr<ui::WDIAG*>& window, const std::string& method, int id,
                  int right_id);
  // The company the toolbar shows (ACT_NEG without a toolbar).
  std::string GET_NEGOCIO();
  MenuRights rights;
  std::shared_ptr<ui::WMenu> menu_bar;
  bool No_Neg = false;
  std::shared_ptr<MToolBar> Toolbar;  // XTBARSELF while the frame lives

  std::string ACT_USER;  // the login name the rights were loaded for
  std::string ACT_NEG;
  int ACT_UID = -1;
  bool Do_Login = true;
  int Por_Salir = 0;
  int Activo = 1;
  std::optional<DWORD> Time_Salir;  // tick count of a warning to a user who must leave
  bool InWndProc = false;
  std::unique_ptr<ui::ALARM> warning;  // the lock file's warning window
  std::unique_ptr<fw::QZ_StatusBar> StatusBar;
  std::unique_ptr<NEW_LOGO> splash;

 protected:
  // How the program ends (tests record it instead).
  virtual void end_process(int code);

 private:
  void stop();
  void on_menu_select(WPARAM wParam, LPARAM lParam);
  void on_right_click();
  void say_why_not_available(WPARAM wParam);
  void append_popup(const BarPopup& popup);
  void append_lines(const std::vector<BarLine>& lines);
  void append_context(int context, ui::WDIAG* window);
  std::optional<int> auto_id_base_;  // the first automatic id of the bar
  // The frame's own handler of the menu's right clicks and selections, which the framework's
  // procedure answers before HandleMessage.
  LRESULT WndProcPR(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam);
  std::shared_ptr<Principal*> alive_ = std::make_shared<Principal*>(this);
  bool ended_ = false;
  bool notified_ = false;  // an exempt user or supervisor has had the notice
};

}  // namespace shell
