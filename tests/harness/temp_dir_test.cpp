#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Harness, TempDirIsRemovedWithItsFiles) {
  std::filesystem::path kept;
  {
    testsupport::TempDir dir;
    kept = dir.path();
    std::ofstream(dir / "a.dbf") << "x";
    std::filesystem::create_directory(dir / "BASES");
    std::ofstream(dir / "BASES" / "b.cdx") << "y";
    ASSERT_TRUE(std::filesystem::exists(dir / "BASES" / "b.cdx"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
