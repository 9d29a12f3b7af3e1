// The OS seam's replaceable observers and its listing of a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/os.h"
#include "tests/support/temp_dir.h"

namespace {

std::string g_seen;
void first() { g_seen += "1"; }
void second() { g_seen += "2"; }

// One write and one push to the disk; what the observers saw.
std::string observe(const std::string& path) {
  g_seen.clear();
  dbf::os::File f;
  EXPECT_EQ(f.create(path), 0);
  EXPECT_TRUE(f.write_at(0, "x", 1));
  EXPECT_TRUE(f.flush());
  return g_seen;
}

// A scope sets its observer while it lives, and the one before comes back after it, also
// when scopes nest.
TEST(OsTest, ObserverScopePutsBackThePreviousObserver) {
  testsupport::TempDir dir;
  const std::string path = (dir / "OBSERVED.BIN").string();
  struct Case {
    const char* name;
    bool flush;  // the flush observer, else the write observer
  };
  const Case cases[] = {{"write observer", false}, {"flush observer", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scoped = [&](dbf::os::WriteObserver o, auto inside) {
      if (c.flush) {
        dbf::os::FlushObserverScope scope(o);
        inside();
      } else {
        dbf::os::WriteObserverScope scope(o);
        inside();
      }
    };
    EXPECT_EQ(observe(path), "");
    scoped(first, [&] {
      EXPECT_EQ(observe(path), "1");
      scoped(second, [&] { EXPECT_EQ(observe(path), "2"); });
      EXPECT_EQ(observe(path), "1");
    });
    EXPECT_EQ(observe(path), "");
  }
}

void touch(const std::filesystem::path& path) {
  dbf::os::File f;
  ASSERT_EQ(f.create(path.string()), 0) << path;
}

std::vector<std::string> sorted_listing(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names = dbf::os::list_files(folder, suffix);
  std::sort(names.begin(), names.end());
  return names;
}

// The names that end in the suffix in any case, and only those; a folder named in another case
// is the same folder; a missing folder has none.
TEST(OsTest, ListFilesFindsTheNamesEndingInTheSuffix) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "Datos");
  for (const char* name : {"A.JNL", "b.jnl", "C.Jnl", "JNL", ".JNL", "D.JNLX", "E.JNT", "F.JN", "GJNL"})
    touch(dir / "Datos" / name);
  std::filesystem::create_directory(dir / "Datos" / "SUB.JNL");  // a folder: listed on POSIX only
  touch(dir / "Datos" / "SUB.JNL" / "H.JNL");                    // not: inside another folder
#ifdef _WIN32
  const std::vector<std::string> expected = {".JNL", "A.JNL", "C.Jnl", "b.jnl"};
#else
  const std::vector<std::string> expected = {".JNL", "A.JNL", "C.Jnl", "SUB.JNL", "b.jnl"};
#endif
  struct Case {
    const char* name;
    std::string folder;
  };
  const Case cases[] = {
      {"as made", (dir / "Datos").string()},
      {"with a trailing separator", (dir / "Datos").string() + "/"},
      {"in another case", (dir / "DATOS").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted_listing(c.folder, ".JNL"), expected);
    EXPECT_EQ(sorted_listing(c.folder, ".jnt"), std::vector<std::string>{"E.JNT"});
  }
  EXPECT_TRUE(dbf::os::list_files((dir / "NADA").string(), ".JNL").empty());
  EXPECT_TRUE(dbf::os::list_files((dir / "Datos" / "A.JNL").string(), ".JNL").empty());
}

// A folder whose entries take many reads of the system's buffer: every one is listed once.
TEST(OsTest, ListFilesListsAFolderOfManyEntries) {
  testsupport::TempDir dir;
  const std::string filler(120, 'x');
  std::vector<std::string> expected;
  for (int i = 0; i < 600; ++i) {
    const std::string stem = filler + std::to_string(1000 + i);
    touch(dir / (stem + ".DBF"));
    if (i % 7 == 0) {
      touch(dir / (stem + ".JNL"));
      expected.push_back(stem + ".JNL");
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_listing(dir.path().string(), ".JNL"), expected);
  EXPECT_EQ(dbf::os::list_files(dir.path().string(), ".DBF").size(), 600u);
}

// The folder's stamp once its last change is old enough for the stamp to tell; false when
// none comes within the bound (a file system that keeps no fine times, Windows).
bool settled_stamp(const std::string& folder, dbf::os::FolderStamp& out) {
  for (std::uint64_t start = dbf::os::tick_ms(); dbf::os::tick_ms() - start < 3000; dbf::os::sleep_ms(5))
    if (dbf::os::folder_stamp(folder, out)) return true;
  return false;
}

// The stamp of a folder moves with every file created, renamed or removed in it (a journal
// comes by a rename), and stays while the files in it are only written and read.
TEST(OsTest, AFolderStampMovesWithEveryChangeOfItsEntries) {
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir / "Datos";
  std::filesystem::create_directory(folder);
  touch(folder / "A.DBF");
  dbf::os::FolderStamp before, after;
  if (!settled_stamp(folder.string(), before)) GTEST_SKIP() << "no folder stamps on this file system";
  struct Case {
    const char* what;
    std::function<void()> change;
    bool moves;
  };
  const Case cases[] = {
      {"a file created", [&] { touch(folder / "B.JNT"); }, true},
      {"a file renamed", [&] { std::filesystem::rename(folder / "B.JNT", folder / "B.JNL"); }, true},
      {"a file removed", [&] { std::filesystem::remove(folder / "B.JNL"); }, true},
      {"a file written and read",
       [&] {
         dbf::os::File f;
         ASSERT_EQ(f.open((folder / "A.DBF").string(), true, false), 0);
         ASSERT_TRUE(f.write_at(0, "abc", 3));
         char back[3];
         EXPECT_EQ(f.read_at(0, back, 3), 3u);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(settled_stamp(folder.string(), before));
    c.change();
    ASSERT_TRUE(settled_stamp(folder.string(), after));
    EXPECT_EQ(after == before, !c.moves);
  }
}

}  // namespace
