#pragma once
// The error handler that table copying and packing install around their table work: which
// errors end the step, with what message.

#include <optional>
#include <string>

#include "platform/xbase/error.h"

namespace data {

enum class OpenErrorAction {
  EndStep,      // the guarded step ends
  ReturnFalse,  // the failing operation answers false
  YieldZero,    // the failing operation yields 0 and the step goes on
};

struct OpenErrorOutcome {
  OpenErrorAction action = OpenErrorAction::EndStep;
  std::optional<std::string> message;  // shown unless XPACKNOMESSAGE is set
};

// What the handler does with an error of opening or packing a table. A read error ends the step
// like the other file errors: yielding 0 for it would let the step go on with data never read.
OpenErrorOutcome open_error_outcome(const xb::Error& error);

// Handles the error: shows its message (unless XPACKNOMESSAGE) and returns the action.
OpenErrorAction handle_open_error(const xb::Error& error);

}  // namespace data
