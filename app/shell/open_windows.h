#pragma once
// The push buttons of the shell's administration windows, bound to the windows' steps; their
// objects are kept by core/ui/kept_windows.h.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "core/ui/controls.h"
#include "core/ui/kept_windows.h"
#include "core/ui/wdiag.h"

namespace shell {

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
