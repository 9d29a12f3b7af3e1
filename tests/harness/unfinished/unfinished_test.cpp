// A test program that ends in the middle of its tests with exit code 0, as a program does under
// Wine when its stack overflows. CTest must count it failed: the test of the same name is
// registered with WILL_FAIL.

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UnfinishedTest, EndsTheProgramMidway) { std::exit(0); }

TEST(UnfinishedTest, NeverRuns) { SUCCEED(); }
