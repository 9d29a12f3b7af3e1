#include "app/shell/shell_windows.h"

#include "app/shell/clock_switch.h"
#include "app/shell/kept_windows.h"
#include "core/ui/u_email.h"

namespace shell {

ui::WDIAG* open_FEC_HORA(const std::string& company, int user) { return open_kept<FEC_HORA>(company, user); }

ui::WDIAG* open_U_EMAIL(const std::string& company, int user) { return open_kept<ui::U_EMAIL>(company, user); }

}  // namespace shell
