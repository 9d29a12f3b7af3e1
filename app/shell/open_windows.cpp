/*
 * Holds the shell's window objects in one list that lasts as long as the program, drops those
 * whose window is gone and closes the rest from the end.
 */
#include "app/shell/open_windows.h"

#include <algorithm>

namespace shell {

std::vector<std::unique_ptr<ui::WDIAG>>& kept_windows() {
  static std::vector<std::unique_ptr<ui::WDIAG>> windows;
  return windows;
}

void forget_closed_windows() {
  auto& windows = kept_windows();
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [](const auto& w) { return !w->hwnd || !IsWindow(w->hwnd); }),
                windows.end());
}

void close_kept_windows() {
  auto& windows = kept_windows();
  while (!windows.empty()) {
    std::unique_ptr<ui::WDIAG> w = std::move(windows.back());
    // Off the list before TERMINAR, so the loop always gets shorter.
    windows.pop_back();
    if (w->hwnd && IsWindow(w->hwnd)) w->TERMINAR();
  }
}

}  // namespace shell
