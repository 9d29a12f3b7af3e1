// Window handles as the bridge's numbers and back, a window's text and class: the bridge's
// helpers under the names the interface layer calls them by.
#pragma once

#include <cstdint>

#include "core/winbridge/handles.h"
#include "core/winbridge/types.h"
#include "platform/win32/windows.h"

namespace ui {

using wb::class_name;
using wb::num;
using wb::window_text;
inline HWND win(wb::Handle n) { return wb::hwnd_of(n); }

}  // namespace ui
