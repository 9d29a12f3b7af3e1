/*
 * Runs the toolbar strip, the status bar's font and the fading in of windows. The strip passes
 * keyboard focus on to its parent and holds a theme library from INITTHEME until FinalizeTheme,
 * which the destructor also calls. RUN_TRANSPARENCY raises a window's opacity through
 * SETTRANSPARENCY and ends with REMOVETRANSPARENCY, which takes the layered style off again.
 */
#include "core/ui/toolbar.h"

#include <algorithm>

#include "core/data/session.h"
#include "core/data/waits.h"
#include "core/framework/gdi.h"
#include "core/ui/app.h"
#include "core/winbridge/calldll.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"

namespace ui {

WToolbarDialog::~WToolbarDialog() { FinalizeTheme(); }

// Measured afresh at each call, so a value set through _Height lasts only until the next one,
// including the call Move makes when h is 0.
int WToolbarDialog::Height() {
  RECT r{};
  GetClientRect(hwnd, &r);
  nHeight = r.bottom - r.top;
  return nHeight;
}

void WToolbarDialog::Move(int x, int y, int nWidth, int h) {
  SetWindowPos(hwnd, nullptr, x, y, nWidth, h ? h : Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
}

void WToolbarDialog::_Visible(bool l) {
  ShowWindow(hwnd, l ? SW_SHOW : SW_HIDE);
  if (MDIFrame* f = frame()) f->OnSize();
}

std::optional<LRESULT> WToolbarDialog::OnSETFOCUS(WPARAM, LPARAM) {
  if (HWND parent = GetParent(hwnd)) SetFocus(parent);
  return std::nullopt;
}

bool WToolbarDialog::INITTHEME() {
  // Only the system folder's library: a file of that name beside the program is never loaded.
  hModTheme = reinterpret_cast<HMODULE>(std::uintptr_t(wb::LOADLIBRARY("UXTHEME.DLL")));
  lTheme = hModTheme != nullptr;
  return true;
}

bool WToolbarDialog::FinalizeTheme() {
  if (hModTheme) {
    using CloseTheme = HRESULT(WINAPI*)(HANDLE);
    // The handles are closed before FreeLibrary, because this function lives in that library. The
    // fields are reset afterwards, so a second call, such as the destructor's, finds nothing to
    // do.
    const auto close = reinterpret_cast<CloseTheme>(reinterpret_cast<void*>(GetProcAddress(hModTheme, "CloseThemeData")));
    for (HANDLE t : aThemes) {
      if (close && t) close(t);
    }
    FreeLibrary(hModTheme);
  }
  aThemes.clear();
  hModTheme = nullptr;
  lTheme = false;
  return true;
}

WTOOLBARTIP::WTOOLBARTIP(const std::string& cText, int x, int y) { tip.Init(cText, x, y); }

xb::Value XSTATUS_BAR::Standardfont(HDC hDC) {
  // A negative height asks GDI for the character height without internal leading: at 96 dpi, 8 *
  // 96 / 72 gives 10, so -10.
  const int height = -(8 * GetDeviceCaps(hDC, LOGPIXELSY) / 72);
  return xb::Value::new_array({xb::Value(height), xb::Value(0), xb::Value(0), xb::Value(0), xb::Value(400),
                               xb::Value(false), xb::Value(false), xb::Value(false), xb::Value(0), xb::Value(4),
                               xb::Value(2), xb::Value(1), xb::Value(34), xb::Value("Arial")});
}

void XSTATUS_BAR::InitFont() {
  const xb::Value font = Standardfont(wb::WindowDC(hWnd).get());
  hFont.reset(reinterpret_cast<HFONT>(std::uintptr_t(wb::CREATEFONT(font))));
  if (!hFont.get()) hFont.reset(fw::framework_font());
  nFontHight = fw::text_extent(hWnd, hFont.get(), "Xy").cy;
  Size();
}

bool SETTRANSPARENCY(HWND hWnd, int nAlpha) {
  const int alpha = std::clamp(nAlpha, 0, 255);
  // The style bit comes first: SetLayeredWindowAttributes fails on a window that is not layered.
  SetWindowLongA(hWnd, GWL_EXSTYLE, GetWindowLongA(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  return SetLayeredWindowAttributes(hWnd, 0, BYTE(alpha), LWA_ALPHA) != FALSE;
}

void REMOVETRANSPARENCY(HWND hWnd) {
  SetWindowLongA(hWnd, GWL_EXSTYLE, GetWindowLongA(hWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
  RedrawWindow(hWnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

bool fading_allowed() { return XDOTRANSPARENCY == 1 && XREMOTE_SESSION == 0; }

void RUN_TRANSPARENCY(HWND hWnd, int nFrom, int nStep) {
  if (!fading_allowed() || nStep <= 0) return;
  // From 0 by 5 this sets 0, 5, ... 250; the call after the loop sets 255 whatever the step.
  for (int alpha = nFrom; alpha < 255; alpha += nStep) {
    SETTRANSPARENCY(hWnd, alpha);
    XWAITMILLISEC(1);
  }
  SETTRANSPARENCY(hWnd, 255);
  REMOVETRANSPARENCY(hWnd);
}

}  // namespace ui
