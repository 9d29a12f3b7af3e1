// What ChildProcess asks of each platform's side (child_process_win32.cpp, _posix.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

struct ChildProcess::State {
  TempDir folder;  // holds the file the child's output goes to
  std::filesystem::path output_file;
  std::intptr_t process = 0;  // the process handle on Windows, the process id elsewhere
  bool started = false;
  bool ended = false;
  int code = -1;
  std::string output;
};

namespace child_os {

// Starts the program with its standard output and error going to state.output_file.
bool start(ChildProcess::State& state, const std::filesystem::path& program,
           const std::vector<std::string>& arguments);
// Waits up to `bound`; true once the child has ended, with state.code set.
bool wait(ChildProcess::State& state, std::chrono::milliseconds bound);
// Ends a child that still runs and waits for it to be gone.
void end(ChildProcess::State& state);

}  // namespace child_os
}  // namespace testsupport
