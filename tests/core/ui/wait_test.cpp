/*
 * Checks the progress window and the alarm window by reading the text of their lines, with a fake
 * clock in place of the real one. The fixture installs that clock after the frame is up and puts
 * the former one back before the frame goes. Tests move the time by setting a global and then send
 * the timer message themselves or pump until the real timer fires. Posted marker messages show
 * when an update of the texts also pumps the queue.
 */
#include "core/ui/wait.h"

#include <gtest/gtest.h>

#include "core/ui/handles.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

double fake_now = 1000;
double fake_clock() { return fake_now; }

class WaitTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    // Every test starts at 1000, so a window made by NEW counts its elapsed time from there.
    fake_now = 1000;
    previous_ = ui::set_wait_clock(&fake_clock);
  }
  void TearDown() override {
    ui::set_wait_clock(previous_);
    FrameTest::TearDown();
  }
  static std::string line(HWND dlg, int id) { return ui::window_text(GetDlgItem(dlg, id)); }
  ui::SecondsClock previous_ = nullptr;
};

TEST_F(WaitTest, ShowsTheElapsedTime) {
  ui::WAIT wait;
  ASSERT_TRUE(wait.NEW());
  EXPECT_EQ(line(wait.hwnd, 301), "Preparando ambiente...");
  EXPECT_EQ(wait.Text(), "Preparando información...");
  EXPECT_TRUE(uitest::caption_in_sight(wait.hwnd));  // the title shows
  struct Case {
    double seconds;
    const char* shown;
  };
  // Minutes take three places and seconds two, with no hours: 125 s is 2 min 5 s, "  2:05", and
  // 6000 s is "100:00".
  const Case cases[] = {{0, "  0:00"}, {59, "  0:59"}, {125, "  2:05"}, {6000, "100:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    fake_now = 1000 + c.seconds;
    SendMessageA(wait.hwnd, WM_TIMER, 1, 0);
    EXPECT_EQ(line(wait.hwnd, 503), c.shown);
  }
  // Minimized, the time goes to the title; back, the title returns.
  ShowWindow(wait.hwnd, SW_MINIMIZE);
  SendMessageA(wait.hwnd, WM_TIMER, 1, 0);
  EXPECT_EQ(wait.Text(), "100:00");
  ShowWindow(wait.hwnd, SW_RESTORE);
  SendMessageA(wait.hwnd, WM_TIMER, 1, 0);
  EXPECT_EQ(wait.Text(), "Preparando información...");
  // The clock's own timer runs at 1.5 s.
  fake_now = 1000 + 61;
  // Here no WM_TIMER is sent by hand. The fake time stands still at 61 s, so the text is the same
  // however long the real timer takes.
  EXPECT_TRUE(pump_until([&] { return line(wait.hwnd, 503) == "  1:01"; }));
}

TEST_F(WaitTest, CancelMarksTheOperationUntilItStops) {
  ui::WAIT wait;
  ASSERT_TRUE(wait.NEW());
  // Texts go to lines by position: the first to 301, the second to 500, the fourth to 502.
  wait.PUT_TEXT("Cheque 1", "Banco", std::nullopt, "Cuenta");
  EXPECT_EQ(line(wait.hwnd, 301), "Cheque 1");
  EXPECT_EQ(line(wait.hwnd, 500), "Banco");
  EXPECT_EQ(line(wait.hwnd, 502), "Cuenta");
  EXPECT_TRUE(wait.CANPRINT());
  HWND cancel = GetDlgItem(wait.hwnd, IDCANCEL);
  // Cancelling only marks the operation: CANPRINT turns false and the window stays until the
  // caller, having noticed, calls STOP.
  SendMessageA(wait.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
  EXPECT_FALSE(wait.CANPRINT());
  EXPECT_TRUE(IsWindow(wait.hwnd));
  EXPECT_EQ(line(wait.hwnd, 301), "Cancelando proceso...");
  EXPECT_EQ(line(wait.hwnd, 500), "");
  EXPECT_EQ(line(wait.hwnd, 502), "");
  EXPECT_FALSE(KillTimer(wait.hwnd, 1));  // the clock stopped
  HWND h = wait.hwnd;
  wait.STOP();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WaitTest, PumpsEveryFiftiethUpdateWithoutLPump) {
  ui::WAIT wait;
  ASSERT_TRUE(wait.NEW());
  drain();
  // PM_NOREMOVE looks without taking the marker, so it can only vanish by being dispatched.
  const auto pending = [] {
    MSG m;
    return PeekMessageA(&m, nullptr, WM_APP + 7, WM_APP + 7, PM_NOREMOVE) != FALSE;
  };
  PostMessageA(frame_.hwnd, WM_APP + 7, 0, 0);
  // Updates 1 to 49 leave the marker queued; the 50th below dispatches it.
  for (int i = 1; i < 50; ++i) wait.PUT_TEXT(std::to_string(i), std::nullopt, std::nullopt, std::nullopt, false);
  EXPECT_TRUE(pending());
  wait.PUT_TEXT("50", std::nullopt, std::nullopt, std::nullopt, false);
  EXPECT_FALSE(pending());
  PostMessageA(frame_.hwnd, WM_APP + 7, 0, 0);
  // This is update 51, so the count is not what pumps here but the default last argument.
  wait.PUT_TEXT("pump");
  EXPECT_FALSE(pending());
}

TEST_F(WaitTest, AlarmLines) {
  ui::ALARM alarm;
  ASSERT_TRUE(alarm.NEW());
  EXPECT_EQ(alarm.Text(), "ADVERTENCIA");
  // A line given nullopt keeps the text it had after NEW, as the check of -1 shows.
  alarm.PUT_TEXT(std::nullopt, "El sistema se cerrará", std::nullopt, "en 2 minutos");
  EXPECT_EQ(ui::window_text(GetDlgItem(alarm.hwnd, -1)), "Recuerde salirse del Sistema KORVANEL");
  EXPECT_EQ(ui::window_text(GetDlgItem(alarm.hwnd, -2)), "El sistema se cerrará");
  EXPECT_EQ(ui::window_text(GetDlgItem(alarm.hwnd, -4)), "en 2 minutos");
}

}  // namespace
