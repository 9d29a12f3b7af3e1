// The script that drives a dialog from inside its message loop, when a step itself waits on
// the message queue (a window that pumps messages while it closes, a modal box inside a step)
// and the script's timer comes back in the middle of it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/windows.h"
#include "tests/support/modal_script.h"

namespace {

// Dispatches this thread's messages until `done` holds, for at most `rounds` waits of 10 ms;
// whether it held.
template <class Done>
bool pump_until(Done done, int rounds = 2000) {
  for (int i = 0; i < rounds && !done(); ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

// What the step sees, outside the step's own captures (those are what the case watches).
int calls = 0;
bool nested_ended = false;
std::weak_ptr<int> capture;
bool capture_alive_after_nested_tick = false;

TEST(ModalScriptTest, AStepKeepsItsCapturesWhenATickInsideItEndsTheScript) {
  calls = 0;
  nested_ended = false;
  capture_alive_after_nested_tick = false;
  auto held = std::make_shared<int>(7);
  capture = held;
  {
    testsupport::ModalScript script([held] {
      if (++calls > 1) {
        // The tick that comes while the first call waits: the window it looked for is gone.
        nested_ended = true;
        return true;
      }
      EXPECT_TRUE(pump_until([] { return nested_ended; })) << "the timer never came back inside the step";
      // The step goes on with its own state, as a step that counts what it did.
      capture_alive_after_nested_tick = !capture.expired();
      return true;
    });
    held.reset();
    EXPECT_TRUE(pump_until([] { return calls >= 2 && nested_ended; }));
    // The script has ended: no further calls.
    pump_until([] { return false; }, 20);
  }
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(capture_alive_after_nested_tick);
  EXPECT_TRUE(capture.expired()) << "the step is kept after the script ended";
}

TEST(ModalScriptTest, ATickInsideAStepThatGoesOnStillRunsTheStep) {
  // A step may open a modal dialog whose loop needs the script's next call.
  calls = 0;
  int inner = 0;
  bool outer_done = false;
  {
    testsupport::ModalScript script([&] {
      ++calls;
      if (calls == 1) {
        EXPECT_TRUE(pump_until([&] { return inner > 0; }));
        outer_done = true;
        return false;
      }
      if (!outer_done) {
        ++inner;
        return false;
      }
      return true;
    });
    EXPECT_TRUE(pump_until([&] { return outer_done && calls > 2; }));
  }
  EXPECT_EQ(inner, 1);
}

}  // namespace
