/*
 * Takes a single tip window through creation, moves, new texts, hiding and showing again,
 * comparing its screen rectangle with the text size the tip keeps in Tcx and Tcy. Each step starts
 * from the state the one before left, so the order of the cases matters.
 */
#include "core/framework/tip.h"

#include <gtest/gtest.h>

namespace {

RECT rect_of(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

TEST(TipTest, ShowsMovesAndParks) {
  fw::QZ_Tip tip;
  ASSERT_TRUE(tip.Init("Saldo disponible", 200, 150));
  ASSERT_TRUE(IsWindow(tip.hWnd));
  EXPECT_TRUE(IsWindowVisible(tip.hWnd));
  RECT r = rect_of(tip.hWnd);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 150);
  EXPECT_EQ(r.right - r.left, tip.Tcx + 7);
  EXPECT_EQ(r.bottom - r.top, tip.Tcy + 4);
  EXPECT_GT(tip.Tcx, 0);

  struct Case {
    const char* name;
    std::string text;
    int x, y;
    bool visible;
  };
  // Parking hides the window but must not destroy it, and doing it twice must do no harm.
  const Case cases[] = {
      {"moved", "Saldo disponible", 260, 180, true},
      {"retexted in place", "Cheque 15", 260, 180, true},
      {"parked", "", -100, -100, false},
      {"parked again with no text", "", -100, -100, false},
      {"shown again", "Depósito", 50, 60, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tip.MoveTip(c.text, c.x, c.y);
    EXPECT_TRUE(IsWindow(tip.hWnd));
    EXPECT_EQ(IsWindowVisible(tip.hWnd) != FALSE, c.visible);
    EXPECT_EQ(tip.cText, c.text);
    if (!c.visible) continue;
    r = rect_of(tip.hWnd);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    EXPECT_EQ(r.right - r.left, tip.Tcx + 7);
  }
  // The last case left the tip at x 50: a longer text widens it and keeps that left edge.
  const int wide = tip.Tcx;
  tip._Text("Un texto bastante más largo");
  EXPECT_GT(tip.Tcx, wide);
  EXPECT_EQ(rect_of(tip.hWnd).left, 50);
}

}  // namespace
