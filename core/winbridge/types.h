// Shared conventions of the Win32 wrappers: handles, addresses and message parameters as numbers
// of the target's width, values converted the way the application level passes them, and
// by-reference parameters.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/xbase/value.h"

namespace wb {

// Any handle (window, instance, menu, GDI object, memory block) or address (GUX_PEEK,
// structures by address, timer procedures, the bridge's own objects) as a number of the
// target's width; 0 is none.
using Handle = std::uintptr_t;
// Message parameters and results at the target's width (WPARAM, LPARAM, LRESULT).
using MsgWord = std::uintptr_t;
using MsgLong = std::intptr_t;

// A runtime number holds a handle exactly: user-mode addresses and handles stay below 2^47 and
// pseudo-handles are small negative numbers, all well inside a double's 53-bit mantissa.
// to_handle takes a number whole at the target's width (a negative one as Windows writes
// pseudo-handles, -1 for INVALID_HANDLE_VALUE); a logical gives 1 or 0, anything else 0.
Handle to_handle(const xb::Value& v);
// A handle as a runtime number: unsigned on a 32-bit target (as the bridge has always given
// it), signed on a 64-bit one, so that INVALID_HANDLE_VALUE stays exactly -1 there.
xb::Value handle_value(Handle h);
inline MsgWord to_wparam(const xb::Value& v) { return to_handle(v); }
inline MsgLong to_lparam(const xb::Value& v) { return MsgLong(to_handle(v)); }
// Message parameters as runtime numbers: wParam as a handle is, lParam (and a result) signed.
inline xb::Value wparam_value(MsgWord w) { return handle_value(w); }
inline xb::Value lparam_value(MsgLong l) { return xb::Value(double(l)); }

// A number wrapped to 32 bits and read as signed; a logical gives 1 or 0, anything else 0.
std::int32_t to_int32(const xb::Value& v);
// The same 32 bits read as unsigned.
inline std::uint32_t to_uint32(const xb::Value& v) { return std::uint32_t(to_int32(v)); }

// A variable handed over by reference (the original's @var): the callee may write it back.
struct Ref {
  xb::Value* var;
};
// Marks a variable as passed by reference.
inline Ref ref(xb::Value& var) { return Ref{&var}; }

// One argument that is either a value or a variable passed by reference.
class Param {
 public:
  Param() = default;
  Param(Ref r) : ref_(r.var) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Ref> &&
             !std::is_same_v<std::remove_cvref_t<T>, Param> &&
             std::is_constructible_v<xb::Value, T>)
  Param(T&& v) : value_(std::forward<T>(v)) {}

  bool by_ref() const { return ref_ != nullptr; }
  // The value passed (the variable's value for a reference).
  const xb::Value& value() const { return ref_ ? *ref_ : value_; }
  // The variable to write back into; null when passed by value.
  xb::Value* var() const { return ref_; }

 private:
  xb::Value value_;
  xb::Value* ref_ = nullptr;
};

// Text argument: the string's text, or no text (a null pointer) for any other kind.
inline const char* opt_text(const xb::Value& v) { return v.is_text() ? v.text().c_str() : nullptr; }

// Called with the exception that a callback let escape at a message-dispatch boundary (where it
// must not unwind into the system); the run-time error handler installs itself here.
using DispatchErrorHandler = std::function<void(std::exception_ptr)>;
void set_dispatch_error_handler(DispatchErrorHandler handler);
// Hands the current exception to the installed handler (nothing happens without one).
void report_dispatch_error(std::exception_ptr error);

// The framework's debug output: notes for developers that the program itself discards.
void debug_note(const std::string& text);

}  // namespace wb
