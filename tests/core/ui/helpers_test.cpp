#include "core/ui/helpers.h"

#include <gtest/gtest.h>

#include "tests/core/ui/frame_fixture.h"

namespace {

using HelpersTest = uitest::FrameTest;

TEST_F(HelpersTest, EditSetSelTakesStartAndEnd) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  HWND edit = GetDlgItem(dlg.hwnd, 307);
  SetWindowTextA(edit, "0123456789");
  struct Case {
    int start, end;
  };
  const Case cases[] = {{2, 5}, {0, 10}, {7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    ui::EDITSETSEL(edit, c.start, c.end, false);
    DWORD start = 0, end = 0;
    SendMessageA(edit, 0x00B0, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(int(start), c.start);
    EXPECT_EQ(int(end), c.end);
  }
}

TEST(HelpersKeysTest, CorrectKeystrokes) {
  struct Case {
    int vk;
    bool num_lock;
    int result;
  };
  const Case cases[] = {
      {VK_NUMPAD0, true, '0'}, {VK_NUMPAD9, true, '9'}, {VK_DECIMAL, true, '.'}, {VK_DIVIDE, true, '/'},
      {VK_MULTIPLY, true, '*'}, {VK_SUBTRACT, false, '-'}, {VK_ADD, false, '+'}, {VK_NUMPAD0, false, VK_NUMPAD0},
      {VK_INSERT, false, '0'}, {VK_DELETE, false, '.'}, {VK_INSERT, true, VK_INSERT}, {'A', true, 'A'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.vk) + (c.num_lock ? " on" : " off"));
    EXPECT_EQ(ui::CORRECT_KEYSTROKES(c.vk, c.num_lock), c.result);
  }
}

TEST(HelpersRoundTest, Round6) {
  struct Case {
    double value;
    int decimals, mode;
    double result;
  };
  const Case cases[] = {{3.12, 2, 1, 3.15}, {3.12, 2, 0, 3.12}, {3.2, 0, 0, 4}, {3.0, 0, 0, 3},
                        {3.2, 1, 1, 3.5}, {3.7, 1, 1, 4.0}, {3.0, 1, 1, 3.5}, {3.121, 2, 0, 3.13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.decimals) + " " + std::to_string(c.mode));
    EXPECT_DOUBLE_EQ(ui::ROUND6(c.value, c.decimals, c.mode), c.result);
  }
}

}  // namespace
