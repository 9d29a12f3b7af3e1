// Deposits saved through the real posting code before a test looks at them: each document in
// turn, every question answered as told; a refusal fails the test with its message.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"

namespace deposit_test {

inline void save_documents(const std::string& ini, std::vector<deposits::DepositDocument> docs,
                           bool answer_ok = false) {
  data::MessageRecorder quiet;
  deposits::DepositForm form;
  form.ini_file = ini;
  if (answer_ok) form.ask = [](const data::Message&) { return true; };
  deposits::DepositPosting posting(form);
  for (deposits::DepositDocument& d : docs) {
    ASSERT_TRUE(posting.PROCESAR(d).has_value())
        << d.num_dep << ": " << (quiet.messages().empty() ? "" : quiet.messages().back().text);
  }
}

}  // namespace deposit_test
