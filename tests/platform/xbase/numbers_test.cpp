/*
 * Checks number rounding, number-to-text and text-to-number conversion, and the modulo functions
 * against tables of exact expected results. Rounding goes by the decimal digits a number is
 * written with, and the text functions build on the same rule, so a written half goes away from
 * zero in both. Widths and decimals that a call leaves out come from the value itself or from the
 * session settings. Those settings are shared state, which is why the fixture resets them before
 * each test.
 */
#include "platform/xbase/numbers.h"

#include <gtest/gtest.h>

#include "platform/xbase/error.h"
#include "platform/xbase/settings.h"

namespace xb {
namespace {

class NumbersTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

// The nearest double to 2.675 lies slightly below it, so plain scaling and truncating could give
// 2.67; the table demands 2.68. In the other direction, 0.49999999999999994 must give 0, although
// adding 0.5 to it in double arithmetic yields exactly 1.
TEST_F(NumbersTest, RoundsHalfAwayFromZero) {
  struct Case {
    double n;
    int decimals;
    double expected;
  } cases[] = {
      {2.675, 2, 2.68},   {-2.675, 2, -2.68}, {1.005, 2, 1.01},  {2.5, 0, 3},
      {-2.5, 0, -3},      {0.125, 2, 0.13},   {1234.5, -1, 1230}, {1235, -1, 1240},
      {2.674999, 2, 2.67}, {1e20, 2, 1e20},   {0.285, 2, 0.29},  {-0.004, 2, 0},
      // Large amounts keep their exact value: no false half.
      {999999999999.99, 2, 999999999999.99}, {5e12 + 0.25, 2, 5e12 + 0.25},
      {123456789012345.0, 0, 123456789012345.0},
      {999999999999999.0, 0, 999999999999999.0}, {9999999999999.99, 2, 9999999999999.99},
      // Written below the half: no half, however close.
      {0.4999999999999, 0, 0}, {-0.4999999999999, 0, 0}, {2.6749999999999, 2, 2.67},
      {0.0049999999999, 2, 0}, {0.49999999999999994, 0, 0}, {1244.9999999999998, -1, 1240},
      {10.075, 2, 10.08}, {0.005, 2, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_DOUBLE_EQ(round(c.n, c.decimals), c.expected);
  }
}

// A width or decimals of -1 means "not given". Value(42) then takes ten columns, while 12345678901
// has eleven digits and widens the result instead of turning to stars.
TEST_F(NumbersTest, StrWidthsAndOverflow) {
  struct Case {
    Value n;
    int width, decimals;
    const char* expected;
  } cases[] = {
      {Value(42), -1, -1, "        42"},
      {Value(-42), -1, -1, "       -42"},
      {Value(1.5), -1, -1, "         1.50"},  // ten digits, then the session's decimals
      {Value::make_number(1.5, 0, 1), -1, -1, "         1.5"},
      {Value::make_number(12.3, 6, 2), -1, -1, " 12.30"},  // a field's width
      {Value(2.675), 5, 2, " 2.68"},
      {Value(42), 5, -1, "   42"},
      {Value(12345), 3, -1, "***"},
      {Value(-12.5), 4, 0, " -13"},
      {Value(-0.001), 5, 2, " 0.00"},
      {Value(12345678901.0), -1, 0, "12345678901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(str(c.n, c.width, c.decimals), c.expected);
  }
  // Only the number without decimals of its own follows this setting: ten columns, the point and
  // four decimals make 15 characters.
  settings().decimals = 4;
  EXPECT_EQ(str(Value(1.5)), "         1.5000");
}

// Index keys and report columns: field amounts, written halves, numbers past 2^53 (printf's
// path) and results longer than a short string.
TEST_F(NumbersTest, StrOfKeyAmountsAndLongNumbers) {
  // Decimals give way to the width: 0.125 in 10 columns with 15 decimals keeps eight, since "0."
  // takes two. The literal 9007199254740993.0 is already ...992 as a double, so that is the text
  // expected.
  struct Case {
    double n;
    int width, decimals;
    const char* expected;
  } cases[] = {
      {-2668.97, 14, 2, "      -2668.97"},
      {123456789012.34, 20, 2, "     123456789012.34"},
      {1e16, 20, 2, "10000000000000000.00"},
      {-1e20, 25, 0, "   -100000000000000000000"},
      {9007199254740993.0, 18, 0, "  9007199254740992"},
      {1.005, 6, 2, "  1.01"},
      {1.0049999, 6, 2, "  1.00"},
      {99.995, 6, 2, "100.00"},
      {0.5, 1, 0, "1"},
      {-2.5, 3, 0, " -3"},
      {-0.0, 4, 1, " 0.0"},
      {0.125, 10, 15, "0.12500000"},
      {1e300, 10, 0, "**********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(str(c.n, c.width, c.decimals), c.expected);
  }
}

TEST_F(NumbersTest, StrWiderThanItsLimitIsAnError) {
  EXPECT_EQ(str(7.0, 1024, 0).size(), 1024u);
  // 1024 is the last width accepted and 1025 the first refused, so the limit is pinned from both
  // sides.
  for (int width : {1025, 5000, 100000}) {
    SCOPED_TRACE(width);
    try {
      str(7.0, width, 0);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.gen_code, EG_STROVERFLOW);
      EXPECT_EQ(e.operation, "STR");
    }
  }
}

TEST_F(NumbersTest, ZeroFilledAndTextToNumber) {
  EXPECT_EQ(strzero(Value(42), 5), "00042");
  EXPECT_EQ(strzero(Value(-5), 4), "-005");
  EXPECT_EQ(strzero(Value(3.5), 6, 2), "003.50");
  EXPECT_EQ(strzero(Value(123456), 3), "***");
  EXPECT_DOUBLE_EQ(val("  12.50abc").number(), 12.5);
  EXPECT_EQ(val("12.50").number_info().decimals, 2);
  EXPECT_DOUBLE_EQ(val("-7").number(), -7);
  EXPECT_DOUBLE_EQ(val("abc").number(), 0);
  EXPECT_DOUBLE_EQ(val("1,5").number(), 1);
  // The width is three integer digits, the point and the two decimals read from the text: six
  // columns.
  EXPECT_EQ(str(val("12.50")), " 12.50");  // at least three digits
}

TEST_F(NumbersTest, IntegerPartModuloAndFields) {
  EXPECT_DOUBLE_EQ(int_part(-7.9), -7);
  // The two functions differ in the sign of the result. modulus follows the dividend (-7 = -2 * 3
  // - 1), mod follows the divisor (-7 = -3 * 3 + 2).
  EXPECT_DOUBLE_EQ(modulus(-7, 3), -1);
  EXPECT_DOUBLE_EQ(mod(-7, 3), 2);
  EXPECT_DOUBLE_EQ(mod(7, -3), -2);
  try {
    mod(1, 0);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.gen_code, EG_ZERODIV);
  }
  // The value itself is rounded to the field's decimals, not just its display, and it carries the
  // width 12 into str.
  const Value stored = field_number(10.0 / 3, 12, 2);
  EXPECT_DOUBLE_EQ(stored.number(), 3.33);
  EXPECT_EQ(str(stored), "        3.33");
}

}  // namespace
}  // namespace xb
