/*
 * Seals mail passwords with a key kept in an INI file, opens them again, and checks the inputs
 * that must fail. The first seal creates the key in the file it is given, and later calls with the
 * same path reuse it. Opening gives the password, or no value when marked text cannot be
 * decrypted. Text without the marker passes through unchanged. Each test has its own temporary
 * folder, so no key carries over.
 */
#include "core/data/mail_password.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/mail/mime.h"
#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"

namespace {

class MailPasswordTest : public ::testing::Test {
 protected:
  std::string key_file() const { return dir_.str() + "KORVANEL.INI"; }
  // Nothing creates this file beforehand, so it stands for an installation that has no key.
  std::string other_key_file() const { return dir_.str() + "OTRA.INI"; }
  testsupport::TempDir dir_;
};

TEST_F(MailPasswordTest, SealedFormOpensWithTheInstallationsKeyOnly) {
  const std::string password = "clave-SMTP ñ 123";
  const std::optional<std::string> sealed = data::seal_mail_password(password, key_file());
  ASSERT_TRUE(sealed);
  EXPECT_TRUE(data::is_sealed(*sealed));
  EXPECT_EQ(sealed->find(password), std::string::npos);
  EXPECT_LE(sealed->size(), 120u);
  EXPECT_EQ(data::open_mail_password(*sealed, key_file()), password);
  // The key was made once and kept: a second seal uses it, and differs by its nonce.
  const std::optional<std::string> again = data::seal_mail_password(password, key_file());
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *sealed);
  EXPECT_EQ(data::open_mail_password(*again, key_file()), password);
  EXPECT_EQ(data::open_mail_password(*sealed, key_file()), password);

  struct Case {
    const char* name;
    std::string stored;
    std::string file;
    std::optional<std::string> opened;
  };
  std::string changed = *sealed;
  // Swaps one Base64 character for another valid one, far enough from the end to miss any padding.
  // The text still decodes, so the refusal has to come from the authentication check.
  changed[changed.size() - 5] = changed[changed.size() - 5] == 'A' ? 'B' : 'A';
  // Keeps the five characters of the marker and 16 of Base64, which decode to just 12 bytes.
  std::string cut = sealed->substr(0, 5 + 16);
  const Case cases[] = {
      {"without the key", *sealed, other_key_file(), std::nullopt},
      {"a changed byte", changed, key_file(), std::nullopt},
      {"too short to be sealed", cut, key_file(), std::nullopt},
      {"the marker on no Base64", "GCM1:%%%%", key_file(), std::nullopt},
      {"a legacy plain value", "vieja-clave", key_file(), "vieja-clave"},
      {"an empty value", "", key_file(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data::open_mail_password(c.stored, c.file), c.opened);
  }
}

TEST_F(MailPasswordTest, PasswordsThatCannotBeSealedAreRefused) {
  // The limit is inclusive: kMaxMailPassword characters are sealed and one more is refused.
  EXPECT_TRUE(data::seal_mail_password(std::string(data::kMaxMailPassword, 'x'), key_file()));
  EXPECT_FALSE(data::seal_mail_password(std::string(data::kMaxMailPassword + 1, 'x'), key_file()));
  // A key that cannot be kept seals nothing.
  EXPECT_FALSE(data::seal_mail_password("clave", dir_.str() + "NO_HAY\\KORVANEL.INI"));
  // A damaged key is not replaced behind the installation's back.
  WritePrivateProfileStringA("MAIL", "LLAVE_AP", "corta", other_key_file().c_str());
  EXPECT_FALSE(data::seal_mail_password("clave", other_key_file()));
}

}  // namespace
