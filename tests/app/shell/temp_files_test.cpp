/*
 * Checks which files BORRAR_TEMPS deletes from the TEMP folder under XTEMPPATH. Each case creates
 * empty-handed neighbours by name, runs the clearing and looks at what is left; the extension and
 * the shared base name decide, not the contents.
 */
#include "app/shell/temp_files.h"

#include <filesystem>
#include <fstream>

#include "tests/app/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class TempFilesTest : public ::testing::Test {
 public:
  void SetUp() override {
    data::reset_session_globals();
    EXT_MODULO = "CHK";
    fs::create_directories(folder_.path() / "TEMP");
  }
  // The extension and the temporary path are globals, so they are reset to keep them from later
  // tests.
  void TearDown() override { data::reset_session_globals(); }
  void make(const std::string& name) { std::ofstream(folder_.path() / "TEMP" / name) << "x"; }
  bool left(const std::string& name) const { return fs::exists(folder_.path() / "TEMP" / name); }
  testsupport::TempDir folder_;
};

TEST_F(TempFilesTest, ClearsTheModulesTablesOrphanIndexesAndHotFiles) {
  struct Case {
    const char* name;
    int local;                         // XTEMPPATH.local
    std::vector<std::string> files;    // made in TEMP
    std::vector<std::string> gone;     // deleted
    std::vector<std::string> kept;     // left
  };
  // An index or memo follows the table of the same base name. T2.CDX stays because T2.CXC is
  // there, while T4.CDX and the T5 pair go because no table bears their name.
  const Case cases[] = {
      {"the module's table with its index and memo", 1, {"T1.CHK", "T1.CDX", "T1.FPT"},
       {"T1.CHK", "T1.CDX", "T1.FPT"}, {}},
      {"another module's table stays with its index", 1, {"T2.CXC", "T2.CDX", "T3.INV"}, {},
       {"T2.CXC", "T2.CDX", "T3.INV"}},
      {"orphan index and memo", 1, {"T4.CDX", "T5.FPT", "T5.CDX"}, {"T4.CDX", "T5.FPT", "T5.CDX"}, {}},
      {"hot files with theirs", 1, {"T6.HOT", "T6.CDX", "T6.FPT"}, {"T6.HOT", "T6.CDX", "T6.FPT"}, {}},
      {"other files stay", 1, {"NOTA.TXT", "T7.DBF"}, {}, {"NOTA.TXT", "T7.DBF"}},
      {"without a local folder nothing is touched", 0, {"T8.CHK", "T8.CDX"}, {}, {"T8.CHK", "T8.CDX"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : c.files) make(f);
    XTEMPPATH = {c.local, folder_.str()};
    shell::BORRAR_TEMPS();
    for (const auto& f : c.gone) EXPECT_FALSE(left(f)) << f;
    for (const auto& f : c.kept) EXPECT_TRUE(left(f)) << f;
    // Clears what the case kept, so the next one starts with an empty folder; removing a file that
    // is already gone does no harm.
    for (const auto& f : c.files) fs::remove(folder_.path() / "TEMP" / f);
  }
}

}  // namespace
