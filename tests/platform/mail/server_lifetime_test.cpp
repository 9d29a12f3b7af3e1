// The loopback mail servers of the tests end with the program that started them, also when
// that program is killed halfway (a crash, a time-out of the test runner).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

namespace fs = std::filesystem;

bool host_process_runs(const std::string& pid) {
  return testsupport::run_host_program("kill -0 " + pid + " 2>/dev/null") == 0;
}

TEST(ServerLifetimeTest, TheServersEndWhenTheirStarterIsKilled) {
  testsupport::TempDir dir;
  const fs::path pids = dir / "pids.txt";
  auto holder = std::make_unique<testsupport::ChildProcess>(
      testsupport::program_beside("mail_server_holder"),
      std::vector<std::string>{pids.string()});
  ASSERT_TRUE(holder->started());
  ASSERT_TRUE(testsupport::pump_until([&] { return fs::exists(pids) || holder->finished(); },
                                      std::chrono::seconds(60)))
      << holder->output();
  ASSERT_TRUE(fs::exists(pids)) << holder->output();
  std::map<std::string, std::string> servers;
  {
    std::ifstream in(pids);
    for (std::string kind, pid; in >> kind >> pid;) servers[kind] = pid;
  }
  ASSERT_EQ(servers.size(), 2u);
  for (const auto& [kind, pid] : servers) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(host_process_runs(pid));
  }
  holder.reset();  // killed, as a crash or the test runner would
  for (const auto& [kind, pid] : servers) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(testsupport::pump_until([&] { return !host_process_runs(pid); },
                                        std::chrono::seconds(15)));
    if (host_process_runs(pid)) testsupport::run_host_program("kill " + pid);
  }
}

}  // namespace
