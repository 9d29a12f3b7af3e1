/*
 * Checks fw's text helpers with tables of cases, where a row puts the result or the arguments of a
 * call beside the expected answer. A loop compares the rows, and SCOPED_TRACE names the failing
 * one. Rows stand alone except in the buffer test, where one buffer and one position run through
 * them, so their order matters.
 */
#include "core/framework/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(StringsTest, NumbersAsText) {
  struct Case {
    const char* name;
    std::string got, expected;
  };
  // The calls run while the table is built; the loop only compares. STRZERO's width counts the
  // sign and the decimal point: -5 in 4 places is "-005", 3.5 in 6 is "003.50".
  const Case cases[] = {
      {"STRZERO of a negative number", fw::STRZERO(xb::Value(-5), 4), "-005"},
      {"STRZERO with decimals", fw::STRZERO(xb::Value(3.5), 6, 2), "003.50"},
      {"STRZERO that fills the width", fw::STRZERO(xb::Value(1234), 4), "1234"},
      {"STRZEROO: the last characters", fw::STRZEROO(xb::Value(42), 5), "00042"},
      {"STRZEROO shorter than the number", fw::STRZEROO(xb::Value(123456), 3), "456"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(StringsTest, Val2ReadsThousandsPointsAndDecimalCommas) {
  struct Case {
    const char* text;
    double value;
  };
  // Points are dropped and the comma starts the decimals, so "1.234,50" is 1234.5; an empty text
  // reads as 0.
  const Case cases[] = {{"1.234,50", 1234.5}, {"-12,75", -12.75}, {"1.000.000", 1000000}, {"", 0}, {"7", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(fw::VAL2(c.text), c.value);
  }
}

TEST(StringsTest, CharactersKeptOrRemoved) {
  struct Case {
    const char* name;
    std::string got, expected;
  };
  const Case cases[] = {
      {"CHARONLY digits", fw::CHARONLY("0123456789", "Cta. 12-345/6"), "123456"},
      {"CHARREM blanks and dashes", fw::CHARREM(" -", "12 34-56"), "123456"},
      {"CHARONLY of nothing", fw::CHARONLY("", "abc"), ""},
      {"GETFILENAME", fw::GETFILENAME("C:\\BANCOS\\BASES\\CHEQUES.DBF"), "CHEQUES.DBF"},
      {"GETFILENAME without a folder", fw::GETFILENAME("CHEQUES.DBF"), "CHEQUES.DBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(StringsTest, NAscanFindsTheRowByColumn) {
  const auto row = [](int id, const char* name) { return xb::Value::new_array({xb::Value(id), xb::Value(name)}); };
  // The third element is no row, and the search for 99 has to get past it. Rows and columns count
  // from 1; 0 means not found.
  const xb::Value rows = xb::Value::new_array({row(10, "Banco"), row(20, "Caja"), xb::Value("no es fila"), row(30, "Caja")});
  struct Case {
    const char* name;
    xb::Value value;
    int col, row;
  };
  const Case cases[] = {
      {"a number in column 1", xb::Value(20), 1, 2},
      {"the first of two equal texts", xb::Value("Caja"), 2, 2},
      {"a number never equals a text", xb::Value("20"), 1, 0},
      {"nothing found", xb::Value(99), 1, 0},
      {"a column beyond the rows", xb::Value(10), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::N_ASCAN(rows, c.value, c.col), c.row);
  }
}

TEST(StringsTest, AppendBufferGrowsAndAdvances) {
  // pos is the 1-based place of the next character: "cd" fills the 4 blanks and leaves it at 5,
  // one past the end, so "e" makes the buffer grow to 9.
  std::string buffer(4, ' ');
  int pos = 1;
  struct Case {
    const char* add;
    std::string buffer;
    int pos;
  };
  const Case cases[] = {
      {"ab", "ab  ", 3},
      {"cd", "abcd", 5},
      {"e", "abcde    ", 6},             // grown by 5 blanks
      {"fghijklmn", "abcdefghijklmn", 15},  // grown by 5 more, exactly enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.add);
    fw::APPENDBUFFER(buffer, c.add, pos, 5);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(pos, c.pos);
  }
}

}  // namespace
