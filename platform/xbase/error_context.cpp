#include "platform/xbase/error_context.h"

#include <utility>

namespace xb {

namespace {

// The open steps, outermost first, and the steps the error in flight has left, innermost first.
std::vector<std::string>& open_steps() {
  thread_local std::vector<std::string> steps;
  return steps;
}
std::vector<std::string>& unwound_steps() {
  thread_local std::vector<std::string> steps;
  return steps;
}

}  // namespace

ErrorContext::ErrorContext(std::string what) : uncaught_(std::uncaught_exceptions()) {
  if (uncaught_ == 0) unwound_steps().clear();
  open_steps().push_back(std::move(what));
}

ErrorContext::~ErrorContext() {
  if (std::uncaught_exceptions() > uncaught_) unwound_steps().push_back(open_steps().back());
  open_steps().pop_back();
}

std::vector<std::string> error_trace() {
  std::vector<std::string> trace = unwound_steps();
  const auto& open = open_steps();
  trace.insert(trace.end(), open.rbegin(), open.rend());
  return trace;
}

}  // namespace xb
