/*
 * Checks the busy wait, the polling wait and MULTITASK, with one fixture resetting the session
 * globals around each test. The MULTITASK tests go through pumps(), which posts a thread message
 * and takes its disappearance as proof that the queue was pumped.
 */
#include "core/data/waits.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "platform/win32/windows.h"

namespace {

class WaitsTest : public ::testing::Test {
 protected:
  void SetUp() override { data::reset_session_globals(); }
  void TearDown() override { data::reset_session_globals(); }
};

TEST_F(WaitsTest, BusyWaitLastsAtLeastTheMilliseconds) {
  const DWORD start = GetTickCount();
  XWAITMILLISEC(120);
  // Unsigned subtraction keeps the difference right even if the tick count wraps to zero during
  // the wait.
  EXPECT_GE(GetTickCount() - start, 120u);
  XWAITMILLISEC(0);
  XWAITMILLISEC(-5);
}

TEST_F(WaitsTest, WaitTimeRunsTheApplicationBetweenPolls) {
  int polls = 0;
  // Declared after the counter, so it is destroyed first and the hook never outlives what it
  // refers to.
  data::ScopedLocalExec counting([&] { ++polls; });
  const DWORD start = GetTickCount();
  WAIT_TIME(0.1);
  EXPECT_GE(GetTickCount() - start, 100u);
  EXPECT_GT(polls, 0);
}

// Whether a message posted before the call is still waiting after it.
bool still_queued() {
  MSG msg;
  const bool queued = PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE);
  if (queued) PeekMessageA(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE);
  return queued;
}

bool pumps(int rounds = 1, bool force = false) {
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  MULTITASK(rounds, force);
  return !still_queued();
}

TEST_F(WaitsTest, MultitaskDefaultDivisorPumpsOnEveryThirdCall) {
  std::string pattern;
  for (int i = 0; i < 9; ++i) pattern += pumps() ? 'P' : '.';
  EXPECT_EQ(pattern, "..P..P..P");
}

TEST_F(WaitsTest, MultitaskForcedCallAndDivisorZeroAlwaysPump) {
  EXPECT_TRUE(pumps(1, true));
  // The forced pump does not make the next ordinary call pump; with divisor zero, below, four
  // calls in a row do.
  EXPECT_FALSE(pumps());
  XMULTITASK[1] = 0;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pumps()) << i;
}

TEST_F(WaitsTest, MultitaskDoesNotNest) {
  XINMULTITASK = 1;
  EXPECT_FALSE(pumps(1, true));
  EXPECT_EQ(XMULTITASK[0], 1);
  XINMULTITASK = 0;
  EXPECT_TRUE(pumps(1, true));
  EXPECT_EQ(XINMULTITASK, 0);
}

}  // namespace
