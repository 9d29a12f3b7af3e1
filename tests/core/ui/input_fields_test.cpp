/*
 * Types into an edit field of a real window and checks the text it shows. SetUp opens the window
 * and takes the field; each test then gives the field a behaviour, numeric, signed or date, and
 * sends it keys. Keys are posted to the queue and handled in drain(), so the text may be read only
 * after a drain. Where enter() is used, the field starts with its whole text selected and the
 * first digit typed replaces it.
 */
#include "core/ui/input_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/handles.h"
#include "core/ui/wdiag.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

class InputFieldsTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function; this wrapper makes it
    // end this one as well.
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    ASSERT_TRUE(window_.Open("VENTANA"));
    edit_ = GetDlgItem(window_.hwnd, 101);
    drain();  // the activation's focus messages
  }
  std::string shown() const { return ui::window_text(edit_); }
  // A key as the keyboard gives it: the key going down, its character, the key going up.
  void key(WPARAM vk, char ch = 0) {
    PostMessageA(edit_, WM_KEYDOWN, vk, 1);
    // Keys without a character, such as the arrows, send none. The cast keeps a character above
    // 127 from being sign-extended into a huge WPARAM.
    if (ch) PostMessageA(edit_, WM_CHAR, WPARAM(static_cast<unsigned char>(ch)), 1);
    PostMessageA(edit_, WM_KEYUP, vk, 0xC0000001);
    drain();
  }
  void type(char c) {
    // The low byte is the key and the high byte the shift state, which is dropped: no Shift key is
    // posted along with the character.
    const SHORT vk = VkKeyScanA(c);
    key(WPARAM(LOBYTE(vk)), c);
  }
  void enter(const char* text) {
    SetWindowTextA(edit_, text);
    // Focus first goes to the window because setting it on a control that already has it sends no
    // message, and the field selects its text on entry.
    SetFocus(window_.hwnd);
    SetFocus(edit_);
    drain();
  }

  ui::WDIAG window_;
  HWND edit_ = nullptr;
};

TEST_F(InputFieldsTest, NumericKeysBuildTheAmount) {
  window_.ONLYNUMBER(edit_, "999,999,999.99");
  enter("0.00");
  struct Case {
    const char* name;
    WPARAM vk;
    char ch;
    const char* shown;
  };
  // The rows are one continuous session: the caret stays where the last key left it, so their
  // order matters. Digits grow the integer part until the point, which changes no text but sends
  // the next digits to the decimals. The second Backspace clears the last decimal, so 6 joins the
  // integer part: 123 becomes 1,236.
  const Case cases[] = {
      {"1", '1', '1', "1.00"},        {"2", '2', '2', "12.00"},       {"3", '3', '3', "123.00"},
      {".", VK_OEM_PERIOD, '.', "123.00"}, {"4", '4', '4', "123.40"}, {"5", '5', '5', "123.45"},
      {"Backspace", VK_BACK, '\b', "123.40"}, {"Backspace again", VK_BACK, '\b', "123.00"},
      {"6", '6', '6', "1,236.00"},    {"-", VK_OEM_MINUS, '-', "-1,236.00"}, {"+", VK_OEM_PLUS, '+', "1,236.00"},
      {"a letter", 'A', 'a', "1,236.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    key(c.vk, c.ch);
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(InputFieldsTest, NavigationKeysKeepTheAmount) {
  window_.ONLYNUMBER(edit_, "999,999,999.99");
  struct Case {
    const char* name;
    WPARAM vk;
  };
  const Case cases[] = {{"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Home", VK_HOME}, {"End", VK_END},
                        {"Shift", VK_SHIFT}, {"Ctrl", VK_CONTROL}, {"Tab", VK_TAB}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Entering the field selects the whole amount.
    enter("1,236.00");
    // No character is sent, only the key itself, and the selected amount must survive it.
    key(c.vk);
    EXPECT_EQ(shown(), "1,236.00");
  }
  // A digit replaces the selection.
  enter("1,236.00");
  type('7');
  EXPECT_EQ(shown(), "7.00");
}

TEST_F(InputFieldsTest, DigitsBeyondThePictureAreRefused) {
  struct Case {
    const char* picture;
    const char* keys;
    const char* shown;
  };
  // The picture's nine integer places take 1 to 9 and refuse the final 0. In "999.99" the digits 4
  // and 5 are dropped, not moved into the decimals, and the third decimal of 1.239 is dropped
  // without rounding.
  const Case cases[] = {
      {"999,999,999.99", "1234567890", "123,456,789.00"},
      {"999.99", "12345", "123.00"},
      {"999.99", "1.239", "1.23"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.keys);
    window_.ONLYNUMBER(edit_, c.picture);
    enter("");
    for (const char* k = c.keys; *k; ++k) type(*k);
    EXPECT_EQ(shown(), c.shown);
  }
}

// Key sequences typed into "999,999.99" showing 0.00, the whole amount selected as entering the
// field leaves it: the text after each key ("\b" is Backspace).
TEST_F(InputFieldsTest, NumericKeySequences) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<std::string> shown;
  };
  // The sign takes one of the ten places of the picture: "123,456.00" fills them all, so - is
  // refused, while "-12,345.00" also fills them and refuses the 6 until + removes the sign. A key
  // that is refused or only moves the caret still adds an entry, equal to the one before.
  const Case cases[] = {
      {"a sign, a zero, the point and a decimal", "-0.5", {"-0.00", "-0.00", "-0.00", "-0.50"}},
      {"a sign, a zero and a digit", "-05", {"-0.00", "-0.00", "-5.00"}},
      {"the comma is no decimal point here", "-0,5", {"-0.00", "-0.00", "-0.00", "-5.00"}},
      {"a sign, the point and a decimal", "-.5", {"-0.00", "-0.00", "-0.50"}},
      {"a sign, digits, the point and a decimal", "-12.5", {"-0.00", "-1.00", "-12.00", "-12.00", "-12.50"}},
      {"the sign on a full field is refused and the amount kept", "123456-7",
       {"1.00", "12.00", "123.00", "1,234.00", "12,345.00", "123,456.00", "123,456.00", "123,456.00"}},
      {"a negative full field takes its sign back", "12345-6+",
       {"1.00", "12.00", "123.00", "1,234.00", "12,345.00", "-12,345.00", "-12,345.00", "12,345.00"}},
      {"backspace over the thousands separator", "1234\b\b", {"1.00", "12.00", "123.00", "1,234.00", "123.00", "12.00"}},
      {"backspace in a negative amount", "-1234\b",
       {"-0.00", "-1.00", "-12.00", "-123.00", "-1,234.00", "-123.00"}},
      {"backspace through the decimals into the integer part", "12.34\b\b\b",
       {"1.00", "12.00", "12.00", "12.30", "12.34", "12.30", "12.00", "1.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.ONLYNUMBER(edit_, "999,999.99");
    enter("0.00");
    // The texts are collected and compared in one go, so a failure prints the whole sequence and
    // not just its first wrong step.
    std::vector<std::string> shown_after;
    for (const char* k = c.keys; *k; ++k) {
      type(*k);
      shown_after.push_back(shown());
    }
    EXPECT_EQ(shown_after, c.shown);
  }
}

TEST_F(InputFieldsTest, SignRules) {
  struct Case {
    const char* name;
    int sign;
    const char* keys;
    const char* shown;
  };
  // Sign 0 lets the user choose, -1 forces a negative amount and 1 a positive one. A forced sign
  // takes its place from the start, so only five integer digits fit and the 6 is refused.
  const Case cases[] = {
      {"free", 0, "12-", "-12.00"},
      {"always negative", -1, "12", "-12.00"},
      {"always negative ignores +", -1, "12+", "-12.00"},
      {"always positive ignores -", 1, "12-", "12.00"},
      {"always negative refuses a digit the sign leaves no room for", -1, "123456", "-12,345.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_.ONLYNUMBER(edit_, "999,999.99");
    // Set in each round, 0 included, so that a rule from the row before does not carry over.
    window_.ONLY_SIGN(edit_, c.sign);
    enter("0.00");
    for (const char* k = c.keys; *k; ++k) type(*k);
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(InputFieldsTest, DateFieldSteps) {
  xb::settings().date_format = "dd/mm/yy";
  xb::settings().century = false;
  // Two-digit years from 80 on belong to the 1900s and those below to the 2000s, so 12 is 2012, a
  // leap year.
  xb::settings().epoch = 1980;
  window_.SPECIAL_PROC(edit_);
  struct Case {
    const char* start;
    char ch;
    const char* shown;
  };
  // + and - move the date by one day, across the year's end and to 29 February. A text that is no
  // date takes the + as an ordinary character.
  const Case cases[] = {{"31/12/10", '+', "01/01/11"}, {"01/01/11", '-', "31/12/10"}, {"01/03/12", '-', "29/02/12"},
                        {"texto", '+', "texto+"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + c.ch);
    SetWindowTextA(edit_, c.start);
    // A position past the end puts the caret after the last character, where the + of "texto+"
    // must land.
    SendMessageA(edit_, EM_SETSEL, 0x7FFF, 0x7FFF);
    PostMessageA(edit_, WM_CHAR, WPARAM(c.ch), 1);
    drain();
    EXPECT_EQ(shown(), c.shown);
  }
}

}  // namespace
