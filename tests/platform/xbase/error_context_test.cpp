#include "platform/xbase/error_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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

// A step that begins in one call and ends in another (a posting, from its start to its end)
// ends itself, whatever began after it, and lists as the step inside the ones begun before it.
TEST(ErrorContextTest, AStepEndedOutOfOrderEndsItself) {
  struct Case {
    const char* name;
    bool end_posting_first;  // the posting ends before the step begun inside it
    std::vector<std::string> trace;
  };
  const Case cases[] = {
      {"the error inside the posting", false, {"table", "posting", "window"}},
      {"the posting ended first", true, {"table", "window"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xb::ErrorContext window("window");
    auto posting = std::make_unique<xb::ErrorContext>("posting");
    std::vector<std::string> trace;
    {
      auto inside = std::make_unique<xb::ErrorContext>("dialog");
      if (c.end_posting_first) posting.reset();
      inside.reset();
    }
    try {
      xb::ErrorContext table("table");
      throw std::runtime_error("fails");
    } catch (const std::exception&) {
      trace = xb::error_trace();
    }
    EXPECT_EQ(trace, c.trace);
  }
  xb::ErrorContext after("after");
  EXPECT_EQ(xb::error_trace(), (std::vector<std::string>{"after"})) << "every step ended";
}

// A step named by kind and name reads as the two joined.
TEST(ErrorContextTest, KindAndNameJoin) {
  xb::ErrorContext step("Tabla ", "CUEN_LI012");
  EXPECT_EQ(xb::error_trace(), (std::vector<std::string>{"Tabla CUEN_LI012"}));
}

}  // namespace
