/*
 * Pins the exact Spanish wording MONEX gives a money amount, and the range outside which it
 * answers an empty text. The second argument is the line width: 300 leaves the words whole and
 * unfilled, narrow widths show the cut and the filling.
 */
#include "core/data/amount_words.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The doubled blanks in the expected texts count, since the comparison is exact.
TEST(AmountWordsTest, CaseTable) {
  struct Case {
    double amount;
    const char* words;
  } cases[] = {
      {0.00, "EXACTOS"},
      {0.01, "CON 01/100"},
      {0.50, "CON 50/100"},
      {1, "UNO EXACTOS"},
      {16, "DIECISEIS EXACTOS"},
      {21, "VEINTIUNO EXACTOS"},
      {100, "CIEN EXACTOS"},
      {101, "CIENTO UNO EXACTOS"},
      {101.05, "CIENTO UNO CON 05/100"},
      {200, "DOSCIENTOS  EXACTOS"},
      {999.99, "NOVECIENTOS NOVENTA Y NUEVE CON 99/100"},
      {1000, "UN MIL  EXACTOS"},
      {1001, "UN MIL UNO EXACTOS"},
      {1234.50, "UN MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"},
      {21000, "VEINTIUN MIL  EXACTOS"},
      {115415.20, "CIENTO QUINCE MIL CUATROCIENTOS QUINCE CON 20/100"},
      {1000000, "UN MILLON  EXACTOS"},
      {1000001, "UN MILLON UNO EXACTOS"},
      {2500000, "DOS MILLONES QUINIENTOS  MIL  EXACTOS"},
      {999999999.99,
       "NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA "
       "Y NUEVE CON 99/100"},
      // From a thousand millions on the millions go on counting in thousands.
      {1000000000, "UN MIL MILLONES  EXACTOS"},
      {1000000001, "UN MIL MILLONES UNO EXACTOS"},
      {2001000000.10, "DOS MIL UN MILLONES  CON 10/100"},
      {345678901234.56,
       "TRESCIENTOS CUARENTA Y CINCO MIL SEISCIENTOS SETENTA Y OCHO MILLONES NOVECIENTOS UN MIL "
       "DOSCIENTOS TREINTA Y CUATRO CON 56/100"},
  };
  for (const auto& c : cases) EXPECT_EQ(MONEX(c.amount, 300), c.words) << c.amount;
}

// 10.005 is 1000.5 cents and goes up to 1001, hence 01/100; 0.994 is 99.4 cents and goes down to
// 99.
TEST(AmountWordsTest, CentsRoundHalfAwayFromZero) {
  EXPECT_EQ(MONEX(10.005, 300), "DIEZ CON 01/100");
  EXPECT_EQ(MONEX(0.994, 300), "CON 99/100");
}

// 999999999999.995 lies below 1e12 but would round up to it, so it is refused, while
// 999999999999.99 is still accepted.
TEST(AmountWordsTest, OutOfRangeIsRefusedNotGarbled) {
  for (double amount : {1e12, 999999999999.995, 5e15, -0.01, -1234.5, double(NAN)}) {
    EXPECT_FALSE(data::amount_in_words_range(amount)) << amount;
    EXPECT_EQ(MONEX(amount, 300), "") << amount;
  }
  EXPECT_TRUE(data::amount_in_words_range(999999999999.99));
}

// Each result fills its width exactly: at 10, UN MIL takes 6 characters and four slashes follow.
TEST(AmountWordsTest, NarrowLineBreaksAtSyllablesAndFillsWithSlashes) {
  // "UN MIL DOS-CIEN-TOS ...": 15 characters hold "UN MIL DOSCIEN" and need the hyphen.
  EXPECT_EQ(MONEX(1234.50, 16), "UN MIL DOSCIEN-/");
  // A break at a blank gets no hyphen.
  EXPECT_EQ(MONEX(1234.50, 10), "UN MIL////");
}

}  // namespace
