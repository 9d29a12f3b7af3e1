/*
 * Checks the strict reading of typed text into numbers, logicals and values of a requested type.
 * The picture tells which separators are meant and which literals to drop. Text that doesn't fit
 * as a whole gives no value, whereas blank text gives the empty value of its type: zero, false or
 * an empty date. The tables therefore hold optionals, and the loops compare presence before
 * content.
 */
#include "platform/xbase/typed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/transform.h"

namespace xb {
namespace {

class TypedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    settings().date_format = "dd/mm/yy";
    settings().century = false;
    // Two-digit years from 80 on belong to the 1900s and lower ones to the 2000s. The date cases
    // rely on this: 85 means 1985 and 24 means 2024, a leap year.
    settings().epoch = 1980;
  }
};

TEST_F(TypedTextTest, Numbers) {
  struct Case {
    const char* name;
    const char* text;
    const char* picture;
    std::optional<double> number;
  };
  // Separators are checked by place, not just skipped. Under a plain picture, dropping the comma
  // from "12,5" would give 125, and stopping at it would give 12; refusing avoids both. "1.234,50"
  // is 1234.5 under "@E" and no number under the plain picture.
  const Case cases[] = {
      {"thousands and decimals", "1,234.50", "999,999.99", 1234.5},
      {"european separators", "1.234,50", "@E 999,999.99", 1234.5},
      {"european decimals alone", "0,5", "@E 999,999.99", 0.5},
      {"a plain picture does not take european text", "1.234,50", "999,999.99", std::nullopt},
      {"blanks around", "   12.50 ", "999,999.99", 12.5},
      {"a negative amount", "-1,234.50", "999,999.99", -1234.5},
      {"a plus sign", "+7", "", 7},
      {"a point without an integer part", "-.5", "999.99", -0.5},
      {"the point at the end", "12.", "999.99", 12},
      {"no picture reads the runtime's separators", "1,234.5", "", 1234.5},
      {"an empty text is zero", "", "999.99", 0},
      {"blanks are zero", "   ", "999.99", 0},
      {"a remainder is refused", "12abc", "999.99", std::nullopt},
      {"letters first are refused", "abc", "999.99", std::nullopt},
      {"a second point is refused", "1.2.3", "999.99", std::nullopt},
      {"a blank inside is refused", "1 234", "9999", std::nullopt},
      {"a sign alone is refused", "-", "999.99", std::nullopt},
      {"a point alone is refused", ".", "999.99", std::nullopt},
      {"a sign after the digits is refused", "12-", "999.99", std::nullopt},
      {"a thousands separator among the decimals is refused", "1.234,5", "999,999.99", std::nullopt},
      {"a thousands separator before fewer than three digits is refused", "12,5", "999,999.99", std::nullopt},
      {"a thousands separator at the start is refused", ",123", "999,999.99", std::nullopt},
      {"a doubled thousands separator is refused", "1,,234", "999,999.99", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> n = number_from_text(c.text, c.picture);
    // This has to be an ASSERT: it leaves the test when one side is missing, before either
    // optional is read.
    ASSERT_EQ(n.has_value(), c.number.has_value());
    if (n) {
      EXPECT_DOUBLE_EQ(*n, *c.number);
    }
  }
}

TEST_F(TypedTextTest, Logicals) {
  struct Case {
    const char* text;
    std::optional<bool> logical;
  };
  // One letter counts, alone or between points, so "TRUE" is refused although it begins with a T.
  // "S" is refused too, while W and J stand for true.
  const Case cases[] = {
      {"T", true},  {"t", true},      {"W", true},  {"J", true},   {"y", true},     {".T.", true},
      {"F", false}, {"n", false},     {"", false},  {"  ", false}, {".F.", false},  {"X", std::nullopt},
      {"S", std::nullopt}, {"TRUE", std::nullopt}, {"1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Comparing the optionals keeps "false" and "not a logical" apart, which a plain bool test
    // would mix up.
    EXPECT_EQ(logical_from_text(c.text), c.logical);
  }
}

TEST_F(TypedTextTest, ValuesOfEachKind) {
  struct Case {
    const char* name;
    const char* text;
    Type type;
    const char* picture;
    std::optional<Value> value;
  };
  // A blank date is a valid answer and holds an empty Date, while 31/02/24 gives no value at all.
  // For texts, "@R 9-99-99" strips the dashes because they aren't part of the value; without "@R"
  // they are stored and stay.
  const Case cases[] = {
      {"a number under its picture", "1.234,50", Type::Number, "@E 999,999.99", Value(1234.5)},
      {"no number", "12abc", Type::Number, "999.99", std::nullopt},
      {"a date", "15/03/85", Type::Date, "", Value(make_date(1985, 3, 15))},
      {"an empty date", "  /  /  ", Type::Date, "", Value(Date{})},
      {"an impossible date", "31/02/24", Type::Date, "", std::nullopt},
      {"letters for a date", "ayer", Type::Date, "", std::nullopt},
      {"a logical", "j", Type::Logical, "", Value(true)},
      {"no logical", "x", Type::Logical, "", std::nullopt},
      {"a text as it is", " abc ", Type::Text, "", Value(std::string(" abc "))},
      {"a text without the literals its picture inserts", "1-01-01", Type::Text, "@R 9-99-99",
       Value(std::string("10101"))},
      {"a text under a picture that keeps its literals", "1-01-01", Type::Text, "9-99-99",
       Value(std::string("1-01-01"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Value> v = value_from_text(c.text, c.type, c.picture);
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (!v) continue;
    ASSERT_EQ(v->type(), c.value->type());
    if (v->is_number()) {
      EXPECT_DOUBLE_EQ(v->number(), c.value->number());
    } else {
      // The displayed texts are compared as plain strings, so blanks in " abc " count. The
      // runtime's own equality would depend on the exact setting and could accept a mere prefix.
      EXPECT_EQ(transform(*v, ""), transform(*c.value, ""));
    }
  }
}

}  // namespace
}  // namespace xb
