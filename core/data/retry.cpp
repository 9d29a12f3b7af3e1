/*
 * Repeats a failing operation with pauses until it succeeds, and tells whether a transaction is
 * open.
 */
#include "core/data/retry.h"

#include "core/data/session.h"
#include "core/data/waits.h"
#include "platform/win32/windows.h"

namespace data {

void insist(const std::function<bool()>& attempt, const std::function<void()>& late, int counter) {
  const DWORD start = GetTickCount();
  while (!attempt()) {
    ++XRETRIES[std::size_t(counter)];
    XDELAY(retry_pause_ms);
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
    if (long(GetTickCount() - start) > retry_patience_ms) late();
  }
}

bool in_transaction() { return XADSTRANS == 1; }

}  // namespace data
