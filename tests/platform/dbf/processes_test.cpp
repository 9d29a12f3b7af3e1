// Two processes appending to and locking one table.

#include <gtest/gtest.h>

#include <set>

#include "platform/dbf/dbf_file.h"
#include "platform/dbf/os.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/worker_process.h"

namespace {

using dbftest::Worker;

TEST(ProcessesTest, TwoAppendersLoseNothingAndDuplicateNothing) {
  testsupport::TempDir dir;
  std::string path = (dir / "COMPART.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NOMBRE", 'C', 12, 0}});
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(false));
  ws.current().create_tag("IDSEQ", "STR(ID, 2) + STR(SEQ, 6)");
  ws.current().create_tag("NOMBRE", "NOMBRE", "", true);
  ws.close_all();

  const int per_worker = 300;
  Worker a({"append", path, "1", std::to_string(per_worker)});
  Worker b({"append", path, "2", std::to_string(per_worker)});
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);

  ws.use(path, dbftest::opening(true));
  dbf::Table& t = ws.current();
  ASSERT_EQ(t.record_count(), std::uint32_t(2 * per_worker));
  std::set<std::pair<int, int>> seen;
  for (t.go_top(); !t.eof(); t.skip())
    seen.emplace(int(t.get("ID").number()), int(t.get("SEQ").number()));
  EXPECT_EQ(seen.size(), std::size_t(2 * per_worker));
  // Every tag holds every record once, in key order.
  for (const char* tag : {"IDSEQ", "NOMBRE"}) {
    ASSERT_TRUE(t.set_order(tag));
    std::set<std::uint32_t> records;
    std::string previous;
    bool ordered = true;
    for (t.go_top(); !t.eof(); t.skip()) {
      records.insert(t.recno());
      std::string key = t.key_value().text();
      if (!previous.empty() && (std::string(tag) == "NOMBRE" ? key > previous : key < previous)) ordered = false;
      previous = key;
    }
    EXPECT_TRUE(ordered) << tag;
    EXPECT_EQ(records.size(), std::size_t(2 * per_worker)) << tag;
    EXPECT_EQ(t.key_count(), std::uint32_t(2 * per_worker)) << tag;
  }
  EXPECT_TRUE(t.set_order("IDSEQ"));
  EXPECT_TRUE(t.seek(xb::Value(" 2   300")));
}

// The appender of the test below and what the open's observer saw of it.
struct Appending {
  std::string table;
  Worker* appender = nullptr;
  int straddled = 0;  // opens with an append between their reads of the header and the size
};
Appending* g_appending = nullptr;

std::uint32_t header_count(const dbf::os::File& f) {
  std::uint8_t b[4] = {};
  f.read_at(4, b, 4);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}

// Between the open's read of the header and of the size: waits for the appender's next record
// (while it runs, within a bound), so that every open meets an append there.
void wait_for_an_append() {
  dbf::os::File f;
  if (f.open(g_appending->table, false, false)) return;
  const std::uint32_t before = header_count(f);
  const std::uint64_t until = dbf::os::tick_ms() + 10000;
  while (header_count(f) == before) {
    if (g_appending->appender->finished() || dbf::os::tick_ms() > until) return;
    dbf::os::sleep_ms(0);
  }
  ++g_appending->straddled;
}

TEST(ProcessesTest, OpenersNeverSeeCorruptionWhileAnotherProcessAppends) {
  testsupport::TempDir dir;
  std::string path = (dir / "CRECE.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NOMBRE", 'C', 12, 0}});
  // No index: the appends come as fast as they can, so the file grows under every open.
  const int appends = 20000;
  Worker appender({"append", path, "1", std::to_string(appends)});
  Appending appending{path, &appender};
  g_appending = &appending;
  std::uint32_t seen = 0;
  {
    dbf::OpenObserverScope between_the_reads(wait_for_an_append);
    while (!appender.finished()) {
      dbf::Workspace ws;
      try {
        ws.use(path, dbftest::opening(true, true));
        std::uint32_t count = ws.current().record_count();
        EXPECT_GE(count, seen);
        seen = count;
      } catch (const xb::Error& e) {
        ADD_FAILURE() << "open during an append: " << e.what();
        break;
      }
    }
  }
  g_appending = nullptr;
  EXPECT_GT(appending.straddled, 0);
  EXPECT_EQ(appender.wait(), 0);
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true, true));
  EXPECT_EQ(ws.current().record_count(), std::uint32_t(appends));
}

TEST(ProcessesTest, AHeldLockIsRefusedToTheOtherProcess) {
  testsupport::TempDir dir;
  std::string path = (dir / "BLOQUEO.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NOMBRE", 'C', 12, 0}});
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true));
  dbf::Table& t = ws.current();
  ASSERT_TRUE(t.append_blank());
  ASSERT_TRUE(t.append_blank());
  t.unlock_all();
  ASSERT_TRUE(t.rlock(1));
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 0);  // refused
  EXPECT_EQ(Worker({"trylock", path, "2"}).wait(), 1);  // granted
  t.unlock_all();
  ASSERT_TRUE(t.flock());
  EXPECT_EQ(Worker({"trylock", path, "2"}).wait(), 0);
  t.unlock_all();
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 1);
}

}  // namespace

namespace {

// Locks belong to the program: two areas of one table (here in two work-area sets of one
// program) get the same record at once, and only the other process is refused.
TEST(ProcessesTest, LocksBelongToTheProgram) {
  testsupport::TempDir dir;
  std::string path = (dir / "BLOQUEO.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NOMBRE", 'C', 12, 0}});
  dbf::Workspace ws, other;
  ws.use(path, dbftest::opening(true));
  other.use(path, dbftest::opening(true));
  dbf::Table& mine = ws.current();
  dbf::Table& theirs = other.current();
  ASSERT_TRUE(mine.append_blank());
  ASSERT_TRUE(mine.append_blank());
  mine.unlock_all();
  EXPECT_TRUE(mine.rlock(1));
  EXPECT_TRUE(theirs.rlock(1));  // at once
  EXPECT_EQ(theirs.locked_records(), (std::vector<std::uint32_t>{1}));
  mine.unlock(1);
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 0);  // theirs still holds it
  theirs.unlock_all();
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 1);
  EXPECT_TRUE(mine.flock());
  EXPECT_TRUE(theirs.rlock(2));  // inside the program's file lock
  EXPECT_EQ(Worker({"trylock", path, "2"}).wait(), 0);
  EXPECT_EQ(Worker({"tryappend", path}).wait(), 0);  // the header is under the file lock
  mine.unlock_all();
  EXPECT_EQ(Worker({"trylock", path, "2"}).wait(), 0);  // theirs keeps record 2
  theirs.unlock_all();
  EXPECT_EQ(Worker({"tryappend", path}).wait(), 1);
  EXPECT_EQ(mine.record_count(), 3u);
  // Exclusive use keeps every other program out.
  ws.close_all();
  other.close_all();
  ws.use(path, dbftest::opening(false));
  EXPECT_EQ(Worker({"tryopen", path}).wait(), 0);
  ws.close_all();
  EXPECT_EQ(Worker({"tryopen", path}).wait(), 1);
}

// Two areas of one table inside one transaction: one lock for the program, one view of the
// record; the other process is still refused until the transaction ends.
TEST(ProcessesTest, TwoAreasOfATableShareOneViewInsideATransaction) {
  testsupport::TempDir dir;
  std::string path = (dir / "SALDOS.DBF").string();
  dbf::Workspace::create(path, {{"CUENTA", 'C', 6, 0}, {"SALDO", 'N', 14, 2}});
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(false));
  ws.current().create_tag("CUENTA", "CUENTA");
  ws.close_all();
  ws.use(path, dbftest::opening(true, false, "A"));
  ws.use(path, dbftest::opening(true, false, "B"));
  dbf::Table& a = *ws.table("A");
  dbf::Table& b = *ws.table("B");
  ASSERT_TRUE(a.append_blank());
  a.put("CUENTA", xb::Value("110100"));
  a.put("SALDO", xb::Value(100.0));
  a.unlock_all();

  ws.begin_transaction();
  a.go_to(1);
  b.go_to(1);
  ASSERT_TRUE(a.rlock());
  ASSERT_TRUE(b.rlock());
  a.put("SALDO", xb::Value(a.get("SALDO").number() + 50));
  EXPECT_DOUBLE_EQ(b.get("SALDO").number(), 150);  // no stale balance
  b.put("SALDO", xb::Value(b.get("SALDO").number() + 25));
  EXPECT_DOUBLE_EQ(a.get("SALDO").number(), 175);
  a.unlock_all();
  b.unlock_all();
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 0);  // held until the transaction ends
  ASSERT_TRUE(b.append_blank());  // seen through the other area, keys included
  b.put("CUENTA", xb::Value("510200"));
  a.set_order("CUENTA");
  EXPECT_TRUE(a.seek(xb::Value("510200")));
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_EQ(a.record_count(), 2u);
  b.unlock_all();
  ws.commit_transaction();
  EXPECT_EQ(Worker({"trylock", path, "1"}).wait(), 1);
  ws.close_all();
  ws.use(path, dbftest::opening(true));
  EXPECT_DOUBLE_EQ(ws.current().get("SALDO").number(), 175);
  EXPECT_EQ(ws.current().record_count(), 2u);
}

}  // namespace
