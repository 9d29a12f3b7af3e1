#pragma once
// The runtime's error object and the exception that leaves a guarded sequence.

#include <exception>
#include <string>
#include <vector>

#include "platform/xbase/value.h"

namespace xb {

// Generic error codes shared by every subsystem.
enum GenCode : int {
  EG_ARG = 1,           // argument or operand of the wrong kind
  EG_BOUND = 2,         // array index out of range
  EG_STROVERFLOW = 3,   // text too long
  EG_NUMOVERFLOW = 4,   // number too large
  EG_ZERODIV = 5,       // division by zero
  EG_NUMERR = 6,        // numeric error
  EG_SYNTAX = 7,        // syntax error in an expression
  EG_COMPLEXITY = 8,    // expression too complex
  EG_MEM = 11,          // out of memory
  EG_NOFUNC = 12,       // call of an unknown function
  EG_NOMETHOD = 13,     // unknown method
  EG_NOVAR = 14,        // unknown name
  EG_NOALIAS = 15,      // unknown alias
  EG_NOVARMETHOD = 16,  // unknown instance variable
  EG_BADALIAS = 17,     // invalid alias
  EG_DUPALIAS = 18,     // alias already in use
  EG_CREATE = 20,       // file cannot be created
  EG_OPEN = 21,         // file cannot be opened
  EG_CLOSE = 22,        // file cannot be closed
  EG_READ = 23,         // read error
  EG_WRITE = 24,        // write error
  EG_PRINT = 25,        // printer error
  EG_UNSUPPORTED = 30,  // operation not supported
  EG_LIMIT = 31,        // limit exceeded
  EG_CORRUPTION = 32,   // file corrupted
  EG_DATATYPE = 33,     // wrong data type
  EG_DATAWIDTH = 34,    // data too wide
  EG_NOTABLE = 35,      // no table in use
  EG_NOORDER = 36,      // no order active
  EG_SHARED = 37,       // needs exclusive use
  EG_UNLOCKED = 38,     // needs a lock
  EG_READONLY = 39,     // table opened read-only
  EG_APPENDLOCK = 40,   // append lock failed
  EG_LOCK = 41,         // lock failed
};

// How serious an error is.
enum class Severity : int { Whocares = 0, Warning = 1, Error = 2, Catastrophic = 3 };

// The runtime error object, thrown as an exception. A handler may retry the failed operation
// (when can_retry) or let it go on with a default (when can_default).
class Error : public std::exception {
 public:
  int gen_code = 0;             // generic code (GenCode)
  int os_code = 0;              // operating-system error code, 0 when none
  int sub_code = 0;             // subsystem-specific code
  std::string subsystem;        // "BASE", "DBFCDX", "TERM", ...
  std::string operation;        // operator or function that failed, e.g. "+" or "DBUSEAREA"
  std::string description;      // text for the user
  std::string filename;         // file involved, when any
  std::vector<Value> args;      // arguments of the failed operation
  bool can_retry = false;       // the operation may be retried
  bool can_default = false;     // the operation may continue with a default
  bool can_substitute = false;  // a handler may supply the result
  int tries = 0;                // how many times the operation was tried
  Severity severity = Severity::Error;

  Error() = default;
  // Error with the fields every thrower sets.
  Error(int gen, std::string subsystem, int sub, std::string operation, std::string description);

  // "subsystem/subcode  description: operation" (built once per call).
  const char* what() const noexcept override;

 private:
  mutable std::string what_;
};

// Leaves the innermost guarded sequence, carrying the value it was left with.
class Break : public std::exception {
 public:
  Value value;
  Break() = default;
  explicit Break(Value v) : value(std::move(v)) {}
  const char* what() const noexcept override { return "break"; }
};

// Description of a generic code ("Argument error", "Zero divisor", ...).
std::string gen_code_text(int gen_code);

// Throws the BASE argument error of an operator or function applied to unsuitable values.
[[noreturn]] void throw_argument_error(int sub_code, std::string operation,
                                       std::vector<Value> args);

}  // namespace xb
