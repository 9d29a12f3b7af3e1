#pragma once
// Busy waits and the cooperative message pump of long loops.

#include <functional>
#include <string>
#include <string_view>

#include "core/data/hook_scope.h"

// Waits the milliseconds by polling the tick count; processes no messages.
void XWAITMILLISEC(long milliseconds);
// The retry loops' wait: the same as XWAITMILLISEC.
void XDELAY(long milliseconds);
// Waits the seconds, letting the application process pending messages between polls.
void WAIT_TIME(double seconds);
// The pump that long loops call: on every XMULTITASK[2]-th call (every call when 0, or when
// forced) it empties the thread's message queue `rounds` times; never nests.
void MULTITASK(int rounds = 1, bool force = false);

namespace data {

// What WAIT_TIME runs between polls; the application object installs its own. Answers the one it
// replaces; an empty function restores the default, which dispatches the thread's pending
// messages.
using LocalExec = std::function<void()>;
LocalExec set_local_exec(LocalExec local_exec);
using ScopedLocalExec = HookScope<LocalExec, set_local_exec>;

// Dispatches every message waiting in the thread's queue.
void dispatch_pending_messages();

}  // namespace data
