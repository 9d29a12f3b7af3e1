// The host build's sanitizers: an undefined-behaviour report ends the program with a failure
// instead of being printed while the test goes on and passes.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

TEST(SanitizerHarnessTest, UndefinedBehaviourEndsTheProgram) {
  struct Case {
    const char* name;
    void (*run)();
  };
  const Case cases[] = {
      {"signed overflow",
       [] {
         volatile int big = INT_MAX;
         volatile int sum = big + 1;
         std::printf("%d\n", sum);
       }},
      {"shift past the width",
       [] {
         volatile int bits = 40;
         volatile int shifted = 1 << bits;
         std::printf("%d\n", shifted);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.run();
          std::exit(0);
        },
        [](int status) { return !testing::ExitedWithCode(0)(status); }, "runtime error");
  }
}

}  // namespace
