// A second program started by a test: another workstation, a worker that holds a lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// One started program. It is ended on destruction when it still runs, so that a test that
// fails halfway leaves no process holding locks on the next test's files. What it writes to
// its standard output and error is kept for output() and passed on to this program's standard
// error once it has ended, so that its words stay in the test's log.
class ChildProcess {
 public:
  // Starts `program` (a full path) with `arguments`, each one passed as it is (quoted as the
  // child's C runtime splits a command line). started() tells whether that worked.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // Waits up to `bound` for the end; the exit code, or -1 when it never started or is still
  // running then. Once it has ended, every call answers the same code at once.
  int wait(std::chrono::milliseconds bound = std::chrono::minutes(2));
  // True once it has ended (or never started); never waits.
  bool finished();
  // What it wrote to its standard output and error; complete once wait() has seen the end.
  const std::string& output() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The path of a program built beside this test program (`name` without ".exe").
std::filesystem::path program_beside(const std::string& name);

}  // namespace testsupport
