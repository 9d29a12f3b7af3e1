/*
 * Owns the open windows in one function-local list, which keep_window adds to and
 * close_kept_windows empties from the back.
 */
#include "app/shell/kept_windows.h"

#include <algorithm>
#include <vector>

#include "platform/win32/windows.h"

namespace shell {

namespace {

std::vector<std::unique_ptr<ui::WDIAG>>& kept() {
  static std::vector<std::unique_ptr<ui::WDIAG>> windows;
  return windows;
}

bool closed(const ui::WDIAG& w) { return !w.hwnd || !IsWindow(w.hwnd); }

}  // namespace

ui::WDIAG* keep_window(std::unique_ptr<ui::WDIAG> window) {
  // Dead windows are purged before the new one is added, and this happens even when the argument
  // is null.
  std::erase_if(kept(), [](const auto& w) { return closed(*w); });
  if (!window) return nullptr;
  kept().push_back(std::move(window));
  return kept().back().get();
}

std::size_t kept_windows() {
  return std::size_t(std::count_if(kept().begin(), kept().end(), [](const auto& w) { return !closed(*w); }));
}

void close_kept_windows() {
  // Closed and freed newest first: a window opened from another goes before it.
  while (!kept().empty()) {
    std::unique_ptr<ui::WDIAG> w = std::move(kept().back());
    // Taken off the list before TERMINAR, so code run by the closing window no longer finds it
    // there.
    kept().pop_back();
    if (!closed(*w)) w->TERMINAR();
  }
}

}  // namespace shell
