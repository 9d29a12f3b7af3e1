#include "app/shell/startup.h"

#include "app/shell/principal.h"
#include "core/ui/wdialog.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ModalScript;

class StartupTest : public shelltest::ShellTest {};

TEST_F(StartupTest, RunsItsStepsInOrderAndOpensTheFrameMaximised) {
  std::string driver_at_login;
  {
    shelltest::TestFrame frame;
    frame.ini_file = ini_;
    ModalScript script([&] {
      HWND dlg = shelltest::find_login_dialog();
      if (!dlg) return false;
      driver_at_login = DEF_RDD;
      SetDlgItemTextA(dlg, 500, "SUPERVISOR");
      SetDlgItemTextA(dlg, 501, "CLAVE1");
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    ASSERT_EQ(shell::run_startup(frame, folder_->str(), false), 0);
    EXPECT_EQ(shell::startup_trace(),
              (std::vector<std::string>{"globals", "error handler", "settings", "path", "tables", "remote session",
                                        "frame", "shown", "dates"}));
    // The tables were set up before the login opened any.
    EXPECT_EQ(driver_at_login, "DBFCDX");
    EXPECT_EQ(PATH, folder_->str());
    EXPECT_TRUE(IsZoomed(frame.hwnd));
    EXPECT_FALSE(GetWindowLongA(frame.hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(frame.ends.empty());
    // The usage log is behind the dialog library's log of opened windows.
    ui::NEW_LOG_DIAG("CHEQUES");
    {
      data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
      EXPECT_EQ(log->LastRec(), 1u);
    }
    ui::set_dialog_log(nullptr);
    // The MDI client fills the maximised frame's width above the status bar.
    RECT client{}, mdi{}, bar{};
    GetClientRect(frame.hwnd, &client);
    GetWindowRect(frame.hMDIClient, &mdi);
    GetWindowRect(frame.StatusBar->hWnd, &bar);
    EXPECT_GE(mdi.right - mdi.left, client.right - 8);
    EXPECT_GE(mdi.bottom, bar.top - 8);
  }
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
