#pragma once
// The administration windows the menu opens are modeless MDI children: their objects must live
// as long as their windows. The shell keeps each object here and lets go of those whose window
// is gone when the next one opens. Their push buttons are bound to their steps here too.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

// The window objects kept for their windows.
std::vector<std::unique_ptr<ui::WDIAG>>& kept_windows();

// Drops the objects whose window was destroyed.
void forget_closed_windows();

// Destroys every kept window and its object (the frame's end, and the tests).
void close_kept_windows();

// Builds the window on `dialog` and keeps it; the window, or null when it could not be built.
template <class W, class... Args>
W* open_kept_window(const std::string& dialog, const ui::OpenOptions& options, Args&&... args) {
  forget_closed_windows();
  auto window = std::make_unique<W>(std::forward<Args>(args)...);
  if (!window->Open(dialog, options)) return nullptr;
  W* shown = window.get();
  kept_windows().push_back(std::move(window));
  return shown;
}

// Binds push button `id` of the window, kept in `button`, so that its click runs `step`.
template <class W>
void bind_button(W& window, std::optional<ui::WPushButton>& button, int id, void (W::*step)()) {
  button.emplace(&window, id);
  window.Add(&*button, [&window, step](ui::WDIALOG&, ui::WControlWindow&, int) {
    (window.*step)();
    return 1;
  });
}

}  // namespace shell
