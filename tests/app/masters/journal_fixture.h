// A fresh program folder with the demo company's ledger tables for each test, the session of the
// demo company, and the entry tables open as a posting window holds them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"

namespace journal_test {

class JournalTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Changes a numeric or text field of the demo company's NEGOCIOS row.
  void set_company(const char* field, const xb::Value& value);
  // Appends a row to a shared table.
  static void add_row(const char* table,
                      std::initializer_list<std::pair<const char*, xb::Value>> fields);

  // Another workstation: journal_helper (beside the test program) with the arguments. Answers
  // whether it started; end_other_workstation waits (bounded) for its exit code, -1 if none.
  bool start_other_workstation(const std::vector<std::string>& arguments);
  int end_other_workstation();

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  TableRef enc_as_, det_as_, det_as2_, negocios_;

 private:
  std::optional<testsupport::ChildProcess> other_;
};

}  // namespace journal_test
