/*
 * Shows the logo dialog, which blocks its caller, and examines it from a timer that the dialog's
 * own modal loop dispatches. The first tick that finds the window records its looks and posts a
 * cancel command; the following tick notes whether the window survived and ends it with 7. The
 * callbacks take no user data, so their findings travel in a global that the test resets first.
 */
#include "core/ui/dialogos.h"

#include <gtest/gtest.h>

#include "tests/core/ui/frame_fixture.h"

namespace {

using DialogosTest = uitest::FrameTest;

// What the timer saw of the logo window, and what it did.
struct Seen {
  HWND logo = nullptr;
  HWND owner = nullptr;
  LONG style = 0;
  RECT client{};
  // In dialog units; MapDialogRect turns it into pixels with the logo's own font.
  RECT expected{0, 0, 257, 171};
  bool owner_enabled = true;
  bool stayed_after_cancel = false;
  int ticks = 0;
};
Seen seen;

BOOL CALLBACK find_logo(HWND h, LPARAM) {
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  if (std::string(cls) != "#32770" || !IsWindowVisible(h)) return TRUE;
  seen.logo = h;
  return FALSE;
}

void CALLBACK logo_timer(HWND, UINT, UINT_PTR, DWORD) {
  ++seen.ticks;
  if (!seen.logo) {
    EnumThreadWindows(GetCurrentThreadId(), &find_logo, 0);
    if (!seen.logo) return;
    seen.owner = GetWindow(seen.logo, GW_OWNER);
    seen.style = GetWindowLongA(seen.logo, GWL_STYLE);
    GetClientRect(seen.logo, &seen.client);
    MapDialogRect(seen.logo, &seen.expected);
    seen.owner_enabled = IsWindowEnabled(seen.owner) != FALSE;
    // Escape's command: the logo's procedure ignores it.
    PostMessageA(seen.logo, WM_COMMAND, IDCANCEL, 0);
    // Leaves the ending to a later tick, so that the modal loop can handle the posted command
    // first.
    return;
  }
  seen.stayed_after_cancel = IsWindow(seen.logo) && IsWindowVisible(seen.logo);
  EndDialog(seen.logo, 7);
}

TEST_F(DialogosTest, ShowLogoShowsTheCaptionlessLogoModallyUntilEndedFromOutside) {
  seen = Seen{};
  // What earlier windows left in the queue would otherwise reach the logo's modal loop.
  drain();
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &logo_timer);
  ui::Dialogos d;
  const std::int32_t result = d.ShowLogo();
  KillTimer(nullptr, timer);
  EXPECT_EQ(result, 7);
  ASSERT_TRUE(seen.logo);
  EXPECT_EQ(seen.owner, frame_.hwnd);
  EXPECT_FALSE(seen.owner_enabled);
  EXPECT_TRUE(seen.style & WS_POPUP);
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared: a border
  // alone is allowed.
  EXPECT_NE(seen.style & WS_CAPTION, LONG(WS_CAPTION));
  EXPECT_EQ(seen.client.right, seen.expected.right);
  EXPECT_EQ(seen.client.bottom, seen.expected.bottom);
  EXPECT_TRUE(seen.stayed_after_cancel);
  EXPECT_FALSE(IsWindow(seen.logo));
}

}  // namespace
