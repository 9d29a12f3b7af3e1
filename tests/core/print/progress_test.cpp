// The progress window of a print run: what it shows, and "Cancelar " stopping the run.
#include "core/print/progress.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/print/printer.h"
#include "tests/core/print/print_frame.h"

namespace fs = std::filesystem;

namespace {

class ProgressTest : public printtest::FrameTest {};

std::string item_text(HWND dlg, int id) {
  // The zeroed buffer makes the result an empty string when the control does not exist. Text
  // beyond 127 characters is cut.
  char text[128] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

TEST_F(ProgressTest, ShowsTheDocumentAndThePage) {
  prn::PrinterFunction p;
  p.T_Print = "META";
  ASSERT_TRUE(p.START_DOC("Listado de Bancos"));
  ASSERT_NE(p.progress(), nullptr);
  // The handle is kept because progress() returns null once the run has ended, and the window's
  // destruction is checked after that.
  HWND w = p.progress()->hwnd;
  ASSERT_TRUE(IsWindow(w));
  EXPECT_EQ(item_text(w, 301), "Imprimiendo Documento: Listado de Bancos");
  struct Case {
    int page;
    const char* shown;
  };
  // The page number is padded with blanks on the left to five characters.
  const Case cases[] = {{1, "    1"}, {2, "    2"}, {3, "    3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // The first output on a page is what opens it, so the count and the window already show the
    // page before END_PAGE.
    p.PRINTOUT(2, 2, "Hoja");
    EXPECT_EQ(p.page_count(), c.page);
    EXPECT_EQ(item_text(w, 500), c.shown);
    p.END_PAGE();
  }
  // The clock counts in the window.
  EXPECT_TRUE(testsupport::pump_until([&] { return item_text(w, 503).find_first_not_of(' ') != std::string::npos; },
                                      std::chrono::seconds(5)));
  p.RESETPRINT(true);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(p.progress(), nullptr);
}

TEST_F(ProgressTest, CancelStopsTheRunAndLeavesNothing) {
  struct Case {
    const char* name;
    const char* destination;
  };
  const Case cases[] = {{"preview", "META"}, {"printer", "PRINTER"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int previews = 0;
    prn::ScopedPreviewOpener opener([&](prn::PreviewPages) { ++previews; });
    const auto before = testsupport::printed_files();
    // Declared outside the block so that the file names outlive the printer object.
    std::vector<std::string> files;
    {
      prn::PrinterFunction p;
      p.T_Print = c.destination;
      // Comparing with a std::string compares the characters; two plain literals would compare
      // addresses.
      p.b_cSelPrinter = c.destination == std::string("PRINTER") ? "Otra" : "";
      ASSERT_TRUE(p.START_DOC("Cancelada"));
      ASSERT_NE(p.progress(), nullptr);
      HWND w = p.progress()->hwnd;
      p.PRINTOUT(2, 2, "Hoja 1");
      printtest::press(w, IDCANCEL);  // "Cancelar "
      EXPECT_FALSE(p.CANPRINT());
      p.END_PAGE();
      // Output after the cancel must not open a second page, so the count stays at 1.
      p.PRINTOUT(2, 2, "Hoja 2");
      EXPECT_EQ(p.page_count(), 1);
      // The names are taken before RESETPRINT, while the run still holds them, so that the files
      // can be looked for afterwards.
      files = p.meta_files();
      p.RESETPRINT();
      EXPECT_FALSE(IsWindow(w));
    }
    EXPECT_EQ(previews, 0);
    for (const auto& f : files) EXPECT_FALSE(fs::exists(f)) << f;
    // The existence test comes first because is_empty throws for a folder that is missing.
    EXPECT_TRUE(!fs::exists(prn::temp_folder()) || fs::is_empty(prn::temp_folder()));
  }
}

}  // namespace
