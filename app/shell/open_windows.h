#pragma once
// The administration windows the menu opens are modeless MDI children, kept with the shell's
// other windows (kept_windows.h) while they are shown. Their push buttons are bound to their
// steps here too.

#include <memory>
#include <string>
#include <utility>

#include <optional>

#include "app/shell/kept_windows.h"
#include "core/ui/controls.h"
#include "core/ui/wdiag.h"

namespace shell {

// Builds the window on `dialog` and keeps it; the window, or null when it could not be built.
template <class W, class... Args>
W* open_kept_window(const std::string& dialog, const ui::OpenOptions& options, Args&&... args) {
  auto window = std::make_unique<W>(std::forward<Args>(args)...);
  if (!window->Open(dialog, options)) return nullptr;
  return static_cast<W*>(keep_window(std::move(window)));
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
