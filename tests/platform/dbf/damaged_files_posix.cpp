// Damaged and truncated files fail with a clear error naming the file, never a crash or a hang:
// a fixed set of cases, then deterministic mutations of every file (run under the sanitizers).

#include <gtest/gtest.h>

#include <random>

#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

namespace fs = std::filesystem;

using dbftest::read_all;
using dbftest::write_all;

// A table with memos and two tags, large enough for interior index pages.
void make_sample(const testsupport::TempDir& dir) {
  std::string path = (dir / "MUESTRA.DBF").string();
  dbf::Workspace::create(path, dbftest::book_structure());
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(false));
  dbf::Table& t = ws.current();
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(t.append_blank());
    t.put("CUENTA", xb::Value("C" + std::to_string(i * 7919 % 1000)));
    t.put("MONTO", xb::Value(double(i) - 200.5));
    if (i % 5 == 0) t.put("NOTA", xb::Value("nota " + std::to_string(i)));
  }
  t.create_tag("CTA", "CUENTA");
  t.create_tag("MONTO", "MONTO", "TIPO == 0", true);
}

// Reads everything; the only failure allowed is an xb::Error that names a file.
void read_everything(const std::string& path) {
  dbf::Workspace ws;
  try {
    ws.use(path, dbftest::opening(true, true));
    dbf::Table& t = ws.current();
    std::uint32_t bound = t.record_count() * 2 + 10;
    for (int order = 0; order <= t.order_count(); ++order) {
      t.set_order(order);
      std::uint32_t steps = 0;
      for (t.go_top(); !t.eof() && steps < bound; t.skip()) {
        ++steps;
        for (int f = 1; f <= t.field_count(); ++f) t.get(f);
      }
      ASSERT_LT(steps, bound) << "walk does not end";
      t.go_bottom();
      t.skip(-1);
      if (order) {
        t.seek(xb::Value(order == 1 ? xb::Value("C5") : xb::Value(3.0)), true);
        t.key_count();
      }
    }
  } catch (const xb::Error& e) {
    EXPECT_FALSE(e.filename.empty()) << e.what();
  }
}

TEST(DamagedFilesTest, NamedCasesFailCleanly) {
  testsupport::TempDir dir;
  make_sample(dir);
  const std::string dbf = read_all(dir / "MUESTRA.DBF"), cdx = read_all(dir / "MUESTRA.CDX"),
                    fpt = read_all(dir / "MUESTRA.FPT");
  std::string path = (dir / "MUESTRA.DBF").string();
  auto expect_error = [&](int gen_code, const char* what) {
    dbf::Workspace ws;
    try {
      ws.use(path, dbftest::opening(true, true));
      dbf::Table& t = ws.current();
      for (int order = 0; order <= t.order_count(); ++order) {
        t.set_order(order);
        for (t.go_top(); !t.eof(); t.skip())
          for (int f = 1; f <= t.field_count(); ++f) t.get(f);
      }
      ADD_FAILURE() << what << ": no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, gen_code) << what << ": " << e.what();
      EXPECT_NE(e.filename.find("MUESTRA"), std::string::npos) << what;
    }
  };
  auto restore = [&] {
    write_all(dir / "MUESTRA.DBF", dbf);
    write_all(dir / "MUESTRA.CDX", cdx);
    write_all(dir / "MUESTRA.FPT", fpt);
  };

  write_all(dir / "MUESTRA.DBF", dbf.substr(0, 20));
  expect_error(xb::EG_CORRUPTION, "header cut short");
  restore();
  write_all(dir / "MUESTRA.DBF", dbf.substr(0, dbf.size() / 2));
  expect_error(xb::EG_CORRUPTION, "records cut short");
  restore();
  std::string bad = dbf;
  bad[8] = char(0xFF);  // header length beyond the file
  bad[9] = char(0x7F);
  write_all(dir / "MUESTRA.DBF", bad);
  expect_error(xb::EG_CORRUPTION, "header length");
  restore();
  write_all(dir / "MUESTRA.CDX", cdx.substr(0, cdx.size() - 1024));
  expect_error(xb::EG_CORRUPTION, "index cut short");
  restore();
  // A memo pointing far beyond the memo file.
  bad = dbf;
  std::size_t header = std::uint8_t(dbf[8]) | (std::uint8_t(dbf[9]) << 8);
  std::size_t record = std::uint8_t(dbf[10]) | (std::uint8_t(dbf[11]) << 8);
  std::size_t memo_at = header + 1 + 4 + 6 + 8 + 12 + 1 + 1;  // record 1, field NOTA
  bad.replace(memo_at, 10, "    999999");
  write_all(dir / "MUESTRA.DBF", bad);
  expect_error(xb::EG_CORRUPTION, "memo block out of range");
  restore();
  // A tag entry naming a record past the end: the table loses its last records.
  bad = dbf;
  std::uint32_t fewer = 300;
  for (int i = 0; i < 4; ++i) bad[4 + i] = char(std::uint8_t(fewer >> (8 * i)));
  bad.resize(header + fewer * record);
  write_all(dir / "MUESTRA.DBF", bad);
  expect_error(xb::EG_CORRUPTION, "tag past the end");
  restore();
  fs::remove(dir / "MUESTRA.FPT");
  expect_error(xb::EG_OPEN, "memo file missing");
  restore();

  // Reading never writes.
  read_everything(path);
  EXPECT_EQ(read_all(dir / "MUESTRA.DBF"), dbf);
  EXPECT_EQ(read_all(dir / "MUESTRA.CDX"), cdx);
  EXPECT_EQ(read_all(dir / "MUESTRA.FPT"), fpt);
}

TEST(DamagedFilesTest, MutatedFilesNeverCrashOrHang) {
  testsupport::TempDir dir;
  make_sample(dir);
  xb::reset_settings();
  std::string path = (dir / "MUESTRA.DBF").string();
  std::mt19937 rng(1234567);
  for (const char* name : {"MUESTRA.DBF", "MUESTRA.CDX", "MUESTRA.FPT"}) {
    const std::string original = read_all(dir / name);
    for (int round = 0; round < 100; ++round) {
      std::string data = original;
      switch (rng() % 4) {
        case 0:  // a few random bytes
          for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i) data[rng() % data.size()] = char(rng());
          break;
        case 1:  // cut anywhere
          data.resize(rng() % data.size());
          break;
        case 2: {  // a run of 0x00 or 0xFF inside the first pages, where the structure lives
          std::size_t at = rng() % std::min<std::size_t>(data.size(), 4096);
          std::size_t n = std::min<std::size_t>(1 + rng() % 32, data.size() - at);
          std::fill_n(data.begin() + long(at), n, char(rng() % 2 ? 0 : 0xFF));
          break;
        }
        default: {  // one 32-bit field of the headers overwritten
          std::size_t at = (rng() % 16) * 4 + (rng() % 2 ? 512 * (rng() % (data.size() / 512)) : 0);
          for (int i = 0; i < 4 && at + std::size_t(i) < data.size(); ++i) data[at + std::size_t(i)] = char(rng());
        }
      }
      write_all(dir / name, data);
      read_everything(path);
      if (HasFatalFailure()) return;
    }
    write_all(dir / name, original);
  }
}

}  // namespace
