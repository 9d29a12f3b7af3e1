/*
 * Sends a subclassed window a probe message and checks that the accessors return its parameters,
 * whole or split into 16-bit words.
 */
#include "app/shell/last_message.h"

#include <gtest/gtest.h>

#include "core/winbridge/callbacks.h"
#include "core/winbridge/types.h"
#include "platform/win32/windows.h"

namespace {

TEST(LastMessageTest, AccessorsReadTheLastMessageOfTheBridge) {
  struct Case {
    const char* name;
    WPARAM w;
    LPARAM l;
    int lo_w, hi_w, lo_l, hi_l;
  };
  const Case cases[] = {
      {"words of wParam and lParam", 0x00020001, 0x00040003, 1, 2, 3, 4},
      {"high words up to 0xFFFF", 0xFFFF0000, LPARAM(0xFFFE0007), 0, 0xFFFF, 7, 0xFFFE},
  };
  HWND h = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(h);
  const UINT kProbe = WM_USER + 9;
  // The accessors get their values from the bridge, so the plain STATIC window has to be
  // subclassed for kProbe before anything is sent to it.
  wb::SUBCLASSWINDOW(wb::Handle(reinterpret_cast<std::uintptr_t>(h)),
                     xb::Value(xb::Block([](const xb::Args&) { return xb::Value(0); })),
                     xb::Value::new_array({int(kProbe)}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(h, kProbe, c.w, c.l);
    EXPECT_EQ(shell::_LASTWPARAM(), std::uint32_t(c.w));
    EXPECT_EQ(shell::_LASTLOLPARAM(), c.lo_w);
    // For 0x00020001 the high word is 2; for 0xFFFF0000 it must come out as 65535 and not as -1,
    // so the words are unsigned.
    EXPECT_EQ(shell::_LASTHILPARAM(), c.hi_w);
    EXPECT_EQ(shell::_XLASTLOLPARAM(), c.lo_l);
    EXPECT_EQ(shell::_XLASTHILPARAM(), c.hi_l);
  }
  DestroyWindow(h);
}

}  // namespace
