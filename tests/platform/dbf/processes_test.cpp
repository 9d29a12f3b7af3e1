// Two processes appending to and locking one table.

#include <gtest/gtest.h>

#include <set>

#include "tests/platform/dbf/dbf_test_util.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// The worker program beside this test program.
std::string worker_path() {
#ifdef _WIN32
  char buffer[MAX_PATH];
  GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return (std::filesystem::path(buffer).parent_path() / "dbf_worker.exe").string();
#else
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "dbf_worker").string();
#endif
}

// A started worker; wait() gives its exit code.
class Worker {
 public:
  explicit Worker(const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string line = "\"" + worker_path() + "\"";
    for (const auto& a : args) line += " \"" + a + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (started_) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
#else
    std::string exe = worker_path();
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    started_ = posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
#endif
  }
  int wait() {
    if (!started_) return -1;
#ifdef _WIN32
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    return int(code);
#else
    if (!reaped_) waitpid(pid_, &status_, 0);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
#endif
  }
  // True once the worker has ended (or never started); never waits.
  bool finished() {
    if (!started_) return true;
#ifdef _WIN32
    return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
#else
    if (!reaped_) reaped_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return reaped_;
#endif
  }

 private:
  bool started_ = false;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = 0;
  bool reaped_ = false;
  int status_ = 0;
#endif
};

TEST(Processes, TwoAppendersLoseNothingAndDuplicateNothing) {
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

TEST(Processes, OpenersNeverSeeCorruptionWhileAnotherProcessAppends) {
  testsupport::TempDir dir;
  std::string path = (dir / "CRECE.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"SEQ", 'N', 6, 0}, {"NOMBRE", 'C', 12, 0}});
  // No index: the appends come as fast as they can, so the file grows under every open.
  const int appends = 20000;
  Worker appender({"append", path, "1", std::to_string(appends)});
  std::uint32_t seen = 0;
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
  EXPECT_EQ(appender.wait(), 0);
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true, true));
  EXPECT_EQ(ws.current().record_count(), std::uint32_t(appends));
}

TEST(Processes, AHeldLockIsRefusedToTheOtherProcess) {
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
