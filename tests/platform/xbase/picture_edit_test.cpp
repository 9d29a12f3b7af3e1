/*
 * Drives an edit field key by key and checks its buffer, caret, refusal flag and resulting value.
 * A field is built from a value and a picture, gets the focus, takes keys, and gives its value
 * back; assign then hands that value to a callback. The picture decides which characters a
 * position accepts and which columns are literals that the caret steps over. An untouched field
 * must return the original value, even where the buffer can't show all of it.
 */
#include "platform/xbase/picture_edit.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"

namespace xb {
namespace {

class PictureEditTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

// Types a key sequence: printable characters overstrike (or insert when insert is set);
// '\b' is backspace, '<' and '>' move the caret, '^' is home, '$' end, '~' delete.
void type(PictureEdit& e, std::string_view keys, bool insert = false) {
  for (char k : keys) {
    switch (k) {
      case '\b': e.backspace(); break;
      case '<': e.left(); break;
      case '>': e.right(); break;
      case '^': e.home(); break;
      case '$': e.end(); break;
      case '~': e.del(); break;
      // The keys named in the cases above can't be typed as text through this helper. A refused
      // key doesn't stop the sequence, so rejected() tells about the latest key handled.
      default: insert ? e.insert(k) : e.overstrike(k);
    }
  }
}

TEST_F(PictureEditTest, NumberTypedOverPictureWithSeparators) {
  PictureEdit e(Value::make_number(0, 10, 2), "999,999.99");
  e.set_focus();
  EXPECT_EQ(e.buffer(), "      0.00");
  // The digits 1234 are typed from the left, and the point moves them against the decimal column
  // as "  1,234.00". The 5 then lands in column 8 and leaves the caret on column 9, counted from
  // zero.
  type(e, "1234.5");  // the first digit clears, the point lays the integer part out
  EXPECT_EQ(e.buffer(), "  1,234.50");
  EXPECT_EQ(e.pos(), 9u);
  e.kill_focus();
  EXPECT_DOUBLE_EQ(e.value().number(), 1234.5);
  EXPECT_EQ(e.value().number_info().decimals, 2);
}

// Each value loses something in its picture or carries a sign: 12.345 under "999.99" shows two
// decimals, and 12345678.5 doesn't fit at all. Reading the buffer back on leaving the field would
// damage the stored value, so without a change the original must survive both kill_focus and
// assign.
TEST_F(PictureEditTest, UntouchedNumberKeepsItsValue) {
  struct Case {
    const char* name;
    Value value;
    const char* picture;
  } cases[] = {
      {"wider than the picture", Value::make_number(12345678.5, 12, 2), "999,999.99"},
      {"more decimals than shown", Value::make_number(12.345, 10, 3), "999.99"},
      {"negative", Value::make_number(-7.25, 10, 2), "9,999.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureEdit e(c.value, c.picture);
    e.set_focus();
    e.kill_focus();
    EXPECT_FALSE(e.changed());
    EXPECT_DOUBLE_EQ(e.value().number(), c.value.number());
    Value assigned;
    e.assign_block = [&](const Value& v) { assigned = v; };
    e.assign();
    EXPECT_DOUBLE_EQ(assigned.number(), c.value.number());
  }
}

TEST_F(PictureEditTest, InsertTakesDigitsAfterTheDecimalPoint) {
  struct Case {
    const char* keys;
    const char* buffer;
    double value;
  } cases[] = {
      {"1234.5", "  1,234.50", 1234.5},
      {"1234.56", "  1,234.56", 1234.56},
      {"7.05", "      7.05", 7.05},
      {"7.123", "      7.13", 7.13},  // past the last decimal the last one is retyped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PictureEdit e(Value::make_number(0, 10, 2), "999,999.99");
    e.set_focus();
    // In insert mode the decimals are still filled in place. For "7.123" the 1 and 2 fill both
    // decimals and the 3 replaces the 2, without a refusal.
    type(e, c.keys, true);
    EXPECT_FALSE(e.rejected());
    EXPECT_EQ(e.buffer(), c.buffer);
    e.kill_focus();
    EXPECT_DOUBLE_EQ(e.value().number(), c.value);
  }
}

TEST_F(PictureEditTest, NumberSignAndEuropeanSeparators) {
  PictureEdit e(Value::make_number(0, 10, 2), "@E 999,999.99");
  e.set_focus();
  // Under "@E" the comma is the decimal key, and the sign ends up next to the first digit rather
  // than in the first column.
  type(e, "-12,3");
  e.kill_focus();
  EXPECT_EQ(e.buffer(), "    -12,30");
  EXPECT_DOUBLE_EQ(e.value().number(), -12.3);
}

TEST_F(PictureEditTest, DateTypedDigitByDigit) {
  PictureEdit e(Value(Date{}), "");
  e.set_focus();
  EXPECT_EQ(e.buffer(), "  /  /  ");
  type(e, "2902");
  EXPECT_EQ(e.pos(), 6u);  // the caret stepped over both literals
  type(e, "24");
  EXPECT_EQ(e.buffer(), "29/02/24");
  EXPECT_EQ(e.value().date(), make_date(2024, 2, 29));
  EXPECT_TRUE(e.type_out());
  e.home();
  type(e, "x");  // letters are refused in a date
  EXPECT_TRUE(e.rejected());
  // The refused letter left the caret at the start, so these six digits overwrite the whole date.
  // The impossible date stays visible in the buffer while the value reads as an empty date.
  type(e, "2902" "23");
  EXPECT_TRUE(e.bad_date());  // 2023 has no 29 February
  EXPECT_TRUE(e.value().date().empty());
  type(e, "\b\b");
  EXPECT_EQ(e.buffer(), "29/02/  ");
}

TEST_F(PictureEditTest, CodeWithLiteralsInsertAndDelete) {
  // With "@R" the dash belongs to the display alone: the value has five characters and the buffer
  // six.
  PictureEdit e(Value(std::string(5, ' ')), "@R !!-999");
  e.set_focus();
  type(e, "ab123");
  EXPECT_EQ(e.buffer(), "AB-123");
  EXPECT_EQ(e.value().text(), "AB123");
  type(e, "^>>");  // onto the first digit, past the literal
  EXPECT_EQ(e.pos(), 3u);
  // Deleting pulls the following digits left and leaves a blank at the end; the literal keeps its
  // column.
  e.del();
  EXPECT_EQ(e.buffer(), "AB-23 ");
  type(e, "9", true);
  EXPECT_EQ(e.buffer(), "AB-923");
  type(e, "7", true);  // the field is full: inserting would lose the last digit
  EXPECT_TRUE(e.rejected());
  EXPECT_EQ(e.buffer(), "AB-923");
  // The caret stood on column 4 after the inserted 9, so this removes the 9 and rests on column 3.
  type(e, "\b");  // backspace from the digit steps over the literal onto "B"
  EXPECT_EQ(e.buffer(), "AB-23 ");
  EXPECT_EQ(e.pos(), 3u);
  type(e, "^\b");
  EXPECT_TRUE(e.rejected());
  type(e, "$");
  EXPECT_EQ(e.pos(), 5u);
  type(e, "a");  // digits only at a "9"
  EXPECT_TRUE(e.rejected());
}

// The first key wipes "OLD", and the value keeps its original length of ten: five letters and five
// blanks.
TEST_F(PictureEditTest, CodeTypedShortIsPaddedAndFirstKeyClearsWithK) {
  PictureEdit e(Value(std::string("OLD       ")), "@K!");
  e.set_focus();
  type(e, "nuevo");
  EXPECT_EQ(e.value().text(), "NUEVO     ");
}

TEST_F(PictureEditTest, LogicalAndHooks) {
  PictureEdit e(Value(false), "L");
  int pre = 0;
  Value assigned;
  e.pre_block = [&](PictureEdit&, bool) { return ++pre > 0; };
  // This hook refuses to leave the field while its value is false, so post_validate fails first
  // and passes once "y" is typed.
  e.post_block = [](PictureEdit& self, bool) { return self.value().logical(); };
  e.assign_block = [&](const Value& v) { assigned = v; };
  e.set_focus();
  EXPECT_TRUE(e.pre_validate());
  EXPECT_FALSE(e.post_validate());
  type(e, "q");
  EXPECT_TRUE(e.rejected());
  e.home();
  type(e, "y");
  EXPECT_EQ(e.buffer(), "Y");
  EXPECT_TRUE(e.post_validate());
  e.assign();
  EXPECT_TRUE(assigned.logical());
  // Taking the focus doesn't run the pre hook by itself; the one call comes from pre_validate.
  EXPECT_EQ(pre, 1);
}

}  // namespace
}  // namespace xb
