// The FPT memo file's blocks as the other engines leave them.

#include <gtest/gtest.h>

#include "platform/dbf/fpt_file.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

namespace fs = std::filesystem;

// Writes the kind and length of a block's header (high byte first), as another engine does.
void set_block_header(const fs::path& fpt, std::uint64_t at, std::uint32_t kind,
                      std::uint32_t length) {
  std::string data = dbftest::read_all(fpt);
  for (int i = 0; i < 4; ++i) {
    data[at + std::size_t(i)] = char(std::uint8_t(kind >> (24 - 8 * i)));
    data[at + 4 + std::size_t(i)] = char(std::uint8_t(length >> (24 - 8 * i)));
  }
  dbftest::write_all(fpt, data);
}

// A record's pointer that leads to a block another engine has freed (it rewrote the memo
// between this program's read of the record and of the block) reads as an empty memo, never
// as the free area's old bytes, and a new text for that record goes elsewhere.
TEST(FptFileTest, ABlockThatHoldsNoMemoReadsEmptyAndIsNotWrittenOver) {
  const std::string text = "texto de la nota original";
  struct Case {
    const char* what;
    std::uint32_t kind;
    std::uint32_t length;  // 0: the text's own
    bool memo;
  } cases[] = {
      {"a text", 1, 0, true},
      {"a picture", 0, 0, true},
      {"freed, the old text still there", 1001, 0, false},
      {"freed, a length past the end", 1001, 0x7FFFFFFF, false},
      {"freed, every bit set", 0xFFFFFFFF, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    fs::path path = dir / "NOTAS.FPT";
    dbf::FptFile::create(path.string());
    dbf::FptFile fpt;
    fpt.open(path.string(), true, false);
    const std::uint32_t block = fpt.write(0, text);
    const std::uint32_t after = fpt.write(0, "la que sigue");
    fpt.close();
    set_block_header(path, std::uint64_t(block) * fpt.block_size(), c.kind,
                     c.length ? c.length : std::uint32_t(text.size()));
    const std::string before = dbftest::read_all(path);
    fpt.open(path.string(), true, false);
    EXPECT_EQ(fpt.read(block), c.memo ? text : "");
    EXPECT_EQ(fpt.read(after), "la que sigue");
    const std::uint32_t again = fpt.write(block, "corta");
    EXPECT_EQ(fpt.read(again), "corta");
    if (c.memo) {
      EXPECT_EQ(again, block);  // over the old memo, which fits
    } else {
      EXPECT_NE(again, block);
      EXPECT_EQ(dbftest::read_all(path).substr(0, before.size()).substr(512),
                before.substr(512));  // the freed block (and all before the new one) as it was
    }
    fpt.close();
  }
}

}  // namespace
