#include "app/shell/splash.h"

#include <algorithm>
#include <string>

#include "core/data/session.h"

namespace shell {

namespace {
constexpr char kClass[] = "KORVANEL_NEWLOGO";
}

HBITMAP load_program_picture(const std::string& file) {
  const std::string path = PATH + "BMP\\" + file;
  return static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

NEW_LOGO::NEW_LOGO(HWND frame) {
  acDIB.reset(load_program_picture("LOGO32.BMP"));
  if (!acDIB.get()) return;
  BITMAP bm{};
  GetObjectA(acDIB.get(), sizeof bm, &bm);
  size_ = SIZE{bm.bmWidth, bm.bmHeight};

  WNDCLASSA wc{};
  wc.lpfnWndProc = &WndProcNewLogo;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);  // fails harmlessly when registered by an earlier splash

  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoA(MonitorFromWindow(frame, MONITOR_DEFAULTTOPRIMARY), &mi);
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
  UpdateWindow(hWnd);
}

NEW_LOGO::~NEW_LOGO() { TERMINAR(); }

void NEW_LOGO::TERMINAR() {
  if (hWnd && IsWindow(hWnd)) {
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
    DestroyWindow(hWnd);
  }
  hWnd = nullptr;
}

void NEW_LOGO::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT r{};
  GetClientRect(hWnd, &r);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, acDIB.get());
  SetStretchBltMode(dc, HALFTONE);
  StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, size_.cx, size_.cy, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  EndPaint(hWnd, &ps);
}

LRESULT CALLBACK NEW_LOGO::WndProcNewLogo(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
    SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<NEW_LOGO*>(GetWindowLongPtrA(h, GWLP_USERDATA));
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

}  // namespace shell
