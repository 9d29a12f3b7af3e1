#include "core/winbridge/binding.h"

#include <cstdio>

namespace wb::detail {

namespace {

// The property's name: the bridge's prefix and the type's key, so that no other property of
// the window (the bridge's own record, a control's) can be taken for a binding.
struct PropertyName {
  explicit PropertyName(const void* key) { std::snprintf(text, sizeof text, "wb.bound.%p", key); }
  char text[48];
};

}  // namespace

bool attach_binding(HWND h, const void* key, void* object) {
  if (!h || !IsWindow(h)) return false;
  return SetPropA(h, PropertyName(key).text, object) != FALSE;
}

void* find_binding(HWND h, const void* key) {
  if (!h) return nullptr;
  return GetPropA(h, PropertyName(key).text);
}

void* detach_binding(HWND h, const void* key) {
  if (!h) return nullptr;
  return RemovePropA(h, PropertyName(key).text);
}

}  // namespace wb::detail
