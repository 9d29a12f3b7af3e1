/*
 * Builds the runtime's error object, its message and the fixed descriptions of the generic codes.
 * The constructor takes the main fields; a thrower sets the others, such as args or
 * can_substitute, on the object before throwing it, as throw_argument_error does. The message is
 * put together when what() is called, so it shows the fields as they are then.
 */
#include "platform/xbase/error.h"

namespace xb {

Error::Error(int gen, std::string subsystem_, int sub, std::string operation_,
             std::string description_)
    : gen_code(gen),
      sub_code(sub),
      subsystem(std::move(subsystem_)),
      operation(std::move(operation_)),
      description(std::move(description_)) {}

const char* Error::what() const noexcept {
  try {
    // Rebuilt on each call in the error's own buffer, so a pointer from an earlier call must not
    // be kept. A division by zero reads "BASE/1340  Zero divisor: /".
    what_ = subsystem + "/" + std::to_string(sub_code) + "  " + description;
    if (!operation.empty()) what_ += ": " + operation;
    if (!filename.empty()) what_ += " (" + filename + ")";
    return what_.c_str();
  } catch (...) {
    // Joining strings can run out of memory, and an exception leaving a noexcept function would
    // end the program. The literal needs no memory.
    return "error";
  }
}

std::string gen_code_text(int gen_code) {
  switch (gen_code) {
    case EG_ARG: return "Argument error";
    case EG_BOUND: return "Bound error";
    case EG_STROVERFLOW: return "String overflow";
    case EG_NUMOVERFLOW: return "Numeric overflow";
    case EG_ZERODIV: return "Zero divisor";
    case EG_NUMERR: return "Numeric error";
    case EG_SYNTAX: return "Syntax error";
    case EG_COMPLEXITY: return "Operation too complex";
    case EG_MEM: return "Memory low";
    case EG_NOFUNC: return "Undefined function";
    case EG_NOMETHOD: return "No exported method";
    case EG_NOVAR: return "Variable does not exist";
    case EG_NOALIAS: return "Alias does not exist";
    case EG_NOVARMETHOD: return "No exported variable";
    case EG_BADALIAS: return "Illegal characters in alias";
    case EG_DUPALIAS: return "Alias already in use";
    case EG_CREATE: return "Create error";
    case EG_OPEN: return "Open error";
    case EG_CLOSE: return "Close error";
    case EG_READ: return "Read error";
    case EG_WRITE: return "Write error";
    case EG_PRINT: return "Print error";
    case EG_UNSUPPORTED: return "Operation not supported";
    case EG_LIMIT: return "Limit exceeded";
    case EG_CORRUPTION: return "Corruption detected";
    case EG_DATATYPE: return "Data type error";
    case EG_DATAWIDTH: return "Data width error";
    case EG_NOTABLE: return "Workarea not in use";
    case EG_NOORDER: return "Workarea not indexed";
    case EG_SHARED: return "Exclusive required";
    case EG_UNLOCKED: return "Lock required";
    case EG_READONLY: return "Write not allowed";
    case EG_APPENDLOCK: return "Append lock failed";
    case EG_LOCK: return "Lock failure";
    // Also taken by the numbers the enumeration leaves out, such as 0, 9 or 19.
    default: return "Unknown error";
  }
}

void throw_argument_error(int sub_code, std::string operation, std::vector<Value> args) {
  Error e(EG_ARG, "BASE", sub_code, std::move(operation), gen_code_text(EG_ARG));
  e.args = std::move(args);
  throw e;
}

}  // namespace xb
