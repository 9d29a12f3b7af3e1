/*
 * Times waits by polling the tick count and empties the thread's message queue for long loops.
 * WAIT_TIME runs the replaceable function held in local_exec between polls, so the application can
 * put its own dispatcher there. MULTITASK calls the plain dispatcher directly and uses
 * XINMULTITASK to turn away nested calls.
 */
#include "core/data/waits.h"

#include <utility>

#include "core/data/session.h"
#include "platform/win32/windows.h"

namespace data {

namespace {

std::function<void()>& local_exec() {
  static std::function<void()> f = dispatch_pending_messages;
  return f;
}

}  // namespace

LocalExec set_local_exec(LocalExec f) {
  return std::exchange(local_exec(), f ? std::move(f) : LocalExec(dispatch_pending_messages));
}

void dispatch_pending_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace data

void XWAITMILLISEC(long milliseconds) {
  const DWORD start = GetTickCount();
  // Unsigned differences stay right across the tick counter's wrap.
  while (long(GetTickCount() - start) < milliseconds) Sleep(1);
}

void XDELAY(long milliseconds) { XWAITMILLISEC(milliseconds); }

void WAIT_TIME(double seconds) {
  const DWORD start = GetTickCount();
  const double limit = seconds * 1000.0;
  while (double(GetTickCount() - start) < limit) {
    data::local_exec()();
    Sleep(1);
  }
}

void MULTITASK(int rounds, bool force) {
  if (XINMULTITASK != 0) return;
  // The mark is cleared however the call ends.
  struct Running {
    Running() { XINMULTITASK = 1; }
    ~Running() { XINMULTITASK = 0; }
  } running;
  // The counter restarts at 1 after a pump: with XMULTITASK[1] at 3 it runs 1, 2, 3, and the third
  // call pumps because 3 % 3 is 0.
  if (!force && XMULTITASK[1] != 0 && XMULTITASK[0] % XMULTITASK[1] != 0) {
    ++XMULTITASK[0];
    return;
  }
  for (int i = 0; i < rounds; ++i) {
    XMULTITASK[0] = 1;
    data::dispatch_pending_messages();
  }
}
