#include "app/shell/startup.h"

#include <exception>

#include "app/shell/error_handler.h"
#include "app/shell/principal.h"
#include "app/shell/usage_log.h"
#include "core/data/session.h"
#include "core/data/table_session.h"
#include "core/data/waits.h"
#include "core/print/grid_export_window.h"
#include "core/ui/msgbox.h"
#include "core/ui/toolbar.h"
#include "core/winbridge/types.h"
#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"

namespace shell {

namespace {

void step(const char* name) { startup_trace().push_back(name); }

constexpr int kFadeEnd = 250;

void show_frame(HWND frame) {
  if (!ui::fading_allowed()) {
    ShowWindow(frame, SW_SHOWMAXIMIZED);
    return;
  }
  const LONG_PTR ex = GetWindowLongPtrA(frame, GWL_EXSTYLE);
  SetWindowLongPtrA(frame, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  SetLayeredWindowAttributes(frame, 0, 0, LWA_ALPHA);
  ShowWindow(frame, SW_SHOWMAXIMIZED);
  for (int alpha = 0; alpha <= kFadeEnd; alpha += ui::kFadeStep) {
    SetLayeredWindowAttributes(frame, 0, BYTE(alpha), LWA_ALPHA);
    XWAITMILLISEC(1);
  }
  SetWindowLongPtrA(frame, GWL_EXSTYLE, ex & ~WS_EX_LAYERED);
  RedrawWindow(frame, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// An error that ends start-up goes to the run-time error handler as an error of any window
// would: a step that was ended after its own message (a missing table) as the error that
// start-up could not be finished.
void startup_failed(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const xb::Break&) {
    wb::report_dispatch_error(std::make_exception_ptr(
        xb::Error(0, "BANCOS", 0, "MAIN", "El programa no pudo iniciarse")));
  } catch (...) {
    wb::report_dispatch_error(std::current_exception());
  }
}

// Steps 3 to 14; false when start-up ends without an error (the server not found, no frame).
bool start(Principal& frame, const std::string& folder) {
  xb::settings().deleted = true;
  step("settings");
  PATH = folder;
  step("path");
  if (data::start_table_session(PATH + "KORVANEL.INI") == data::TableSessionStart::ServerNotFound)
    return false;
  step("tables");
  XREMOTE_SESSION = GetSystemMetrics(SM_REMOTESESSION);
  step("remote session");
  XLOGOFILE = "GRUMSIPE.BMP";
  install_usage_log();
  if (!frame.Init()) return false;
  step("frame");
  show_frame(frame.hwnd);
  // The client area between the toolbar's place and the status bar, at the maximised size.
  frame.UpdateClient();
  step("shown");
  frame.splash.reset();
  frame.lUseNoEditColor = false;
  frame._NetworkRefresh(false);
  frame._Set_CutTextMode(true);
  xb::settings().date_format = "dd/mm/yy";
  xb::settings().epoch = 1980;
  xb::settings().century = false;
  step("dates");
  return true;
}

}  // namespace

std::vector<std::string>& startup_trace() {
  static std::vector<std::string> trace;
  return trace;
}

int run_startup(Principal& frame, const std::string& folder, bool run_loop) {
  startup_trace().clear();
  data::reset_session_globals();
  step("globals");
  ERRORSYS();
  step("error handler");
  try {
    if (!start(frame, folder)) return 1;
  } catch (...) {
    startup_failed(std::current_exception());
    return 1;
  }
  return run_loop ? frame.Exec22() : 0;
}

int MAIN() {
  // Every box of the layers below takes the program's one message-box road.
  ui::MessagesThroughMessageBox boxes;
  // "Exportar a Excel" of every list's menu opens the export window.
  ui::ScopedGridExport grid_export(prn::DBF_OB::exporter());
  Principal frame;
  return run_startup(frame, data::program_folder(), true);
}

}  // namespace shell
