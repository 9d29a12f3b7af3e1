#pragma once
// What the program was doing when an error came: each layer names the step it runs with an
// ErrorContext for the step's life, and the error report lists the steps an error passed
// through, innermost first, where the original listed source lines.

#include <exception>
#include <string>
#include <vector>

namespace xb {

class ErrorContext {
 public:
  explicit ErrorContext(std::string what);
  ~ErrorContext();
  ErrorContext(const ErrorContext&) = delete;
  ErrorContext& operator=(const ErrorContext&) = delete;

 private:
  int uncaught_;
};

// The steps of the last error, innermost first: those it unwound, then those still open. A step
// entered after an error was handled starts a new trace.
std::vector<std::string> error_trace();

}  // namespace xb
