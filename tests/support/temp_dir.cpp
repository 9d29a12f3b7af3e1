#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <random>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    auto name = "bancos-test-" + std::to_string(rd()) + "-" + std::to_string(stamp % 1000000) +
                "-" + std::to_string(counter++);
    auto candidate = fs::temp_directory_path() / name;
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::str() const {
  auto s = path_.string();
  s += static_cast<char>(fs::path::preferred_separator);
  return s;
}

fs::path fixtures_dir() { return fs::path(BANCOS_SOURCE_DIR) / "tests" / "fixtures"; }

}  // namespace testsupport
