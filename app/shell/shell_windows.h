// The shell's windows as its menu items open them: each opens the window in the frame's MDI
// client and keeps it until it closes (core/ui/kept_windows.h); the window, or null when it could not
// open. The company and user are those the frame passes to every window it opens.
#pragma once

#include <string>

#include "core/ui/wdiag.h"

namespace shell {

// "Acceso Fecha / Hora" (menu item 4660).
ui::WDIAG* open_FEC_HORA(const std::string& company, int user);
// "email del Usuario" (menu item 4696).
ui::WDIAG* open_U_EMAIL(const std::string& company, int user);
// "Accesos Registrados" of a menu item (a supervisor's right click on the item).
ui::WDIAG* open_LOG_DIAG(int menu_id);
// "Log de Errores Registrados" (2588), "Log de Entradas y Salidas" (2590), "Rollbacks
// Transaccionales Efectuados" (4146).
ui::WDIAG* open_VIEW_ERRORS();
ui::WDIAG* open_VIEW_E_S();
ui::WDIAG* open_VIEW_ROLLBACK();

}  // namespace shell
