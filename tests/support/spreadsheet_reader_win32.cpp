/*
 * Forwards commands and path translation to the Windows test helpers, giving each command at most
 * three minutes.
 */
#include "tests/support/spreadsheet_reader.h"

#include <chrono>

#include "tests/support/win_test.h"

namespace testsupport {

int run_on_host(const std::string& command_line) {
  return run_host_program(command_line, std::chrono::minutes(3));
}

std::string on_host(const std::filesystem::path& file) { return host_path(file); }

}  // namespace testsupport
