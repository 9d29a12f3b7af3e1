// A GDI object (pen, brush, font, bitmap) owned by the object that holds it, the size of a text
// and the framework's font. The scopes of GDI state are the bridge's (core/winbridge/gdi_scopes.h).
#pragma once

#include <string>
#include <utility>

#include "core/winbridge/gdi_scopes.h"
#include "platform/win32/windows.h"

namespace fw {

template <class H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H h) : h_(h) {}
  ~GdiObject() { reset(); }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  void reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  H get() const { return h_; }

 private:
  H h_ = nullptr;
};

// The size of a text in a font, measured on a window's device context.
inline SIZE text_extent(HWND hwnd, HFONT font, const std::string& text) {
  wb::WindowDC dc(hwnd);
  wb::Selected in_dc(dc.get(), font);
  SIZE s{};
  GetTextExtentPoint32A(dc.get(), text.c_str(), int(text.size()), &s);
  return s;
}

// The framework's own font: 8-point "MS Sans Serif" at the screen's resolution, the one its
// tooltip uses and the status bar falls back to.
inline HFONT framework_font() {
  LOGFONTA lf{};
  lf.lfHeight = -(8 * GetDeviceCaps(wb::WindowDC(nullptr).get(), LOGPIXELSY) / 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  return CreateFontIndirectA(&lf);
}

}  // namespace fw
