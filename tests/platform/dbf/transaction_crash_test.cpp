// A posting cut off at any point by the death of its program leaves the tables as they were
// before it, or as the commit made them; every program that opens them afterwards finds them so.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "platform/dbf/journal.h"
#include "tests/platform/dbf/dbf_test_util.h"
#include "tests/platform/dbf/posting_fixture.h"
#include "tests/platform/dbf/worker_process.h"
#ifdef _WIN32
#include "tests/support/win_test.h"
#endif

namespace {

namespace fs = std::filesystem;
using dbftest::Worker;

class TransactionCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    template_ = (dir_ / "plantilla").string();
    fs::create_directory(template_);
    postingfix::build(template_);
    before_ = postingfix::snapshot(template_);
    std::string done = fresh("completo");
    writes_ = Worker({"count", done}).wait();
    after_ = postingfix::snapshot(done);
  }

  // A copy of the tables before the posting.
  std::string fresh(const std::string& name) {
    fs::path folder = dir_ / name;
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(template_)) fs::copy_file(entry.path(), folder / entry.path().filename());
    return folder.string();
  }

  // Waits until the file exists or the worker has ended (bounded).
  static void wait_for(const std::string& file, Worker& worker) {
    for (int i = 0; i < 60000 && !fs::exists(file) && !worker.finished(); ++i) dbf::os::sleep_ms(1);
  }

  static std::vector<int> numbers_in(const std::string& file) {
    std::vector<int> out;
    std::ifstream in(file);
    for (int n; in >> n;) out.push_back(n);
    return out;
  }

  static bool journal_left(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".JNL") return true;
    return false;
  }

  testsupport::TempDir dir_;
  std::string template_, before_, after_;
  int writes_ = 0;
};

TEST_F(TransactionCrashTest, APostingKilledAfterAnyWriteIsUndoneByTheNextProgram) {
  ASSERT_GT(writes_, 10);
  ASSERT_NE(before_, after_);
  EXPECT_EQ(after_.find("OUT OF ORDER"), std::string::npos) << after_;
  EXPECT_NE(after_.find("pago de proveedores"), std::string::npos) << after_;
  // The last write empties the journal: from then on the commit stands.
  for (int k = 1; k <= writes_; ++k) {
    SCOPED_TRACE("killed after write " + std::to_string(k) + " of " + std::to_string(writes_));
    std::string folder = fresh("k" + std::to_string(k));
    ASSERT_EQ(Worker({"post", folder, std::to_string(k)}).wait(), 9);
    EXPECT_EQ(postingfix::snapshot(folder), k < writes_ ? before_ : after_);
    std::vector<int> numbers;
    EXPECT_EQ(postingfix::check_postings(folder, numbers), "");
    EXPECT_FALSE(journal_left(folder));
  }
  SCOPED_TRACE("killed right after the commit");
  std::string folder = fresh("committed");
  ASSERT_EQ(Worker({"post", folder, "-1"}).wait(), 9);
  EXPECT_EQ(postingfix::snapshot(folder), after_);
  // The number series moved on: the next posting takes the next number.
  ASSERT_EQ(Worker({"post", folder, "0"}).wait(), 0);
  EXPECT_NE(postingfix::snapshot(folder).find("asiento 6: pago"), std::string::npos);
}

// The same kills while another workstation keeps the tables open and waits for the series lock:
// it gets the lock the moment the commit dies and must not post over the half-written commit.
TEST_F(TransactionCrashTest, AWorkstationWaitingOnTheLockPostsOnlyAfterTheKilledCommitIsUndone) {
  for (int k = 1; k <= writes_; ++k) {
    SCOPED_TRACE("killed after write " + std::to_string(k) + " of " + std::to_string(writes_));
    std::string folder = fresh("w" + std::to_string(k));
    std::string ready = folder + "/ready", go = folder + "/go", locked = folder + "/locked", ack = folder + "/ack";
    Worker live({"livepost", folder, ready, go, ack});
    wait_for(ready, live);
    ASSERT_TRUE(fs::exists(ready));
    Worker dying({"post", folder, std::to_string(k), locked});
    wait_for(locked, dying);
    std::ofstream(go).put('\n');
    ASSERT_EQ(dying.wait(), 9);
    ASSERT_EQ(live.wait(), 0);
    std::vector<int> numbers;
    EXPECT_EQ(postingfix::check_postings(folder, numbers), "");
    std::vector<int> acked = numbers_in(ack);
    ASSERT_EQ(acked.size(), 1u);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), acked[0]), 1);
    EXPECT_EQ(numbers.size(), k < writes_ ? 1u : 2u);
    EXPECT_FALSE(journal_left(folder));
  }
}

// The lock whose grant finds a dead commit's journal rolls it back and stays held: the
// rollback's own locks on the same record do not take it away.
TEST_F(TransactionCrashTest, TheLockThatRollsADeadCommitBackStaysHeld) {
  struct Case {
    const char* name;
    const char* table;
    std::function<bool(dbf::Table&)> lock;
    std::vector<std::string> probe;  // a worker's try on the table that must be refused
  } cases[] = {
      {"record lock", "SERIES", [](dbf::Table& t) { return t.rlock(1); }, {"trylock", "1"}},
      {"file lock", "ENC", [](dbf::Table& t) { return t.flock(); }, {"trylock", "1"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = fresh(std::string("sostiene-") + c.table);
    std::string path = folder + "/" + c.table + ".DBF";
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(true, false));  // open before the commit dies
    ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
    ASSERT_TRUE(journal_left(folder));
    ASSERT_TRUE(c.lock(ws.current()));
    EXPECT_FALSE(journal_left(folder));
    std::vector<std::string> probe = {c.probe[0], path};
    probe.insert(probe.end(), c.probe.begin() + 1, c.probe.end());
    EXPECT_EQ(Worker(probe).wait(), 0);
  }
}

// A look that found no journal stands for the next ones only while the folder's entries stay
// as they were: a commit that dies after it leaves its journal there, and the next lock rolls
// it back. Each of the folder's changes is let grow old enough for its stamp to tell.
TEST_F(TransactionCrashTest, ALookThatFoundNoJournalStandsOnlyWhileTheFolderStaysAsItWas) {
  std::string folder = fresh("tarde");
  auto settled = [&] {
#ifndef _WIN32  // Windows keeps no stamps: every look lists the folder
    dbf::os::FolderStamp stamp;
    for (std::uint64_t start = dbf::os::tick_ms();
         !dbf::os::folder_stamp(folder, stamp) && dbf::os::tick_ms() - start < 3000;)
      dbf::os::sleep_ms(5);
#endif
  };
  dbf::Workspace ws;
  ws.use(folder + "/SERIES.DBF", dbftest::opening(true, false));
  settled();
  ASSERT_TRUE(ws.current().rlock(1));  // a look that finds no journal
  ws.current().unlock_all();
  ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
  ASSERT_TRUE(journal_left(folder));
  settled();
  ASSERT_TRUE(ws.current().rlock(1));
  EXPECT_FALSE(journal_left(folder));
  ws.close_all();
  EXPECT_EQ(postingfix::snapshot(folder), before_);

  // A look that found a live commit's journal does not stand for the next one: the owner can
  // die with no change to the folder. (The journal's file, closed without being retired, is
  // left as its dead owner's.)
  folder = fresh("viva");
  ws.use(folder + "/SERIES.DBF", dbftest::opening(true, false));
  dbf::journal::Journal live;
  live.owner = "otra estacion";
  dbf::journal::TableEntry entry;
  entry.dbf_path = folder + "/SERIES.DBF";
  entry.base_count = ws.current().record_count();
  live.tables.push_back(entry);
  auto commit = std::make_unique<dbf::journal::JournalFile>(folder, live, std::vector<std::string>{});
  settled();
  ASSERT_TRUE(ws.current().rlock(1));  // its owner lives: left alone
  ws.current().unlock_all();
  ASSERT_TRUE(journal_left(folder));
  commit->abandon();
  ASSERT_TRUE(ws.current().rlock(1));
  EXPECT_FALSE(journal_left(folder));
}

// Every program that looks for dead commits tests a journal's owner byte by taking it for a
// moment. A workstation whose look meets that moment must not take the dead commit for a live
// one: it would post on the dead commit's number, and the next look of its transaction would roll
// the dead commit back under it, leaving a gap in the numbers. The other program stops with the
// byte held and ends once the series is locked.
TEST_F(TransactionCrashTest, ALookThatMeetsAnotherProgramsLookStillFindsTheDeadCommit) {
  std::string folder = fresh("sonda");
  ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
  ASSERT_TRUE(journal_left(folder));
  std::string probing = folder + "/probing";
  auto prober = std::make_unique<Worker>(std::vector<std::string>{"probe", folder, probing});
  wait_for(probing, *prober);
  ASSERT_TRUE(fs::exists(probing));
  dbf::Workspace ws;
  int number = 0;
  try {
    number = postingfix::post(ws, folder, [&] { prober.reset(); });
  } catch (const std::exception&) {
    // Refused while the other look was under way: tried again after it.
    postingfix::give_up(ws);
    prober.reset();
    number = postingfix::post(ws, folder);
  }
  EXPECT_EQ(number, 5);  // the dead commit undone, its number given again
  std::vector<int> numbers;
  EXPECT_EQ(postingfix::check_postings(folder, numbers), "");
  EXPECT_EQ(numbers, std::vector<int>{5});
  EXPECT_FALSE(journal_left(folder));
}

// A dead commit whose journal a look missed while the transaction locked what it names, then
// found by a later look inside the transaction: that rollback puts back, under the
// transaction's own locks, a record or index page the transaction had read or changed. The
// commit must not write over it: it refuses and rolls the transaction back, and the tables are
// as they were before the dead commit. (Its journal is kept aside while the transaction locks.)
TEST_F(TransactionCrashTest, ACommitRefusesToWriteOverWhatARollbackPutBackUnderItsLocks) {
  struct Case {
    const char* name;
    // Runs inside the transaction; `back` brings the journal back.
    std::function<void(dbf::Workspace&, const std::function<void()>&)> run;
  } cases[] = {
      {"a changed record, the commit's own look",
       [](dbf::Workspace& ws, const std::function<void()>& back) {
         dbf::Table& series = *ws.table("SERIES");
         series.go_to(1);
         ASSERT_TRUE(series.rlock());
         series.put("NEXT", xb::Value(series.get("NEXT").number() + 1));
         back();
       }},
      {"a record read before a later lock's look, changed after it",
       [](dbf::Workspace& ws, const std::function<void()>& back) {
         dbf::Table& series = *ws.table("SERIES");
         series.go_to(1);
         ASSERT_TRUE(series.rlock());
         const double number = series.get("NEXT").number();
         back();
         dbf::Table& cuentas = *ws.table("CUENTAS");
         cuentas.go_to(2);
         ASSERT_TRUE(cuentas.rlock());
         series.put("NEXT", xb::Value(number + 1));
       }},
      {"an index page the transaction holds, a later lock's look",
       [](dbf::Workspace& ws, const std::function<void()>& back) {
         dbf::Table& cuentas = *ws.table("CUENTAS");
         cuentas.go_to(2);  // a record the dead commit did not change, in an index it did
         ASSERT_TRUE(cuentas.rlock());
         cuentas.put("SALDO", xb::Value(-300.0));
         cuentas.go_to(1);  // the change goes into the transaction: its key into a held page
         back();
         dbf::Table& series = *ws.table("SERIES");
         series.go_to(2);
         ASSERT_TRUE(series.rlock());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = fresh(std::string("debajo-") + std::to_string(&c - cases));
    ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
    std::vector<std::string> journals = dbf::os::list_files(folder, ".JNL");
    ASSERT_EQ(journals.size(), 1u);
    const std::string journal = folder + "/" + journals[0], aside = folder + "/aparte";
    ASSERT_TRUE(dbf::os::rename_file(journal, aside));
    {
      dbf::Workspace ws;
      for (const char* name : postingfix::table_names())
        ws.use(postingfix::at(folder, name) + ".DBF", dbftest::opening(true, false));
      ws.begin_transaction();
      c.run(ws, [&] { ASSERT_TRUE(dbf::os::rename_file(aside, journal)); });
      try {
        ws.commit_transaction();
        ADD_FAILURE() << "the commit wrote over the rollback";
      } catch (const xb::Error& e) {
        EXPECT_EQ(e.gen_code, xb::EG_LOCK) << e.what();
      }
      postingfix::give_up(ws);
    }
    EXPECT_FALSE(journal_left(folder));
    EXPECT_EQ(postingfix::snapshot(folder), before_);
  }
}

// A journal that names a record another program holds stays for a later try, whole: the tables
// it does not name stay usable, and those it names are not half put back.
TEST_F(TransactionCrashTest, AJournalNamingALockedRecordLeavesTheOtherTablesUsable) {
  std::string folder = fresh("bloqueo");
  std::string other = folder + "/OTRA.DBF";
  {
    dbf::Workspace ws;
    dbf::Workspace::create(other, {{"CODIGO", 'C', 6, 0}});
    ws.use(other, dbftest::opening(false, false));
    ws.current().create_tag("CODIGO", "CODIGO");
  }
  ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
  ASSERT_TRUE(journal_left(folder));
  std::string held = folder + "/held";
  auto holder = std::make_unique<Worker>(std::vector<std::string>{"holdlock", folder + "/CUENTAS.DBF", "1", held});
  wait_for(held, *holder);
  ASSERT_TRUE(fs::exists(held));
  {
    dbf::Workspace ws;
    ws.use(other, dbftest::opening(true, false));
    dbf::Table& t = ws.current();
    ASSERT_TRUE(t.append_blank());
    t.put("CODIGO", xb::Value("A1"));
    t.unlock_all();
    ASSERT_TRUE(t.rlock(1));
    t.unlock_all();
    // A table the journal names opens, but its locks wait for the rollback.
    ws.use(folder + "/SERIES.DBF", dbftest::opening(true, false));
    dbf::Table& series = ws.current();
    series.go_to(1);
    EXPECT_DOUBLE_EQ(series.get("NEXT").number(), 6);  // the dead commit's, not put back alone
    EXPECT_FALSE(series.rlock(1));
  }
  EXPECT_TRUE(journal_left(folder));
  holder.reset();  // the other program ends
  dbf::recover_journals(folder);
  EXPECT_FALSE(journal_left(folder));
  EXPECT_EQ(postingfix::snapshot(folder), before_);
}

// Workstations posting into one table set while one after another is killed and started again:
// every posting whose commit returned is there, whole, once; the numbers run without a gap; the
// balances, the bank book's running balances and the tags hold. BANCOS_DBF_LOAD_SECONDS sets
// how long (10 s by default).
TEST_F(TransactionCrashTest, WorkstationsKilledAtRandomWhilePostingLeaveSoundTables) {
  const char* env = std::getenv("BANCOS_DBF_LOAD_SECONDS");
  const int seconds = env ? std::atoi(env) : 10;
  const int workers = 5;
  std::string folder = fresh("carga");
  auto ack = [&](int i) { return folder + "/ack" + std::to_string(i); };
  std::vector<std::unique_ptr<Worker>> running;
  for (int i = 0; i < workers; ++i)
    running.push_back(std::make_unique<Worker>(std::vector<std::string>{"load", folder, ack(i)}));
  // A worker ends as a workstation that crashes. Under Wine, TerminateProcess lets the wineserver
  // free the program's locks while a write it has under way still lands (a real workstation's
  // writes end with it), so the worker's Unix process is killed from the host, all of it at once:
  // the one whose command line is this worker's (Wine keeps the Windows arguments there).
  auto crash = [&](int i) {
#ifdef _WIN32
    testsupport::run_host_program(
        "for f in $(grep -a -l -F dbf_worker /proc/[0-9]*/cmdline 2>/dev/null); do "
        "[ \"$(tr '\\0' '\\n' 2>/dev/null < $f | sed -n 2p)\" = load ] && "
        "[ \"$(tr '\\0' '\\n' 2>/dev/null < $f | sed -n 4p)\" = '" + ack(i) + "' ] && "
        "{ p=${f#/proc/}; kill -9 ${p%/cmdline}; }; done; true");
#endif
    running[std::size_t(i)].reset();
  };
  std::mt19937 random(12345);
  int kills = 0;
  for (std::uint64_t start = dbf::os::tick_ms(); dbf::os::tick_ms() - start < std::uint64_t(seconds) * 1000;) {
    dbf::os::sleep_ms(1000 + int(random() % 2000));
    int victim = int(random() % workers);
    ASSERT_FALSE(running[std::size_t(victim)]->finished()) << running[std::size_t(victim)]->output();
    crash(victim);
    running[std::size_t(victim)] = std::make_unique<Worker>(std::vector<std::string>{"load", folder, ack(victim)});
    ++kills;
  }
  for (int i = 0; i < workers; ++i) {
    ASSERT_FALSE(running[std::size_t(i)]->finished()) << running[std::size_t(i)]->output();
    crash(i);
    ++kills;
  }
  dbf::recover_journals(folder);
  std::vector<int> present;
  EXPECT_EQ(postingfix::check_postings(folder, present), "");
  std::set<int> acked;
  for (int i = 0; i < workers; ++i)
    for (int n : numbers_in(ack(i))) EXPECT_TRUE(acked.insert(n).second) << "acknowledged twice: " << n;
  std::set<int> there(present.begin(), present.end());
  for (int n : acked) EXPECT_TRUE(there.count(n)) << "acknowledged posting " << n << " is gone";
  // A kill between a commit and its acknowledgement leaves a posting nobody was told of.
  EXPECT_LE(there.size() - acked.size(), std::size_t(kills));
  ASSERT_FALSE(present.empty());
  EXPECT_EQ(present.front(), 5);
  EXPECT_EQ(present.back(), 4 + int(present.size())) << "a gap in the numbers";
  EXPECT_FALSE(journal_left(folder));
  std::printf("%d postings, %zu acknowledged, %d kills in %d s\n", int(present.size()), acked.size(), kills, seconds);
}

// A commit over tables of two folders keeps its journal in the first and a mark in the second:
// a program that opens only the second folder's table rolls the whole commit back.
TEST_F(TransactionCrashTest, ACommitOverTwoFoldersIsFoundFromEither) {
  auto balance = [](const std::string& folder) {
    dbf::Workspace ws;
    ws.use(folder + "/CUENTAS.DBF", dbftest::opening(true, true));
    ws.current().go_to(1);
    return ws.current().get("SALDO").number();
  };
  const int writes = Worker({"post2", fresh("x1"), fresh("x2"), "0"}).wait();
  ASSERT_GT(writes, 4);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("killed after write " + std::to_string(k) + " of " + std::to_string(writes));
    std::string first = fresh("a" + std::to_string(k)), second = fresh("b" + std::to_string(k));
    ASSERT_EQ(Worker({"post2", first, second, std::to_string(k)}).wait(), 9);
    // The last two writes empty the journal, then its mark: from the first of them the commit
    // stands.
    const double expected = k >= writes - 1 ? 1001 : 1000;
    EXPECT_DOUBLE_EQ(balance(second), expected);
    EXPECT_DOUBLE_EQ(balance(first), expected);
    EXPECT_FALSE(journal_left(first));
    EXPECT_FALSE(journal_left(second));
  }
}

TEST_F(TransactionCrashTest, ARecoveryKilledOnTheWayRunsAgain) {
  // Killed after the last write of the commit: every table holds its new records, the journal
  // is still there.
  dbf::take_recovery_reports();
  std::string folder = fresh("recovery");
  ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
  ASSERT_TRUE(journal_left(folder));
  for (int k = 1;; ++k) {
    SCOPED_TRACE("recovery killed after write " + std::to_string(k));
    int code = Worker({"recover", folder, std::to_string(k)}).wait();
    if (code == 0) break;
    ASSERT_EQ(code, 9);
    ASSERT_LT(k, 200);
  }
  EXPECT_FALSE(journal_left(folder));
  EXPECT_EQ(postingfix::snapshot(folder), before_);
  std::vector<dbf::RecoveryReport> reports = dbf::take_recovery_reports();
  EXPECT_TRUE(reports.empty());  // the workers recovered, not this program
}

// A write that fails inside the program (a full disk, a lost share): before the commit the
// posting rolls back; during it the commit puts back what it wrote and throws. Either way the
// tables are as before and the program goes on.
long g_fail_at = 0, g_written = 0;
void fail_once() {
  if (++g_written == g_fail_at) {
    g_fail_at = 0;
    throw xb::Error(xb::EG_WRITE, "DBFCDX", 1, "WRITE", "Write error (injected)");
  }
}

TEST_F(TransactionCrashTest, AWriteThatFailsLeavesTheTablesAsBefore) {
  for (int k = 1; k < writes_; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " fails");
    std::string folder = fresh("f" + std::to_string(k));
    g_written = 0;
    g_fail_at = k;
    {
      dbf::Workspace ws;
      {
        dbf::os::WriteObserverScope failing(fail_once);
        EXPECT_THROW(postingfix::post(ws, folder), xb::Error);
      }
      ws.rollback_transaction();  // what the data library does; nothing when the commit ended it
      EXPECT_FALSE(ws.in_transaction());
    }
    EXPECT_FALSE(journal_left(folder));
    EXPECT_EQ(postingfix::snapshot(folder), before_);
    // The next posting goes through.
    dbf::Workspace again;
    postingfix::post(again, folder);
    again.close_all();
    EXPECT_EQ(postingfix::snapshot(folder), after_);
  }
}

// Two workstations posting into the same tables at once: every posting takes its own number, and
// the tables end as the postings one after the other would leave them.
TEST_F(TransactionCrashTest, TwoWorkstationsPostingAtOnceNeverShareANumber) {
  std::string folder = fresh("juntos");
  const int each = 25;
  Worker first({"posts", folder, std::to_string(each)}), second({"posts", folder, std::to_string(each)});
  ASSERT_EQ(first.wait(), 0);
  ASSERT_EQ(second.wait(), 0);
  std::string state = postingfix::snapshot(folder);
  EXPECT_EQ(state.find("OUT OF ORDER"), std::string::npos) << state;
  dbf::Workspace ws;
  ws.use(folder + "/ENC.DBF", dbftest::opening(true, true));
  dbf::Table& enc = ws.current();
  EXPECT_EQ(enc.record_count(), std::uint32_t(2 + 2 * each));
  std::set<int> numbers;
  for (enc.go_top(); !enc.eof(); enc.skip()) numbers.insert(int(enc.get("NUMERO").number()));
  EXPECT_EQ(numbers.size(), std::size_t(2 + 2 * each));
  EXPECT_EQ(*numbers.rbegin(), 4 + 2 * each);
  ws.use(folder + "/CUENTAS.DBF", dbftest::opening(true, true));
  dbf::Table& cuentas = ws.current();
  cuentas.go_to(1);
  EXPECT_DOUBLE_EQ(cuentas.get("SALDO").number(), 1000 - 75.0 * 2 * each);
  cuentas.go_to(3);
  EXPECT_DOUBLE_EQ(cuentas.get("SALDO").number(), 75.0 * 2 * each);
}

TEST_F(TransactionCrashTest, TheProgramThatRecoversReportsIt) {
  std::string folder = fresh("report");
  ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 2)}).wait(), 9);
  dbf::take_recovery_reports();
  dbf::recover_journals(folder);
  std::vector<dbf::RecoveryReport> reports = dbf::take_recovery_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].complete);
  EXPECT_EQ(reports[0].tables.size(), postingfix::tables().size());
  EXPECT_EQ(reports[0].refused, "");
  EXPECT_EQ(postingfix::snapshot(folder), before_);
}

// The bytes of every file of the folder.
std::map<std::string, std::string> folder_bytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out[entry.path().filename().string()] = dbftest::read_all(entry.path());
  return out;
}

// The one journal of a folder, read back.
dbf::journal::Journal journal_in(const std::string& folder) {
  dbf::journal::Journal j;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".JNL") {
      EXPECT_TRUE(dbf::journal::decode(dbftest::read_all(entry.path()), j));
    }
  }
  return j;
}

const dbf::journal::TableEntry& entry_of(const dbf::journal::Journal& j, const std::string& table) {
  for (const dbf::journal::TableEntry& t : j.tables)
    if (fs::path(t.dbf_path).stem() == table) return t;
  throw std::runtime_error("no journal entry for " + table);
}

// Changes the byte at offset in file to one that differs from both images' byte there: what a
// program that does not look at journals wrote after the crash.
void overwrite_byte(const fs::path& file, std::size_t offset, std::uint8_t before, std::uint8_t after) {
  std::string bytes = dbftest::read_all(file);
  std::uint8_t other = 'A';
  while (other == before || other == after) ++other;
  bytes.at(offset) = char(other);
  dbftest::write_all(file, bytes);
}

// A byte where a record's or page's images agree (so that a change there matches neither).
std::size_t unchanged_byte(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 1; i < a.size() && i < b.size(); ++i)
    if (a[i] == b[i]) return i;
  throw std::runtime_error("the images differ everywhere");
}

// A two-byte number of a DBF header.
std::size_t header_word(const std::string& bytes, std::size_t at) {
  return std::uint8_t(bytes.at(at)) | std::size_t(std::uint8_t(bytes.at(at + 1))) << 8;
}

// A change of one record the commit wrote, as another program writes it.
void change_record(const std::string& folder, const dbf::journal::TableEntry& e, bool appended) {
  auto image = std::find_if(e.records.begin(), e.records.end(),
                            [&](const dbf::journal::RecordImage& r) { return r.appended == appended; });
  ASSERT_NE(image, e.records.end());
  const fs::path file = fs::path(folder) / fs::path(e.dbf_path).filename();
  const std::size_t header = header_word(dbftest::read_all(file), 8);
  const std::size_t offset = header + std::size_t(image->recno - 1) * image->after.size();
  const std::vector<std::uint8_t>& before = appended ? image->after : image->before;
  const std::size_t at = unchanged_byte(before, image->after);
  overwrite_byte(file, offset + at, before[at], image->after[at]);
}

// A record appended behind the commit's own, as another program appends it.
void append_record(const std::string& folder, const dbf::journal::TableEntry& e) {
  const fs::path file = fs::path(folder) / fs::path(e.dbf_path).filename();
  std::string bytes = dbftest::read_all(file);
  const std::uint32_t count = e.base_count + e.appended;
  const std::size_t header = header_word(bytes, 8), size = header_word(bytes, 10);
  const std::size_t end = header + count * size;
  bytes.insert(end, bytes.substr(end - size, size));
  for (int i = 0; i < 4; ++i) bytes[std::size_t(4 + i)] = char(std::uint8_t((count + 1) >> (8 * i)));
  dbftest::write_all(file, bytes);
}

// A change of an index page the commit wrote inside the index as it was.
void change_index_page(const std::string& folder, const dbf::journal::TableEntry& e) {
  for (const dbf::CdxFile::PageImage& after : e.index_after) {
    if (after.offset == 0 || after.offset + after.bytes.size() > e.index.size) continue;
    for (const dbf::CdxFile::PageImage& before : e.index.pages) {
      if (before.offset != after.offset) continue;
      const fs::path file = fs::path(folder) / (fs::path(e.dbf_path).stem().string() + ".CDX");
      const std::size_t at = unchanged_byte(before.bytes, after.bytes);
      overwrite_byte(file, after.offset + at, before.bytes[at], after.bytes[at]);
      return;
    }
  }
  FAIL() << "no index page of the old index in the journal";
}

// A rollback finds a record, the record count or an index page changed after the crash in a way
// it cannot tell from the commit's own: it writes nothing, keeps the journal, says why once, and
// the tables the journal names stay refused to writers.
TEST_F(TransactionCrashTest, ARecoveryThatCannotTellALaterChangeRefusesAndKeepsTheJournal) {
  struct Case {
    const char* name;
    std::function<void(const std::string&, const dbf::journal::Journal&)> change;
    std::string why;  // what the report names
  } cases[] = {
      {"a record the commit changed",
       [](const std::string& f, const dbf::journal::Journal& j) { change_record(f, entry_of(j, "CUENTAS"), false); },
       "CUENTAS.DBF, record 1 changed after the interrupted commit"},
      {"a record the commit appended",
       [](const std::string& f, const dbf::journal::Journal& j) { change_record(f, entry_of(j, "LIBRO"), true); },
       "LIBRO.DBF, record 4 changed after the interrupted commit"},
      {"a record appended after the commit's",
       [](const std::string& f, const dbf::journal::Journal& j) { append_record(f, entry_of(j, "ENC")); },
       "ENC.DBF: the record count changed after the interrupted commit"},
      {"an index page the commit changed",
       [](const std::string& f, const dbf::journal::Journal& j) { change_index_page(f, entry_of(j, "CUENTAS")); },
       "CUENTAS.CDX, page "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = fresh(std::string("rehusa-") + std::to_string(&c - cases));
    // Killed after its last table write: the journal is whole and every table holds the commit.
    ASSERT_EQ(Worker({"post", folder, std::to_string(writes_ - 1)}).wait(), 9);
    ASSERT_TRUE(journal_left(folder));
    const dbf::journal::Journal j = journal_in(folder);
    c.change(folder, j);
    if (HasFatalFailure()) return;
    const std::map<std::string, std::string> changed = folder_bytes(folder);
    dbf::take_recovery_reports();
    dbf::recover_journals(folder);
    EXPECT_EQ(folder_bytes(folder), changed) << "a file was written back";
    std::vector<dbf::RecoveryReport> reports = dbf::take_recovery_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].refused.find(c.why), std::string::npos) << reports[0].refused;
    EXPECT_NE(reports[0].refused.find("changed after the interrupted commit"), std::string::npos);
    EXPECT_TRUE(reports[0].complete);
    EXPECT_EQ(reports[0].tables.size(), j.tables.size());
    // Still there and refused on the next try, without a second report.
    {
      dbf::Workspace ws;
      ws.use(folder + "/SERIES.DBF", dbftest::opening(true, false));
      EXPECT_FALSE(ws.current().rlock(1));
    }
    dbf::recover_journals(folder);
    EXPECT_TRUE(dbf::take_recovery_reports().empty());
    EXPECT_TRUE(journal_left(folder));
    EXPECT_EQ(folder_bytes(folder), changed);
  }
}

long g_flushes = 0;
void count_flush() { ++g_flushes; }

// A commit pushes to the disk its journal and the files it changed, each once: not the index of
// a table whose keys stayed, nor a memo file no text went to.
TEST_F(TransactionCrashTest, ACommitFlushesTheJournalAndTheFilesItChangedOnce) {
  std::string folder = fresh("flushes");
  const std::map<std::string, std::string> before = folder_bytes(folder);
  dbf::Workspace ws;
  g_flushes = 0;
  {
    dbf::os::FlushObserverScope counting(count_flush);
    postingfix::post(ws, folder);
  }
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : folder_bytes(folder))
    if (before.at(name) != bytes) changed.push_back(name);
  // Every table's records; the indexes whose keys moved; the memo files that took a text. Not
  // SERIES.CDX: the series' key stays.
  EXPECT_EQ(changed, (std::vector<std::string>{"CUENTAS.CDX", "CUENTAS.DBF", "CUENTAS.FPT", "DET.CDX", "DET.DBF",
                                               "ENC.CDX", "ENC.DBF", "ENC.FPT", "LIBRO.CDX", "LIBRO.DBF",
                                               "SERIES.DBF"}));
  EXPECT_EQ(g_flushes, long(1 + changed.size()));
}

}  // namespace
