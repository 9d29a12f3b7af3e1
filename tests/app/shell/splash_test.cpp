#include "app/shell/splash.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/data/session.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

TEST(SplashTest, ShowsThePictureAndClosesAfterItsTime) {
  struct Case {
    const char* name;
    bool picture;
  };
  const Case cases[] = {{"with LOGO32.BMP", true}, {"without it no window", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir folder;
    std::filesystem::create_directories(folder.path() / "BMP");
    if (c.picture)
      shelltest::write_picture(folder.path() / "BMP" / "LOGO32.BMP", 4, 2,
                               [](int, int) { return RGB(0x80, 0x80, 0x80); });
    PATH = folder.str();
    shell::NEW_LOGO splash(nullptr);
    ASSERT_EQ(splash.shown(), c.picture);
    if (!c.picture) continue;
    HWND h = splash.hWnd;
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r{};
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 2);
    // Still there a moment after, gone within a bound past its ten seconds.
    EXPECT_FALSE(testsupport::pump_until([&] { return !IsWindow(h); }, std::chrono::seconds(2)));
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }, std::chrono::seconds(15)));
    EXPECT_FALSE(splash.shown());
  }
  PATH.clear();
}

}  // namespace
