/*
 * Checks that a user's settings file is chosen at login and that what the column chooser saves
 * comes back for that user alone. The login sets a process-wide file name, the chooser writes its
 * result to that file, and the test reads the keys back after a simulated restart. That name
 * outlives a test, so the fixture saves and restores it. A separate test checks how company and
 * user names become a path, without opening a frame.
 */
#include "app/shell/user_settings.h"

#include <fstream>
#include <string>
#include <vector>

#include "core/framework/app.h"
#include "core/framework/column_chooser.h"
#include "core/framework/inifiles.h"
#include "tests/app/shell/shell_fixture.h"

namespace {

using Column = fw::ChooserGrid::Column;

// A grid of three columns as the column chooser sees it.
class ChequeGrid : public fw::ChooserGrid {
 public:
  // An invisible window without a parent; it merely gives the chooser a valid handle.
  ChequeGrid() {
    list_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~ChequeGrid() override { DestroyWindow(list_); }
  std::vector<Column> initial_columns() const override { return columns_; }
  std::vector<Column> shown_columns() const override { return columns_; }
  std::string browser_name() const override { return "CHEQUES1"; }
  HWND list_window() const override { return list_; }
  bool edit_mode() const override { return false; }
  void show_column(int) override {}
  void chooser_closed() override {}

 private:
  // Width, title and column number. The stored values checked below are made of the width and the
  // number.
  std::vector<Column> columns_ = {{100, "Fecha", 1}, {80, "Beneficiario", 2}, {60, "Importe", 3}};
  HWND list_ = nullptr;
};

// The two markers keep apart a missing key and a session without a settings file.
std::string settings_key(const std::string& section, const std::string& key) {
  const std::string file = fw::DLGGETINIFILENAME();
  if (file.empty()) return "<no file>";
  char value[128] = {};
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "<none>", value, sizeof value, file.c_str());
  return value;
}

class UserSettingsTest : public shelltest::FrameTest {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    saved_ = fw::DLGGETINIFILENAME();
  }
  void TearDown() override {
    fw::DLGSETINIFILENAME(saved_);
    FrameTest::TearDown();
  }
  // A new session: the process starts with no settings file named.
  void restart_as(const std::string& name) {
    // The old frame goes before the name is cleared, so the name found afterwards can only come
    // from the new login.
    close_frame();
    fw::DLGSETINIFILENAME("");
    ASSERT_NO_FATAL_FAILURE(log_in(name));
  }

 private:
  std::string saved_;
};

TEST(UserSettingsFileTest, OneFilePerCompanyAndUserInsideItsFolder) {
  PATH = "C:\\KORVANEL\\";
  // Names are trimmed and upper-cased; dots, backslashes, colons and inner blanks each become an
  // underscore. So "..\X" turns into ___X, and an empty name into a single underscore.
  const struct {
    const char* name;
    const char* company;
    const char* user;
    const char* file;
  } cases[] = {
      {"the demo company's supervisor", "DEMO           ", "supervisor", "C:\\KORVANEL\\USUARIOS\\DEMO\\SUPERVISOR.INI"},
      {"blanks inside", "HOTEL 2", "ANA MARIA", "C:\\KORVANEL\\USUARIOS\\HOTEL_2\\ANA_MARIA.INI"},
      {"nothing leads out of the folder", "..\\X", "..\\..\\WIN:INI", "C:\\KORVANEL\\USUARIOS\\___X\\______WIN_INI.INI"},
      {"an empty name", "DEMO", "", "C:\\KORVANEL\\USUARIOS\\DEMO\\_.INI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shell::user_settings_file(c.company, c.user), c.file);
  }
  PATH.clear();
}

// The login names the user's settings file, so that the column chooser's choice is kept there
// and read again by the next session of that user, and not by another user's.
TEST_F(UserSettingsTest, TheColumnChoiceSurvivesARestart) {
  ASSERT_NO_FATAL_FAILURE(log_in("supervisor"));
  const std::string file = folder_->str() + "USUARIOS\\DEMO\\SUPERVISOR.INI";
  EXPECT_EQ(fw::DLGGETINIFILENAME(), file);
  {
    ChequeGrid grid;
    fw::SpaltenDlg chooser;
    ASSERT_TRUE(chooser.Init(nullptr, "SpaltenDlg", HINSTANCE(fw::oApp->settings.hBLINTEP), "CHEQUES1", frame_->hwnd, &grid, 7));
    HWND all = GetDlgItem(chooser.hwnd, 102);
    const int at = int(SendMessageA(all, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Beneficiario ")));
    ASSERT_GE(at, 0);
    // A selection made by message sends no LBN_SELCHANGE. The caret is therefore put on the
    // changed row and the notification sent by hand.
    SendMessageA(all, LB_SETSEL, FALSE, at);
    SendMessageA(all, LB_SETCARETINDEX, WPARAM(at), FALSE);
    SendMessageA(chooser.hwnd, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), LPARAM(all));
    SendMessageA(chooser.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  EXPECT_TRUE(std::ifstream(file).good());

  ASSERT_NO_FATAL_FAILURE(restart_as("SUPERVISOR"));
  EXPECT_EQ(fw::DLGGETINIFILENAME(), file);
  // One digit per column: the second, Beneficiario, was switched off.
  EXPECT_EQ(settings_key("CHEQUES1", "Spalten"), "101");
  // Importe is now the second column shown. Its number 3 is the low word and its width 60 the high
  // word, so the value is 60 * 65536 + 3 = 3932163.
  EXPECT_EQ(settings_key("CHEQUES1", "SpalteX2"), std::to_string(MAKELONG(3, 60)));

  ASSERT_NO_FATAL_FAILURE(restart_as("AUXILIAR"));
  EXPECT_EQ(fw::DLGGETINIFILENAME(), folder_->str() + "USUARIOS\\DEMO\\AUXILIAR.INI");
  EXPECT_EQ(settings_key("CHEQUES1", "Spalten"), "<none>") << "another user keeps a choice of his own";
}

}  // namespace
