/*
 * Checks that _T2 fetches texts by number, pads them, complains about a wrong argument type and
 * logs a string that is missing.
 */
#include "core/framework/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/framework/inifiles.h"
#include "tests/support/temp_dir.h"

namespace {

// Strings come from BLINTEP32.DLL beside the test program (no frame object here).
TEST(ResourcesTest, TextsFromOurModule) {
  struct Case {
    unsigned id;
    int pad;
    std::string text;
  };
  // The second number adds blanks at the end: 2 gives two after the text, 0 none.
  const Case cases[] = {
      {111, 0, "Listo"},
      {115, 0, "MAYÚS"},
      {208, 0, "Error en los recursos"},
      {212, 0, "No se encontró la plantilla de diálogo: "},
      {106, 2, "Error de archivo  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(fw::_T2(c.id, c.pad), c.text);
  }
}

TEST(ResourcesTest, ATextArgumentGivesTheComplaint) {
  // Digits in a text are not converted; just a numeric value is looked up.
  EXPECT_EQ(fw::_T2(xb::Value("111")), "Funktion _T2(): 1. Argument ist keine Zahl");
  EXPECT_EQ(fw::_T2(xb::Value(111)), "Listo");
}

TEST(ResourcesTest, AMissingStringIsLogged) {
  testsupport::TempDir dir;
  const std::string saved = fw::DLGGETCENTINIFILENAME();
  // The log is written beside the central ini file, so pointing that at a temporary folder gives a
  // fresh Error.txt to read.
  fw::DLGSETCENTINIFILENAME((dir.path() / "BANCOS.INI").string());
  EXPECT_EQ(fw::_T2(9999u), "");
  fw::DLGSETCENTINIFILENAME(saved);
  std::ifstream in(dir.path() / "Error.txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("Beschreibung: Fehler in _T2() , Achtung: Bei OO-ID 9999 wurde eine leere "
                         "Zeichenkette gefunden! (BLINTEP32.DLL)"),
            std::string::npos)
      << s.str();
}

}  // namespace
