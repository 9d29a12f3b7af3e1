// Copies with substitutions replace their target only with a complete copy.

#include "core/data/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/data/mail_queue.h"
#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"

namespace {

class TextFilesTest : public testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir_.path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Files in the folder, the copies' half-written files included.
  int files() const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++n;
    return n;
  }
  testsupport::TempDir dir_;
};

using Copy = std::function<int(const std::string& source, const std::string& target)>;

struct CopyCase {
  const char* name;
  Copy copy;
  std::string expected;  // the text "a;b;XHOTEL" becomes
};

const CopyCase kCopies[] = {
    {"CLEAN_TXT_FILE", [](const std::string& s, const std::string& t) {
       return CLEAN_TXT_FILE(s, t, ";");
     }, "abXHOTEL"},
    {"TRANS_FILE", [](const std::string& s, const std::string& t) {
       return TRANS_FILE(s, t, {{"XHOTEL", "Demo"}});
     }, "a;b;Demo"},
};

// A file copied onto itself: the old copy truncated its source before reading it.
TEST_F(TextFilesTest, CopyOntoItsSource) {
  for (const auto& c : kCopies) {
    SCOPED_TRACE(c.name);
    const std::string f = file("same.txt", "a;b;XHOTEL");
    EXPECT_EQ(c.copy(f, f), 0);
    EXPECT_EQ(read(f), c.expected);
    EXPECT_EQ(files(), 1);
  }
}

// A target that cannot be replaced (another program holds it open without letting it be
// renamed) keeps its text; the half-made copy goes.
TEST_F(TextFilesTest, TargetKeptWhenItCannotBeReplaced) {
  for (const auto& c : kCopies) {
    SCOPED_TRACE(c.name);
    const std::string source = file("in.txt", "a;b;XHOTEL");
    const std::string target = file("out.txt", "anterior");
    const HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(c.copy(source, target), 1);
    CloseHandle(held);
    EXPECT_EQ(read(target), "anterior");
    EXPECT_EQ(files(), 2);
    EXPECT_EQ(c.copy(source, target), 0);
    EXPECT_EQ(read(target), c.expected);
  }
}

}  // namespace
