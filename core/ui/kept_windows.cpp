/*
 * Holds the open window objects in one function-local list, oldest first: each opening sweeps out
 * entries whose handle is dead, then appends, and shutdown empties the list from the back.
 */
#include "core/ui/kept_windows.h"

#include <algorithm>
#include <vector>

#include "platform/win32/windows.h"

namespace ui {

namespace {

std::vector<std::unique_ptr<WDIAG>>& kept() {
  static std::vector<std::unique_ptr<WDIAG>> windows;
  return windows;
}

bool closed(const WDIAG& w) { return !w.hwnd || !IsWindow(w.hwnd); }

}  // namespace

void forget_closed_windows() {
  std::erase_if(kept(), [](const auto& w) { return closed(*w); });
}

WDIAG* keep_window(std::unique_ptr<WDIAG> window) {
  forget_closed_windows();
  if (!window) return nullptr;
  kept().push_back(std::move(window));
  return kept().back().get();
}

std::size_t kept_window_count() {
  return std::size_t(std::count_if(kept().begin(), kept().end(), [](const auto& w) { return !closed(*w); }));
}

void close_kept_windows() {
  // A window opened from another goes before it.
  while (!kept().empty()) {
    // Off the list before TERMINAR, so whatever runs while the window ends no longer finds it
    // there.
    std::unique_ptr<WDIAG> w = std::move(kept().back());
    kept().pop_back();
    if (!closed(*w)) w->TERMINAR();
  }
}

}  // namespace ui
