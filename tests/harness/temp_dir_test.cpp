/*
 * Checks both ends of a TempDir's life: its folder goes, contents included, when the object is
 * destroyed, and construction under an unusable parent throws.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(TempDirHarnessTest, TempDirIsRemovedWithItsFiles) {
  // Declared outside the inner scope because the path is checked after the destructor of dir has
  // run.
  std::filesystem::path kept;
  {
    testsupport::TempDir dir;
    kept = dir.path();
    std::ofstream(dir / "a.dbf") << "x";
    std::filesystem::create_directory(dir / "BASES");
    // A file inside a subfolder makes the removal recursive: deleting only the top level's files
    // would leave BASES behind.
    std::ofstream(dir / "BASES" / "b.cdx") << "y";
    ASSERT_TRUE(std::filesystem::exists(dir / "BASES" / "b.cdx"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// Where no folder can be made, TempDir stops after its tries with an error naming the place.
TEST(TempDirHarnessTest, TempDirGivesUpWhereNoFolderCanBeMade) {
  testsupport::TempDir dir;
  std::ofstream(dir / "a-file") << "x";
  struct Case {
    const char* name;
    std::filesystem::path parent;
  };
  const Case cases[] = {
      {"parent missing", dir / "missing" / "deeper"},
      {"parent is a file", dir / "a-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      testsupport::TempDir never(c.parent);
      // Reached only if the constructor did not throw.
      ADD_FAILURE() << "made " << never.path();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.parent.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
