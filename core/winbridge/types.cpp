/*
 * Converts runtime numbers to 32-bit and handle-wide integers and back, and keeps the one handler
 * to which exceptions escaping a callback are reported.
 */
#include "core/winbridge/types.h"

#include <cmath>

namespace wb {

std::int32_t to_int32(const xb::Value& v) {
  if (v.is_logical()) return v.logical() ? 1 : 0;
  if (!v.is_number()) return 0;
  const double d = std::trunc(v.number());
  // Beyond 64 bits nothing sensible is left of the low word.
  if (!(d > -9.2e18 && d < 9.2e18)) return 0;
  // Each cast keeps the low bits, so 4294967295 comes out as -1 and 4294967297 as 1.
  return std::int32_t(std::uint32_t(std::uint64_t(std::int64_t(d))));
}

Handle to_handle(const xb::Value& v) {
  if (v.is_logical()) return v.logical() ? 1 : 0;
  if (!v.is_number()) return 0;
  const double d = std::trunc(v.number());
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // Non-negative and negative numbers need separate casts, since converting a double outside the
  // target type's range is undefined.
  if (d >= 0 && d < 2 * kTwoTo63) return Handle(std::uint64_t(d));
  if (d < 0 && d >= -kTwoTo63) return Handle(std::uint64_t(std::int64_t(d)));
  return 0;
}

xb::Value handle_value(Handle h) {
  if constexpr (sizeof(Handle) == sizeof(std::uint32_t)) {
    return xb::Value(double(h));
  } else {
    return xb::Value(double(std::intptr_t(h)));
  }
}

namespace {
DispatchErrorHandler& error_handler() {
  // Built on first use, so a handler can be installed even during static initialisation.
  static DispatchErrorHandler handler;
  return handler;
}
}  // namespace

void set_dispatch_error_handler(DispatchErrorHandler handler) { error_handler() = std::move(handler); }

void report_dispatch_error(std::exception_ptr error) {
  auto& handler = error_handler();
  if (!handler) return;
  try {
    handler(error);
  } catch (...) {
    // The handler itself failing must not unwind into the system either.
  }
}

void debug_note(const std::string&) {}

}  // namespace wb
