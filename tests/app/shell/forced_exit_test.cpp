/*
 * Drives a logged-in frame through the forced exit that a lock file brings on, with now_ in place
 * of the system's tick count. Each test logs in, writes the lock file, ticks the quit timer so
 * that the frame notices it, moves now_ forward and ticks the deadline timer, then reads the
 * result from frame_->ends. The order counts: the limit runs from the now_ at which the quit timer
 * ticked.
 */
#include "app/shell/principal.h"

#include "core/data/transactions.h"
#include "core/ui/handles.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using shelltest::ModalScript;

class ForcedExitTest : public shelltest::FrameTest {
 public:
  void log_in(const std::string& name) {
    // The clock reads now_ at each call, so moving now_ is enough to let time pass.
    FrameTest::log_in(name, [this](shelltest::TestFrame& f) { f.tick_clock = [this] { return now_; }; });
  }
  // The frame's timer ticks as the system would send them.
  void tick(UINT timer) {
    SendMessageA(frame_->hwnd, WM_TIMER, timer, 0);
    // Messages posted to the frame are still queued when SendMessageA returns; those from 2215 to
    // 2217 are delivered here so that their effects are there for the caller's checks.
    MSG m;
    while (PeekMessageA(&m, frame_->hwnd, 2215, 2217, PM_REMOVE)) DispatchMessageA(&m);
  }
  std::string warning_line(int n) {
    return frame_->warning ? ui::window_text(GetDlgItem(frame_->warning->hwnd, -n)) : "<none>";
  }
  DWORD now_ = 1000000;
};

TEST_F(ForcedExitTest, LockFileWarnsAndEndsTheSessionFiveMinutesLater) {
  struct Case {
    const char* name;
    const char* user;
    const char* flags;
    std::string line2;
    bool ends;
  };
  const Case cases[] = {
      {"a clerk must leave", "AUXILIAR", "0000100000000000", "Debe salir del sistema en máximo 5 minutos!", true},
      {"a supervisor only gets the notice", "SUPERVISOR", "0000100000000000",
       "Se ha solicitado a todos los usuarios", false},
      {"character 1 forces supervisors out too", "SUPERVISOR", "1000100000000000",
       "Debe salir del sistema en máximo 5 minutos!", true},
      {"another module's lock", "AUXILIAR", "0010000000000000", "<none>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rebuild();
    log_in(c.user);
    write_lock_file(c.flags);
    tick(shell::Principal::kQuitTimer);
    EXPECT_EQ(warning_line(2), c.line2);
    // One millisecond inside the limit; the next step of 1 reaches it exactly, and that is already
    // enough to end the session.
    now_ += shell::Principal::kForcedExitMs - 1;
    tick(shell::Principal::kDeadlineTimer);
    EXPECT_TRUE(frame_->ends.empty());
    now_ += 1;
    tick(shell::Principal::kDeadlineTimer);
    EXPECT_EQ(frame_->ends, c.ends ? std::vector<int>{0} : std::vector<int>{});
    // No logout time: the forced exit leaves the session row open.
    data::ScopedTable log(USE(nullptr, "LOG_E_S"));
    log->GoTo(1);
    EXPECT_TRUE(log->FieldGet("FECHA_SAL").date().empty());
  }
}

TEST_F(ForcedExitTest, WaitsForARunningTransaction) {
  log_in("AUXILIAR");
  write_lock_file("0000100000000000");
  tick(shell::Principal::kQuitTimer);
  now_ += shell::Principal::kForcedExitMs;
  ASSERT_TRUE(START_TRANSACTION(2));
  tick(shell::Principal::kDeadlineTimer);
  EXPECT_TRUE(frame_->ends.empty());
  // The overdue tick left the transaction open; the exit comes with the first tick after it has
  // ended.
  EXPECT_EQ(XADSTRANS, 1);
  ASSERT_TRUE(END_TRANSACTION());
  tick(shell::Principal::kDeadlineTimer);
  EXPECT_EQ(frame_->ends, std::vector<int>{0});
}

TEST_F(ForcedExitTest, SuspendedWhileStructuresChange) {
  log_in("AUXILIAR");
  write_lock_file("0000100000000000");
  IN_CH_STRUC = 1;
  tick(shell::Principal::kQuitTimer);
  EXPECT_EQ(frame_->Por_Salir, 0);
  IN_CH_STRUC = 0;
  tick(shell::Principal::kQuitTimer);
  EXPECT_EQ(frame_->Por_Salir, 1);
  // The countdown is already running here, so this shows that a structure change holds back an
  // overdue exit too.
  IN_CH_STRUC = 1;
  now_ += shell::Principal::kForcedExitMs;
  tick(shell::Principal::kDeadlineTimer);
  EXPECT_TRUE(frame_->ends.empty());
}

}  // namespace
