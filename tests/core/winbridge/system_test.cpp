#include "core/winbridge/system.h"
#include "core/winbridge/packing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

using xb::Value;

TEST(SystemProfilesTest, WrittenAndReadBack) {
  testsupport::TempDir dir;
  const std::string ini = (dir / "KORVANEL.INI").string();
  EXPECT_TRUE(wb::WRITEPVPROFSTRING("LAST_NEG", "NEGOCIO", "01", ini));
  EXPECT_TRUE(wb::WRITEPVPROFSTRING("LAST_NEG", "CAJA", "7", ini));
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "NEGOCIO", "", ini), "01");
  EXPECT_EQ(wb::GETPVPROFINT("LAST_NEG", "CAJA", 0, ini), 7);
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "FALTA", "", ini), "");
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "FALTA", Value(), ini), "");
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "FALTA", "def", ini), "def");
  // No key: the section's key names, each ended by a zero byte.
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", Value(), "", ini), std::string("NEGOCIO\0CAJA\0", 13));
  // A value that is not text deletes the key; a key that is not text the section.
  EXPECT_TRUE(wb::WRITEPVPROFSTRING("LAST_NEG", "CAJA", Value(), ini));
  EXPECT_EQ(wb::GETPVPROFINT("LAST_NEG", "CAJA", -1, ini), -1);
  EXPECT_TRUE(wb::WRITEPVPROFSTRING("LAST_NEG", Value(), Value(), ini));
  EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "NEGOCIO", "", ini), "");
}

// A line break in a section, key or value would start a section or key of its own: such an
// entry is refused and the file stays as it was.
TEST(SystemProfilesTest, LineBreaksNeverMakeSectionsOrKeys) {
  testsupport::TempDir dir;
  const std::string ini = (dir / "prueba.ini").string();
  ASSERT_TRUE(wb::WRITEPVPROFSTRING("LAST_NEG", "NEGOCIO", "01", ini));
  struct Case {
    const char* name;
    Value section, key, value;
  };
  const Case cases[] = {
      {"value with CR LF and a section", "LAST_NEG", "NEGOCIO", "02\r\n[ADMIN]\r\nCLAVE=1"},
      {"value with LF only", "LAST_NEG", "NEGOCIO", "02\n[ADMIN]"},
      {"value with CR only", "LAST_NEG", "NEGOCIO", "02\r[ADMIN]"},
      {"key with a line break", "LAST_NEG", "X\r\n[ADMIN]\r\nCLAVE", "1"},
      {"section with a line break", "LAST_NEG]\r\n[ADMIN", "CLAVE", "1"},
      {"key to delete with a line break", "LAST_NEG", "NEGOCIO\n[ADMIN]", Value()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(wb::WRITEPVPROFSTRING(c.section, c.key, c.value, ini));
    EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", "NEGOCIO", "", ini), "01");
    EXPECT_EQ(wb::GETPVPROFSTRING(Value(), Value(), "", ini), std::string("LAST_NEG\0", 9)) << "no other section";
    EXPECT_EQ(wb::GETPVPROFSTRING("LAST_NEG", Value(), "", ini), std::string("NEGOCIO\0", 8)) << "no other key";
  }
}

TEST(SystemClipboardTest, TextSetAndGot) {
  HWND owner = wbtest::make_window();
  ASSERT_TRUE(wb::OPENCLIPBOARD(wbtest::handle_of(owner)));
  ASSERT_TRUE(wb::EMPTYCLIPBOARD());
  EXPECT_NE(wb::SETCLIPBDATA(CF_TEXT, "abc"), 0u);
  ASSERT_TRUE(wb::CLOSECLIPBOARD());
  ASSERT_TRUE(wb::OPENCLIPBOARD(wbtest::handle_of(owner)));
  EXPECT_TRUE(wb::ISCLIPBFORMATAVAILABLE(CF_TEXT));
  EXPECT_EQ(wb::GETCLIPBDATA(CF_TEXT).text(), "abc");
  wb::EMPTYCLIPBOARD();
  EXPECT_EQ(wb::GETCLIPBDATA(CF_TEXT).text(), "");
  wb::CLOSECLIPBOARD();
  DestroyWindow(owner);
}

class SystemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source = (dir / "origen.dbf").string();
    target = (dir / "copia.dbf").string();
    std::ofstream(source) << "datos";
    // Back-date the source so a kept time differs from the current one.
    HANDLE f = CreateFileA(source.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME old{};
    SYSTEMTIME st{2001, 2, 0, 3, 4, 5, 6, 0};
    SystemTimeToFileTime(&st, &old);
    SetFileTime(f, &old, &old, &old);
    CloseHandle(f);
  }
  static std::uint64_t write_time(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return (std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  }
  testsupport::TempDir dir;
  std::string source, target;
};

TEST_F(SystemFilesTest, CopyCodes) {
  const std::string missing = (dir / "falta.dbf").string();
  EXPECT_EQ(wb::COPYFILE(missing, target, Value(), true), -2);
  EXPECT_EQ(wb::COPYFILE(missing, target), -5);

  EXPECT_EQ(wb::COPYFILE(source, target, Value(), true), 0);
  EXPECT_EQ(write_time(target), write_time(source));

  std::ofstream(target) << "otro";
  EXPECT_EQ(wb::COPYFILE(source, target), -5);  // fails when the target exists
  std::ifstream kept(target);
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "otro");
  kept.close();

  EXPECT_EQ(wb::COPYFILE(source, target, false), 0);
  EXPECT_GT(write_time(target), write_time(source));  // stamped with the current time

  EXPECT_EQ(wb::REMOVEFILE(target), 0);
  EXPECT_EQ(wb::REMOVEFILE(target), -1);
}

TEST_F(SystemFilesTest, CurrentPathAndDirectories) {
  const std::string before = wb::CURRENTPATH();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back(), '\\');
  ASSERT_TRUE(wb::CHECKDIR("C:\\"));
  EXPECT_EQ(wb::CURRENTPATH(), "C:\\");
  const std::string sub = (dir / "TEMP").string();
  EXPECT_TRUE(wb::_CREATEDIRECTORY(sub));
  EXPECT_TRUE(wb::CHANGEDIR(sub));
  EXPECT_EQ(wb::CURRENTPATH(), sub + "\\");
  EXPECT_FALSE(wb::CHECKDIR((dir / "no existe").string()));
  wb::CHECKDIR(before);
  const std::string temp = wb::GETTEMPFILENAME(0, "BAN", 0);
  EXPECT_FALSE(temp.empty());
  DeleteFileA(temp.c_str());
}

TEST(SystemMachineTest, NamesAndFacts) {
  EXPECT_TRUE(wb::ENOUGHSPACE(3));
  const std::string user = wb::GETUSERNAME_EX();
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(user.back(), '\0');
  EXPECT_FALSE(wb::GETCOMPUTERNAME().empty());
  EXPECT_EQ(wb::GETMODFILENAME().substr(wb::GETMODFILENAME().size() - 18), "test_winbridge.exe");
  Value info = Value::new_array(5);
  EXPECT_TRUE(wb::GETVEREX(info));
  EXPECT_GE(info[1].number(), 5);
  EXPECT_EQ(wb::OEMTOANSI(Value()), " ");
  EXPECT_EQ(wb::ANSITOOEM("abc"), "abc");
}

// Wine takes the logon name from WINEUSERNAME in the program's environment at each call; the
// test sets it for the duration of one case and puts the old value back.
class LogonName {
 public:
  explicit LogonName(const std::string& name) {
    char old[512] = {};
    had_ = GetEnvironmentVariableA("WINEUSERNAME", old, sizeof old) > 0;
    old_ = old;
    SetEnvironmentVariableA("WINEUSERNAME", name.c_str());
  }
  ~LogonName() { SetEnvironmentVariableA("WINEUSERNAME", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_;
  std::string old_;
};

// The name comes with its zero byte while it fits 16 bytes; a longer one gives "".
TEST(SystemMachineTest, UserNameFitsSixteenBytesOrIsEmpty) {
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"ana", std::string("ana\0", 4)},
      {"supervisor12345", std::string("supervisor12345\0", 16)},  // 15 characters
      {"supervisor123456", ""},                                    // 16 characters
      {std::string(40, 'u'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogonName logon(c.name);
    EXPECT_EQ(wb::GETUSERNAME_EX(), c.expected);
  }
}

TEST(SystemMemoryTest, ShareableBlockForAListBox) {
  Value size = 32768, handle = 0;
  const auto high = wb::CREATEPVHEAP(size, handle);
  EXPECT_EQ(size.number(), 32768);
  ASSERT_NE(handle.number(), 0);
  const auto address = wb::GLOBALLOCK(wb::to_handle(handle));
  EXPECT_EQ(std::int32_t(address >> 16), high);
  EXPECT_EQ(wb::GUX_PEEK(address, 4), std::string(4, '\0'));  // zero-filled
  wb::GLOBALUNLOCK(wb::to_handle(handle));
  wb::GLOBALUNLOCK(wb::to_handle(handle));
  EXPECT_EQ(wb::GLOBALFREE(wb::to_handle(handle)), 0u);
}

// Which program a command line started: the path the marker program wrote into `out`, ""
// when none wrote within the bound (generous: a program start under Wine on a loaded machine
// can take many seconds). The file appears whole under its name, but the rename's handle may
// still hold it for a moment, so a failed or empty read is tried again.
std::string program_that_ran(const std::filesystem::path& out) {
  std::string ran;
  testsupport::pump_until(
      [&] {
        std::ifstream in(out, std::ios::binary);
        ran.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !ran.empty();
      },
      std::chrono::seconds(60));
  return ran;
}

// Closes the box that refuses a command line as soon as it shows, and counts it.
int refusals_seen = 0;
void CALLBACK close_refusal(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND box = wbtest::own_window_titled("Error")) {
    ++refusals_seen;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
}

// A program planted where a careless lookup would find it first never runs in place of the
// one meant: not for an unquoted path with blanks, not from the current folder.
TEST(SystemProgramsTest, PlantedProgramsNeverStandIn) {
  testsupport::TempDir dir;
  const std::string marker = wbtest::program_dir() + "wbmark.exe";
  const std::string folder = (dir / "Hot Folder").string();
  const std::string meant = folder + "\\target.exe";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(marker.c_str(), meant.c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(marker.c_str(), (dir / "Hot.exe").string().c_str(), FALSE));
  ASSERT_TRUE(CreateDirectoryA((dir / "cwd").string().c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(marker.c_str(), (dir / "cwd" / "solo_aqui.exe").string().c_str(), FALSE));

  struct Case {
    const char* name;
    std::string command;  // the output file's path follows as the last argument
    std::string runs;     // "" when nothing may start
  };
  const Case cases[] = {
      {"unquoted path with a blank", meant, meant},
      {"quoted path with a blank", "\"" + meant + "\"", meant},
      {"bare name found only in the current folder", "solo_aqui.exe", ""},
      {"missing quoted program", "\"C:\\no\\existe.exe\"", ""},
  };
  const std::string cwd_before = wb::CURRENTPATH();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = dir / ("ran" + std::to_string(n++) + ".txt");
    wb::CHECKDIR((dir / "cwd").string());
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &close_refusal);
    const std::uint32_t started = wb::WINEXEC(c.command + " " + out.string(), 0);
    KillTimer(nullptr, timer);
    wb::CHECKDIR(cwd_before);
    if (c.runs.empty()) {
      EXPECT_LE(started, 31u);
      continue;
    }
    EXPECT_GT(started, 31u);
    EXPECT_EQ(program_that_ran(out), c.runs);
  }
  EXPECT_LE(wb::WINEXEC("", 0), 31u);
}

// When the program an unquoted line names is missing, the line is refused with a message; the
// program planted where its first words would name one never starts instead.
TEST(SystemProgramsTest, MissingProgramIsRefusedNotReplaced) {
  testsupport::TempDir dir;
  const std::string marker = wbtest::program_dir() + "wbmark.exe";
  const std::string folder = (dir / "Hot Folder").string();
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(marker.c_str(), (dir / "Hot.exe").string().c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(marker.c_str(), (dir / "Hot Folder" / "otro.exe").string().c_str(), FALSE));
  struct Case {
    const char* name;
    std::string command;  // the output file's path follows as the last argument
  };
  const Case cases[] = {
      {"missing program with its extension", folder + "\\target.exe"},
      {"missing program without an extension", folder + "\\target"},
      {"a program named again among the arguments", folder + "\\target.exe " + folder + "\\otro.exe"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = dir / ("ran" + std::to_string(n++) + ".txt");
    refusals_seen = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &close_refusal);
    const std::uint32_t started = wb::WINEXEC(c.command + " " + out.string(), 0);
    KillTimer(nullptr, timer);
    EXPECT_LE(started, 31u);
    EXPECT_EQ(refusals_seen, 1);
  }
}

}  // namespace
