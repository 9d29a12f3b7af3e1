// Subclassing a window for an object's handler: the object's member gets the messages of the
// filter with its place in the window's chain, and the chain goes on without it once the
// object is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/ui/handles.h"
#include "core/winbridge/callbacks.h"

namespace ui {

// proc: LRESULT (Owner::*)(std::int32_t nIndex, HWND, UINT, WPARAM, LPARAM). `alive`
// holds the object while it lives and null after.
template <class Owner, class Proc>
std::int32_t subclass(HWND h, const std::shared_ptr<Owner*>& alive, const std::vector<int>& messages, Proc proc) {
  auto index = std::make_shared<std::int32_t>(0);
  const xb::Value handler(xb::Block([alive, index, proc](const xb::Args& a) -> xb::Value {
    const HWND hwnd = win(wb::to_handle(a[0]));
    const UINT m = wb::to_uint32(a[1]);
    const WPARAM w = wb::to_wparam(a[2]);
    const LPARAM l = wb::to_lparam(a[3]);
    if (Owner* self = *alive) return (self->*proc)(*index, hwnd, m, w, l);
    return wb::CALLWINDOWPROC(*index, num(hwnd), m, w, l);
  }));
  auto filter = xb::Value::new_array(messages.size());
  std::size_t i = 0;
  for (int m : messages) (*filter.array())[i++] = xb::Value(m);
  *index = wb::SUBCLASSWINDOW(num(h), handler, filter);
  return *index;
}

// Passes the message on down the chain from nIndex.
inline LRESULT pass_on(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  return wb::CALLWINDOWPROC(nIndex, num(h), nMsg, wParam, lParam);
}

}  // namespace ui
