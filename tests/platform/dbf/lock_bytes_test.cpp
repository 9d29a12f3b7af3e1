// The bytes the engine locks, seen from a handle of the operating system's own: they must be the
// ones the other FoxPro-family engines lock, or the two exclude nothing.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/dbf/fpt_file.h"
#include "tests/platform/dbf/dbf_test_util.h"

#ifdef _WIN32
#include "platform/win32/windows.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#endif

namespace {

// A handle opened without the engine. Probes take a shared lock, which an exclusive lock of
// another handle refuses and the engine's own open marks do not.
class RawHandle {
 public:
  explicit RawHandle(const std::string& path) {
#ifdef _WIN32
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
#else
    fd_ = ::open(path.c_str(), O_RDWR);
#endif
  }
  ~RawHandle() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
  }
  bool valid() const {
#ifdef _WIN32
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return fd_ >= 0;
#endif
  }
  bool lock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
#ifdef _WIN32
    OVERLAPPED ov{};
    ov.Offset = DWORD(offset);
    ov.OffsetHigh = DWORD(offset >> 32);
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(handle_, flags, 0, DWORD(length), DWORD(length >> 32), &ov) != 0;
#else
    return set(exclusive ? F_WRLCK : F_RDLCK, offset, length);
#endif
  }
  void unlock(std::uint64_t offset, std::uint64_t length) {
#ifdef _WIN32
    OVERLAPPED ov{};
    ov.Offset = DWORD(offset);
    ov.OffsetHigh = DWORD(offset >> 32);
    UnlockFileEx(handle_, 0, DWORD(length), DWORD(length >> 32), &ov);
#else
    set(F_UNLCK, offset, length);
#endif
  }
  // True when another handle holds the byte exclusively.
  bool held_elsewhere(std::uint64_t offset) {
    if (!lock(offset, 1, false)) return true;
    unlock(offset, 1);
    return false;
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  bool set(short type, std::uint64_t offset, std::uint64_t length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    return fcntl(fd_, F_OFD_SETLK, &fl) == 0;
  }
  int fd_ = -1;
#endif
};

// ID N(2) and NOMBRE C(12): a header of 98 bytes and records of 15.
std::string make_table(const testsupport::TempDir& dir, bool with_index) {
  std::string path = (dir / "BLOQUEOS.DBF").string();
  dbf::Workspace::create(path, {{"ID", 'N', 2, 0}, {"NOMBRE", 'C', 12, 0}});
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(false));
  dbf::Table& t = ws.current();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(t.append_blank());
    t.put("ID", xb::Value(i));
  }
  if (with_index) t.create_tag("ID", "ID");
  return path;
}

// That table in shared use, and a raw handle on it.
struct SharedTable {
  explicit SharedTable(bool with_index) : path(make_table(dir, with_index)), raw(path) {
    ws.use(path, dbftest::opening(true));
  }
  dbf::Table& table() { return ws.current(); }
  testsupport::TempDir dir;
  std::string path;
  RawHandle raw;
  dbf::Workspace ws;
};

TEST(LockBytesTest, RecordAndFileLocksSitWhereTheOtherEnginesLook) {
  struct Case {
    const char* what;
    bool with_index;
    std::function<bool(dbf::Table&)> take;
    std::vector<std::pair<std::uint64_t, bool>> bytes;  // offset, held
  } cases[] = {
      // With a structural index: the Visual FoxPro offsets, counted down from 0x7FFFFFFE.
      {"record 2, indexed", true, [](dbf::Table& t) { return t.rlock(2); },
       {{0x7FFFFFFC, true}, {0x7FFFFFFB, false}, {0x7FFFFFFD, false}, {0x7FFFFFFE, false}}},
      {"file, indexed", true, [](dbf::Table& t) { return t.flock(); },
       {{0x78000006, true}, {0x7FFFFFFE, true}, {0x78000005, false}, {0x7FFFFFFF, false}}},
      // Without one: 0x40000000 plus the record's place in the file.
      {"record 2, plain", false, [](dbf::Table& t) { return t.rlock(2); },
       {{0x40000000 + 98 + 15, true}, {0x40000000 + 98 + 14, false},
        {0x40000000 + 98 + 16, false}, {0x7FFFFFFC, false}}},
      // The header byte too, which keeps appends out as the indexed range does.
      {"file, plain", false, [](dbf::Table& t) { return t.flock(); },
       {{0x40000001, true}, {0x7FFFFFFD, true}, {0x40000000, true}, {0x7FFFFFFE, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedTable s(c.with_index);
    ASSERT_TRUE(s.raw.valid());
    for (const auto& [offset, held] : c.bytes) EXPECT_FALSE(s.raw.held_elsewhere(offset)) << offset;
    ASSERT_TRUE(c.take(s.table()));
    for (const auto& [offset, held] : c.bytes) EXPECT_EQ(s.raw.held_elsewhere(offset), held) << offset;
    s.table().unlock_all();
    for (const auto& [offset, held] : c.bytes) EXPECT_FALSE(s.raw.held_elsewhere(offset)) << offset;
  }
}

TEST(LockBytesTest, AppendWaitsForTheHeaderByte) {
  struct Case {
    const char* what;
    bool with_index;
    std::uint64_t held;
    bool appends;
  } cases[] = {
      {"indexed, header byte", true, 0x7FFFFFFE, false},
      {"indexed, other scheme's header byte", true, 0x40000000, true},
      {"plain, header byte", false, 0x40000000, false},
      {"plain, other scheme's header byte", false, 0x7FFFFFFE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedTable s(c.with_index);
    ASSERT_TRUE(s.raw.lock(c.held, 1, true));
    EXPECT_EQ(s.table().append_blank(), c.appends);
    s.table().unlock_all();
    s.raw.unlock(c.held, 1);
    EXPECT_EQ(s.table().record_count(), c.appends ? 4u : 3u);
  }
}

TEST(LockBytesTest, MemoAllocationTakesTheMemoFilesFirstByte) {
  struct Case {
    const char* what;
    std::uint64_t held;
    bool allocates;
  } cases[] = {
      {"first byte", 0, false},
      {"the table's header byte", 0x7FFFFFFE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    std::string path = (dir / "NOTAS.FPT").string();
    dbf::FptFile::create(path);
    dbf::FptFile fpt;
    fpt.open(path, true, false);
    std::uint32_t first = fpt.write(0, "primera");
    fpt.close();
    RawHandle raw(path);
    ASSERT_TRUE(raw.valid());
    ASSERT_TRUE(raw.lock(c.held, 1, true));
    // Opening and reading need no allocation, whoever allocates meanwhile.
    fpt.open(path, true, false);
    EXPECT_EQ(fpt.read(first), "primera");
    try {
      std::uint32_t block = fpt.write(0, "segunda");
      EXPECT_TRUE(c.allocates);
      EXPECT_EQ(fpt.read(block), "segunda");
    } catch (const xb::Error& e) {
      EXPECT_FALSE(c.allocates) << e.what();
      EXPECT_EQ(e.gen_code, xb::EG_LOCK) << e.what();
      EXPECT_EQ(e.filename, path);
    }
    raw.unlock(c.held, 1);
  }
}

}  // namespace
