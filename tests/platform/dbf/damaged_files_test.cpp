// Damage that reads as plausible data: reported naming the file, never read silently, and
// never followed when writing.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/dbf/fpt_file.h"
#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

namespace fs = std::filesystem;
using dbftest::read_all;
using dbftest::write_all;

constexpr std::size_t kPage = 512;

// LLAVES with count records, CLAVE "K0000001" and up, tagged CLAVE.
std::string make_keyed(const testsupport::TempDir& dir, int count) {
  std::string path = (dir / "LLAVES.DBF").string();
  dbf::Workspace::create(path, {{"CLAVE", 'C', 8, 0}});
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(false));
  dbf::Table& t = ws.current();
  for (int i = 1; i <= count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%07d", i);
    EXPECT_TRUE(t.append_blank());
    t.put("CLAVE", xb::Value(std::string(key)));
  }
  t.create_tag("CLAVE", "CLAVE");
  return path;
}

// Offset of the first page that pick accepts; fails the test when there is none.
std::size_t find_page(const std::string& cdx, const std::function<bool(const std::uint8_t*)>& pick) {
  for (std::size_t at = 0; at + kPage <= cdx.size(); at += kPage)
    if (pick(reinterpret_cast<const std::uint8_t*>(cdx.data() + at))) return at;
  ADD_FAILURE() << "no such page";
  return 0;
}

bool is_leaf(const std::uint8_t* p) { return (p[0] & 2) != 0 && p[1] == 0; }
// The leaf that holds the tag's first key, "K0000001", written first from the page's end.
bool first_leaf(const std::uint8_t* p) {
  return is_leaf(p) && std::memcmp(p + kPage - 8, "K0000001", 8) == 0;
}
bool tag_interior(const std::uint8_t* p) {
  return p[0] < 2 && p[1] == 0 && p[2] >= 2 && std::memcmp(p + 12, "K000", 4) == 0;
}

TEST(DamagedFilesTest, IndexPagesThatDecodeToNonsenseAreReported) {
  struct Case {
    const char* what;
    int records;
    std::function<void(std::string& cdx)> damage;
  } cases[] = {
      {"leaf keys out of order", 3,
       [](std::string& cdx) {
         // The second key keeps seven bytes of the first and adds its last one before it.
         cdx[find_page(cdx, first_leaf) + kPage - 9] = '9';
       }},
      {"interior keys out of order", 400,
       [](std::string& cdx) {
         std::size_t at = find_page(cdx, tag_interior) + 12;
         std::string first = cdx.substr(at, 16);
         cdx.replace(at, 16, cdx.substr(at + 16, 16));
         cdx.replace(at + 16, 16, first);
       }},
      {"leaf record numbers of 64 bits", 3,
       [](std::string& cdx) {
         std::size_t at = find_page(cdx, first_leaf);
         cdx[at + 20] = char(64);  // record bits
         cdx[at + 21] = 0;         // duplicate bits
         cdx[at + 22] = 0;         // trailing bits
         cdx[at + 23] = 8;         // bytes per entry
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::string path = make_keyed(dir, c.records);
    std::string cdx = read_all(dir / "LLAVES.CDX");
    c.damage(cdx);
    write_all(dir / "LLAVES.CDX", cdx);
    dbf::Workspace ws;
    try {
      ws.use(path, dbftest::opening(true, true));
      dbf::Table& t = ws.current();
      ASSERT_TRUE(t.set_order("CLAVE"));
      for (t.go_top(); !t.eof(); t.skip()) {
      }
      for (t.go_bottom(); !t.bof(); t.skip(-1)) {
      }
      ADD_FAILURE() << "read without an error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, xb::EG_CORRUPTION) << e.what();
      EXPECT_NE(e.filename.find("LLAVES.CDX"), std::string::npos) << e.what();
    }
  }
}

// Rewrites the keys of a leaf as all 0xFF, its record numbers kept: in order inside the leaf,
// above every key of the leaves after it.
void raise_leaf_keys(std::string& cdx, std::size_t at, int key_len) {
  auto* p = reinterpret_cast<std::uint8_t*>(cdx.data() + at);
  const int count = p[2] | p[3] << 8;
  const int record_bits = p[20], bytes = p[23];
  for (int i = 0; i < count; ++i) {
    std::uint8_t* info = p + 24 + i * bytes;
    std::uint64_t packed = 0;
    for (int b = 0; b < bytes; ++b) packed |= std::uint64_t(info[b]) << (8 * b);
    packed &= (std::uint64_t(1) << record_bits) - 1;  // the record number; no trailing blanks
    if (i) packed |= std::uint64_t(key_len) << record_bits;  // the whole key of the one before
    for (int b = 0; b < bytes; ++b) info[b] = std::uint8_t(packed >> (8 * b));
  }
  std::memset(p + kPage - std::size_t(key_len), 0xFF, std::size_t(key_len));
}

// The leaf n steps right of the tag's first leaf.
std::size_t leaf_after(const std::string& cdx, int n) {
  std::size_t at = find_page(cdx, first_leaf);
  for (int i = 0; i < n; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(cdx.data() + at);
    at = std::size_t(p[8] | p[9] << 8 | p[10] << 16 | std::uint32_t(p[11]) << 24);
  }
  return at;
}

TEST(DamagedFilesTest, LeavesOutOfOrderWithEachOtherAreReportedByEveryWalk) {
  testsupport::TempDir dir;
  const int records = 3000;
  std::string path = make_keyed(dir, records);
  std::string cdx = read_all(dir / "LLAVES.CDX");
  int leaves = 1;
  while (leaf_after(cdx, leaves) != 0xFFFFFFFF) ++leaves;
  ASSERT_GT(leaves, 4);
  // Two thirds along: a thousand records and more in the leaves after it.
  raise_leaf_keys(cdx, leaf_after(cdx, leaves * 2 / 3), 8);
  write_all(dir / "LLAVES.CDX", cdx);
  struct Case {
    const char* what;
    bool forward;
  } cases[] = {
      {"from the top", true},
      {"from the bottom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(true, true));
    dbf::Table& t = ws.current();
    ASSERT_TRUE(t.set_order("CLAVE"));
    int walked = 0;
    try {
      // Bounded: a walk back through the damage used to start again at the last key.
      if (c.forward) {
        for (t.go_top(); !t.eof() && walked <= records; t.skip()) ++walked;
      } else {
        for (t.go_bottom(); !t.bof() && walked <= records; t.skip(-1)) ++walked;
      }
      ADD_FAILURE() << "walked " << walked << " of " << records << " records without an error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, xb::EG_CORRUPTION) << e.what();
      EXPECT_NE(e.filename.find("LLAVES.CDX"), std::string::npos) << e.what();
      EXPECT_NE(e.description.find("tag CLAVE"), std::string::npos) << e.description;
    }
  }
}

TEST(DamagedFilesTest, MemoPointerBeyondThirtyTwoBitsIsReported) {
  struct Case {
    const char* digits;
  } cases[] = {
      {"4294967304"},  // 2^32 + 8: would wrap onto the first memo block, another record's text
      {"9999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    testsupport::TempDir dir;
    std::string path = (dir / "NOTAS.DBF").string();
    dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"NOTA", 'M', 10, 0}});
    {
      dbf::Workspace ws;
      ws.use(path, dbftest::opening(false));
      dbf::Table& t = ws.current();
      ASSERT_TRUE(t.append_blank());
      t.put("NOTA", xb::Value("del primero"));
      ASSERT_TRUE(t.append_blank());
    }
    std::string dbf = read_all(dir / "NOTAS.DBF");
    std::size_t header = std::uint8_t(dbf[8]) | (std::uint8_t(dbf[9]) << 8);
    std::size_t record = std::uint8_t(dbf[10]) | (std::uint8_t(dbf[11]) << 8);
    dbf.replace(header + record + 1 + 2, 10, c.digits);  // record 2, field NOTA
    write_all(dir / "NOTAS.DBF", dbf);
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(true, true));
    dbf::Table& t = ws.current();
    t.go_to(1);
    EXPECT_EQ(t.get("NOTA").text(), "del primero");
    t.go_to(2);
    try {
      std::string text = t.get("NOTA").text();
      ADD_FAILURE() << "read \"" << text << "\"";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, xb::EG_CORRUPTION) << e.what();
      EXPECT_NE(e.filename.find("NOTAS.FPT"), std::string::npos) << e.what();
    }
  }
}

// Writes the memo file's next free block (high byte first).
void set_next_free(const fs::path& fpt, std::uint32_t block) {
  std::string data = read_all(fpt);
  for (int i = 0; i < 4; ++i) data[std::size_t(i)] = char(std::uint8_t(block >> (24 - 8 * i)));
  write_all(fpt, data);
}

TEST(DamagedFilesTest, MemoNextFreeBlockIsNeitherFollowedNorInTheHeader) {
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

TEST(DamagedFilesTest, MemoBlockNumbersPastThirtyTwoBitsAreRefused) {
  // Blocks of one byte reach the last block number at 4 GiB, which a sparse file holds cheaply.
  struct Case {
    const char* what;
    std::uint64_t size;
    bool fits;
  } cases[] = {
      {"ends at the last block", 0xFFFFFFFFULL - 200, true},
      {"would cross it", 0xFFFFFFFFULL - 64, false},
      {"starts past it", 0x100000000ULL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    fs::path path = dir / "GRANDE.FPT";
    dbf::FptFile::create(path.string(), 1);
    fs::resize_file(path, c.size);
    dbf::FptFile fpt;
    fpt.open(path.string(), true, false);
    const std::string text(100, 'x');
    try {
      std::uint32_t block = fpt.write(0, text);
      EXPECT_TRUE(c.fits);
      EXPECT_EQ(block, c.size);
      EXPECT_EQ(fpt.read(block), text);
    } catch (const xb::Error& e) {
      EXPECT_FALSE(c.fits) << e.what();
      EXPECT_EQ(e.gen_code, xb::EG_LIMIT) << e.what();
      EXPECT_EQ(fs::file_size(path), c.size);
    }
  }
}

}  // namespace
