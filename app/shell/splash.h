#pragma once
// NEW_LOGO: the splash window shown after the login, the picture "BMP\LOGO32.BMP" beside the
// program in a borderless window centred on the monitor, which closes itself after 10 seconds.
// SHOWFOTO: a picture of the same folder painted into a dialog control the same way.

#include <cstdint>
#include <memory>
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

// Paints "BMP\" + file (beside the program) into a control of a dialog, stretched over its client
// area as the splash is. The control is subclassed for painting only: without a picture (none
// loaded, or dropped) it paints itself as before.
class SHOWFOTO {
 public:
  // An empty file name does nothing.
  SHOWFOTO(const std::string& file, HWND dialog, int control_id);
  ~SHOWFOTO();
  SHOWFOTO(const SHOWFOTO&) = delete;
  SHOWFOTO& operator=(const SHOWFOTO&) = delete;

  // Drops the picture; the control paints itself again.
  void AXIT();
  bool has_picture() const { return acDIB.get() != nullptr; }

 private:
  // Loads the picture.
  void DO_FOTO(const std::string& file);
  void SUBCL_FOTO();
  LRESULT WndProcFoto(std::int32_t index, UINT msg, WPARAM w, LPARAM l);

  HWND control_ = nullptr;
  fw::GdiObject<HBITMAP> acDIB;
  SIZE size_{0, 0};
  // What the control's callback reaches; cleared when the object goes (the chain keeps the
  // callback for the window's life).
  std::shared_ptr<SHOWFOTO*> alive_;
};

}  // namespace shell
