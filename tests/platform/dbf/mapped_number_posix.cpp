// A number in a file's first page read through the mapping the engine keeps of it: it follows
// every write, this program's and another's, costs no call to the system, and a file cut short
// under it reads short instead of ending the program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dbf/os.h"
#include "tests/support/temp_dir.h"

namespace {

bool on_local_file_system(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL: case 0x58465342UL: case 0x9123683EUL: case 0x01021994UL: case 0xF2F52010UL:
      return true;
    default:
      return false;
  }
}

// A page of n bytes with value at offset 8, little-endian.
std::vector<std::uint8_t> page_with(std::uint32_t value, std::size_t n = 1024) {
  std::vector<std::uint8_t> bytes(n, 0xAA);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = std::uint8_t(value >> (8 * i));
  return bytes;
}

void put_number(dbf::os::File& f, std::uint32_t value) {
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(value >> (8 * i));
  ASSERT_TRUE(f.write_at(8, bytes, 4));
}

TEST(MappedNumberTest, FollowsEveryWriteAndAFileCutShortReadsShort) {
  testsupport::TempDir dir;
  const std::string path = (dir / "LIBROS.CDX").string();
  {
    dbf::os::File maker;
    ASSERT_EQ(maker.create(path), 0);
    std::vector<std::uint8_t> bytes = page_with(7);
    ASSERT_TRUE(maker.write_at(0, bytes.data(), bytes.size()));
  }
  dbf::os::File reader, writer;
  ASSERT_EQ(reader.open_shared(path), 0);
  ASSERT_EQ(writer.open_shared(path), 0);
  std::uint32_t value = 0;
  ASSERT_TRUE(reader.read_le32(8, value));
  EXPECT_EQ(value, 7u);

  // Another handle's writes, and then another process's.
  const std::uint64_t reads_before = dbf::os::call_counts().reads;
  for (std::uint32_t v : {8u, 0x01020304u, 9u}) {
    put_number(writer, v);
    ASSERT_TRUE(reader.read_le32(8, value));
    EXPECT_EQ(value, v);
  }
  if (on_local_file_system(path)) {
    EXPECT_EQ(dbf::os::call_counts().reads, reads_before) << "the number was read with a call";
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dbf::os::File other;
    std::uint8_t bytes[4] = {0x39, 0x30, 0, 0};  // 12345
    ::_exit(other.open_shared(path) == 0 && other.write_at(8, bytes, 4) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(reader.read_le32(8, value));
  EXPECT_EQ(value, 12345u);

  // Cut to nothing (the mapped page lies past the end), then shorter than the number, then
  // written again; a zero stored is a zero read.
  ASSERT_TRUE(writer.truncate(0));
  EXPECT_FALSE(reader.read_le32(8, value));
  ASSERT_TRUE(writer.write_at(0, "0123456", 6));
  EXPECT_FALSE(reader.read_le32(8, value));
  std::vector<std::uint8_t> again = page_with(42, 20);
  ASSERT_TRUE(writer.write_at(0, again.data(), again.size()));
  ASSERT_TRUE(reader.read_le32(8, value));
  EXPECT_EQ(value, 42u);
  put_number(writer, 0);
  value = 5;
  ASSERT_TRUE(reader.read_le32(8, value));
  EXPECT_EQ(value, 0u);
}

// The engine catches only the faults of its own reads: any other still ends the program, as it
// would without the engine (or goes to the handler there was before, as the sanitizers' does).
TEST(MappedNumberTest, AFaultElsewhereStillEndsTheProgram) {
  testsupport::TempDir dir;
  const std::string path = (dir / "VACIO.CDX").string();
  dbf::os::File empty;
  ASSERT_EQ(empty.create(path), 0);
  std::uint32_t value = 0;
  EXPECT_FALSE(empty.read_le32(8, value));  // the engine's handler is in place from here
  auto touch_past_the_end = [&] {
    ::alarm(10);  // a fault swallowed would fault again for ever
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, ::open(path.c_str(), O_RDONLY), 0);
    if (page == MAP_FAILED) std::_Exit(3);
    volatile const char* p = static_cast<const char*>(page);
    (void)*p;
    std::_Exit(0);
  };
  auto ended_by_the_fault = [](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
  EXPECT_EXIT(touch_past_the_end(), ended_by_the_fault, "");
}

}  // namespace
