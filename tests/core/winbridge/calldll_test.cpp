#include "core/winbridge/calldll.h"
#include "core/winbridge/system.h"

#include <gtest/gtest.h>

#include "tests/core/winbridge/test_helpers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

using xb::Value;

class CallDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = wb::LOADLIBRARY(wbtest::program_dir() + "wbtestfns.dll");
    ASSERT_NE(module, 0u);
  }
  void TearDown() override { wb::FREELIBRARY(module); }
  Value describe(const char* name, bool std_call, int ret, std::vector<Value> types) {
    return wb::_GETPROCADDRESS(module, name, std_call, ret, types);
  }
  wb::Handle module = 0;
};

TEST_F(CallDllTest, BothConventionsReceiveArgumentsInOrder) {
  const Value std_call = describe("digits_std", true, 40, {40, 40});
  const Value c_call = describe("digits_c", false, 40, {Value::new_array({40, 40})});
  ASSERT_TRUE(std_call.is_text());
  ASSERT_TRUE(c_call.is_text());
  // The address in the target's width, three bytes, the two codes and the two unused bytes.
  EXPECT_EQ(std_call.text().size(), sizeof(void*) + 3u + 2u + 2u);
  // Many calls in a row: a stack left unbalanced would not survive them.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(wb::CALLDLL(std_call, 3, 4).number(), 34);
    ASSERT_EQ(wb::CALLDLL(c_call, 5, 6).number(), 56);
  }
}

TEST_F(CallDllTest, LongByReferenceIsWrittenBack) {
  const Value d = describe("put_seven", true, 40, {45});
  Value n = 3;
  EXPECT_EQ(wb::CALLDLL(d, wb::ref(n)).number(), 3);
  EXPECT_EQ(n.number(), 7);
}

// Code 45 reads the 32 bits as signed, 46 and 47 as unsigned, both for the value a by-reference
// long gets back and for the return value.
TEST_F(CallDllTest, LongCodesReadSignedOrUnsigned) {
  struct Case {
    int code;
    double expected;
  };
  const Case cases[] = {{45, -1}, {46, 4294967295.0}, {47, 4294967295.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Value n = 0;
    EXPECT_EQ(wb::CALLDLL(describe("put_minus_one", true, c.code, {c.code}), wb::ref(n)).number(), c.expected);
    EXPECT_EQ(n.number(), c.expected);
  }
}

TEST_F(CallDllTest, DoublesTextsLogicalsAndWords) {
  EXPECT_EQ(wb::CALLDLL(describe("scale_std", true, 80, {80, 40}), 2.25, 4).number(), 9.0);
  EXPECT_EQ(wb::CALLDLL(describe("half_c", false, 80, {40, 80}), 1, 5.0).number(), 3.5);
  EXPECT_EQ(wb::CALLDLL(describe("echo_c", false, 43, {43}), "Banco").text(), "<Banco>");
  EXPECT_EQ(wb::CALLDLL(describe("is_true", true, 40, {41}), true).number(), 5);
  EXPECT_EQ(wb::CALLDLL(describe("word_then_int", true, 40, {10, 40}), 12, 34).number(), 12034);
}

// A function that returns a double, described with another return type, leaves its result on
// the x87 stack; more such calls than the stack has registers would make every later sum NaN.
TEST_F(CallDllTest, MisdescribedReturnLeavesTheFloatStackEmpty) {
  struct Case {
    const char* name;
    int return_code;
  };
  const Case cases[] = {{"as a long", 40}, {"as a logical", 41}, {"as a word", 10}, {"as nothing", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value d = describe("half_c", false, c.return_code, {40, 80});
    for (int i = 0; i < 9; ++i) wb::CALLDLL(d, 1, 5.0);
    volatile double a = 0.5, b = 0.25;
    EXPECT_EQ(a + b, 0.75);
    // A well-described call still gets its result.
    EXPECT_EQ(wb::CALLDLL(describe("half_c", false, 80, {40, 80}), 1, 5.0).number(), 3.5);
  }
}

// Past the arguments that travel in registers (four on x64), integers and doubles mixed, and
// doubles through a variable argument list.
TEST_F(CallDllTest, ManyAndVariadicArgumentsArriveInOrder) {
  const Value mixed = describe("six_mixed", false, 80, {40, 80, 40, 80, 40, 80});
  EXPECT_EQ(wb::CALLDLL(mixed, 1, 2.0, 3, 4.0, 5, 6.0).number(), 654321.0);
  const Value variadic = describe("sum_doubles", false, 80, {40, 80, 80, 80, 80, 80});
  EXPECT_EQ(wb::CALLDLL(variadic, 5, 0.5, 1.25, 2.0, 4.0, 8.0).number(), 15.75);
}

// A handle (42) and a pointer (47) keep every bit of the target's width both ways (on i686 a
// returned handle reads its 32 bits signed, as it always has, so the value stays below 2^31).
TEST_F(CallDllTest, HandlesAndPointersKeepTheTargetsWidth) {
  const double wide = sizeof(void*) == 8 ? 0x123456789ABC : 0x789ABCDE;
  for (int code : {42, 47}) {
    SCOPED_TRACE(code);
    const Value d = describe("same_pointer", true, code, {code});
    EXPECT_EQ(wb::CALLDLL(d, wide).number(), wide);
  }
}

// A call described with fewer arguments than the function takes (a callee that removes its
// own arguments then takes more than were given): the stack comes back where it was, so the
// caller's frame and later calls are intact.
TEST_F(CallDllTest, CallWithTooFewArgumentsLeavesTheStackAsItWas) {
  const Value short_of_four = describe("six_ints", true, 40, {40, 40});
  volatile int guard = 12345;
  for (int i = 0; i < 1000; ++i) wb::CALLDLL(short_of_four, 1, 2);
  EXPECT_EQ(guard, 12345);
  EXPECT_EQ(wb::CALLDLL(describe("six_ints", true, 40, {40, 40, 40, 40, 40, 40}), 1, 2, 3, 4, 5, 6).number(), 21);
}

TEST_F(CallDllTest, MissingFunctionsAndAddressZeroAreNotCalled) {
  EXPECT_TRUE(describe("no_such_function", true, 40, {}).is_nil());
  const std::string zero_address = std::string(sizeof(void*), '\0') + "\x01\x28\x00" + std::string(2, '\0');
  EXPECT_TRUE(wb::CALLDLL(Value(zero_address)).is_nil());
  EXPECT_TRUE(wb::CALLDLL(Value("short")).is_nil());
}

// Closes the "Developers info" box as soon as it shows.
void CALLBACK close_developers_info(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND box = wbtest::own_window_titled("Developers info")) PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST_F(CallDllTest, UnsupportedTypeIsReportedAndNotCalled) {
  const Value d = describe("put_seven", true, 40, {49});
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &close_developers_info);
  Value n = 3;
  EXPECT_TRUE(wb::CALLDLL(d, wb::ref(n)).is_nil());
  KillTimer(nullptr, timer);
  EXPECT_EQ(n.number(), 3);
}

TEST(CallDllLibraryLoadingTest, BareNamesComeFromTheSystemFolderOnly) {
  EXPECT_NE(wb::LOADLIBRARY("gdi32.dll"), 0u);
  // The test DLL lies beside the program (and the current folder may be there too): only
  // its full path loads it.
  EXPECT_EQ(wb::LOADLIBRARY("wbtestfns.dll"), 0u);
  EXPECT_EQ(wb::LOADLIBRARY(".\\wbtestfns.dll"), 0u);
}

// A library loaded by its full path takes its own dependency only from its folder (or the
// system folder): a copy planted in the current folder or on PATH is never loaded.
TEST(CallDllLibraryLoadingTest, DependenciesComeOnlyFromTheLibrarysFolder) {
  struct Case {
    const char* name;
    const char* dependency_in;  // sub-folder of the case's folder that holds wbdep.dll
    bool loads;
  };
  // The loading case last: a dependency once loaded would be found by name by the others.
  const Case cases[] = {
      {"dependency only in the current folder", "cwd", false},
      {"dependency only on PATH", "path", false},
      {"dependency beside the library", "lib", true},
  };
  const std::string deps = wbtest::program_dir() + "deps\\";
  const std::string cwd_before = wb::CURRENTPATH();
  char path_before[32767] = {};
  GetEnvironmentVariableA("PATH", path_before, sizeof path_before);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(GetModuleHandleA("wbdep.dll"), nullptr);
    testsupport::TempDir dir;
    for (const char* sub : {"lib", "cwd", "path"}) CreateDirectoryA((dir / sub).string().c_str(), nullptr);
    const std::string library = (dir / "lib" / "wbdepuser.dll").string();
    ASSERT_TRUE(CopyFileA((deps + "wbdepuser.dll").c_str(), library.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((deps + "wbdep.dll").c_str(),
                          (dir / c.dependency_in / "wbdep.dll").string().c_str(), FALSE));
    wb::CHECKDIR((dir / "cwd").string());
    SetEnvironmentVariableA("PATH", ((dir / "path").string() + ";" + path_before).c_str());

    const wb::Handle module = wb::LOADLIBRARY(library);
    wb::CHECKDIR(cwd_before);
    SetEnvironmentVariableA("PATH", path_before);
    EXPECT_EQ(module != 0, c.loads);
    if (module) {
      const Value d = wb::_GETPROCADDRESS(module, "wbdepuser_answer", false, 40, {});
      EXPECT_EQ(wb::CALLDLL(d).number(), 42);
      wb::FREELIBRARY(module);
    }
  }
}

}  // namespace
