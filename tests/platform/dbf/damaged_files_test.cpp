// Damage that reads as plausible data: reported naming the file, never read silently, and
// never followed when writing.

#include <gtest/gtest.h>

#include "platform/dbf/fpt_file.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

namespace fs = std::filesystem;
using dbftest::read_all;
using dbftest::write_all;

// Writes the memo file's next free block (high byte first).
void set_next_free(const fs::path& fpt, std::uint32_t block) {
  std::string data = read_all(fpt);
  for (int i = 0; i < 4; ++i) data[std::size_t(i)] = char(std::uint8_t(block >> (24 - 8 * i)));
  write_all(fpt, data);
}

TEST(DamagedFiles, MemoNextFreeBlockIsNeitherFollowedNorInTheHeader) {
  struct Case {
    const char* what;
    std::uint32_t next_free;
    std::size_t cut_to;  // 0: the file stays whole
  } cases[] = {
      {"a gigabyte away", 0x01000000, 0},
      {"the last block number", 0xFFFFFFFF, 0},
      {"inside the header", 1, 0},
      {"inside the header of a file cut short", 1, 100},
      {"behind the last memo", 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    fs::path path = dir / "NOTAS.FPT";
    dbf::FptFile::create(path.string());
    dbf::FptFile fpt;
    fpt.open(path.string(), true, false);
    std::uint32_t first = fpt.write(0, std::string(100, 'a'));
    fpt.close();
    set_next_free(path, c.next_free);
    if (c.cut_to) fs::resize_file(path, c.cut_to);
    fpt.open(path.string(), true, false);
    std::uint32_t block = fpt.write(0, "segunda nota");
    EXPECT_GE(std::uint64_t(block) * fpt.block_size(), 512u) << block;
    EXPECT_LE(fs::file_size(path), 4096u);
    EXPECT_EQ(fpt.read(block), "segunda nota");
    if (!c.cut_to) {
      EXPECT_EQ(fpt.read(first), std::string(100, 'a'));
    }
    // The header names the end again.
    std::uint32_t next = fpt.write(0, "tercera");
    EXPECT_GT(next, block);
    EXPECT_EQ(fpt.read(block), "segunda nota");
  }
}

}  // namespace
