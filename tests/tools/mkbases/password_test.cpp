#include "tools/mkbases/password.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/xbase/text.h"

using mkbases::password_problem;
using mkbases::scramble_password;

namespace {

TEST(PasswordTest, ScrambleXorsEachCharacterWithItsPosition) {
  EXPECT_EQ(scramble_password("ABC"), std::string("@@@") + std::string(7, ' '));
  EXPECT_EQ(scramble_password("SECRETO1"), std::string("RG@") + char('R' ^ 4) + char('E' ^ 5) +
                                               char('T' ^ 6) + char('O' ^ 7) + char('1' ^ 8) +
                                               "  ");
  // Longer texts are cut to the stored width before scrambling.
  EXPECT_EQ(scramble_password("ABCDEFGHIJKL").size(), 10u);
  EXPECT_EQ(scramble_password("ABCDEFGHIJKL"), scramble_password("ABCDEFGHIJ"));
}

TEST(PasswordTest, ScrambleIsItsOwnInverse) {
  for (const char* p : {"ABC", "CLAVE2026", "ZZZZZZZZZZ", "Ñ9ÁÉ"}) {
    std::string padded = std::string(p) + std::string(10 - std::string(p).size(), ' ');
    EXPECT_EQ(scramble_password(scramble_password(p)), padded) << p;
  }
}

TEST(PasswordTest, LeadingBlanksCountFromTheStartOfTheText) {
  // n is the trimmed length (2) but positions 1..n of the text itself are changed.
  EXPECT_EQ(scramble_password(" AB"),
            std::string(1, ' ' ^ 1) + char('A' ^ 2) + "B" + std::string(7, ' '));
}

TEST(PasswordTest, ProblemsOfTypedPasswords) {
  const struct {
    const char* password;
    int min_length;
    bool ok;
  } cases[] = {
      {"ABC", 0, true},                                // the system's own minimum is 3
      {"AB", 0, false},    {"ABCDE", 6, false},        // company or user asks for more
      {"ABCDEF", 6, true}, {"ABCDEFGHIJK", 3, false},  // more than the stored 10
      {"AB CD", 3, false},                             // a blank would be lost in the padding
      {"!BCD", 3, false},                              // '!' xor 1 is a blank
      {"A!CD", 3, true},                               // '!' xor 2 is not
      {"A\tCD", 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(password_problem(c.password, c.min_length).empty(), c.ok) << c.password;
}

TEST(PasswordTest, GeneratedPasswordsAreStorableAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string p = mkbases::generate_password();
    EXPECT_EQ(p.size(), 10u);
    EXPECT_EQ(password_problem(p, 10), "") << p;
    for (char c : p) EXPECT_EQ(std::string("O0I1").find(c), std::string::npos) << p;
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(PasswordTest, UpperCaseOfCodePage1252) {
  EXPECT_EQ(xb::upper("año\xF7x\x9A\xFF"
                                  "9"),
            "AÑO\xF7X\x8A\x9F"
            "9");
}

}  // namespace
