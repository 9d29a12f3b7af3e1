/*
 * Hands each menu opener on to ui::open_kept with the window's class as template argument and the
 * caller's arguments unchanged: company and user for two windows, a menu item id for LOG_DIAG,
 * none for the last three.
 */
#include "app/shell/shell_windows.h"

#include "app/shell/clock_switch.h"
#include "core/ui/kept_windows.h"
#include "app/shell/log_viewers.h"
#include "core/ui/u_email.h"

namespace shell {

ui::WDIAG* open_FEC_HORA(const std::string& company, int user) { return ui::open_kept<FEC_HORA>(company, user); }

ui::WDIAG* open_U_EMAIL(const std::string& company, int user) { return ui::open_kept<ui::U_EMAIL>(company, user); }

ui::WDIAG* open_LOG_DIAG(int menu_id) { return ui::open_kept<LOG_DIAG>(menu_id); }

ui::WDIAG* open_VIEW_ERRORS() { return ui::open_kept<VIEW_ERRORS>(); }

ui::WDIAG* open_VIEW_E_S() { return ui::open_kept<VIEW_E_S>(); }

ui::WDIAG* open_VIEW_ROLLBACK() { return ui::open_kept<VIEW_ROLLBACK>(); }

}  // namespace shell
