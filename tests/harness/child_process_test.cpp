#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include "platform/win32/windows.h"
#else
#include <cerrno>
#include <signal.h>
#endif

namespace {

using testsupport::ChildProcess;
using namespace std::chrono_literals;

std::filesystem::path child() { return testsupport::program_beside("harness_child"); }

// Whether a process of that id still runs.
bool running(unsigned long id) {
#ifdef _WIN32
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
  if (!h) return false;
  const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
#else
  return kill(pid_t(id), 0) == 0 || errno != ESRCH;
#endif
}

// Waits, bounded, for the file the waiting child writes its process id into.
// The file may be there before it can be read: under Windows the child's rename still holds
// the file open for deletion for a moment, and an open without delete sharing fails then.
unsigned long id_written_to(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  for (;;) {
    unsigned long id = 0;
    if (std::ifstream in{file}; in >> id) return id;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(5ms);
  }
}

// Each argument arrives as one, as given; the exit code and both output streams come back.
TEST(ChildProcessTest, ArgumentsArriveAsGivenAndExitCodeAndOutputComeBack) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    int code;
  } cases[] = {
      {"plain words", {"uno", "dos"}, 0},
      {"spaces and quotes", {"con espacios", "dice \"hola\"", "'simple'"}, 3},
      {"backslashes", {"C:\\PROGRAMA\\", "\\\\server\\share", "a\\\"b"}, 9},
      {"an empty argument", {"", "after"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"exit", std::to_string(c.code)};
    std::string expected;
    for (const auto& t : c.texts) {
      arguments.push_back(t);
      expected += t + "\n";
    }
    ChildProcess p(child(), arguments);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(), c.code);
    EXPECT_TRUE(p.finished());
    EXPECT_EQ(p.wait(0ms), c.code) << "the end is kept";
    std::string output = p.output();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    EXPECT_EQ(output, expected);
  }
}

// A wait gives up at its bound with the child still running; the destructor ends that child.
TEST(ChildProcessTest, WaitIsBoundedAndDestructionEndsARunningChild) {
  testsupport::TempDir dir;
  const auto id_file = dir / "id.txt";
  unsigned long id = 0;
  {
    ChildProcess p(child(), {"wait", id_file.string()});
    ASSERT_TRUE(p.started());
    id = id_written_to(id_file);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(p.wait(200ms), -1);
    EXPECT_FALSE(p.finished());
    EXPECT_TRUE(running(id));
  }
  EXPECT_FALSE(running(id));
}

TEST(ChildProcessTest, MissingProgramDoesNotStart) {
  testsupport::TempDir dir;
  ChildProcess p(dir / "no-such-program", {"exit", "0"});
  EXPECT_FALSE(p.started());
  EXPECT_EQ(p.wait(), -1);
  EXPECT_TRUE(p.finished());
  EXPECT_EQ(p.output(), "");
}

}  // namespace
