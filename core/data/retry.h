#pragma once
// The retry discipline of opens, locks and appends: try, wait 100 ms, try again without limit;
// once 5 s have passed since the first attempt every further failure is reported.

#include <functional>

namespace data {

// Milliseconds before failures are reported.
inline constexpr long retry_patience_ms = 5000;
// Milliseconds between attempts.
inline constexpr long retry_pause_ms = 100;

// Repeats `attempt` until it answers true. After each failure: XRETRIES[counter] + 1, a pause of
// 100 ms, and once the patience is over `late()` (which shows its message or throws to end the
// caller's sequence).
void insist(const std::function<bool()>& attempt, const std::function<void()>& late, int counter);

// Whether a transaction is open (XADSTRANS = 1).
bool in_transaction();

}  // namespace data
