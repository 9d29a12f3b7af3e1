/*
 * Checks how values are laid out under picture templates, with one table for numbers and one for
 * texts, dates and logicals. A picture may open with "@" functions, followed by a template that
 * fixes the columns. Numbers are rounded to the template first, and the sign, the zero test and
 * the overflow test then work on the rounded result. An empty picture falls back to the value's
 * default display, which follows the session settings.
 */
#include "platform/xbase/transform.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"

namespace xb {
namespace {

struct TransformCase {
  Value value;
  const char* picture;
  const char* expected;
};

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_settings(); }
};

TEST_F(TransformTest, Numbers) {
  // Overflow fills the template with stars: -2.675 needs five columns and "9.99" has four. With
  // "@(" the opening parenthesis takes the first column and the closing one is added behind, so
  // -12 fits "9999" but -1234 leaves no column for it.
  const TransformCase cases[] = {
      {Value(1234567.891), "999,999,999.99", "  1,234,567.89"},
      {Value(0.5), "999,999,999.99", "          0.50"},
      {Value(12.5), "999,999,999.99", "         12.50"},
      {Value(-1234.5), "999,999.99", " -1,234.50"},
      {Value(-5), "9,999", "   -5"},
      {Value(1234567.891), "@E 999,999,999.99", "  1.234.567,89"},
      {Value(2.675), "9.99", "2.68"},
      {Value(-2.675), "9.99", "****"},  // no room for the sign
      {Value(-2.675), "99.99", "-2.68"},
      {Value(1000000), "999,999.99", "**********"},
      {Value(999999.996), "999,999.99", "**********"},  // rounds up past the width
      {Value(0), "@Z 999,999.99", "          "},
      {Value(0.004), "@Z 9.99", "    "},  // zero once rounded
      {Value(-12), "@Z 9999", " -12"},
      {Value(-12), "@( 9999", "( 12)"},
      {Value(12), "@( 9999", "  12"},
      {Value(-1234), "@( 9999", "****"},
      {Value(-12), "@X 9999", "  12 DB"},
      {Value(12), "@C 9999", "  12 CR"},
      {Value(12), "@B 9999", "12  "},
      {Value(7), "999", "  7"},
      {Value(0.25), ".99", ".25"},
      {Value(42), "", "        42"},
      {Value::make_number(3.5, 8, 2), "@E", "    3,50"},
      // Leading blanks of a starred template, and its separators there, are stars.
      {Value(1234.5), "***,***,***.99", "******1,234.50"},
      {Value(123456789.01), "***,***,***.99", "123,456,789.01"},
      {Value(0.5), "***,***,***.99", "**********0.50"},
      {Value(-12), "***,***", "****-12"},
      {Value(1234567890), "***,***,***.99", "**************"},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " <- " + to_display(c.value));
    EXPECT_EQ(transform(c.value, c.picture), c.expected);
  }
}

TEST_F(TransformTest, TextsDatesAndLogicals) {
  // Without "@R" a literal uses up the text character at its column. "0102345678" under
  // "99-99-999999" loses its third and sixth characters to the dashes, and the end is padded with
  // blanks. With "@R" the dashes are put in between and no character is lost.
  const TransformCase cases[] = {
      {Value("0102345678"), "@R 99-99-999999", "01-02-345678"},
      {Value("0102345678"), "99-99-999999", "01-23-5678  "},  // literals overwrite
      {Value("12"), "@R 99-99", "12-  "},
      {Value("cañón"), "@!", "CAÑÓN"},
      {Value("abc"), "!XX", "Abc"},
      {Value("abcdef"), "XXX", "abc"},
      {Value("ab"), "XXXX", "ab  "},
      {Value("libre"), "", "libre"},
      {Value(make_date(2026, 2, 28)), "", "28/02/26"},
      {Value(make_date(2026, 2, 28)), "@E", "28/02/26"},
      {Value(Date{}), "", "  /  /  "},
      {Value(true), "", "T"},
      {Value(false), "Y", "N"},
      {Value(true), "L", "T"},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " <- " + to_display(c.value));
    EXPECT_EQ(transform(c.value, c.picture), c.expected);
  }
}

TEST_F(TransformTest, EuropeanDatesIgnoreSessionFormat) {
  // Both settings differ from the European form on purpose. "@E" overrides the order of day and
  // month, but the four-digit year still follows the century setting.
  settings().date_format = "mm/dd/yy";
  settings().century = true;
  EXPECT_EQ(transform(Value(make_date(2026, 2, 28)), ""), "02/28/2026");
  EXPECT_EQ(transform(Value(make_date(2026, 2, 28)), "@E"), "28/02/2026");
}

}  // namespace
}  // namespace xb
