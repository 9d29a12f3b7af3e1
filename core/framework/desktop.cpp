/*
 * Wraps single Windows calls and a few framework actions behind plain functions. STATBAR and
 * EXITAPP work through the global oApp and do nothing without it, while the window, font and key
 * helpers depend only on their arguments. Version and font data travel in xb::Value arrays indexed
 * by the bridge's field enums, and are checked for type before they are converted.
 */
#include "core/framework/desktop.h"

#include "core/framework/app.h"
#include "core/framework/statusbar.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/system.h"
#include "core/winbridge/types.h"
#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

namespace fw {

namespace {

// One field of the system's version record; 0 when it cannot be read.
std::uint32_t version_field(wb::VersionField f) {
  xb::Value info = xb::Value::new_array(5);
  wb::GETVEREX(info);
  const xb::Value& v = info[std::size_t(f)];
  return v.is_number() ? std::uint32_t(v.number()) : 0;
}

}  // namespace

bool ISWINNT() { return version_field(wb::VersionField::PlatformId) == VER_PLATFORM_WIN32_NT; }
bool ISWIN5X() { return version_field(wb::VersionField::Major) == 5; }

void __SET_FOCUS(HWND hWnd) {
  // Restoring comes first so that the focus lands in a window the user can see and type in.
  if (IsIconic(hWnd)) ShowWindow(hWnd, SW_RESTORE);
  SetFocus(hWnd);
}

void STATBAR(const std::string& cText) {
  if (!oApp || !oApp->oStatusBar) return;
  const auto previous = oApp->oStatusBar->SetText(1, cText, -1, 32);
  // Only one earlier text is kept: a second call replaces what the first one saved.
  oApp->aOldText = QZ_APP::OldText{previous.text(), previous.width, previous.flags};
}

void EXITAPP() {
  if (!oApp) return;
  oApp->lAppReady = true;
  // Replaced before WM_CLOSE is posted, so that errors raised while closing are swallowed too.
  // Posting returns at once; the closing itself happens in the message loop.
  wb::set_dispatch_error_handler([](std::exception_ptr) {});
  if (oApp->hwnd) PostMessageA(oApp->hwnd, WM_CLOSE, 0, 0);
}

void KILLTASK() { throw xb::Break(); }

bool WINHELPONTOP(HWND hWnd, const std::string& cFile, UINT nCmd, ULONG_PTR nData) {
  return WinHelpA(hWnd, cFile.c_str(), nCmd, nData) != FALSE;
}

// GetObjectType returns 0 for a handle that is no drawing object, so such a handle is not passed
// to DeleteObject.
bool DELETE_OBJECT(HGDIOBJ h) { return h && GetObjectType(h) != 0 && DeleteObject(h) != FALSE; }

bool DESTROY_ICON(HICON h) { return h && DestroyIcon(h) != FALSE; }

int GETFIELDWIDTH(HWND hWnd, int n) {
  static HWND last = nullptr;
  static int average = 0;
  if (n <= 0) n = 10;
  if (hWnd != last || average <= 0) {
    const HDC dc = GetDC(hWnd);
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(hWnd, WM_GETFONT, 0, 0));
    // WM_GETFONT returns null for a window using the system font, which a fresh device context
    // already has selected.
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(hWnd, dc);
    last = hWnd;
    average = tm.tmAveCharWidth;
  }
  return n * average;
}

HWND CHOOSEFONT(HWND hWnd, FontChoice& font) {
  using wb::FontField;
  const HDC dc = GetDC(hWnd);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(hWnd, dc);
  xb::Value list = xb::Value::new_array(std::size_t(FontField::FaceName));
  auto at = [&](FontField f) -> xb::Value& { return list[std::size_t(f)]; };
  // A negative height means character height without internal leading: 10 points at 96 dpi give
  // -13.
  at(FontField::Height) = -MulDiv(font.size, dpi, 72);
  at(FontField::Weight) = font.weight;
  at(FontField::Italic) = int(font.italic);
  at(FontField::Underline) = int(font.underline);
  at(FontField::StrikeOut) = int(font.strikeout);
  at(FontField::CharSet) = int(DEFAULT_CHARSET);
  at(FontField::FaceName) = font.face;
  wb::FontChoice choice;
  choice.owner = wb::num(hWnd);
  choice.font = list;
  // The dialog counts in tenths of a point, so 10 becomes 100; on return the division cuts 105
  // down to 10.
  choice.point_size = font.size * 10;
  choice.color = std::uint32_t(font.colour);
  // Returns before any field of font is written, which keeps it unchanged after a cancel.
  if (wb::choose_font(choice) != 1) return nullptr;
  // Reads the result through list, so it relies on choice.font sharing that array. Logicals become
  // 0 or 1, other types 0.
  auto number = [&](FontField f) {
    const xb::Value& v = at(f);
    return v.is_number() ? int(v.number()) : v.is_logical() ? int(v.logical()) : 0;
  };
  font.face = at(FontField::FaceName).is_text() ? at(FontField::FaceName).text() : font.face;
  font.size = choice.point_size.is_number() ? int(choice.point_size.number()) / 10 : font.size;
  font.weight = number(FontField::Weight);
  font.italic = number(FontField::Italic) != 0;
  font.underline = number(FontField::Underline) != 0;
  font.strikeout = number(FontField::StrikeOut) != 0;
  font.colour = choice.color.is_number() ? COLORREF(choice.color.number()) : font.colour;
  return hWnd;
}

// GetKeyState tells the state as of the last message this thread took from its queue, not the
// key's physical state at this instant.
bool ISKEYPRESSED(int nKey) { return (GetKeyState(nKey) & 0x80) != 0; }

}  // namespace fw
