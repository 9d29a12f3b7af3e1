/*
 * Opens a small window with two tab pages and checks what switching between them does to the
 * controls, the change message and the painted colours. Each test builds its own Fichas and must
 * get through open() before anything else, because the tab rectangles and controls exist only
 * after that. ACTIVATEPAGE and click_tab then drive the pages, the click point coming from
 * tab_rect. The rows of a table run in order on one window, so a row starts from the page the
 * previous row left active. Colours are read back from the screen and polled until they match.
 */
#include "core/ui/wdiag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/ui/frame_fixture.h"

namespace {

constexpr UINT kMsgPageChanged = WM_APP + 7;
constexpr COLORREF kBankColour = RGB(200, 230, 255);
constexpr COLORREF kAccountColour = RGB(255, 220, 200);

// A window of two pages, noting the page changes it is told of.
class Fichas : public ui::WDIAG {
 public:
  // Declares the frame, then its pages, and only then initialises and creates the window. FICHA2
  // is given no colour, which is why its tab is expected in the button face colour until
  // SETPAGECOLOR sets one.
  bool open() {
    MAINTABPAGE("FICHAS", 200, "MS Sans Serif", 8, 80);
    ADDTABPAGE("FICHA1", "Banco", kBankColour);
    ADDTABPAGE("FICHA2", "Cuenta");
    if (!MULTIINIT()) return false;
    MULTICREATE();
    return true;
  }
  LRESULT DlgProc(HWND h, UINT nMsg, WPARAM wParam, LPARAM lParam) override {
    // Notes wParam as the new page and lParam as the old one, and still passes the message on to
    // the base class.
    if (nMsg == kMsgPageChanged) changes.emplace_back(int(wParam), int(lParam));
    return WDIAG::DlgProc(h, nMsg, wParam, lParam);
  }
  bool visible(int id) const { return IsWindowVisible(GetDlgItem(hwnd, id)) != 0; }
  // A left click in the middle of tab n, as the mouse sends it.
  void click_tab(int n) {
    const RECT r = tab_rect(n);
    // The point is packed in client coordinates, as WM_LBUTTONDOWN expects. SendMessageA returns
    // only after the window has handled the press, so a test can check the active page right after
    // the call.
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  std::vector<std::pair<int, int>> changes;
};

class TabPagesTest : public uitest::FrameTest {};

TEST_F(TabPagesTest, EachPageShowsOnlyItsOwnControls) {
  Fichas w;
  ASSERT_TRUE(w.open());
  struct Case {
    const char* name;
    std::function<void()> step;
    int active;
    std::vector<int> shown, hidden;
  };
  // The rows depend on each other: page 3 does not exist, so its row expects page 2, left active
  // by the click before it. Control 402 must stay hidden in every row, even when 401 shows.
  const std::vector<Case> cases = {
      {"opened", [] {}, 1, {2, 200, 301, 302}, {401, 402}},
      {"ACTIVATEPAGE(2)", [&] { w.ACTIVATEPAGE(2); }, 2, {2, 200, 401}, {301, 302, 402}},
      {"click on tab 1", [&] { w.click_tab(1); }, 1, {2, 200, 301, 302}, {401, 402}},
      {"click on the active tab", [&] { w.click_tab(1); }, 1, {301, 302}, {401, 402}},
      {"click on tab 2", [&] { w.click_tab(2); }, 2, {401}, {301, 302, 402}},
      {"a page that is not there", [&] { w.ACTIVATEPAGE(3); }, 2, {401}, {301, 302, 402}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.step();
    EXPECT_EQ(w.GETACTIVEPAGE(), c.active);
    for (int id : c.shown) EXPECT_TRUE(w.visible(id)) << id;
    for (int id : c.hidden) EXPECT_FALSE(w.visible(id)) << id;
  }
}

TEST_F(TabPagesTest, PageChangesAreToldWithTheNewAndTheOldPage) {
  Fichas w;
  ASSERT_TRUE(w.open());
  // Registered only after open(), so the list starts with the first switch made below. The click
  // on tab 2 while page 2 is active must add nothing, which leaves just {2, 1} and {1, 2}.
  w._FIRETABEVENT(w.hwnd, kMsgPageChanged);
  w.ACTIVATEPAGE(2);
  w.click_tab(2);
  w.click_tab(1);
  EXPECT_EQ(w.changes, (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));
  // A null window and message 0 switch the notice off, so the next page change must leave the
  // count at 2.
  w._FIRETABEVENT(nullptr, 0);
  w.ACTIVATEPAGE(2);
  EXPECT_EQ(w.changes.size(), 2u);
}

// Colour on the screen at a point of the window's client area.
COLORREF pixel(HWND h, int x, int y) {
  // A DC from GetDC has to go back through ReleaseDC, so the colour is kept in a local first.
  // GetPixel answers CLR_INVALID for a point outside the clipping region.
  HDC dc = GetDC(h);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(h, dc);
  return c;
}

TEST_F(TabPagesTest, TabsShowTheirPageColourAndTheActiveOneStandsTaller) {
  Fichas w;
  ASSERT_TRUE(w.open());
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Points inside a tab's body, right of its caption: low (every tab) and high (only the
  // taller active tab).
  const auto low = [&](int n) { const RECT r = w.tab_rect(n); return POINT{r.right - 8, r.bottom - 3}; };
  // 22 pixels above the bottom lies inside the active tab but above the body of an inactive one,
  // where the button face colour must show. The rectangle is asked for at each call, so it follows
  // a change of active tab.
  const auto high = [&](int n) { const RECT r = w.tab_rect(n); return POINT{r.right - 8, r.bottom - 22}; };
  struct Probe {
    const char* name;
    std::function<POINT()> at;
    COLORREF colour;
  };
  struct Case {
    const char* name;
    std::function<void()> step;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"page 1 active",
       [] {},
       {{"tab 1 low", [&] { return low(1); }, kBankColour},
        {"tab 1 high", [&] { return high(1); }, kBankColour},
        {"tab 2 low", [&] { return low(2); }, face},
        {"above tab 2", [&] { return high(2); }, face}}},
      {"page 2 coloured and active",
       [&] {
         w.SETPAGECOLOR(2, kAccountColour);
         w.ACTIVATEPAGE(2);
       },
       {{"tab 2 low", [&] { return low(2); }, kAccountColour},
        {"tab 2 high", [&] { return high(2); }, kAccountColour},
        {"tab 1 low", [&] { return low(1); }, kBankColour},
        {"above tab 1", [&] { return high(1); }, face}}},
      {"after a repaint",
       [&] { RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN); },
       {{"tab 2 high", [&] { return high(2); }, kAccountColour},
        {"tab 1 low", [&] { return low(1); }, kBankColour},
        {"above tab 1", [&] { return high(1); }, face}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.step();
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.name);
      COLORREF seen = CLR_INVALID;
      // Painting may come after the step, so the pixel is read again until it matches or the wait
      // runs out. `seen` lives outside the lambda so that a failure can report the last colour
      // read.
      EXPECT_TRUE(pump_until([&] {
        const POINT at = p.at();
        seen = pixel(w.hwnd, at.x, at.y);
        return seen == p.colour;
      })) << std::hex << "seen " << seen << ", wanted " << p.colour;
    }
  }
}

TEST_F(TabPagesTest, TheFrameIsLitFromTheTopLeft) {
  Fichas w;
  ASSERT_TRUE(w.open());
  RECT f{};
  GetWindowRect(GetDlgItem(w.hwnd, 200), &f);
  // The RECT is handed over as two POINTs, hence the count of 2, and goes from screen to client
  // coordinates, which pixel() needs.
  MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&f), 2);
  const int tabs_end = w.tab_rect(2).right;
  // Halfway between the end of the last tab and the frame's right edge, so the probe of the top
  // line does not land on a tab.
  const int mid_x = (tabs_end + f.right) / 2, mid_y = (f.top + f.bottom) / 2;
  constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(0x7F, 0x7F, 0x7F);
  struct Case {
    const char* name;
    POINT at;
    COLORREF colour;
    bool is;  // false: anything but that colour
  } cases[] = {
      {"top, right of the tabs", {mid_x, f.top}, kWhite, true},
      {"top, under the tabs", {w.tab_rect(1).left + 10, f.top}, kWhite, false},
      {"left side", {f.left, mid_y}, kWhite, true},
      {"right side", {f.right - 1, mid_y}, kGrey, true},
      {"bottom", {mid_x, f.bottom - 1}, kGrey, true},
  };
  // Right and bottom of a RECT lie just outside it, so those two probes step back one pixel. The
  // row with `is` false passes on any colour but white: the frame's light top line must be broken
  // under the active tab.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    COLORREF seen = CLR_INVALID;
    EXPECT_TRUE(pump_until([&] {
      seen = pixel(w.hwnd, c.at.x, c.at.y);
      return (seen == c.colour) == c.is;
    })) << std::hex << "seen " << seen;
  }
}

}  // namespace
