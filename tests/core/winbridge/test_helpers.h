// Small helpers for the bridge's window tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace wbtest {

// A callback value from a C++ function of (hwnd, nMsg, wParam, lParam).
template <class F>
xb::Value block(F f) {
  return xb::Value(xb::Block([f](const xb::Args& a) -> xb::Value {
    return f(wb::to_handle(a[0]), wb::to_uint32(a[1]), wb::to_wparam(a[2]), wb::to_lparam(a[3]));
  }));
}

inline HWND hwnd_of(wb::Handle h) { return reinterpret_cast<HWND>(std::uintptr_t(h)); }
inline wb::Handle handle_of(const void* h) { return wb::Handle(reinterpret_cast<std::uintptr_t>(h)); }

// A plain top-level window of a class registered once for the tests, not shown.
HWND make_window(int x = 100, int y = 100, int w = 300, int h = 200, DWORD style = WS_POPUP);

// A top-level window of this thread with the given title (other programs may share the
// display); null when there is none.
HWND own_window_titled(const std::string& title);

// A visible dialog window (class "#32770") of this thread; null when there is none.
HWND own_dialog();

// Folder of the running test program, with a trailing backslash.
std::string program_dir();

}  // namespace wbtest
