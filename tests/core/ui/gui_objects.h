// How many GDI objects and windows the test program holds, to show that windows leave none
// behind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/windows.h"

#include <winternl.h>

namespace uitest {

// GDI objects of the process: the system's count, or under Wine (which keeps none) the live
// entries of the GDI handle table its process block points to.
inline std::size_t gdi_objects() {
  if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
  PROCESS_BASIC_INFORMATION info{};
  if (NtQueryInformationProcess(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof info, nullptr) != 0) return 0;
  const auto* peb = reinterpret_cast<const unsigned char*>(info.PebBaseAddress);
  // GdiSharedHandleTable: at 0x94 in a 32-bit process block, at 0xF8 in a 64-bit one; the table's
  // entries have one layout for both.
  constexpr std::size_t kTableOffset = sizeof(void*) == 4 ? 0x94 : 0xF8;
  const auto* table = *reinterpret_cast<const unsigned char* const*>(peb + kTableOffset);
  if (!table) return 0;
  constexpr std::size_t kEntries = 0x10000, kEntrySize = 24, kTypeOffset = 14;
  std::size_t live = 0;
  for (std::size_t i = 0; i < kEntries; ++i) live += table[i * kEntrySize + kTypeOffset] != 0;
  return live;
}

inline BOOL CALLBACK count_window(HWND, LPARAM p) {
  ++*reinterpret_cast<std::size_t*>(p);
  return TRUE;
}

inline BOOL CALLBACK count_window_and_children(HWND h, LPARAM p) {
  count_window(h, p);
  EnumChildWindows(h, &count_window, p);
  return TRUE;
}

// Windows of this thread, children included.
inline std::size_t thread_windows() {
  std::size_t n = 0;
  EnumThreadWindows(GetCurrentThreadId(), &count_window_and_children, reinterpret_cast<LPARAM>(&n));
  return n;
}

}  // namespace uitest
