// The start-up splash: a borderless window that shows one bitmap until ENDSPLASH.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/windows.h"

namespace fw {

// Shows hBitmap (which the splash then owns) in a popup of its size: at the point stored under
// cName + "_X" / "_Y" in section "Fenster" of the per-user settings file and kept on its
// monitor, or centred on the monitor when none is stored. nTransparent: the colour through
// which the button face shows. The splash window, or none when it could not be made (the
// bitmap is deleted then).
HWND SPLASHBMP(const std::string& cName, HBITMAP hBitmap, std::optional<COLORREF> nTransparent = std::nullopt);
// Brings the splash to the top.
void TOPSPLASH();
// Destroys the splash and deletes its bitmap; nothing without one.
void ENDSPLASH();
// The splash window while it shows.
HWND splash_window();

// The framework's exit procedure, run when the program ends (the application object registers
// it): ends the splash and lets the application object free its resource module and lock files.
void exit_procedure();

}  // namespace fw
