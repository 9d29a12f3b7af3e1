// On POSIX the engine's reads leave a file's access time as it was, for the file's owner and for
// anyone else who may open it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dbf/os.h"
#include "tests/support/temp_dir.h"

namespace {

// The access time of path, in seconds.
time_t access_time(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_atim.tv_sec;
}

// An access time two days old: a read would move it under every mount option but noatime.
void make_old(const std::string& path) {
  struct timespec times[2];
  times[0].tv_sec = ::time(nullptr) - 2 * 24 * 3600;
  times[0].tv_nsec = 0;
  times[1].tv_sec = 0;
  times[1].tv_nsec = UTIME_OMIT;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Opens and reads path through the engine's file, shared or for reading only; 0 when it read.
int open_and_read(const std::string& path, bool writable) {
  dbf::os::File f;
  if (int err = f.open(path, writable, false)) return err;
  char buffer[4];
  return f.read_at(0, buffer, 4) == 4 ? 0 : -1;
}

TEST(FileOpenTest, ReadsLeaveTheAccessTimeAsItWas) {
  testsupport::TempDir dir;
  const std::string path = (dir / "LIBROS.DBF").string();
  std::ofstream(path) << "0123456789";
  make_old(path);
  const time_t before = access_time(path);
  ASSERT_EQ(open_and_read(path, true), 0);
  EXPECT_EQ(access_time(path), before);
}

// Only the owner of a file may ask not to update its access time; another user still opens it
// (the shared tables of a hotel belong to whoever made them), shared or for reading only.
TEST(FileOpenTest, AnotherUsersFileStillOpens) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to open a file as another user";
  testsupport::TempDir dir;
  const std::string path = (dir / "LIBROS.DBF").string();
  std::ofstream(path) << "0123456789";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  struct Case {
    const char* what;
    mode_t mode;
    bool writable;
  };
  const Case cases[] = {{"shared", 0666, true}, {"for reading only", 0444, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Another user: nobody.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      ::_exit(open_and_read(path, c.writable) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
