#pragma once
// The second process of the engine's tests: the worker program beside the test program.

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace dbftest {

// A started worker; wait() gives its exit code.
class Worker : public testsupport::ChildProcess {
 public:
  explicit Worker(const std::vector<std::string>& args)
      : ChildProcess(testsupport::program_beside("dbf_worker"), args) {}
};

}  // namespace dbftest
