/*
 * These cases fix how a password becomes its stored form, how a typed one is compared with that
 * form, and which ones are refused. The scramble is tested first because the other two depend on
 * it: a character that scrambles to a blank is lost with the padding, which limits both matching
 * and what may be stored.
 */
#include "app/shell/passwords.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordsTest, ScrambleIsItsOwnInverseOverTheTrimmedText) {
  struct Case {
    const char* name;
    std::string text, scrambled;
  };
  // Positions count from 1: "A" is 65 and 65 xor 1 is 64, "B" is 66 xor 2, "C" is 67 xor 3, so
  // each becomes "@". The blanks go to the end and keep the length.
  const Case cases[] = {
      {"each character xor its position", "ABC       ", std::string("@@@") + "       "},
      {"mode 0 leaves the text", "", ""},
      {"leading blanks are not counted", "  A", std::string("@") + "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ENCRYPT_STRING(c.text), c.scrambled);
    // The scramble moves leading blanks to the end, so "  A" would come back as "A  " and cannot
    // make the round trip.
    if (!c.text.empty() && c.text.front() != ' ') {
      EXPECT_EQ(DECRYPT_STRING(c.scrambled), c.text);
    }
  }
  EXPECT_EQ(ENCRYPT_STRING("ABC", 0), "ABC");
}

TEST(PasswordsTest, TypedPasswordMatchesStoredForm) {
  // "ABCDEFGHI*": the tenth character scrambles to a blank, so unscrambling the stored row
  // loses it; compared in scrambled space its owner still gets in.
  const std::string lossy = ENCRYPT_STRING("ABCDEFGHI*");
  ASSERT_EQ(lossy.back(), ' ');
  struct Case {
    const char* name;
    std::string typed, stored;
    bool scrambled, match;
  };
  const Case cases[] = {
      {"plain, same", "CLAVE1", "CLAVE1    ", false, true},
      {"plain, other case", "clave1", "CLAVE1    ", false, false},
      {"scrambled, same", "CLAVE1", ENCRYPT_STRING("CLAVE1    "), true, true},
      {"scrambled, wrong", "CLAVE2", ENCRYPT_STRING("CLAVE1    "), true, false},
      {"only the first 10 characters count", "ABCDEFGHIJKLM", ENCRYPT_STRING("ABCDEFGHIJ"), true, true},
      {"shorter is not the same", "CLAVE", ENCRYPT_STRING("CLAVE1    "), true, false},
      {"a lossy stored row", "ABCDEFGHI*", lossy, true, true},
      // The stored form cannot tell the two apart: why such passwords are never stored again.
      {"the lossy row also takes its cut form", "ABCDEFGHI", lossy, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::password_matches(c.typed, c.stored, c.scrambled), c.match);
  }
}

TEST(PasswordsTest, RefusesPasswordsTheStoredFormWouldCut) {
  struct Case {
    const char* name;
    std::string password;
    bool refused;
  };
  // "*" is 42, and 42 xor 10 gives 32, a blank; "!" is 33 xor 1, again 32; "~" is 126 xor 1, which
  // is 127.
  const Case cases[] = {
      {"ordinary", "CLAVE1", false},
      {"leading blank", " CLAVE", true},
      {"last character scrambles to a blank", "ABCDEFGHI*", true},
      {"first character scrambles to a blank", "!ABC", true},
      {"a character scrambles to DEL", "~ABC", true},
      {"ten letters", "ABCDEFGHIJ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(!shell::password_problem(c.password).empty(), c.refused);
  }
}

}  // namespace
