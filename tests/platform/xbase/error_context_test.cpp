#include "platform/xbase/error_context.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void inner_fails() {
  xb::ErrorContext step("inner");
  throw std::runtime_error("fails");
}

void middle() {
  xb::ErrorContext step("middle");
  inner_fails();
}

TEST(ErrorContextTest, TraceListsTheStepsAnErrorPassedInnermostFirst) {
  struct Case {
    const char* name;
    bool fresh_step_after;  // a step entered after the error was handled
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"unwound steps, then the open ones", false, {"inner", "middle", "handler", "outer"}},
      {"a new step starts a new trace", true, {"later", "outer"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xb::ErrorContext outer("outer");
    std::vector<std::string> trace;
    try {
      xb::ErrorContext handler("handler");
      try {
        middle();
      } catch (const std::exception&) {
        trace = xb::error_trace();
      }
    } catch (...) {
    }
    if (c.fresh_step_after) {
      xb::ErrorContext later("later");
      trace = xb::error_trace();
    }
    EXPECT_EQ(trace, c.trace);
  }
}

}  // namespace
