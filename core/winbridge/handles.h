// Win32 handles as the bridge's numbers, and what a window tells of itself, for the layers that
// hold HWNDs: one place for what their sources would otherwise each write again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"

namespace wb {

// Any handle or address (window, module, menu, GDI object) as the bridge's number.
inline Handle num(const void* h) { return Handle(reinterpret_cast<std::uintptr_t>(h)); }
// The window of a bridge number, whole at the target's width.
inline HWND hwnd_of(Handle n) { return reinterpret_cast<HWND>(std::uintptr_t(n)); }
// The window whose number `text` starts with, in decimal as `num` writes it (a leading "-" as
// Windows writes a sign-extended handle); nullptr when the text starts with no number. `end`,
// when given, gets the position after the digits.
HWND hwnd_from_text(std::string_view text, std::size_t* end = nullptr);

// The window's whole text, however long; "" for none or no window.
std::string window_text(HWND h);
// The window's class name, whole; "" for no window.
std::string class_name(HWND h);

}  // namespace wb
