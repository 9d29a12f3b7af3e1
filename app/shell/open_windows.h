#pragma once
// The push buttons of the shell's administration windows, bound to the windows' steps; their
// objects are kept by core/ui/kept_windows.h.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <optional>

#include "core/ui/button_binding.h"
#include "core/ui/controls.h"
#include "core/ui/kept_windows.h"
#include "core/ui/wdiag.h"

namespace shell {

using ui::bind_button;

}  // namespace shell
