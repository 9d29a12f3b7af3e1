/*
 * Gives a test a new folder that is removed with its TempDir object, and reads files whole for the
 * helpers that use such folders.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <chrono>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

// Each try takes a new random name; this many failing in a row means the parent is unusable.
constexpr int kTries = 100;

TempDir::TempDir() : TempDir(fs::temp_directory_path()) {}

TempDir::TempDir(const fs::path& parent) {
  // Shared by all objects of the process and atomic, so two threads never get the same number.
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::error_code ec;
  for (int i = 0; i < kTries; ++i) {
    auto name = "bancos-test-" + std::to_string(rd()) + "-" + std::to_string(stamp % 1000000) +
                "-" + std::to_string(counter++);
    auto candidate = parent / name;
    // An existing folder makes this false without setting ec, which is how the message below tells
    // taken names from a real error.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("TempDir: no new folder in " + parent.string() + " after " +
                           std::to_string(kTries) + " tries" +
                           (ec ? ": " + ec.message() : std::string(": every name was taken")));
}

TempDir::~TempDir() {
  // With an error code, a file still in use does not make the destructor throw.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::str() const {
  auto s = path_.string();
  s += static_cast<char>(fs::path::preferred_separator);
  return s;
}

fs::path fixtures_dir() { return fs::path(BANCOS_SOURCE_DIR) / "tests" / "fixtures"; }

// Binary mode keeps CR LF as stored; a file that cannot be opened gives an empty string.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
