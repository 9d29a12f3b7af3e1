/*
 * Shows one bitmap in a popup window while the program starts and keeps that window as the only
 * splash of the process. SPLASHBMP ends the former splash, creates, places and shows the new one
 * and only then hands it to the static holder, which the other functions read. ENDSPLASH empties
 * the holder, which destroys window and bitmap, and exit_procedure does this at program end before
 * the application's own release runs.
 */
#include "core/framework/splash.h"

#include <memory>

#include "core/framework/app_settings.h"
#include "core/framework/gdi.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/binding.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/handles.h"
#include "core/winbridge/placement.h"
#include "core/winbridge/system.h"

namespace fw {

namespace {

constexpr char kSplashClass[] = "WAITFENSTER";

class Splash {
 public:
  Splash(HBITMAP bitmap, std::optional<COLORREF> transparent) : bitmap_(bitmap), transparent_(transparent) {
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    size_ = SIZE{info.bmWidth, info.bmHeight};
  }
  ~Splash() {
    // The window may already be gone, hence the IsWindow test. `bitmap_` is released after this
    // body, so the window goes before the picture it draws.
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  Splash(const Splash&) = delete;
  Splash& operator=(const Splash&) = delete;

  bool create(POINT at) {
    // The class is registered at the first call and the result kept, so a failure then makes later
    // calls fail too.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = kSplashClass;
      return RegisterClassA(&wc) != 0;
    }();
    if (!registered) return false;
    // `this` travels as the creation parameter, from which the window procedure binds the object
    // to the window.
    hwnd_ = CreateWindowExA(0, kSplashClass, "", WS_POPUP, at.x, at.y, size_.cx, size_.cy, nullptr, nullptr,
                            GetModuleHandleA(nullptr), this);
    return hwnd_ != nullptr;
  }
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    const wb::BoundMessage<Splash> self(h, m, l, wb::BindFrom::CreateParams);
    // The picture is the window's background: it is drawn on erase, and 1 tells Windows that
    // nothing is left to erase.
    if (self && m == WM_ERASEBKGND) {
      self->draw(reinterpret_cast<HDC>(w));
      return 1;
    }
    return DefWindowProcA(h, m, w, l);
  }

  void draw(HDC dc) const {
    RECT all{0, 0, size_.cx, size_.cy};
    // The button face is laid down first, since pixels of the transparent colour are skipped and
    // show what lies beneath.
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    wb::MemoryDC mem(dc, bitmap_.get());
    if (transparent_) {
      TransparentBlt(dc, 0, 0, size_.cx, size_.cy, mem.get(), 0, 0, size_.cx, size_.cy, *transparent_);
    } else {
      BitBlt(dc, 0, 0, size_.cx, size_.cy, mem.get(), 0, 0, SRCCOPY);
    }
  }

  GdiObject<HBITMAP> bitmap_;
  std::optional<COLORREF> transparent_;
  SIZE size_{};
  HWND hwnd_ = nullptr;
};

std::unique_ptr<Splash>& splash() {
  static std::unique_ptr<Splash> s;
  return s;
}

using wb::num;

}  // namespace

HWND SPLASHBMP(const std::string& cName, HBITMAP hBitmap, std::optional<COLORREF> nTransparent) {
  ENDSPLASH();
  auto s = std::make_unique<Splash>(hBitmap, nTransparent);
  const std::string ini = DLGGETINIFILENAME();
  const int x = ini.empty() ? -1 : wb::GETPVPROFINT("Fenster", cName + "_X", -1, ini);
  const int y = ini.empty() ? -1 : wb::GETPVPROFINT("Fenster", cName + "_Y", -1, ini);
  // Both coordinates must be stored and not negative. With only X = 100 in the file, Y reads as -1
  // and the splash is centred.
  const bool stored = x >= 0 && y >= 0;
  if (!s->create(stored ? POINT{x, y} : POINT{0, 0})) return nullptr;
  wb::CLIPORCENTERWINDOWTOMONITOR(num(s->hwnd()), xb::Value(stored ? 0 : 1));
  // Shown without activation, so the splash does not take the focus. UpdateWindow then paints at
  // once, without waiting for a message loop.
  ShowWindow(s->hwnd(), SW_SHOWNOACTIVATE);
  UpdateWindow(s->hwnd());
  splash() = std::move(s);
  return splash()->hwnd();
}

void TOPSPLASH() {
  if (splash()) SetWindowPos(splash()->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ENDSPLASH() { splash().reset(); }

HWND splash_window() { return splash() ? splash()->hwnd() : nullptr; }

void exit_procedure() {
  ENDSPLASH();
  if (const auto& release = app_settings().at_exit) release();
}

}  // namespace fw
