// Window handles as the bridge's 32-bit numbers and back, and a window's text.
#pragma once

#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"

namespace ui {

inline wb::Handle num(const void* h) { return wb::Handle(reinterpret_cast<std::uintptr_t>(h)); }
inline HWND win(std::uint32_t n) { return reinterpret_cast<HWND>(std::uintptr_t(n)); }

inline std::string window_text(HWND h) {
  const int n = GetWindowTextLengthA(h);
  std::string s(std::size_t(n < 0 ? 0 : n) + 1, '\0');
  const int got = GetWindowTextA(h, s.data(), n + 1);
  s.resize(std::size_t(got < 0 ? 0 : got));
  return s;
}

}  // namespace ui
