/*
 * Shows bitmaps from the program's BMP folder in two places, a splash window of its own and an
 * existing dialog control. Both load through load_program_picture, remember the bitmap's size and
 * paint by stretching the whole picture over the client area. The splash binds its object to the
 * window at creation and ends by timer, by TERMINAR or with its object; the control keeps its own
 * procedure and has only its painting replaced while a picture is held. PATH must be set before
 * either is built.
 */
#include "app/shell/splash.h"

#include <algorithm>
#include <string>

#include "core/data/session.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/callbacks.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/ui/handles.h"

namespace shell {

namespace {

constexpr char kClass[] = "KORVANEL_NEWLOGO";

SIZE picture_size(HBITMAP picture) {
  BITMAP bm{};
  GetObjectA(picture, sizeof bm, &bm);
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// Paints the window: the picture of that size stretched over its whole client area, halftone.
void paint_stretched(HWND h, HBITMAP picture, SIZE size) {
  wb::PaintScope paint(h);
  RECT r{};
  GetClientRect(h, &r);
  wb::MemoryDC source(paint.dc(), picture);
  SetStretchBltMode(paint.dc(), HALFTONE);
  StretchBlt(paint.dc(), 0, 0, r.right, r.bottom, source.get(), 0, 0, size.cx, size.cy, SRCCOPY);
}

}  // namespace

// The caller owns the bitmap returned; both classes here put it in a GdiObject. Width and height 0
// keep the file's own size, and PATH must end in a backslash because the folder name is joined
// straight on.
HBITMAP load_program_picture(const std::string& file) {
  const std::string path = PATH + "BMP\\" + file;
  return static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

NEW_LOGO::NEW_LOGO(HWND frame) {
  acDIB.reset(load_program_picture("LOGO32.BMP"));
  if (!acDIB.get()) return;
  size_ = picture_size(acDIB.get());

  WNDCLASSA wc{};
  wc.lpfnWndProc = &WndProcNewLogo;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);  // fails harmlessly when registered by an earlier splash

  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromWindow(frame, MONITOR_DEFAULTTOPRIMARY), &mi);
  // The whole monitor, taskbar included, in spite of the name. A 600 x 400 picture on a 1920 x
  // 1080 monitor at 0,0 lands at x = 660, y = 340; one 2560 wide is cut to 1920 and starts at the
  // left edge, the painting then squeezing it to fit.
  const RECT& work = mi.rcMonitor;
  const int w = std::min<int>(size_.cx, work.right - work.left);
  const int h = std::min<int>(size_.cy, work.bottom - work.top);
  const int x = work.left + (work.right - work.left - w) / 2;
  const int y = work.top + (work.bottom - work.top - h) / 2;
  hWnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, "", WS_POPUP, x, y, w, h, frame,
                         nullptr, wc.hInstance, this);
  if (!hWnd) return;
  SetTimer(hWnd, kCloseTimer, kShowMs, nullptr);
  ShowWindow(hWnd, SW_SHOWNORMAL);
  // Paints at once instead of through the queue, so the picture is visible even though start-up
  // does not process messages yet.
  UpdateWindow(hWnd);
}

NEW_LOGO::~NEW_LOGO() { TERMINAR(); }

void NEW_LOGO::TERMINAR() {
  if (hWnd && IsWindow(hWnd)) {
    // Unbound first, so that the messages DestroyWindow sends find no object and go to
    // DefWindowProcA.
    wb::unbind_window(hWnd, this);
    DestroyWindow(hWnd);
  }
  hWnd = nullptr;
}

void NEW_LOGO::OnPaint() { paint_stretched(hWnd, acDIB.get(), size_); }

LRESULT CALLBACK NEW_LOGO::WndProcNewLogo(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const wb::BoundMessage<NEW_LOGO> self(h, msg, l, wb::BindFrom::CreateParams);
  if (self) {
    if (msg == WM_PAINT) {
      self->OnPaint();
      return 0;
    }
    if (msg == WM_TIMER && w == kCloseTimer) {
      KillTimer(h, kCloseTimer);
      self->TERMINAR();
      return 0;
    }
  }
  return DefWindowProcA(h, msg, w, l);
}

SHOWFOTO::SHOWFOTO(const std::string& file, HWND dialog, int control_id) {
  if (file.empty()) return;
  control_ = GetDlgItem(dialog, control_id);
  if (!control_) return;
  DO_FOTO(file);
  SUBCL_FOTO();
  InvalidateRect(control_, nullptr, TRUE);
}

SHOWFOTO::~SHOWFOTO() {
  // Null when the constructor returned early. Cleared before AXIT, so a later message to the
  // control skips this object and goes on down the chain.
  if (alive_) *alive_ = nullptr;
  AXIT();
}

void SHOWFOTO::AXIT() {
  if (!acDIB.get()) return;
  acDIB.reset();
  if (IsWindow(control_)) InvalidateRect(control_, nullptr, TRUE);
}

void SHOWFOTO::DO_FOTO(const std::string& file) {
  acDIB.reset(load_program_picture(file));
  if (acDIB.get()) size_ = picture_size(acDIB.get());
}

void SHOWFOTO::SUBCL_FOTO() {
  alive_ = std::make_shared<SHOWFOTO*>(this);
  const auto alive = alive_;
  // The index is known only once SUBCLASSWINDOW returns, after the callback has been built;
  // sharing it lets the callback read the final value.
  auto index = std::make_shared<std::int32_t>(0);
  *index = wb::SUBCLASSWINDOW(ui::num(control_), xb::Value(xb::Block([alive, index](const xb::Args& a) -> xb::Value {
                                const UINT msg = wb::to_uint32(a[1]);
                                const WPARAM w = wb::to_wparam(a[2]);
                                const LPARAM l = wb::to_lparam(a[3]);
                                if (SHOWFOTO* self = *alive) return self->WndProcFoto(*index, msg, w, l);
                                return wb::CALLWINDOWPROC(*index, wb::to_handle(a[0]), msg, w, l);
                              })),
                              xb::Value::new_array({int(WM_PAINT)}));
}

LRESULT SHOWFOTO::WndProcFoto(std::int32_t index, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_PAINT && acDIB.get()) {
    paint_stretched(control_, acDIB.get(), size_);
    return 0;
  }
  return wb::CALLWINDOWPROC(index, ui::num(control_), msg, w, l);
}

}  // namespace shell
