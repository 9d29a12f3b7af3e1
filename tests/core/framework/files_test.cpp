/*
 * Exercises the file helpers on real files in temporary folders: drive and file name probes, table
 * creation and repair, folder creation and numbers in settings files. Results are mostly confirmed
 * by other means, such as standard streams, directory listings, dbf::Workspace or the Windows
 * profile functions, so a wrong return value and a wrong effect on disk both show up.
 */
#include "core/framework/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32/windows.h"
#include "platform/dbf/workarea.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(FilesTest, DriveOk) {
  struct Case {
    const char* path;
    bool ok;
  };
  // A path must start with a letter and a colon: "BASES\" has no colon in second place and "1:\x"
  // has a digit. Lower case and a drive without a folder are accepted, as in "z:".
  const Case cases[] = {
      {"", false}, {"BASES\\", false}, {"1:\\x", false}, {"C:\\BANCOS", true}, {"z:", true},
      {"A:\\", false},  // no diskette drive here: no file can be made on it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fw::DRIVEOK(c.path), c.ok);
  }
  EXPECT_TRUE(fw::DISKSPACEOK("C"));
}

// The probe makes a file of its own: one called as the old probe's was keeps its bytes, and the
// folder is left as it was.
TEST(FilesTest, MakeFileProbeTouchesNoFileItDidNotMake) {
  testsupport::TempDir dir;
  const std::string planted = (dir.path() / "Test.xxx").string();
  std::ofstream(planted, std::ios::binary) << "the user's";
  EXPECT_TRUE(fw::can_make_file(dir.path().string() + "\\"));
  std::ifstream in(planted, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
  // One entry means that only the planted file remains, so the probe removed its own.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_FALSE(fw::can_make_file((dir.path() / "no such folder").string() + "\\"));
}

// A DBF header has 32 bytes of its own, then 32 for each field, with the type letter at offset 11
// of the field. Fields count from 0, so field 1 has its letter at 32 + 32 + 11 = 75.
char type_byte(const std::string& file, int field) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(32 + 32 * field + 11);
  return char(in.get());
}

TEST(FilesTest, DbCreateLocal) {
  testsupport::TempDir dir;
  const dbf::Structure fields{{"NUMERO", 'C', 10, 0, 0}, {"NOTA", 'M', 10, 0, 0}};
  struct Case {
    const char* name;
    std::string file;
    std::string made;
    int result;
  };
  // The extension .dbf is added only to a name that has none. The second case repeats the first on
  // purpose: an existing table is no error and still gives 0.
  const Case cases[] = {
      {"without an extension", (dir / "CHEQUES").string(), (dir / "CHEQUES.dbf").string(), 0},
      {"again over the old one", (dir / "CHEQUES").string(), (dir / "CHEQUES.dbf").string(), 0},
      {"with its own extension", (dir / "T0000001.CHK").string(), (dir / "T0000001.CHK").string(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fw::DBCREATELOCAL(c.file, fields), c.result);
    dbf::OpenOptions open;
    open.alias = "PRUEBA";
    dbf::Workspace w;
    const int area = w.use(c.made, open);
    EXPECT_EQ(w.table(area)->field_count(), 2);
    // The table is closed before the next case creates a file over the same name.
    w.close(area);
  }
  // A header whose memo field was written with another letter is mended.
  const std::string made = (dir / "CHEQUES.dbf").string();
  {
    // Opening for both reading and writing keeps the contents, where writing alone would empty the
    // file. The inner block closes the stream, so the changed byte is in the file before the
    // repair reads it.
    std::fstream f(made, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(32 + 32 * 1 + 11);
    f.put('V');
  }
  EXPECT_TRUE(fw::V_SERVERFIX(made, fields));
  EXPECT_EQ(type_byte(made, 1), 'M');
  // The character field keeps its letter, so the repair did not mark every field as memo.
  EXPECT_EQ(type_byte(made, 0), 'C');
}

}  // namespace

// ISFILENAME answers whether the file can be made, and leaves the folder as it found it: a
// file that is there keeps its bytes, a new one is removed again.
TEST(FilesTest, FileNameProbeLeavesTheFolderAsItWas) {
  testsupport::TempDir dir;
  const std::string there = (dir.path() / "DATOS.TXT").string();
  // The temporary stream closes at the end of this statement, so the contents are written before
  // the probe runs.
  std::ofstream(there, std::ios::binary) << "contenido";
  struct Case {
    std::string file;
    bool ok;
  } const cases[] = {
      {there, true},
      {(dir.path() / "NUEVO.TXT").string(), true},
      {(dir.path() / "NO_HAY" / "X.TXT").string(), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fw::ISFILENAME(c.file), c.ok);
  }
  std::ifstream in(there, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "contenido");
  // NUEVO.TXT was reported as possible, yet only DATOS.TXT is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FilesTest, FoldersAndNumbersInSettingsFiles) {
  testsupport::TempDir dir;
  const std::string folder = (dir.path() / "NUEVA").string();
  EXPECT_TRUE(fw::CREATEDIRECTORY(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A folder that already exists counts as failure, and so does one whose parent is missing: "A"
  // is not created on the way to "B".
  EXPECT_FALSE(fw::CREATEDIRECTORY(folder));
  EXPECT_FALSE(fw::CREATEDIRECTORY((dir.path() / "A" / "B").string()));

  const std::string ini = (dir.path() / "PRUEBA.INI").string();
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so it would come back changed
  // if the number were narrowed on the way. Each round overwrites the same key.
  for (const long long n : {42LL, -7LL, 0LL, 3000000000LL}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(fw::WRITE_PVPROFINT("Fenster", "Ancho", n, ini));
    char value[32] = {};
    GetPrivateProfileStringA("Fenster", "Ancho", "", value, sizeof value, ini.c_str());
    EXPECT_EQ(std::string(value), std::to_string(n));
  }
  EXPECT_FALSE(fw::WRITE_PVPROFINT("Fenster", "Ancho", 1, (dir.path() / "NO_HAY" / "X.INI").string()));
}
