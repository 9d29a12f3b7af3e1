/*
 * Checks the two places where the shell shows a bitmap: the splash window, which closes by itself,
 * and a picture painted into a dialog's control. Both look for the file in the BMP folder under
 * the global PATH, so each test points PATH at a temporary folder, writes its picture there and
 * clears PATH at the end. The first test follows the window through its life by pumping messages;
 * the second reads back the colour of a pixel on screen.
 */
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
    // Without a picture there is no window to measure or wait for.
    if (!c.picture) continue;
    HWND h = splash.hWnd;
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r{};
    GetClientRect(h, &r);
    // The client area takes the size of the picture, 4 by 2, with nothing added.
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(r.bottom, 2);
    // Still there a moment after, gone within a bound past its ten seconds.
    EXPECT_FALSE(testsupport::pump_until([&] { return !IsWindow(h); }, std::chrono::seconds(2)));
    // The window closes only while messages are pumped. Together with the two seconds above, it
    // has 17 to be gone.
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }, std::chrono::seconds(15)));
    EXPECT_FALSE(splash.shown());
  }
  PATH.clear();
}

// A dialog-like window with one static control, on screen, for the picture.
class ControlHost {
 public:
  static constexpr int kControl = 100, kSide = 40;
  // SS_WHITERECT makes the control paint itself white, so white in the middle means that no
  // picture was drawn. Topmost keeps other windows from covering the pixel that is read.
  ControlHost()
      : dialog_(CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 20, 120, 120,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)),
        control_(CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 10, 10, kSide, kSide,
                                 dialog_, HMENU(kControl), GetModuleHandleA(nullptr), nullptr)) {}
  // Destroying the parent destroys the control with it.
  ~ControlHost() { DestroyWindow(dialog_); }
  // A copy would destroy the same window a second time.
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;
  HWND dialog() const { return dialog_; }
  // The colour the control shows in its middle, painted afresh.
  COLORREF middle() const {
    // RDW_UPDATENOW has the control painted before the call returns; without it GetPixel could
    // read what was there before.
    RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(control_);
    const COLORREF c = GetPixel(dc, kSide / 2, kSide / 2);
    ReleaseDC(control_, dc);
    return c;
  }

 private:
  // Must stay declared before control_: members are initialised in this order, and the control
  // needs the dialog as its parent.
  HWND dialog_;
  HWND control_;
};

TEST(SplashTest, PictureIsPaintedIntoTheControl) {
  constexpr COLORREF kRed = RGB(200, 0, 0), kWhite = RGB(255, 255, 255);
  struct Case {
    const char* name;
    std::string file;
    COLORREF shown;
  };
  const Case cases[] = {
      {"the picture, stretched", "FOTO.BMP", kRed},
      {"no file name", "", kWhite},
      {"a missing picture", "NOHAY.BMP", kWhite},
  };
  testsupport::TempDir folder;
  std::filesystem::create_directories(folder.path() / "BMP");
  // The picture is 4 by 4 and the control 40 by 40. Drawn unstretched from the corner it would
  // cover pixels 0 to 3 and leave the probed one at 20, 20 white.
  shelltest::write_picture(folder.path() / "BMP" / "FOTO.BMP", 4, 4, [&](int, int) { return kRed; });
  PATH = folder.str();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlHost host;
    ASSERT_EQ(host.middle(), kWhite) << "the control's own painting";
    {
      // The inner block ends the object while the host lives on, to show that the control goes
      // back to its own painting.
      shell::SHOWFOTO foto(c.file, host.dialog(), ControlHost::kControl);
      EXPECT_EQ(foto.has_picture(), c.shown == kRed);
      EXPECT_EQ(host.middle(), c.shown);
    }
    EXPECT_EQ(host.middle(), kWhite) << "the object gone";
    shell::SHOWFOTO foto(c.file, host.dialog(), ControlHost::kControl);
    // Here the object is still alive, so the white that follows is due to AXIT and not to the
    // destructor.
    foto.AXIT();
    EXPECT_EQ(host.middle(), kWhite) << "the picture dropped";
  }
  PATH.clear();
}

}  // namespace
