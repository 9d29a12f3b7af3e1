// Posting as a cashier at a workstation does it: a movement refused because another workstation
// took its number first is posted again, once that workstation's number has moved on. Header
// only, for the tests and the helper program that plays the other workstation.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/bankbook/movement_posting.h"
#include "core/data/serials.h"
#include "core/data/session.h"

namespace bankbook_test {

// Posts doc on an account whose historic series is `series`; false when it is refused for any
// other reason, or when the number it collided with stands for half a minute. last_refusal: the
// text of the refusal the posting showed last.
inline bool post_as_a_user(bankbook::MovementPosting& posting, bankbook::MovementDocument& doc,
                           const std::string& series, const std::function<std::string()>& last_refusal) {
  // Each collision waits until the series moved on, that is until the other workstation posted
  // one more movement: the tries are bounded by the postings of both.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string number = GET_CURRENTSERIAL(nullptr, XU_COMP, series);
    if (posting.PROCESS_ASIENTO(doc)) return true;
    if (last_refusal() != bankbook::kMovementExists) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (GET_CURRENTSERIAL(nullptr, XU_COMP, series) == number) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return false;
}

}  // namespace bankbook_test
