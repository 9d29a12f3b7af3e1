#include "app/shell/splash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

// A 4 x 2 picture of 24 bits per pixel (rows padded to 4 bytes).
void write_bitmap(const std::filesystem::path& file) {
  const int w = 4, h = 2, row = 12, pixels = row * h;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + pixels;
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  const std::string data(pixels, '\x80');
  out.write(data.data(), pixels);
}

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
    if (c.picture) write_bitmap(folder.path() / "BMP" / "LOGO32.BMP");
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
