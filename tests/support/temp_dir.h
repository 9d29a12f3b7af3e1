// A temporary folder for one test, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TempDir {
 public:
  // A new folder in the system's temporary folder, or in `parent`. Throws std::runtime_error,
  // naming the parent and the last error, when a bounded number of new names all fail.
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder's path as text, with a trailing separator of the platform.
  std::string str() const;
  // Path of a file or folder inside the temporary folder.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The folder of the test's fixtures, tests/fixtures/ in the source tree.
std::filesystem::path fixtures_dir();

// The whole of a file's bytes; "" when it cannot be read.
std::string read_all(const std::filesystem::path& file);

}  // namespace testsupport
