#pragma once
// A window's push buttons bound to the steps their clicks run.

#include <functional>
#include <optional>
#include <type_traits>

#include "core/ui/controls.h"
#include "core/ui/wdialog.h"

namespace ui {

// Binds push button `id` of the window, kept in `button`, so that its click runs `step`.
inline void bind_button(WDIALOG& window, std::optional<WPushButton>& button, int id, std::function<void()> step) {
  button.emplace(&window, id);
  window.Add(&*button, [step = std::move(step)](WDIALOG&, WControlWindow&, int) {
    step();
    return 1;
  });
}

// The same with one of the window's own steps (its answer, if any, is not used).
template <class W, class Owner, class Answer>
void bind_button(W& window, std::optional<WPushButton>& button, int id, Answer (Owner::*step)()) {
  static_assert(std::is_base_of_v<Owner, W>);
  bind_button(window, button, id, [&window, step] { (window.*step)(); });
}

}  // namespace ui
