/*
 * Checks which modules a lock file's string of flags locks, with one string and one module code
 * per case.
 */
#include "app/shell/lock_file.h"

#include <gtest/gtest.h>

namespace {

TEST(LockFileTest, LocksTheModulesOfItsFlags) {
  struct Case {
    const char* name;
    const char* flags;
    const char* module;
    bool locked;
  };
  // Characters count from 1: "0000100000000000" has its 1 at character 5, so CHK is locked and CXP
  // is not. "0010" ends before CHK's character and locks nothing for it.
  const Case cases[] = {
      {"character 5 locks this module", "0000100000000000", "CHK", true},
      {"character 5 locks no other", "0000100000000000", "CXP", false},
      {"character 3 is another module's", "0010000000000000", "CHK", false},
      {"sixteen zeros lock every module", "0000000000000000", "CHK", true},
      {"character 1 alone locks every module", "1000000000000000", "CHK", true},
      {"a file shorter than the flag", "0010", "CHK", false},
      {"group of several codes", "0000000100000000", "HOT_2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::locks_module(c.flags, c.module), c.locked);
  }
}

}  // namespace
