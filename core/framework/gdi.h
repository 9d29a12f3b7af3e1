// A GDI object (pen, brush, font, bitmap) owned by the object that holds it, and the scopes of
// a painting and of a memory device context.
#pragma once

#include <string>
#include <utility>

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

// A window's painting, from BeginPaint to EndPaint.
class PaintScope {
 public:
  explicit PaintScope(HWND h) : h_(h), dc_(BeginPaint(h, &ps_)) {}
  ~PaintScope() { EndPaint(h_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND h_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// A memory device context compatible with another, holding one bitmap while it lives.
class MemoryDC {
 public:
  MemoryDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), old_(SelectObject(dc_, bitmap)) {}
  ~MemoryDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// The size of a text in a font, measured on a window's device context.
inline SIZE text_extent(HWND hwnd, HFONT font, const std::string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return s;
}

// The framework's own font: 8-point "MS Sans Serif" at the screen's resolution, the one its
// tooltip uses and the status bar falls back to.
inline HFONT framework_font() {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfHeight = -(8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  ReleaseDC(nullptr, dc);
  lf.lfWeight = FW_NORMAL;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpyA(lf.lfFaceName, "MS Sans Serif");
  return CreateFontIndirectA(&lf);
}

}  // namespace fw
