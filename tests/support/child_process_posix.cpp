/*
 * Starts, polls and kills a child with posix_spawn, waitpid and SIGKILL. start() leaves the
 * process id in State, where wait() and end() find it; whichever of them collects the exit status
 * uses that id up.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "tests/support/child_process_os.h"

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// How often a bounded wait looks again: waitpid has no time-out of its own.
constexpr std::chrono::milliseconds kWaitSlice{5};

pid_t pid_of(const ChildProcess::State& state) { return static_cast<pid_t>(state.process); }

}  // namespace

namespace child_os {

bool start(ChildProcess::State& state, const fs::path& program,
           const std::vector<std::string>& arguments) {
  std::string exe = program.string();
  std::vector<std::string> copies = arguments;
  // argv holds pointers into exe and copies, so neither may change before the spawn.
  std::vector<char*> argv{exe.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, state.output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open above: descriptor 2 then shares the file and its write position, so the
  // two streams don't overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (started) state.process = pid;
  return started;
}

bool wait(ChildProcess::State& state, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int status = 0;
  // waitpid answers 0 while the child runs. The look comes before the deadline check, so a bound
  // of 0 still polls once.
  while (waitpid(pid_of(state), &status, WNOHANG) != pid_of(state)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kWaitSlice);
  }
  // A child ended by a signal has no exit status and gives -1.
  state.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

void end(ChildProcess::State& state) {
  kill(pid_of(state), SIGKILL);
  int status = 0;
  waitpid(pid_of(state), &status, 0);
}

}  // namespace child_os

fs::path program_beside(const std::string& name) {
  return fs::canonical("/proc/self/exe").parent_path() / name;
}

}  // namespace testsupport
