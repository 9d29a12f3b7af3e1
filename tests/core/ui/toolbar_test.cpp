/*
 * Checks the toolbar dialog, window transparency and the status bar font against a live frame
 * window from the fixture. The theme library has to be opened with INITTHEME before FinalizeTheme
 * clears its handles, and a toolbar must be initialised and set as frame_.TOOLBAR before
 * UpdateClient can leave room for it. The transparency tests read the layered style and alpha back
 * from Windows, and not from the library's own state.
 */
#include "core/ui/toolbar.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using ToolbarTest = uitest::FrameTest;

std::string module_path(HMODULE m) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(m, path, MAX_PATH);
  return path;
}

std::string lower(std::string s) {
  // The cast matters for accented letters: std::tolower is undefined for a negative char other
  // than EOF.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string system_folder() {
  char path[MAX_PATH] = {};
  GetSystemDirectoryA(path, MAX_PATH);
  return lower(path);
}

TEST_F(ToolbarTest, ThemeLibraryOpensAndCloses) {
  ui::WToolbarDialog bar;
  EXPECT_TRUE(bar.INITTHEME());
  ASSERT_TRUE(bar.lTheme);
  const std::string loaded = lower(module_path(bar.hModTheme));
  // rfind from position 0 gives 0 only if the path starts with the system folder. The added
  // backslash keeps out a folder whose name merely begins the same way.
  EXPECT_EQ(loaded.rfind(system_folder() + "\\", 0), 0u) << loaded;
  EXPECT_TRUE(bar.FinalizeTheme());
  EXPECT_FALSE(bar.lTheme);
  EXPECT_EQ(bar.hModTheme, nullptr);
}

TEST_F(ToolbarTest, StripLaysOutTheFrame) {
  ui::WToolbarDialog bar;
  ui::WDIALOG::InitOptions o;
  o.hParent = frame_.hwnd;
  ASSERT_TRUE(bar.Init("BARRA", o));
  ASSERT_EQ(GetParent(bar.hwnd), frame_.hwnd);
  RECT client{};
  GetClientRect(bar.hwnd, &client);
  EXPECT_EQ(bar.Height(), client.bottom);
  EXPECT_EQ(bar.nHeight, client.bottom);
  frame_.TOOLBAR = &bar;
  frame_.UpdateClient();
  RECT r{};
  GetWindowRect(frame_.hMDIClient, &r);
  MapWindowPoints(nullptr, frame_.hwnd, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, bar.Height() + 2 + 2);
  EXPECT_EQ(r.left, 2);
  bar.Move(0, 0, 500);
  GetWindowRect(bar.hwnd, &r);
  EXPECT_EQ(r.right - r.left, 500);
  bar._Visible(false);
  EXPECT_FALSE(IsWindowVisible(bar.hwnd));
  // The bar is a local and the frame belongs to the fixture, so the frame must drop the pointer
  // before the bar is destroyed.
  frame_.TOOLBAR = nullptr;
}

TEST_F(ToolbarTest, Transparency) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("VENTANA"));
  HWND h = frame_.hwnd;
  struct Case {
    int asked, alpha;
  };
  // Values beyond a byte are limited to its range: 300 becomes 255 and -5 becomes 0.
  for (const Case c : {Case{300, 255}, Case{-5, 0}, Case{105, 105}}) {
    SCOPED_TRACE(c.asked);
    EXPECT_TRUE(ui::SETTRANSPARENCY(h, c.asked));
    EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
  }
  ui::REMOVETRANSPARENCY(h);
  EXPECT_FALSE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED);

  struct Run {
    const char* name;
    int fading, remote;
    bool layered_after;
  };
  const Run runs[] = {{"fading on", 1, 0, false}, {"fading off", 0, 0, true}, {"remote session", 1, 1, true}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    XDOTRANSPARENCY = r.fading;
    XREMOTE_SESSION = r.remote;
    // Each run starts fully transparent with the layered style set. Only the fade that really runs
    // takes the style off again; with fading off or in a remote session it must still be there.
    ui::SETTRANSPARENCY(h, 0);
    ui::RUN_TRANSPARENCY(h, 0, 50);
    EXPECT_EQ((GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, r.layered_after);
    ui::REMOVETRANSPARENCY(h);
  }
}

TEST_F(ToolbarTest, StatusBarStandardFont) {
  HDC dc = GetDC(nullptr);
  const xb::Value f = ui::XSTATUS_BAR::Standardfont(dc);
  // 8 points in pixels: at 96 dpi, 8 * 96 / 72 gives 10 in whole numbers, so -10. A negative
  // height asks for the character height without internal leading.
  const int height = -(8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
  ReleaseDC(nullptr, dc);
  ASSERT_TRUE(f.is_array());
  ASSERT_EQ(f.array()->size(), 14u);
  // The array counts from 1, so f[14] is the last of its 14 elements.
  EXPECT_EQ(f[1].number(), height);
  EXPECT_EQ(f[5].number(), 400);
  EXPECT_EQ(f[10].number(), 4);
  EXPECT_EQ(f[11].number(), 2);
  EXPECT_EQ(f[12].number(), 1);
  EXPECT_EQ(f[13].number(), 34);
  EXPECT_EQ(f[14].text(), "Arial");
  ui::XSTATUS_BAR bar;
  bar.Init(frame_.hwnd);
  ASSERT_TRUE(bar.hWnd);
  EXPECT_GT(bar.nFontHight, 0);
}

}  // namespace
