/*
 * Checks how functions in DLLs are declared and found: type names become numeric codes, a library
 * and function name become a text descriptor that wb::CALLDLL can run, and a bare library name
 * becomes a loaded module. A data::MessageRecorder is created just before a call expected to
 * complain, so the test can assert both the number of messages and their wording.
 */
#include "core/framework/dllcall.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/data/messages.h"
#include "core/winbridge/calldll.h"
#include "platform/win32/windows.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DllCallTest, ParameterTypeCodes) {
  struct Case {
    const char* type;
    int code;
  };
  // Case and surrounding blanks do not matter, as "  Long " gives 45 just like "long". Several
  // names may share a code, such as int and UINT with 40. An empty type gives 0, the same answer
  // as an unknown one.
  const Case cases[] = {
      {"LPSTR", 44}, {"long", 45},  {"double", 80}, {"float", 49},  {"BYTE", 10},   {"int", 40},
      {"UINT", 40},  {"WORD", 20},  {"BOOL", 41},   {"HWND", 42},   {"char**", 1},  {"char*", 43},
      {"string", 43}, {"LPVOID", 44}, {"ULONG", 45}, {"DWORD", 46},  {"ptr", 47},    {"void", 48},
      {"  Long ", 45}, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(fw::GETPARAMTYPE(c.type), c.code);
  }
  data::MessageRecorder boxes;
  EXPECT_EQ(fw::GETPARAMTYPE("quad"), 0);
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "The type quad is not supported");
  EXPECT_EQ(boxes.messages()[0].title, "Developers info");
}

TEST(DllCallTest, DescriptorCallsASystemFunction) {
  const xb::Value d = fw::GETPROCADDRESS(xb::Value("kernel32.dll"), "GetCurrentProcessId", "Pascal",
                                         "DWORD", "");
  ASSERT_TRUE(d.is_text());
  // The direct call runs in the same process, so both ways must give the same id.
  EXPECT_EQ(wb::to_uint32(wb::CALLDLL(d)), GetCurrentProcessId());
  data::MessageRecorder boxes;
  // "int[16]" declares sixteen parameters at once, one over the limit, so the result is nil
  // instead of a descriptor.
  EXPECT_TRUE(fw::GETPROCADDRESS(xb::Value("kernel32.dll"), "lstrlenA", "", "int", "int[16]").is_nil());
  ASSERT_EQ(boxes.messages().size(), 1u);
  EXPECT_EQ(boxes.messages()[0].text, "Sorry, only 15 parameters are supported by CallDLL");
}

// A bare name is the system folder's library, never one in the current folder.
TEST(DllCallTest, LibrariesByFullPath) {
  char system_dir[MAX_PATH];
  GetSystemDirectoryA(system_dir, MAX_PATH);
  const wb::Handle kernel = fw::LOAD_LIBRARY("kernel32.dll");
  ASSERT_NE(kernel, 0u);
  char loaded[MAX_PATH];
  GetModuleFileNameA(reinterpret_cast<HMODULE>(std::uintptr_t(kernel)), loaded, MAX_PATH);
  EXPECT_EQ(std::filesystem::path(loaded).parent_path(), std::filesystem::path(system_dir));

  testsupport::TempDir dir;
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const auto module_dll = std::filesystem::path(program).parent_path() / "BLINTEP32.DLL";
  // The copy is a genuine DLL under a new name, so a failure to load it points to where it was
  // looked for and not to a broken file.
  std::filesystem::copy_file(module_dll, dir.path() / "planted.dll");
  char previous[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA(dir.path().string().c_str());
  EXPECT_EQ(fw::LOAD_LIBRARY("planted.dll"), 0u);
  // The current folder belongs to the whole process and Windows will not remove a folder in use as
  // one, so it is put back before dir is destroyed.
  SetCurrentDirectoryA(previous);
}

}  // namespace
