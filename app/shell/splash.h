#pragma once
// NEW_LOGO: the splash window shown after the login, the picture "BMP\LOGO32.BMP" beside the
// program in a borderless window centred on the monitor, which closes itself after 10 seconds.

#include <string>

#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace shell {

// A picture of the program's "BMP\" folder; none when the file is missing or no bitmap.
HBITMAP load_program_picture(const std::string& file);

class NEW_LOGO {
 public:
  static constexpr UINT kCloseTimer = 1;
  static constexpr UINT kShowMs = 10000;
  // How long start-up waits after showing it, without processing messages.
  static constexpr long kPauseMs = 400;

  // Shows the splash; no window when the picture cannot be loaded.
  explicit NEW_LOGO(HWND frame);
  ~NEW_LOGO();
  NEW_LOGO(const NEW_LOGO&) = delete;
  NEW_LOGO& operator=(const NEW_LOGO&) = delete;

  // Closes the window now (nothing when it closed already).
  void TERMINAR();
  bool shown() const { return hWnd != nullptr && IsWindow(hWnd); }

  HWND hWnd = nullptr;

 private:
  static LRESULT CALLBACK WndProcNewLogo(HWND h, UINT msg, WPARAM w, LPARAM l);
  void OnPaint();

  fw::GdiObject<HBITMAP> acDIB;
  SIZE size_{0, 0};
};

}  // namespace shell
