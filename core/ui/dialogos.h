// Dialogos: a base of the main window that can show the logo window "LOGOHOST", a captionless
// pop-up, modally over the frame.
#pragma once

#include <cstdint>

#include "platform/win32/windows.h"

namespace ui {

class Dialogos {
 public:
  // Shows "LOGOHOST" modally over the main window and answers the value it was ended with
  // (-1 when it could not be shown). Its procedure answers 0 to every message, so it stays until
  // someone else ends it. nMilliseconds is kept for the callers and not read.
  std::int32_t ShowLogo(int nMilliseconds = 2000);
  static std::int32_t CtrlShowLogo(HWND, UINT, WPARAM, LPARAM) { return 0; }

  int nWidth = 0;
  int nHeight = 0;
  HBITMAP hBit = nullptr;
};

}  // namespace ui
