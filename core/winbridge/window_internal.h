// Conversions shared by the bridge's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/winbridge/types.h"
#include "core/winbridge/window.h"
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

// Element i (1-based) of an array as it is; NIL when missing.
inline xb::Value value_element(const xb::Value& a, std::size_t i) {
  if (!a.is_array() || a.array()->size() < i) return xb::Value();
  return (*a.array())[i - 1];
}

// Element i (1-based) of an array as a 32-bit number; 0 when missing.
inline std::int32_t element(const xb::Value& a, std::size_t i) { return to_int32(value_element(a, i)); }
template <class Field>
  requires std::is_enum_v<Field>
xb::Value value_element(const xb::Value& a, Field f) {
  return value_element(a, std::size_t(f));
}
// A handle or address held in element i, at the target's width; 0 when missing.
template <class Field>
  requires std::is_enum_v<Field>
Handle handle_element(const xb::Value& a, Field f) {
  return to_handle(value_element(a, f));
}

// Writes a number into element i of an array, growing it when it is shorter.
inline void put_element(const xb::Value& a, std::size_t i, const xb::Value& v) {
  if (!a.is_array()) return;
  if (a.array()->size() < i) a.array()->resize(i);
  (*a.array())[i - 1] = v;
}

// The same by the name of an element in one of the layouts (wb::RectField, ...).
template <class Field>
  requires std::is_enum_v<Field>
std::int32_t element(const xb::Value& a, Field f) {
  return element(a, std::size_t(f));
}
template <class Field>
  requires std::is_enum_v<Field>
void put_element(const xb::Value& a, Field f, const xb::Value& v) {
  put_element(a, std::size_t(f), v);
}
// A named element's text; null when the array is shorter or the element no text.
template <class Field>
  requires std::is_enum_v<Field>
const std::string* text_element(const xb::Value& a, Field f) {
  const auto i = std::size_t(f);
  if (!a.is_array() || a.array()->size() < i || !(*a.array())[i - 1].is_text()) return nullptr;
  return &(*a.array())[i - 1].text();
}
// The element `offset` places after a named one (a run of fields copied in order).
template <class Field>
  requires std::is_enum_v<Field>
constexpr std::size_t after(Field f, std::size_t offset) {
  return std::size_t(f) + offset;
}

inline RECT rect_of(const xb::Value& a) {
  return RECT{element(a, RectField::Left), element(a, RectField::Top), element(a, RectField::Right),
              element(a, RectField::Bottom)};
}
inline xb::Value array_of(const RECT& r) {
  return xb::Value::new_array({int(r.left), int(r.top), int(r.right), int(r.bottom)});
}
inline void put_rect(const xb::Value& a, const RECT& r) {
  put_element(a, RectField::Left, int(r.left));
  put_element(a, RectField::Top, int(r.top));
  put_element(a, RectField::Right, int(r.right));
  put_element(a, RectField::Bottom, int(r.bottom));
}
inline POINT point_of(const xb::Value& a) { return POINT{element(a, PointField::X), element(a, PointField::Y)}; }
inline void put_point(const xb::Value& a, const POINT& p) {
  put_element(a, PointField::X, int(p.x));
  put_element(a, PointField::Y, int(p.y));
}

// An array variable, made or grown to at least n elements.
inline void ensure_array(xb::Value& var, std::size_t n) {
  if (!var.is_array()) var = xb::Value::new_array(n);
  if (var.array()->size() < n) var.array()->resize(n);
}

}  // namespace wb::detail
