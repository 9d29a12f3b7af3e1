/*
 * Checks the text functions on padding, trimming, substrings, search, case, character codes and
 * memo wrapping. Positions count from 1 and a search that finds nothing gives 0. Out-of-range
 * positions and counts yield shortened or empty text rather than an error; only absurd repeat
 * counts throw. Texts are single bytes of code page 1252, and the accented literals here depend on
 * that.
 */
#include "platform/xbase/text.h"

#include <gtest/gtest.h>

#include "platform/xbase/error.h"

namespace xb {
namespace {

TEST(TextTest, PaddingAndTrims) {
  EXPECT_EQ(padr("001", 15), "001            ");  // a code typed short
  EXPECT_EQ(padr("ABCDEF", 3), "ABC");
  EXPECT_EQ(padl("42", 5, '0'), "00042");
  // Too long a text loses its right end even when padding on the left, so the result is "ABC" and
  // not "DEF".
  EXPECT_EQ(padl("ABCDEF", 3), "ABC");
  EXPECT_EQ(padc("ab", 5), " ab  ");
  EXPECT_EQ(padr("x", 0), "");
  EXPECT_EQ(padr("x", -3), "");
  EXPECT_EQ(rtrim("  a  "), "  a");
  EXPECT_EQ(ltrim(" \t a "), "a ");
  EXPECT_EQ(alltrim("  a b  "), "a b");
  EXPECT_EQ(alltrim("   "), "");
}

// A count of zero or less gives an empty text, which is not the same as leaving the count out. A
// negative start counts from the end: -2 is the "E".
TEST(TextTest, SubstringCounts) {
  struct Case {
    long long start, count;
    const char* expected;
  } cases[] = {
      {2, 3, "BCD"}, {2, 0, ""}, {2, -1, ""}, {2, -100, ""}, {-2, -1, ""}, {-2, 1, "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
    EXPECT_EQ(substr("ABCDEF", c.start, c.count), c.expected);
  }
  // Without a count the text runs to its end.
  EXPECT_EQ(substr("ABCDEF", 3), "CDEF");
}

TEST(TextTest, SubstringsAndSearch) {
  EXPECT_EQ(substr("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(substr("ABCDEF", 5), "EF");
  EXPECT_EQ(substr("ABCDEF", -2), "EF");
  // A start of 0 is taken as 1.
  EXPECT_EQ(substr("ABCDEF", 0, 2), "AB");
  EXPECT_EQ(substr("ABCDEF", 9, 2), "");
  EXPECT_EQ(substr("ABCDEF", 2, 100), "BCDEF");
  EXPECT_EQ(left("ABC", 5), "ABC");
  EXPECT_EQ(right("ABC", 2), "BC");
  EXPECT_EQ(right("ABC", -1), "");
  EXPECT_EQ(at("B", "ABAB"), 2u);
  EXPECT_EQ(rat("B", "ABAB"), 4u);
  EXPECT_EQ(at("", "ABC"), 0u);
  EXPECT_EQ(at("Z", "ABC"), 0u);
  EXPECT_EQ(strtran("a-b-c", "-"), "abc");
  // Starts at the second dash and replaces one: the first and third stay.
  EXPECT_EQ(strtran("a-b-c-d", "-", "+", 2, 1), "a-b+c-d");
  EXPECT_EQ(stuff("ABCDEF", 2, 3, "xy"), "AxyEF");
  EXPECT_EQ(stuff("ABC", 9, 1, "Z"), "ABCZ");
}

TEST(TextTest, CaseIncludesAccentedLetters) {
  EXPECT_EQ(upper("ñandú árbol"), "ÑANDÚ ÁRBOL");
  EXPECT_EQ(lower("ÑANDÚ ÁRBOL"), "ñandú árbol");
  // A plain shift by 32 would turn "÷" into "×" and "ÿ" into "ß". The first two characters have no
  // capital in the code page, and "Ÿ" sits outside the regular range.
  EXPECT_EQ(upper("ß÷ÿ"), "ß÷Ÿ");
  EXPECT_TRUE(is_alpha("ñ"));
  EXPECT_TRUE(is_upper("Á"));
  EXPECT_TRUE(is_lower("é"));
  EXPECT_FALSE(is_alpha("1"));
  EXPECT_TRUE(is_digit("7x"));
  EXPECT_FALSE(is_digit(""));
}

TEST(TextTest, RepeatsCodesAndLimits) {
  EXPECT_EQ(replicate("ab", 3), "ababab");
  EXPECT_EQ(space(3), "   ");
  EXPECT_EQ(chr(241), "ñ");
  // Codes wrap at 256, so 321 gives 65.
  EXPECT_EQ(chr(256 + 65), "A");
  EXPECT_EQ(asc("ñ"), 241);
  EXPECT_EQ(asc(""), 0);
  // The failure must be the runtime's own Error, not an allocation failure from the standard
  // library.
  EXPECT_THROW(replicate("ab", 1LL << 40), Error);
  EXPECT_THROW(space(1LL << 40), Error);
}

TEST(TextTest, MemoLines) {
  const std::string memo = "Pago de la factura 123\r\nsegunda linea";
  // "Pago de la" fills ten columns exactly. "factura 123" would need eleven, so the number wraps
  // to its own line, and the line break starts the fourth.
  EXPECT_EQ(mlcount(memo, 10), 5);
  EXPECT_EQ(memoline(memo, 10, 1), "Pago de la");
  EXPECT_EQ(memoline(memo, 10, 2), "factura   ");
  EXPECT_EQ(memoline(memo, 10, 3), "123       ");
  EXPECT_EQ(memoline(memo, 10, 4), "segunda   ");
  EXPECT_EQ(memoline(memo, 10, 5), "linea     ");
  EXPECT_EQ(memoline(memo, 10, 9), "          ");
  EXPECT_EQ(mlcount("", 10), 0);
  EXPECT_EQ(mlcount("abcdefghijkl", 5), 3);  // a word longer than the line is cut
  EXPECT_EQ(mlcount("uno\r\n\r\ndos", 10), 3);  // the empty line counts
}

}  // namespace
}  // namespace xb
