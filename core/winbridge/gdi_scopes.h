// Scopes of GDI state: whatever one of these begins on a device context (a painting, a device
// context of its own, a selected object or palette, a saved state, a mode or colour) its
// destructor ends or puts back, also when the drawing between throws or returns early.
// Declare them in the order the state is begun; they end in the reverse order, as hand-written
// pairs did. An object selected for a scope must outlive it: declare its owner before the
// Selected that holds it in the device context.
#pragma once

#include "platform/win32/windows.h"

namespace wb {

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

// A window's device context (the screen's for no window), from GetDC to ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND h) : h_(h), dc_(GetDC(h)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(h_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND h_;
  HDC dc_;
};

// A memory device context compatible with another (with the screen for none), holding one
// bitmap while it lives when given one; the bitmap is put out again before the context goes.
class MemoryDC {
 public:
  explicit MemoryDC(HDC like, HGDIOBJ bitmap = nullptr)
      : dc_(CreateCompatibleDC(like)), old_(dc_ && bitmap ? SelectObject(dc_, bitmap) : nullptr) {}
  ~MemoryDC() {
    if (old_) SelectObject(dc_, old_);
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// An object (pen, brush, font, bitmap) selected into a device context for the scope; none
// given selects nothing and puts nothing back.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A logical palette selected into a device context for the scope, in the background or not;
// the previous one comes back the same way.
class SelectedPalette {
 public:
  SelectedPalette(HDC dc, HPALETTE palette, bool background)
      : dc_(dc), background_(background), old_(palette ? SelectPalette(dc, palette, background) : nullptr) {}
  ~SelectedPalette() {
    if (old_) SelectPalette(dc_, old_, background_);
  }
  SelectedPalette(const SelectedPalette&) = delete;
  SelectedPalette& operator=(const SelectedPalette&) = delete;

 private:
  HDC dc_;
  bool background_;
  HPALETTE old_;
};

// A device context's whole state (objects, modes, colours, clipping, origins), from SaveDC to
// RestoreDC of that very save, whatever was saved or set after it.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDC() {
    if (saved_) RestoreDC(dc_, saved_);
  }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// A setting of a device context set for the scope through its Win32 setter, which answers the
// previous value; the destructor gives that value back. The names below are the settings the
// drawing code sets for a while.
template <class Value, Value(WINAPI* Set)(HDC, Value)>
class DcSetting {
 public:
  DcSetting(HDC dc, Value value) : dc_(dc), old_(Set(dc, value)) {}
  ~DcSetting() { Set(dc_, old_); }
  DcSetting(const DcSetting&) = delete;
  DcSetting& operator=(const DcSetting&) = delete;

 private:
  HDC dc_;
  Value old_;
};

using BkModeScope = DcSetting<int, SetBkMode>;             // TRANSPARENT or OPAQUE
using TextColorScope = DcSetting<COLORREF, SetTextColor>;
using BkColorScope = DcSetting<COLORREF, SetBkColor>;
using StretchModeScope = DcSetting<int, SetStretchBltMode>;  // HALFTONE, COLORONCOLOR, ...

}  // namespace wb
