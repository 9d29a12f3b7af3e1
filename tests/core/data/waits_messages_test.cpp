/*
 * Checks the waiting functions and the message sink by what a caller can observe: elapsed ticks,
 * counted polls, a posted message that vanishes and recorded texts. For the pumping tests, pumps()
 * posts a message, calls MULTITASK and lets still_queued() tell whether it is gone. Whether a call
 * pumps depends on the calls before it, so the Multitask fixture resets the session globals around
 * each of its tests.
 */
#include <gtest/gtest.h>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/waits.h"
#include "platform/win32/windows.h"

namespace {

TEST(Waits, BusyWaitLastsAtLeastTheMilliseconds) {
  const DWORD start = GetTickCount();
  XWAITMILLISEC(120);
  EXPECT_GE(GetTickCount() - start, 120u);
  // Zero and negative waits only have to return; a -5 taken as unsigned would wait for weeks.
  XWAITMILLISEC(0);
  XWAITMILLISEC(-5);
}

TEST(Waits, WaitTimeRunsTheApplicationBetweenPolls) {
  int polls = 0;
  data::set_local_exec([&] { ++polls; });
  const DWORD start = GetTickCount();
  WAIT_TIME(0.1);
  // The hook refers to the local counter, so it is cleared before that goes out of scope.
  data::set_local_exec(nullptr);
  EXPECT_GE(GetTickCount() - start, 100u);
  EXPECT_GT(polls, 0);
}

// Whether a message posted before the call is still waiting after it.
bool still_queued() {
  MSG msg;
  const bool queued = PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE);
  // Removed here, or the leftover would make the next pumps() report false.
  if (queued) PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE);
  return queued;
}

bool pumps(int rounds = 1, bool force = false) {
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  MULTITASK(rounds, force);
  return !still_queued();
}

class Multitask : public ::testing::Test {
 protected:
  void SetUp() override { data::reset_session_globals(); }
  void TearDown() override { data::reset_session_globals(); }
};

TEST_F(Multitask, DefaultDivisorPumpsOnEveryThirdCall) {
  std::string pattern;
  for (int i = 0; i < 9; ++i) pattern += pumps() ? 'P' : '.';
  EXPECT_EQ(pattern, "..P..P..P");
}

TEST_F(Multitask, ForcedCallAndDivisorZeroAlwaysPump) {
  EXPECT_TRUE(pumps(1, true));
  EXPECT_FALSE(pumps());
  XMULTITASK[1] = 0;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pumps()) << i;
}

TEST_F(Multitask, DoesNotNest) {
  XINMULTITASK = 1;
  // Even a forced call is refused while XINMULTITASK is set.
  EXPECT_FALSE(pumps(1, true));
  EXPECT_EQ(XMULTITASK[0], 1);
  XINMULTITASK = 0;
  EXPECT_TRUE(pumps(1, true));
  EXPECT_EQ(XINMULTITASK, 0);
}

TEST(Messages, RecorderCatchesBoxesAndRestoresTheSink) {
  std::vector<data::Message> outer;
  data::set_message_sink([&](const data::Message& m) { outer.push_back(m); });
  {
    data::MessageRecorder recorder;
    data::show_alert("El dato se encuentra bloqueado: CUEN_LI012");
    data::show_message({"No se pudo establecer ADSCONNECT60", "Atención", data::MessageIcon::Stop});
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0],
              (data::Message{"El dato se encuentra bloqueado: CUEN_LI012", "Alerta",
                             data::MessageIcon::Warning}));
    EXPECT_EQ(recorder.messages()[1].title, "Atención");
  }
  // Sent after the recorder's block: the outer sink holding just this one text proves that the two
  // inside never reached it.
  data::show_alert("fuera");
  data::set_message_sink(nullptr);
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].text, "fuera");
}

}  // namespace
