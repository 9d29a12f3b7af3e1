/*
 * Runs the platform-neutral half of a child's life. The constructor starts it through child_os,
 * wait() records its end and loads the output file, and the destructor ends a child not yet seen
 * to end. The started and ended flags in State decide which child_os calls may still be made.
 */
#include "tests/support/child_process.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/support/child_process_os.h"

namespace testsupport {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments)
    : state_(std::make_unique<State>()) {
  state_->output_file = state_->folder / "output.txt";
  state_->started = child_os::start(*state_, program, arguments);
}

ChildProcess::~ChildProcess() {
  if (state_->started && !state_->ended) child_os::end(*state_);
}

bool ChildProcess::started() const { return state_->started; }

int ChildProcess::wait(std::chrono::milliseconds bound) {
  if (!state_->started) return -1;
  if (!state_->ended) {
    if (!child_os::wait(*state_, bound)) return -1;
    // From here child_os must not be asked again: its successful wait has already reaped the
    // process or closed its handle.
    state_->ended = true;
    std::ifstream in(state_->output_file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    state_->output = text.str();
    std::cerr << state_->output << std::flush;
  }
  return state_->code;
}

bool ChildProcess::finished() {
  if (!state_->started) return true;
  wait(std::chrono::milliseconds(0));
  return state_->ended;
}

const std::string& ChildProcess::output() const { return state_->output; }

}  // namespace testsupport
