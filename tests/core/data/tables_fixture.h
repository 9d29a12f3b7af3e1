// A program folder with BASES\ and PROFILE\ of the demo company, built once per test program,
// and a clean session for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "tests/support/temp_dir.h"

namespace data_test {

// Each test: session defaults, PATH at the data set, local tables, a message recorder and a
// log recorder; every table is closed afterwards.
class DataSetTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<data::MessageRecorder> messages_;
  std::vector<std::string> log_;
  std::unique_ptr<data::ScopedLogSink> log_sink_;
};

// Rows of a table of BASES\ (every record, deleted ones too).
unsigned rows_of(const std::string& table);

// Starts the helper program with the arguments; true when it started. wait_helper ends it.
bool start_helper(const std::vector<std::string>& arguments);
// Waits (bounded) for the helper to end; its exit code, -1 when it did not end (it is ended
// then).
int wait_helper();
// Waits (bounded) until the file exists.
bool wait_for_file(const std::string& path);
// Has the helper open the table exclusively, as another program would, and answers once it
// holds it: the path of the file whose creation makes the helper let go ("" when it did not
// start). wait_helper ends it.
std::string hold_table_elsewhere(const std::string& table);

}  // namespace data_test
