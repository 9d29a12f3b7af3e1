#include "tests/support/other_workstation.h"

#include "tests/support/child_process.h"

namespace testsupport {

namespace {

// dbf_worker trylock answers 1 when it had the lock, 0 when it was refused.
constexpr int kLocked = 1;

}  // namespace

bool locks_elsewhere(const std::string& dbf, std::uint32_t recno) {
  ChildProcess other(program_beside("dbf_worker"), {"trylock", dbf, std::to_string(recno)});
  return other.wait() == kLocked;
}

}  // namespace testsupport
