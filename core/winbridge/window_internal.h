// Conversions shared by the bridge's sources.
#pragma once

#include <cstdint>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace wb::detail {

inline HWND hwnd(Handle h) { return reinterpret_cast<HWND>(std::uintptr_t(h)); }
template <class H>
H as(Handle h) { return reinterpret_cast<H>(std::uintptr_t(h)); }
template <class H>
Handle handle(H h) { return Handle(reinterpret_cast<std::uintptr_t>(h)); }

// A resource name: a number as an integer id (its low 16 bits), a text as a name, else none.
inline LPCSTR resource_name(const xb::Value& name) {
  if (name.is_number()) return MAKEINTRESOURCEA(to_uint32(name) & 0xFFFF);
  if (name.is_text()) return name.text().c_str();
  return nullptr;
}

// Element i (1-based) of an array as a 32-bit number; 0 when missing.
inline std::int32_t element(const xb::Value& a, std::size_t i) {
  if (!a.is_array() || a.array()->size() < i) return 0;
  return to_int32((*a.array())[i - 1]);
}

// Writes a number into element i of an array, growing it when it is shorter.
inline void put_element(const xb::Value& a, std::size_t i, const xb::Value& v) {
  if (!a.is_array()) return;
  if (a.array()->size() < i) a.array()->resize(i);
  (*a.array())[i - 1] = v;
}

inline RECT rect_of(const xb::Value& a) {
  return RECT{element(a, 1), element(a, 2), element(a, 3), element(a, 4)};
}
inline xb::Value array_of(const RECT& r) {
  return xb::Value::new_array({int(r.left), int(r.top), int(r.right), int(r.bottom)});
}
inline void put_rect(const xb::Value& a, const RECT& r) {
  put_element(a, 1, int(r.left));
  put_element(a, 2, int(r.top));
  put_element(a, 3, int(r.right));
  put_element(a, 4, int(r.bottom));
}

// An array variable, made or grown to at least n elements.
inline void ensure_array(xb::Value& var, std::size_t n) {
  if (!var.is_array()) var = xb::Value::new_array(n);
  if (var.array()->size() < n) var.array()->resize(n);
}

}  // namespace wb::detail
