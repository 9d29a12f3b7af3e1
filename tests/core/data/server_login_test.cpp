/*
 * Writes and reads the login of the table server in an INI file of a temporary folder, made anew
 * for each test. The tests cover the defaults without a file, the round trip of a protected
 * password, names that are refused, and password text that cannot be unprotected.
 */
#include "core/data/server_login.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// Reads the bytes as they are on disk, past the INI reader, to show what was really stored.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ServerLoginTest, NothingBuiltInButTheDefaultUser) {
  testsupport::TempDir dir;
  const auto login = data::read_server_login((dir / "ADSLOGIN.INI").string());
  EXPECT_EQ(login.user, "ADSSYS");
  EXPECT_EQ(login.password, "");
}

TEST(ServerLoginTest, PasswordIsStoredProtectedAndReadBack) {
  testsupport::TempDir dir;
  const std::string ini = (dir / "ADSLOGIN.INI").string();
  ASSERT_TRUE(data::write_server_login(ini, {"ADMINBANCOS", "s3creto-Ñandú"}));
  // Only the plain ASCII part is searched for, so the encoding of the accented letters cannot hide
  // a readable password.
  EXPECT_EQ(file_text(dir / "ADSLOGIN.INI").find("s3creto"), std::string::npos);
  const auto login = data::read_server_login(ini);
  EXPECT_EQ(login.user, "ADMINBANCOS");
  EXPECT_EQ(login.password, "s3creto-Ñandú");
}

// A user name with a line break would write a section or key of its own: it is refused and
// the stored login stays as it was.
TEST(ServerLoginTest, LineBreakInTheNameIsRefused) {
  testsupport::TempDir dir;
  const std::string ini = (dir / "ADSLOGIN.INI").string();
  ASSERT_TRUE(data::write_server_login(ini, {"ADMINBANCOS", "clave"}));
  for (const char* name : {"ADSSYS\r\n[OTRA]\r\nUSUARIO=X", "ADSSYS\nCLAVE=0011"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(data::write_server_login(ini, {name, "otra"}));
    EXPECT_EQ(file_text(dir / "ADSLOGIN.INI").find("OTRA"), std::string::npos);
    // Both fields are read again after each refusal, since a half-done write could change one
    // alone.
    EXPECT_EQ(data::read_server_login(ini).user, "ADMINBANCOS");
    EXPECT_EQ(data::read_server_login(ini).password, "clave");
  }
}

TEST(ServerLoginTest, ForeignOrDamagedPasswordTextGivesNoPassword) {
  testsupport::TempDir dir;
  const std::string ini = (dir / "ADSLOGIN.INI").string();
  {
    std::ofstream out(ini);
    out << "[ADS]\r\nUSUARIO=ADSSYS\r\nCLAVE=clave-en-claro\r\n";
  }
  EXPECT_EQ(data::read_server_login(ini).password, "");
  // One text is well-formed hexadecimal that the protection did not produce, the other is not
  // hexadecimal at all; both give no value.
  EXPECT_FALSE(data::unprotect_secret("0011AABB"));
  EXPECT_FALSE(data::unprotect_secret("XYZ"));
}

}  // namespace
