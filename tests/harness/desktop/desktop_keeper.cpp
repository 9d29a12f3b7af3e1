// Holds a Wine prefix's desktop open for a whole test run.
//
// Wine starts the desktop process (explorer.exe /desktop) from the first program of a prefix
// that needs it, and that process inherits the program's output pipe: CTest then waits for the
// pipe to close until the desktop ends, long after the test program has. Started first, from a
// script whose output goes nowhere, this program makes the desktop once and keeps it alive, so
// that no test program ever starts it.
//
//   desktop_keeper READY-FILE     writes READY-FILE once the desktop is up, then waits forever
#include "platform/win32/windows.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A hidden window of its own: the desktop counts this program among its users for as long as
  // it lives, and no test ever sees the window (no caption, never shown, never active).
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "STATIC", "", WS_POPUP, 0, 0, 1, 1,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window || !GetDesktopWindow()) return 1;
  if (FILE* ready = std::fopen(argv[1], "w")) {
    std::fputs("ready\n", ready);
    std::fclose(ready);
  } else {
    return 1;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
