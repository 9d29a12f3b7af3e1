/*
 * Writes entries through fw::QZ_ERRLOG and reads the resulting Error.txt back as raw bytes to
 * check its layout, its handling of repeated events and the user name. The fixture points the
 * central settings file name at a temporary folder, which decides where the log lands, and
 * restores the earlier name afterwards.
 */
#include "core/framework/errlog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/framework/inifiles.h"
#include "tests/support/temp_dir.h"

namespace {

// Binary mode keeps the carriage returns that the tests compare. A file that cannot be opened
// reads as an empty string.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log goes beside a central settings file in a folder of its own.
class ErrLogTest : public ::testing::Test {
 protected:
  // The settings file name is shared by the whole process, so the old one is kept for TearDown;
  // otherwise later tests would log into a folder that is gone.
  void SetUp() override {
    saved_ = fw::DLGGETCENTINIFILENAME();
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
  }
  void TearDown() override { fw::DLGSETCENTINIFILENAME(saved_); }
  std::string log() const { return read_file(dir_.path() / "Error.txt"); }
  testsupport::TempDir dir_;
  std::string saved_;
};

TEST_F(ErrLogTest, ThreeLineFormat) {
  struct Case {
    const char* name;
    xb::Value text;
    std::string shown;
  };
  // A nil shows as "?" on its own but as "NIL" inside an array, where each element is numbered
  // from 1 and followed by " | ", the last one too.
  const Case cases[] = {
      {"text", xb::Value("Dialog: CHEQUES1"), "Dialog: CHEQUES1"},
      {"nil", xb::Value(), "?"},
      {"number", xb::Value(42), "42"},
      {"logical", xb::Value(false), ".F."},
      {"array", xb::Value::new_array({xb::Value("a"), xb::Value(), xb::Value(true)}),
       "1: a | 2: NIL | 3: .T. | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting without a log means the three lines read below belong to this case alone.
    std::filesystem::remove(dir_.path() / "Error.txt");
    const std::string title = std::string("Formato ") + c.name;
    fw::QZ_ERRLOG(title, c.text);
    const std::string text = log();
    std::istringstream lines(text);
    std::string first, second, third, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    EXPECT_EQ(first.rfind("*** Programmereignis am: ", 0), 0u) << first;
    EXPECT_NE(first.find(" in "), std::string::npos);
    EXPECT_NE(first.find(".exe vom "), std::string::npos) << first;
    // getline removes the line feed but leaves the carriage return, so the last five characters
    // are a blank, three stars and "\r".
    EXPECT_EQ(first.substr(first.size() - 5), " ***\r");
    EXPECT_EQ(second, "Beschreibung: " + title + " , " + c.shown + "\r");
    EXPECT_EQ(third, std::string(68, '-') + "\r");
    // A fourth read must fail: the entry ends with its line of dashes, with no blank line after
    // it.
    EXPECT_FALSE(std::getline(lines, rest));
  }
}

TEST_F(ErrLogTest, SameEventOnce) {
  fw::QZ_ERRLOG("Evento repetido", "uno");
  fw::QZ_ERRLOG("Evento repetido", "uno");
  fw::QZ_ERRLOG("Evento repetido", "dos");  // another text is another event
  fw::QZ_ERRLOG("Evento repetido", "uno");
  const std::string text = log();
  std::size_t entries = 0;
  // Moving one past each match lets find go on to the next entry. Four calls leave two entries:
  // the last "uno" is dropped although "dos" came in between, so comparing with the latest event
  // alone would not be enough.
  for (std::size_t at = 0; (at = text.find("*** Programmereignis", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 2u);
  EXPECT_NE(text.find("Beschreibung: Evento repetido , uno\r\n"), std::string::npos);
  EXPECT_NE(text.find("Beschreibung: Evento repetido , dos\r\n"), std::string::npos);
}

TEST_F(ErrLogTest, UserNamedInTheFirstLine) {
  fw::SET_CUSER("SUPERVISOR");
  fw::QZ_ERRLOG("Con usuario", "x");
  // The user name outlives the test, so it is emptied before the assertion to keep it out of
  // entries written later.
  fw::SET_CUSER("");
  EXPECT_NE(log().find(" User: SUPERVISOR  ***\r\n"), std::string::npos) << log();
}

}  // namespace
