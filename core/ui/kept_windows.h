// The objects of the application windows that are open. A window is a modeless MDI child that
// the user closes whenever he likes, so no caller can hold its object: the open functions hand
// each new window here. The objects of windows that are gone are freed at the next opening
// (never inside their own last message); close_kept_windows ends the rest.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "core/ui/wdiag.h"

namespace ui {

// Keeps the window's object; the window (null when it is null).
WDIAG* keep_window(std::unique_ptr<WDIAG> window);

// Builds W from args, opens it on the template `dialog` and keeps it; null when it did not open.
template <class W, class... Args>
W* open_kept_window(const std::string& dialog, const OpenOptions& options, Args&&... args) {
  auto window = std::make_unique<W>(std::forward<Args>(args)...);
  if (!window->Open(dialog, options)) return nullptr;
  return static_cast<W*>(keep_window(std::move(window)));
}

// Builds W and opens it with its own New(args...), then keeps it; null when it did not open.
template <class W, class... Args>
W* open_kept(Args&&... args) {
  auto window = std::make_unique<W>();
  if (!window->New(std::forward<Args>(args)...)) return nullptr;
  return static_cast<W*>(keep_window(std::move(window)));
}

// The kept windows still shown.
std::size_t kept_window_count();

// Frees the objects whose window is gone.
void forget_closed_windows();

// Ends every kept window and frees its object, newest first (the frame's end, and tests).
void close_kept_windows();

}  // namespace ui
