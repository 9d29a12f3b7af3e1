/*
 * Checks an array that keeps its elements in pages of 1,000 and is addressed by one running index
 * from 1. Most tests shift elements across page limits by inserting and deleting, then compare the
 * result with known values or a plain vector given the same changes. BLEN counts the elements,
 * XLEN() the pages and XLEN(p) the elements of one page.
 */
#include "core/ui/big_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads through GET from 1 to BLEN, and as numbers, so it suits only arrays without texts.
std::vector<double> contents(const ui::BIG_ARRAY& a) {
  std::vector<double> v;
  for (std::size_t i = 1; i <= a.BLEN(); ++i) v.push_back(a.GET(i).number());
  return v;
}

// Every page but the last holds exactly 1,000 elements.
void expect_paged(const ui::BIG_ARRAY& a) {
  for (std::size_t p = 1; p < a.XLEN(); ++p) EXPECT_EQ(a.XLEN(p), 1000u) << "page " << p;
}

TEST(BigArrayTest, InsertsAtTheFrontAndDeletes) {
  ui::BIG_ARRAY a;
  // Each insert pushes the earlier ones back, so element i ends up holding 1501 - i: element 1000
  // holds 501 and element 1001, on the next page, 500.
  for (int i = 1; i <= 1500; ++i) a.BAINS(1, xb::Value(i));
  ASSERT_EQ(a.BLEN(), 1500u);
  EXPECT_EQ(a.XLEN(), 2u);
  expect_paged(a);
  EXPECT_EQ(a.GET(1).number(), 1500);
  EXPECT_EQ(a.GET(1000).number(), 501);
  EXPECT_EQ(a.GET(1001).number(), 500);
  EXPECT_EQ(a.GET(1500).number(), 1);
  // Takes away 1500 down to 901; the 900 left must fit one page again.
  for (int i = 0; i < 600; ++i) a.BADEL(1);
  ASSERT_EQ(a.BLEN(), 900u);
  EXPECT_EQ(a.XLEN(), 1u);
  std::vector<double> expected;
  for (int i = 900; i >= 1; --i) expected.push_back(i);
  EXPECT_EQ(contents(a), expected);
}

TEST(BigArrayTest, InsertsOnPageBoundaries) {
  struct Case {
    const char* name;
    std::size_t at;
  };
  const Case cases[] = {
      {"last of the first page", 1000}, {"first of the second page", 1001}, {"just past the end", 1501},
      {"last of the second page", 2000}, {"the very first", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::BIG_ARRAY a;
    std::vector<double> expected;
    for (int i = 1; i <= 1500; ++i) {
      a.BAADD(xb::Value(i));
      expected.push_back(i);
    }
    // Position 2000 needs 1,999 elements before it; the insert then fills the second page exactly.
    if (c.at == 2000) {
      for (int i = 1501; i <= 1999; ++i) {
        a.BAADD(xb::Value(i));
        expected.push_back(i);
      }
    }
    a.BAINS(c.at, xb::Value(-1));
    expected.insert(expected.begin() + std::ptrdiff_t(c.at - 1), -1);
    EXPECT_EQ(contents(a), expected);
    expect_paged(a);
    a.BADEL(c.at);
    expected.erase(expected.begin() + std::ptrdiff_t(c.at - 1));
    EXPECT_EQ(contents(a), expected);
    expect_paged(a);
  }
}

TEST(BigArrayTest, AppendOpensPagesAndZapEmpties) {
  ui::BIG_ARRAY a;
  for (int i = 1; i <= 2001; ++i) a.BAADD(xb::Value(i));
  EXPECT_EQ(a.XLEN(), 3u);
  // 2,001 elements make pages of 1000, 1000 and 1.
  EXPECT_EQ(a.XLEN(3), 1u);
  a.PUT(2001, xb::Value("fin"));
  EXPECT_EQ(a.GET(2001).text(), "fin");
  a.ZAP();
  EXPECT_EQ(a.BLEN(), 0u);
  // An emptied array still keeps one page.
  EXPECT_EQ(a.XLEN(), 1u);
}

TEST(BigArrayTest, Seek) {
  ui::BIG_ARRAY a;
  for (const char* s : {"XYZ", "ABC", "ab"}) a.BAADD(xb::Value(s));
  a.BAADD(xb::Value(7));
  struct Case {
    xb::Value wanted;
    bool prefix;
    // The position counted from 1, with 0 for not found. Case is ignored: "ab" as a prefix stops
    // at "ABC" in 2, but as a whole text only matches "ab" in 3.
    std::size_t found;
  };
  const Case cases[] = {
      {xb::Value("ab"), true, 2}, {xb::Value("ab"), false, 3}, {xb::Value("abc"), false, 2},
      {xb::Value("xy"), false, 0}, {xb::Value(7), false, 4}, {xb::Value(8), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted.is_text() ? c.wanted.text() : std::to_string(c.wanted.number()));
    EXPECT_EQ(a.BSEEK(c.wanted, c.prefix), c.found);
  }
}

}  // namespace
