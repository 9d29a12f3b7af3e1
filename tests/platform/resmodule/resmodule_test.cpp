// The resource module as the framework finds it: a data file beside the program.
#include "platform/resmodule/module.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows.h"

namespace {

// FALSE leaves each message to the dialog manager's default handling, so what the test window
// holds comes from its template alone.
INT_PTR CALLBACK no_handling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class ResModuleTest : public ::testing::Test {
 protected:
  // Builds the module's path from the running program's own: "C:\T\x.exe" is cut after the last
  // backslash to "C:\T\", then the file name is added. A path without a backslash gives npos, and
  // npos + 1 is 0, which leaves the bare file name.
  void SetUp() override {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    p = p.substr(0, p.find_last_of('\\') + 1) + resmodule::kFileName;
    // Loaded as data, the module runs no code of its own, while the resource calls can still read
    // it.
    module_ = LoadLibraryExA(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << p;
  }
  void TearDown() override { FreeLibrary(module_); }
  HMODULE module_ = nullptr;
};

TEST_F(ResModuleTest, EveryStringTheFrameworkReads) {
  const unsigned ids[] = {105, 106, 108, 111, 112, 113, 114, 115, 122, 123, 207,
                          208, 209, 211, 212, 213, 214, 216, 217, 218, 222};
  for (unsigned id : ids) {
    SCOPED_TRACE(id);
    char text[512];
    // LoadStringA returns the number of characters copied and 0 for a missing id, so one check
    // covers both missing and empty strings.
    EXPECT_GT(LoadStringA(module_, id, text, sizeof text), 0);
  }
  char text[64];
  ASSERT_GT(LoadStringA(module_, resmodule::kReady, text, sizeof text), 0);
  EXPECT_STREQ(text, "Listo");
  ASSERT_GT(LoadStringA(module_, resmodule::kCapsLock, text, sizeof text), 0);
  EXPECT_STREQ(text, "MAYÚS");  // code page 1252
}

TEST_F(ResModuleTest, IconCursorsAndDialogs) {
  struct Case {
    const char* name;
    LPCSTR type;
  };
  const Case cases[] = {
      {"STDICON", MAKEINTRESOURCEA(14)},   {"HAND", MAKEINTRESOURCEA(12)},
      {"Drop", MAKEINTRESOURCEA(12)},      {"NoDrop", MAKEINTRESOURCEA(12)},
      {"SpaltenDlg", MAKEINTRESOURCEA(5)}, {"SpaltenDlg32", MAKEINTRESOURCEA(5)},
      {"NTXWIN", MAKEINTRESOURCEA(5)},     {"NTXWIN32", MAKEINTRESOURCEA(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(FindResourceA(module_, c.name, c.type), nullptr);
  }
  HICON icon = static_cast<HICON>(LoadImageA(module_, "STDICON", IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(icon, nullptr);
  // The icon was loaded without LR_SHARED, so the test owns it. EXPECT_NE lets the test go on
  // after a failure, hence the check for null.
  if (icon) DestroyIcon(icon);
  HCURSOR hand = static_cast<HCURSOR>(LoadImageA(module_, "HAND", IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  EXPECT_NE(hand, nullptr);
  if (hand) DestroyCursor(hand);
}

// The column chooser opens from the module's template with its controls.
TEST_F(ResModuleTest, ColumnChooserTemplateHasItsControls) {
  HWND dlg = CreateDialogParamA(module_, "SpaltenDlg", nullptr, &no_handling, 0);
  ASSERT_NE(dlg, nullptr);
  for (int id : {101, 102, 103, 104, 105, 106, 1, 112, 113}) {
    SCOPED_TRACE(id);
    EXPECT_NE(GetDlgItem(dlg, id), nullptr);
  }
  DestroyWindow(dlg);
}

}  // namespace
