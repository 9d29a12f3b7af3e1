/*
 * Checks which files the table server's functions see and remove, and that the SQL functions
 * report failure and leave the table file in place. One folder is served and a file is put just
 * outside it, so that both a relative and a full path can try to leave the served folder.
 */
#include "core/framework/server_sql.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/tableserver/client.h"
#include "tests/support/temp_dir.h"

namespace {

// The server's file functions see and remove files below its data path only; the statement
// functions answer that nothing was run.
TEST(ServerSqlTest, FileFunctionsStayBelowTheServedFolder) {
  testsupport::TempDir outer;
  const auto served = outer.path() / "BASES";
  std::filesystem::create_directory(served);
  ASSERT_TRUE(tableserver::server_loaded(served.string()));
  std::ofstream(served / "CHEQUES.DBF") << "x";
  std::ofstream(served / "NOTAS.TXT") << "x";
  std::ofstream(outer.path() / "FUERA.TXT") << "x";

  // The table check adds the missing extension to CHEQUES, while the file check takes the name as
  // it stands. NOTAS.TXT passes both, so the table check does not look at the type.
  struct Case {
    std::string name;
    bool table, file;
  } const cases[] = {
      {"CHEQUES", true, false},
      {"CHEQUES.DBF", true, true},
      {"NOTAS.TXT", true, true},
      {(served / "NOTAS.TXT").string(), true, true},
      {"BANCOS", false, false},
      {"..\\FUERA.TXT", false, false},
      {(outer.path() / "FUERA.TXT").string(), false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::DDTABLEEXISTS(c.name), c.table);
    EXPECT_EQ(fw::DDFILEEXISTS(c.name), c.file);
  }

  EXPECT_FALSE(fw::DDREMOVEFILE("..\\FUERA.TXT"));
  EXPECT_TRUE(std::filesystem::exists(outer.path() / "FUERA.TXT"));
  EXPECT_TRUE(fw::DDREMOVEFILE("NOTAS.TXT"));
  EXPECT_FALSE(std::filesystem::exists(served / "NOTAS.TXT"));
  // The file is already gone, so a second removal answers false.
  EXPECT_FALSE(fw::DDREMOVEFILE("NOTAS.TXT"));
  // DDREMOVETABLE answers false although CHEQUES exists, and the table stays.
  EXPECT_FALSE(fw::DDREMOVETABLE("CHEQUES"));
  EXPECT_TRUE(std::filesystem::exists(served / "CHEQUES.DBF"));

  EXPECT_FALSE(fw::INITSQL("ADSSQL"));
  EXPECT_FALSE(fw::EXECSQL("DELETE FROM CHEQUES"));
  EXPECT_FALSE(fw::OPENSQL("SELECT * FROM CHEQUES"));
  fw::CLOSESQL();
  EXPECT_TRUE(std::filesystem::exists(served / "CHEQUES.DBF"));
}

}  // namespace
