/*
 * Runs the start-up sequence against a temporary folder of tables: once through to the finished
 * main frame, then once for each damaged table. The login and error windows are modal, so each
 * test gives a ModalScript a callback that returns false until the window it waits for has been
 * dealt with. What the callback captures is checked after run_startup returns. Process-wide hooks
 * are reset by hand and leftover WM_QUIT messages are drained, because either would reach into the
 * next case or test.
 */
#include "app/shell/startup.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/error_handler.h"
#include "app/shell/principal.h"
#include "core/data/messages.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/types.h"
#include "platform/dbf/workarea.h"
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
      // Sampled while the login is open, because the value after start-up returns would say
      // nothing about the order.
      driver_at_login = DEF_RDD;
      SetDlgItemTextA(dlg, 500, "SUPERVISOR");
      SetDlgItemTextA(dlg, 501, "CLAVE1");
      SetFocus(GetDlgItem(dlg, 501));
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);
      return true;
    });
    ASSERT_EQ(shell::run_startup(frame, folder_->str(), false), 0);
    // The whole vector is compared, so a missing, extra or swapped step fails the test.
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
      // The count of 1 is the CHEQUES call alone; the windows start-up opened itself, the login
      // among them, left no row.
      data::ScopedTable log(USE(nullptr, "LOG_DIAG"));
      EXPECT_EQ(log->LastRec(), 1u);
    }
    // The hook is process-wide, so left in place it would log the windows of later tests to this
    // test's table.
    ui::set_dialog_log(nullptr);
    // The MDI client fills the maximised frame's width above the status bar.
    RECT client{}, mdi{}, bar{};
    // Client coordinates start at 0, so client.right is already a width, while the other two
    // rectangles are in screen coordinates. That is why a width is compared with a width and a
    // bottom with a top, each with 8 pixels to spare.
    GetClientRect(frame.hwnd, &client);
    GetWindowRect(frame.hMDIClient, &mdi);
    GetWindowRect(frame.StatusBar->hWnd, &bar);
    EXPECT_GE(mdi.right - mdi.left, client.right - 8);
    EXPECT_GE(mdi.bottom, bar.top - 8);
  }
  // A WM_QUIT still queued once the frame is gone would end the first message loop of the next
  // test.
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The error window while it is open.
HWND find_error_window() {
  // "#32770" is the system's class for dialogs. The thread check rules out a window with the same
  // title that belongs to another process or thread.
  HWND h = FindWindowA("#32770", "ERROR DE SISTEMA");
  return h && GetWindowThreadProcessId(h, nullptr) == GetCurrentThreadId() ? h : nullptr;
}

// An error in start-up, after the error handler is in place, reaches it: its window opens, the
// ERROR row is written with the steps the error passed through, and "Salir" ends the program;
// start-up answers 1 and nothing ends through std::terminate.
TEST_F(StartupTest, AnErrorInStartUpReachesTheErrorHandler) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& bases)> spoil;
    const char* step;  // a step the report names
  };
  const Case cases[] = {
      {"the captions' table is missing",
       [](const std::filesystem::path& bases) {
         for (const char* f : {"TRADUCT.DBF", "TRADUCT.CDX", "TRADUCT.FPT"}) std::filesystem::remove(bases / f);
       },
       "Called from Abrir tabla TRADUCT\r\n"},
      {"the session log lacks a field the login writes",
       [](const std::filesystem::path& bases) {
         for (const char* f : {"LOG_E_S.DBF", "LOG_E_S.CDX", "LOG_E_S.FPT"}) std::filesystem::remove(bases / f);
         // The table can still be opened, but it has only a date and a time, so the failure comes
         // at the login's write.
         dbf::Workspace::create((bases / "LOG_E_S.DBF").string(), {{"FECHA", 'D', 8, 0, 0}, {"HORA", 'C', 8, 0, 0}});
       },
       "Called from Tabla LOG_E_S\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    c.spoil(folder_->path() / "BASES");
    data::MessageRecorder messages;  // a missing table's own message
    std::vector<int> ends;
    // Records the exit code instead of ending the test process.
    const shell::ProcessEnd previous = shell::set_process_end([&](int code) { ends.push_back(code); });
    bool window_seen = false;
    std::string report;
    int result = -1;
    {
      shelltest::TestFrame frame;
      frame.ini_file = ini_;
      bool logged_in = false;
      ModalScript script([&] {
        // The error window is looked for only after the login's OK has been sent, so a new case
        // must fail after that point. An earlier error would leave its window unanswered.
        if (!logged_in) {
          if (HWND dlg = shelltest::find_login_dialog()) {
            SetDlgItemTextA(dlg, 500, "SUPERVISOR");
            SetDlgItemTextA(dlg, 501, "CLAVE1");
            SetFocus(GetDlgItem(dlg, 501));
            SendMessageA(dlg, WM_COMMAND, IDOK, 0);
            logged_in = true;
          }
          return false;
        }
        HWND error = find_error_window();
        if (!error) return false;
        window_seen = true;
        // The report is copied before the leave button is pressed, since the control's text goes
        // with the window.
        char text[4096] = {};
        GetDlgItemTextA(error, shell::ERROR_SPEC::kReport, text, sizeof text);
        report = text;
        SendMessageA(error, WM_COMMAND, MAKEWPARAM(shell::ERROR_SPEC::kLeave, BN_CLICKED), 0);
        return true;
      });
      result = shell::run_startup(frame, folder_->str(), false);
    }
    // Reset before the assertions: a failing ASSERT returns at once and would leave a hook that
    // refers to this iteration's dead vector.
    shell::set_process_end(previous);
    wb::set_dispatch_error_handler(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(window_seen);
    // One element means that the program was ended once, with code 1.
    EXPECT_EQ(ends, std::vector<int>{1});
    EXPECT_NE(report.find(c.step), std::string::npos) << report;
    data::ScopedTable errors(USE(nullptr, "ERROR"));
    ASSERT_EQ(errors->LastRec(), 1u);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
}

}  // namespace
