#pragma once
// What the program was doing when an error came: each layer names the step it runs with an
// ErrorContext for the step's life (the window whose message runs, the table worked on, the
// posting under way), and the error report lists the steps an error passed through, innermost
// first, where the original listed source lines.

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace xb {

class ErrorContext {
 public:
  // The step's text is kind + name ("Tabla " + alias); the two are joined only when a trace is
  // read, so that naming a step costs little where steps are many. `where`: the line the step
  // begins at, which a call level names.
  explicit ErrorContext(std::string what, std::source_location where = std::source_location::current())
      : ErrorContext("", std::move(what), where) {}
  ErrorContext(const char* kind, std::string name, std::source_location where = std::source_location::current());
  ~ErrorContext();
  ErrorContext(const ErrorContext&) = delete;
  ErrorContext& operator=(const ErrorContext&) = delete;

 private:
  std::uint64_t id_;
  int uncaught_;
};

// The steps of the last error, innermost (entered last) first: those it unwound and those still
// open. A step entered after an error was handled starts a new trace. Steps need not end in the
// order they began (a posting's step lasts from its start to its end call): each ends its own.
std::vector<std::string> error_trace();

// The call levels around the code that asks: the steps open now, innermost first, each as its
// text + "(" + the line it began at + ")". The steps an earlier error left are none of them.
std::vector<std::string> call_levels();

}  // namespace xb
