// Two test processes signal each other with files: one creates a file, the other waits for it.
// Header only, so that the helper programs started by tests need no test library.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/windows.h"

namespace testsupport {

// Waits until the file exists, at most `bound`; whether it came.
inline bool wait_for_file(const std::string& path, std::chrono::milliseconds bound = std::chrono::minutes(1)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testsupport
