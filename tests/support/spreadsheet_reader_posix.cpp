/*
 * Runs commands through the local shell with std::system and passes paths unchanged, since program
 * and host are the same.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/spreadsheet_reader.h"

namespace testsupport {

int run_on_host(const std::string& command_line) {
  int status = std::system(command_line.c_str());
  return status == -1 ? -1 : WEXITSTATUS(status);
}

std::string on_host(const std::filesystem::path& file) { return file.string(); }

}  // namespace testsupport
