#include "app/shell/system_parameters.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/temp_files.h"
#include "platform/xbase/text.h"

#include "tests/app/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

class SystemParametersTest : public shelltest::ShellTest {
 public:
  void TearDown() override {
    shell::set_drive_mask(nullptr);
    ShellTest::TearDown();
  }
};

constexpr DWORD drive(char letter) { return DWORD(1) << (letter - 'A'); }

TEST_F(SystemParametersTest, ProbeTriesOnlyDrivesThatExistAndCreatesOnlyOnItsOwn) {
  // The test's folder lies on C: under Wine.
  const std::string base = folder_->str();
  ASSERT_EQ(std::toupper(base[0]), 'C');
  const std::string rest = base.substr(1);  // ":\...\"
  struct Case {
    const char* name;
    std::string path;
    DWORD drives;
    std::string found;
    bool made;  // the folder exists afterwards
  };
  const Case cases[] = {
      {"an existing folder", base, drive('C'), base, true},
      {"a missing folder on its own drive is made", base + "LOCAL\\", drive('C'), base + "LOCAL\\", true},
      {"a missing drive moves on to one that has the folder", "D" + rest, drive('C'), base, true},
      {"never made on another drive", "D" + rest + "OTRO\\", drive('C'), "", false},
      {"a drive after I that does not exist", "Q" + rest + "OTRO\\", drive('C'), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::set_drive_mask([&] { return c.drives; });
    EXPECT_EQ(shell::probe_temp_folder(c.path), c.found);
    std::string on_c = c.path;
    on_c[0] = 'C';
    EXPECT_EQ(fs::exists(on_c), c.made);
    if (!c.found.empty()) {
      EXPECT_TRUE(fs::exists(c.found + "TEMP"));
    }
  }
}

// The probe's test file is one of its own: a file that was in the folder before, even one
// called "YES", keeps its bytes and stays.
TEST_F(SystemParametersTest, ProbeNeverTouchesAFileItDidNotCreate) {
  const std::string base = folder_->str();
  shell::set_drive_mask([] { return drive('C'); });
  for (const char* name : {"YES", "YES0001.TMP", "NOTA.TXT"}) {
    SCOPED_TRACE(name);
    std::ofstream(base + name, std::ios::binary) << "contenido ajeno";
  }
  EXPECT_EQ(shell::probe_temp_folder(base), base);
  for (const char* name : {"YES", "YES0001.TMP", "NOTA.TXT"}) {
    SCOPED_TRACE(name);
    std::ifstream in(base + name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "contenido ajeno");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(base)) {
    const std::string n = xb::upper(e.path().filename().string());
    if (n.rfind("YES", 0) == 0) left.push_back(n);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"YES", "YES0001.TMP"})) << "the probe's own file went again";
}

// A local folder found on another drive than the one set is used, but the clearing of
// temporary files at login and logout never deletes there: the folder may be anybody's.
TEST_F(SystemParametersTest, ClearingStaysOffADriveFoundByTrying) {
  const std::string base = folder_->str();
  EXT_MODULO = "CHK";
  fs::create_directories(base + "TEMP");
  struct Case {
    const char* name;
    char drive;    // the setting's drive letter (C: is the folder's)
    bool cleared;  // the module's temporary table goes
  };
  const Case cases[] = {{"the drive set", 'C', true}, {"a drive found by trying", 'D', false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(base + "TEMP\\T1.CHK") << "x";
    set_row("F_SYS", "", "",
            {{"LOCAL_TEMP", xb::Value(1.0)}, {"LOCAL_PATH", xb::Value(std::string(1, c.drive) + base.substr(1))}});
    shell::set_drive_mask([] { return drive('C'); });
    shell::read_system_parameters();
    ASSERT_EQ(XTEMPPATH.local, 1);
    EXPECT_EQ(xb::upper(XTEMPPATH.path), xb::upper(base));
    shell::BORRAR_TEMPS();
    EXPECT_EQ(fs::exists(base + "TEMP\\T1.CHK"), !c.cleared);
  }
}

TEST_F(SystemParametersTest, ReadsTheSystemRecordIntoTheSessionGlobals) {
  set_row("F_SYS", "", "",
          {{"P_FONT", xb::Value("")}, {"MAXTIMEOUT", xb::Value(5.0)}, {"DGROUP", xb::Value(0.0)},
           {"REFRESH_B", xb::Value(1.0)}, {"NO_DATE", xb::Value(1.0)}, {"MULTITASK", xb::Value(4.0)},
           {"LOCAL_TEMP", xb::Value(1.0)}, {"LOCAL_PATH", xb::Value("D" + folder_->str().substr(1) + "NO\\")}});
  shell::set_drive_mask([] { return drive('C'); });
  shell::read_system_parameters();
  EXPECT_EQ(XPRINT_FONT, "Calibri");
  EXPECT_EQ(XAPP_MAX_MESSAGETIME, 300000);
  EXPECT_EQ(XDGROUPLIMIT, 6000);
  EXPECT_EQ(XREFRESH_BROWSE, 0);
  EXPECT_EQ(XSEL_DATE.text(), "NO");
  EXPECT_EQ(XMULTITASK, (std::array<int, 2>{1, 4}));
  // No folder to be had: the session works without a local temporary folder.
  EXPECT_EQ(XTEMPPATH.local, 0);
}

}  // namespace
