/*
 * Runs an owner-drawn button by subclassing its window: mouse messages set the hover and selected
 * state, painting reads that state, and three timers open the tip, close it and reset the button
 * after a press. Hovering takes the mouse capture so that the button still hears the move that
 * leaves it; leave() then undoes what the hover set up. PAINT() repaints the whole button at once,
 * while PAINT_FLAT() draws only the frame lines over what is already there, so where both are
 * called the frame comes second. The tip is either a text window or a FLAT_BIG picture, and
 * close_tip() ends both.
 */
#include "core/ui/buttons/flat_button.h"

#include <algorithm>

#include "core/data/session.h"
#include "core/ui/handles.h"
#include "core/ui/pictures.h"
#include "core/ui/subclass.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

constexpr COLORREF kTransparent = RGB(191, 191, 191);
constexpr COLORREF kShadow = RGB(127, 127, 127);
constexpr COLORREF kGreyText = RGB(180, 180, 180);

// A picture name as a file: from "BMP\" beside the program unless it holds a path.
HBITMAP load_picture(const std::string& name) {
  // A blank name gives null, which leaves that look without a picture; paint() then falls back to
  // the normal one.
  const std::string n = xb::alltrim(name);
  if (n.empty()) return nullptr;
  if (n.find('\\') != std::string::npos) return load_picture_file(n + ".BMP");
  return load_program_picture(n + ".BMP");
}

// Ignores case and outer blanks, so "ok_n " and "OK_N" count as one picture.
bool same_name(const std::string& a, const std::string& b) {
  return xb::upper(xb::alltrim(a)) == xb::upper(xb::alltrim(b));
}

// LineTo leaves out its end point, so callers pass r.right to reach pixel r.right - 1. The pen is
// declared before its selection and is therefore destroyed after it: a pen still selected into a
// device context must not be deleted.
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  fw::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, c));
  wb::Selected in_dc(dc, pen.get());
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Once aLines is set cText no longer counts, and an empty list is blank because the loop finds
// nothing in it.
bool blank_caption(const Rotulo& r) {
  if (!r.aLines) return xb::alltrim(r.cText).empty();
  for (const auto& l : *r.aLines)
    if (!xb::alltrim(l).empty()) return false;
  return true;
}

}  // namespace

FLATBTN::FLATBTN(WDIALOG* oDlg, int id, FlatSpec spec)
    : WControlWindow(oDlg, id), alive_(std::make_shared<FLATBTN*>(this)) {
  lToggle = spec.lToggle;
  Tipo = spec.lPicture ? 2 : 1;
  if (!xb::alltrim(spec.cHelp).empty()) helptext = spec.cHelp;
  if (spec.rotulo) rotulo = *spec.rotulo;
  rClickBlock = spec.rClickBlock;
  if (spec.lPicture) load(spec);
  if (!xb::alltrim(spec.cBig).empty()) SET_BIGPICTURE(spec.cBig);
  // True when no picture could be loaded. The caption is then in normal weight, turns grey when
  // disabled and follows the window text. It must be set before bind(), which paints.
  FillColor = !has_picture(1) && !has_picture(2) && !has_picture(3);
  // Without a window yet, on_bound() does this later.
  if (hWnd) bind();
}

// Clears the shared pointer that was handed to subclass(), so its holders find null instead of a
// destroyed object. The window can outlive this object, so its timers and the capture are given up
// here while the handle is still valid.
FLATBTN::~FLATBTN() {
  *alive_ = nullptr;
  if (hWnd && IsWindow(hWnd)) {
    for (UINT_PTR id : {kResetTimer, kTipTimer, kTipLifeTimer}) stop_timer(id);
    if (xCapture && GetCapture() == hWnd) ReleaseCapture();
  }
  oTipFlat.reset();
  // Members are destroyed in reverse order of declaration, which would free xBig_BMP before the
  // window that draws from it. This reset makes the window go first.
  big_.reset();
}

void FLATBTN::load(const FlatSpec& spec) {
  xhBmp.reset(load_picture(spec.cNormal));
  // A look whose picture is the normal one's uses that one.
  if (!same_name(spec.cSelected, spec.cNormal)) xhBmp2.reset(load_picture(spec.cSelected));
  if (!same_name(spec.cDisabled, spec.cNormal)) xhBmp3.reset(load_picture(spec.cDisabled));
}

bool FLATBTN::has_picture(int n) const {
  switch (n) {
    case 1: return xhBmp.get() != nullptr;
    case 2: return xhBmp2.get() != nullptr;
    case 3: return xhBmp3.get() != nullptr;
  }
  return false;
}

HWND FLATBTN::tip_window() const {
  if (big_) return big_->hWnd;
  return oTipFlat ? oTipFlat->tip.hWnd : nullptr;
}

void FLATBTN::SET_BIGPICTURE(const std::string& cFile) {
  // Size and picture are cleared first, so a blank name or a failed load leaves none, and the
  // timer then opens the text tip instead.
  xBig_Size = SIZE{};
  xBig_BMP.reset();
  if (xb::alltrim(cFile).empty()) return;
  xBig_BMP.reset(load_program_picture(xb::alltrim(cFile)));
  if (!xBig_BMP.get()) return;
  BITMAP info{};
  GetObjectA(xBig_BMP.get(), sizeof info, &info);
  xBig_Size = SIZE{info.bmWidth, info.bmHeight};
}

// --- the big picture

namespace {

constexpr const char* kBigClass = "FLAT_BIG";
// The hidden owner of every big picture, made once.
HWND big_owner() {
  // Kept across calls, and made again if the window has been destroyed meanwhile. The class
  // survives that, so it is registered only when GetClassInfoA does not find it.
  static HWND owner = nullptr;
  if (owner && IsWindow(owner)) return owner;
  WNDCLASSA wc{};
  if (!GetClassInfoA(GetModuleHandleA(nullptr), kBigClass, &wc)) {
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
    wc.lpszClassName = kBigClass;
    RegisterClassA(&wc);
  }
  owner = CreateWindowExA(0, kBigClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return owner;
}

}  // namespace

// The bitmap is borrowed, not owned: the caller must keep it until this window is gone. The window
// starts off screen with no size, and MoveTip() sizes and shows it.
FLAT_BIG::FLAT_BIG(HBITMAP hPicture, SIZE aSize, int x, int y) : acDIB(hPicture), dSize(aSize) {
  HWND owner = big_owner();
  hWnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kBigClass, "", WS_POPUP, -100, -100, 0, 0, owner,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hWnd) return;
  // The binding comes before the procedure is swapped, because WndProc looks its object up through
  // it.
  wb::bind_window(hWnd, this);
  SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FLAT_BIG::WndProc));
  SETTRANSPARENCY(hWnd, kAlpha);
  MoveTip(x, y);
}

FLAT_BIG::~FLAT_BIG() {
  if (hWnd && IsWindow(hWnd)) {
    // Unbound first, so that messages sent during the destruction no longer reach this object.
    wb::unbind_window(hWnd, this);
    DestroyWindow(hWnd);
  }
}

void FLAT_BIG::MoveTip(int x, int y) {
  if (!hWnd) return;
  if (y < 0) {
    ShowWindow(hWnd, SW_HIDE);
    return;
  }
  // Kept on the monitor nearest to the point.
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &mi);
  // On a monitor from 0 to 1920 a picture 300 wide asked for at 1800 goes to min(1800, 1620) =
  // 1620. One 2000 wide would get -80, and the outer max brings it back to 0, so an oversized
  // picture shows its left and top part.
  x = std::max(int(mi.rcMonitor.left), std::min(x, int(mi.rcMonitor.right - dSize.cx)));
  y = std::max(int(mi.rcMonitor.top), std::min(y, int(mi.rcMonitor.bottom - dSize.cy)));
  SetWindowPos(hWnd, HWND_TOPMOST, x, y, dSize.cx, dSize.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hWnd, nullptr, FALSE);
}

LRESULT CALLBACK FLAT_BIG::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const wb::BoundMessage<FLAT_BIG> self(h, m, l);
  // No erasing, since the picture covers the whole client area and a background first would
  // flicker.
  if (self && m == WM_ERASEBKGND) return 0;
  if (self && m == WM_PAINT) {
    wb::PaintScope paint(h);
    RECT r{};
    GetClientRect(h, &r);
    BITMAP info{};
    GetObjectA(self->acDIB, sizeof info, &info);
    wb::MemoryDC mem(paint.dc(), self->acDIB);
    StretchBlt(paint.dc(), 0, 0, r.right, r.bottom, mem.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

void FLATBTN::on_bound() { bind(); }

// The list names every message FlatProc has a case for; a new case needs its message here too.
void FLATBTN::bind() {
  subclass(hWnd, alive_,
           {WM_ENABLE, WM_CANCELMODE, WM_PAINT, WM_ERASEBKGND, kMsgCloseTip, WM_MOUSEMOVE, WM_LBUTTONDOWN,
            WM_RBUTTONDOWN, WM_TIMER, WM_NCDESTROY, WM_SETTEXT, kMsgButtonText, BM_SETSTATE},
           &FLATBTN::FlatProc);
  PAINT();
}

void FLATBTN::CHANGE_ICONS(const std::string& cNormal, const std::string& cSelected, const std::string& cDisabled,
                           std::optional<Rotulo> aRotulo) {
  xhBmp.reset(load_picture(cNormal));
  xhBmp2.reset(load_picture(cSelected));
  xhBmp3.reset(load_picture(cDisabled));
  if (aRotulo) rotulo = *aRotulo;
  PAINT();
}

// The line list has to go, because paint_captions() ignores cText while it is set.
void FLATBTN::CHANGE_ROTULO(const std::string& xText) {
  rotulo.cText = xText;
  rotulo.aLines.reset();
  PAINT();
}

// UpdateWindow sends WM_PAINT before it returns, so a PAINT_FLAT() that follows draws over the
// finished button.
void FLATBTN::PAINT() {
  if (!hWnd) return;
  InvalidateRect(hWnd, nullptr, FALSE);
  UpdateWindow(hWnd);
}

// Draws outside WM_PAINT, so the frame of a picture button lasts only until the next full paint.
// The mouse handler therefore draws it again on each move.
void FLATBTN::PAINT_FLAT(int nMode) {
  if (!hWnd) return;
  frame(wb::WindowDC(hWnd).get(), nMode);
}

void FLATBTN::frame(HDC dc, int nMode) {
  RECT r{};
  GetClientRect(hWnd, &r);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF white = RGB(255, 255, 255);
  // Mode 1 puts white at the top and left and shadow at the bottom and right, which looks raised;
  // mode 3 swaps them. Other modes use the face colour for both, which wipes an earlier frame out.
  const COLORREF light = nMode == 1 ? white : nMode == 3 ? kShadow : face;
  const COLORREF dark = nMode == 1 ? kShadow : nMode == 3 ? white : face;
  line(dc, 0, 0, r.right, 0, light);
  line(dc, 0, 0, 0, r.bottom, light);
  line(dc, 0, r.bottom - 1, r.right, r.bottom - 1, dark);
  line(dc, r.right - 1, 0, r.right - 1, r.bottom, dark);
}

// In toggle mode the release (false) is ignored, so a press and its release flip lSelected once.
void FLATBTN::ONDRAWITEM(bool lSelectedBit) {
  if (lToggle) {
    if (lSelectedBit) lSelected = !lSelected;
  } else {
    lSelected = lSelectedBit;
  }
  PAINT();
}

void FLATBTN::paint(HDC dc) {
  RECT r{};
  GetClientRect(hWnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (Tipo == 2) {
    const bool enabled = IsWindowEnabled(hWnd) != FALSE;
    HBITMAP b = xhBmp.get();
    if (!enabled && has_picture(3)) b = xhBmp3.get();
    // lSelected is also set while the pointer hovers, so this is the hover look as well as the
    // pressed one. A disabled button does not show it, even when selected.
    if (enabled && lSelected && has_picture(2)) b = xhBmp2.get();
    if (b) wb::TRANSBMP(num(dc), num(b), 0, 0, kTransparent);
  } else {
    frame(dc, !lSelected ? (onButton ? 1 : 2) : 3);
  }
  paint_captions(dc, r);
}

void FLATBTN::paint_captions(HDC dc, const RECT& client) {
  if (blank_caption(rotulo)) return;
  // A negative height asks for the character height without internal leading: 8 points at 96 dpi
  // give 8 * 96 / 72, rounded to 11, so -11.
  const int height = -MulDiv(rotulo.nSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  fw::GdiObject<HFONT> font(CreateFontA(height, 0, 0, 0, FillColor ? FW_NORMAL : FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0,
                                        0, 0, 0, rotulo.cFace.c_str()));
  wb::Selected in_dc(dc, font.get());
  const bool enabled = IsWindowEnabled(hWnd) != FALSE;
  SetTextColor(dc, enabled || !FillColor ? rotulo.nColor : kGreyText);
  SetBkMode(dc, TRANSPARENT);
  RECT r = rotulo.aRect.value_or(client);
  if (!rotulo.aLines) {
    DrawTextA(dc, rotulo.cText.c_str(), int(rotulo.cText.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  } else {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // With a text height of 13, nSkip 1 and no nStep, the lines of a rectangle starting at 0 stand
    // at 18, 28 and 38.
    int y = r.top + rotulo.nSkip * tm.tmHeight + 5;
    for (const std::string& l : *rotulo.aLines) {
      SIZE sz{};
      GetTextExtentPoint32A(dc, l.c_str(), int(l.size()), &sz);
      TextOutA(dc, (r.right - sz.cx) / 2, y, l.c_str(), int(l.size()));
      y += rotulo.nStep.value_or(int(tm.tmHeight) - 3);
    }
  }
}

// Setting a running timer restarts it, so a second press begins the reset delay anew. The id is
// also the index into timers_ and must stay below its size of four.
void FLATBTN::start_timer(UINT_PTR id, UINT ms) {
  SetTimer(hWnd, id, ms, nullptr);
  timers_[id] = true;
}

void FLATBTN::stop_timer(UINT_PTR id) {
  if (timers_[id]) KillTimer(hWnd, id);
  timers_[id] = false;
}

// Leaves the focus alone when nothing was shown; otherwise it returns to the window that had it
// before the tip.
void FLATBTN::close_tip() {
  if (!oTipFlat && !big_) return;
  oTipFlat.reset();
  big_.reset();
  if (focus_before_tip_ && IsWindow(focus_before_tip_) && GetFocus() != focus_before_tip_) ::SetFocus(focus_before_tip_);
}

void FLATBTN::leave() {
  stop_timer(kResetTimer);
  close_tip();
  // Remembered before the flag is cleared, so the full repaint happens only if the look changes.
  const bool was_selected = lSelected;
  lSelected = false;
  onButton = false;
  if (xCapture) {
    // Cleared before the release, so messages caused by losing the capture already find the hover
    // ended.
    xCapture = false;
    if (GetCapture() == hWnd) ReleaseCapture();
  }
  stop_timer(kTipTimer);
  stop_timer(kTipLifeTimer);
  // Lets the next visit of the pointer start a tip again.
  First = true;
  if (was_selected) PAINT();
  PAINT_FLAT(2);
}

LRESULT FLATBTN::FlatProc(std::int32_t nIndex, HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  const auto pass = [&] { return pass_on(nIndex, h, nMsg, wParam, lParam); };
  switch (nMsg) {
    // Reports the background as erased; paint() fills it itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      // Not passed on, so the system button does not ask the dialog to draw it.
      wb::PaintScope scope(h);
      paint(scope.dc());
      return 0;
    }
    case WM_MOUSEMOVE: {
      // Under capture the pointer can be left of or above the button; the cast to short turns
      // 0xFFFB back into -5.
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      // The system repeats the last move when the capture changes (as a press takes it):
      // the pointer has not moved, and the press's reset must still come.
      if (last_move_ && last_move_->x == p.x && last_move_->y == p.y) return pass();
      last_move_ = p;
      stop_timer(kResetTimer);
      ClientToScreen(h, &p);
      RECT w{};
      GetWindowRect(h, &w);
      if (!PtInRect(&w, p)) {
        leave();
        return pass();
      }
      // The capture lets the button see the pointer leave.
      if (!xCapture) {
        SetCapture(h);
        xCapture = true;
      }
      onButton = true;
      if (!lSelected) {
        lSelected = true;
        PAINT();
      }
      PAINT_FLAT(1);
      // One tip for each visit: First stays false until leave() or the reset timer. Later moves do
      // not restart the timer, so the delay counts from entering.
      if (!timers_[kTipTimer] && !timers_[kTipLifeTimer] && First) {
        start_timer(kTipTimer, xBig_BMP.get() ? kBigDelay : kTipDelay);
        First = false;
      }
      return pass();
    }
    case WM_TIMER:
      if (wParam == kTipTimer) {
        stop_timer(kTipTimer);
        // Without help text neither the tip nor the big picture opens.
        if (!tip_shown() && !helptext.empty()) {
          // The capture is let go while the tip window is made. xCapture stays true as the mark to
          // take it back below.
          if (xCapture && GetCapture() == h) ReleaseCapture();
          RECT w{};
          GetWindowRect(h, &w);
          focus_before_tip_ = GetFocus();
          if (xBig_BMP.get()) {
            big_ = std::make_unique<FLAT_BIG>(xBig_BMP.get(), xBig_Size, w.right - 5, w.bottom - 5);
            if (!big_->hWnd) big_.reset();
            start_timer(kTipLifeTimer, kBigLife);
          } else {
            oTipFlat = std::make_unique<WTOOLBARTIP>(helptext, w.right - 5, w.bottom - 5);
            start_timer(kTipLifeTimer, kTipLife);
          }
          if (focus_before_tip_ && GetFocus() != focus_before_tip_) ::SetFocus(focus_before_tip_);
          if (xCapture) SetCapture(h);
        }
        return 0;
      }
      if (wParam == kTipLifeTimer) {
        stop_timer(kTipTimer);
        stop_timer(kTipLifeTimer);
        close_tip();
        return 0;
      }
      // Comes when the pointer has not really moved since the press. It ends the tip and the frame
      // and allows a new tip, but keeps lSelected and the capture.
      if (wParam == kResetTimer) {
        PAINT_FLAT(2);
        stop_timer(kResetTimer);
        stop_timer(kTipTimer);
        stop_timer(kTipLifeTimer);
        close_tip();
        First = true;
        return 0;
      }
      return pass();
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDOWN:
      if (nMsg == WM_RBUTTONDOWN && rClickBlock) rClickBlock(oParent);
      aPt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      // Read before the press is passed on, because the system button takes the focus on a left
      // press.
      XHELPHANDLE = GetFocus();
      start_timer(kResetTimer, kResetDelay);
      return pass();
    case kMsgCloseTip:
      close_tip();
      if (xCapture) {
        ReleaseCapture();
        SetCapture(h);
      }
      stop_timer(kTipTimer);
      start_timer(kResetTimer, kResetDelay);
      return 0;
    case BM_SETSTATE: {
      // The button updates its own state first, then the new look is painted.
      const LRESULT r = pass();
      ONDRAWITEM(wParam != 0);
      return r;
    }
    case WM_ENABLE:
    case WM_CANCELMODE:
      InvalidateRect(h, nullptr, FALSE);
      return pass();
    case WM_SETTEXT:
    case kMsgButtonText: {
      // Only a button without pictures follows its window text; in a caption of several lines just
      // the first is replaced.
      if (FillColor && lParam) {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (rotulo.aLines && !rotulo.aLines->empty()) (*rotulo.aLines)[0] = text;
        else rotulo.cText = text;
        InvalidateRect(h, nullptr, FALSE);
      }
      return nMsg == WM_SETTEXT ? pass() : 0;
    }
    case WM_NCDESTROY:
      // The last message that still has a valid handle; the object itself may be destroyed later.
      for (UINT_PTR id : {kResetTimer, kTipTimer, kTipLifeTimer}) stop_timer(id);
      if (xCapture && GetCapture() == h) ReleaseCapture();
      xCapture = false;
      oTipFlat.reset();
      big_.reset();
      return pass();
    default: return pass();
  }
}

}  // namespace ui
