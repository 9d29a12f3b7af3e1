/*
 * Checks that a splash appears centred at the size of its bitmap, paints it with one colour made
 * transparent on request, and is gone together with the bitmap once ended. The second test leaves
 * a splash, a loaded module and an open lock file for exit_procedure to release. Both pass the
 * bitmap from picture() to SPLASHBMP, which owns it from then on.
 */
#include "core/framework/splash.h"

#include <gtest/gtest.h>

#include "tests/core/framework/test_frame.h"
#include "tests/support/win_test.h"

namespace {

// 60 × 40: red, with a green band along the top that the tests make transparent.
HBITMAP picture() {
  HDC screen = GetDC(nullptr);
  // Made from the screen's DC, since a new memory DC would give a monochrome bitmap.
  HBITMAP b = CreateCompatibleBitmap(screen, 60, 40);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH red = CreateSolidBrush(RGB(200, 0, 0)), green = CreateSolidBrush(RGB(0, 255, 0));
  RECT all{0, 0, 60, 40}, band{0, 0, 60, 10};
  FillRect(dc, &all, red);
  FillRect(dc, &band, green);
  DeleteObject(red);
  DeleteObject(green);
  // A bitmap can be selected into just one DC at a time, so it is taken out before it is handed
  // on.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

TEST(SplashTest, ShowsItsBitmapCentredUntilTheEnd) {
  struct Case {
    const char* name;
    std::optional<COLORREF> transparent;
    COLORREF band;
  };
  const Case cases[] = {
      {"opaque", std::nullopt, RGB(0, 255, 0)},
      {"transparent green shows the button face", RGB(0, 255, 0), GetSysColor(COLOR_BTNFACE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP bitmap = picture();
    HWND h = fw::SPLASHBMP("SPLASH", bitmap, c.transparent);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fw::splash_window(), h);
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    EXPECT_STREQ(cls, "WAITFENSTER");
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 40);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
    // The sum of two edges is twice the centre, so 2 allows one pixel: 930 + 990 against 0 + 1920
    // differs by 0.
    EXPECT_LE(std::abs((r.left + r.right) - (mi.rcMonitor.left + mi.rcMonitor.right)), 2) << "centred";
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(fwtest::painted_pixel(h, 30, 30), RGB(200, 0, 0));
    EXPECT_EQ(fwtest::painted_pixel(h, 30, 5), c.band);
    fw::ENDSPLASH();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(fw::splash_window(), nullptr);
    // GetObjectType gives 0 for a handle that is no longer valid.
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the bitmap went with the splash";
  }
  fw::ENDSPLASH();  // nothing to end
}

// At the program's end: the splash goes, the resource module is freed, the lock files close.
TEST(SplashTest, ExitProcedureReleasesWhatIsLeft) {
  fwtest::TestFrame frame("QZTESTEXITFRAME", "Salida");
  ASSERT_TRUE(frame.ok);
  fw::QZ_APP& app = frame.app;
  const auto& dir = frame.dir;
  ASSERT_NE(app.settings.hBLINTEP, nullptr);
  // Kept aside, because exit_procedure sets the field to null.
  HMODULE module = app.settings.hBLINTEP;
  // Share mode 0 makes the file exclusive, so the second opening below succeeds just when this
  // handle has been closed.
  app.hNetLock = CreateFileA((dir.path() / "RED.LCK").string().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(app.hNetLock, INVALID_HANDLE_VALUE);
  HWND splash = fw::SPLASHBMP("SPLASH", picture());
  ASSERT_NE(splash, nullptr);

  fw::exit_procedure();
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_EQ(app.settings.hBLINTEP, nullptr);
  EXPECT_EQ(app.hNetLock, nullptr);
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(module, name, MAX_PATH), 0u) << "the module is freed";
  // Nobody holds the lock file any more.
  HANDLE again = CreateFileA((dir.path() / "RED.LCK").string().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

}  // namespace
