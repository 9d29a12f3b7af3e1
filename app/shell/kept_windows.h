// The windows the shell opens for the menu, kept alive while they are shown. An application
// window is a modeless MDI child that the user closes whenever he likes, so no caller can hold
// its object: the open functions hand each new window here. A window whose Win32 window has
// gone is freed at the next hand-over, from outside its own procedure; those still open at
// the end are closed and freed by close_kept_windows.
#pragma once

#include <memory>
#include <utility>

#include "core/ui/wdiag.h"

namespace shell {

// Keeps the window; the window (null when it is null).
ui::WDIAG* keep_window(std::unique_ptr<ui::WDIAG> window);

// Builds a window of type W with its New(args...) and keeps it; null when it could not open.
template <class W, class... Args>
W* open_kept(Args&&... args) {
  auto window = std::make_unique<W>();
  if (!window->New(std::forward<Args>(args)...)) return nullptr;
  return static_cast<W*>(keep_window(std::move(window)));
}

// The kept windows that are still shown.
std::size_t kept_windows();

// Closes and frees every kept window (the frame's end).
void close_kept_windows();

}  // namespace shell
