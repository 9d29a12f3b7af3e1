// The printer entries, their choice by name, by patterns and by company and print code, and the
// runs that find no printer.
#include "core/print/printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/data/session.h"
#include "core/print/printer.h"
#include "core/ui/msgbox.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/temp_dir.h"

namespace {

// The whole entry is compared, port and closing tab included, so a bare printer name does not
// match here.
bool listed(const std::string& entry) {
  for (const std::string& e : prn::GETPTRLIST()) {
    if (e == entry) return true;
  }
  return false;
}

class PrintersTest : public printtest::SessionTest {};

TEST_F(PrintersTest, ListHasOneEntryPerPrinterWithItsPort) {
  const auto entries = prn::GETPTRLIST();
  ASSERT_FALSE(entries.empty());
  for (const char* name : {"PDF", "Otra"}) {
    SCOPED_TRACE(name);
    // Without this flag the test would pass when no entry matched, since the checks inside the
    // loop would not run.
    bool found = false;
    for (const std::string& e : entries) {
      // rfind with position 0 tests for a prefix. The " on " after the name keeps out a printer
      // whose name merely begins the same way, such as "PDF2".
      if (e.rfind(std::string(name) + " on ", 0) == 0) {
        found = true;
        EXPECT_EQ(e.back(), '\t');
        EXPECT_EQ(prn::GETPINFO(e).device, name);
        EXPECT_FALSE(prn::GETPINFO(e).port.empty());
      }
    }
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(prn::GETDEFPRINTER().rfind("PDF on ", 0), 0u) << prn::GETDEFPRINTER();
  EXPECT_TRUE(listed(prn::GETDEFPRINTER()));
}

TEST_F(PrintersTest, AssignPrinterByNameOrByPatterns) {
  const std::string kept = "previo";
  struct Case {
    const char* name;
    std::string cName, flag, m1, m2, m3;
    bool result;
    std::string device;  // of the selection afterwards; "" = the previous selection kept
  };
  // Patterns are held against the whole entry, not just the name: "F on" matches across the end of
  // the name in "PDF on ...". A printer must hold every pattern given, so "PDF" with "Ninguna"
  // finds none, while empty patterns do not restrict the search.
  const Case cases[] = {
      {"flag 0 takes the name as it is", "Cualquiera", "0", "", "", "", true, "Cualquiera"},
      {"an empty flag as 0", "Otra", "", "", "", "", true, "Otra"},
      {"one pattern", "", "1", "Otr", "", "", true, "Otra"},
      {"all three patterns", "", "1", "P", "D", "F on", true, "PDF"},
      {"a pattern no printer holds", "", "1", "PDF", "Ninguna", "", false, ""},
      {"patterns of no printer", "", "1", "Laser", "", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::PrinterFunction p;
    // Starts from the preview destination to show that ASSIGNPRINTER switches to "PRINTER" even
    // when it finds no printer and returns false.
    p.T_Print = "META";
    p.b_cSelPrinter = kept;
    EXPECT_EQ(p.ASSIGNPRINTER(c.cName, c.flag, c.m1, c.m2, c.m3), c.result);
    EXPECT_EQ(p.T_Print, "PRINTER");
    if (c.device.empty()) {
      EXPECT_EQ(p.b_cSelPrinter, kept);
    } else {
      EXPECT_EQ(prn::GETPINFO(p.b_cSelPrinter).device, c.device);
    }
  }
}

TEST_F(PrintersTest, PredefinedPrinterPerCompanyAndCode) {
  testsupport::TempDir dir;
  const auto ini = (dir / "KORVANEL.INI").string();
  {
    // The stream has its own block so that the file is flushed and closed before SET_PREDET_INFO
    // reads it.
    std::ofstream out(ini);
    // A key is the company followed by the code. With the suffix BP set to 1 the pattern under P1
    // decides instead of the name: 02LA names "Desconocida", yet "Otr" selects "Otra". 03CH names
    // a printer that exists, but its pattern "Laser" matches none, and the name is not used as a
    // fallback.
    out << "[PREDET_P]\n"
           "01CH=Otra\n"
           "01VO=PDF\n"
           "02CH=PDF\n"
           "02LA=Desconocida\n02LABP=1\n02LAP1=Otr\n"
           "03CH=Otra\n03CHBP=1\n03CHP1=Laser\n";
  }
  struct Case {
    const char* name;
    std::string company, code;
    bool result;
    std::string device;  // "" = the previous selection kept
  };
  const Case cases[] = {
      {"company 01, cheques", "01", "CH", true, "Otra"},
      {"company 01, vouchers", "01", "VO", true, "PDF"},
      {"another company, same code", "02", "CH", true, "PDF"},
      {"found by pattern", "02", "LA", true, "Otra"},
      {"pattern of no printer", "03", "CH", false, ""},
      {"code not mapped", "01", "XX", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::PrinterFunction p;
    p.b_cSelPrinter = "previo";
    EXPECT_EQ(prn::SET_PREDET_INFO(p, c.company, c.code, ini), c.result);
    // GETPINFO takes an entry without " on " as a device name, so the untouched selection reads
    // back as "previo".
    EXPECT_EQ(prn::GETPINFO(p.b_cSelPrinter).device, c.device.empty() ? "previo" : c.device);
  }
}

TEST_F(PrintersTest, ContextOnlyForListedPrinters) {
  struct Case {
    const char* name;
    std::string entry;
    bool valid;
  };
  const Case cases[] = {
      {"the default printer", prn::GETDEFPRINTER(), true},
      {"by name alone", "Otra", true},
      {"a printer that is gone", "Borrada on LPT1:\t", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prn::CHECKVALIDPRINTER(c.entry), c.valid);
    // The check must leave no current printer context behind, whether the entry was valid or not.
    EXPECT_EQ(XCURHPRINTDC, nullptr);
  }
}

// The no-printer paths, with the frame the program has.
class PrintersWithNoneTest : public printtest::FrameTest {
 protected:
  bool without_printers() const override { return true; }
};

TEST_F(PrintersWithNoneTest, NoEntriesAndNoDefault) {
  EXPECT_TRUE(prn::GETPTRLIST().empty());
  // With no printers the default is a fixed marker rather than an entry, and the next check shows
  // that the marker itself does not pass as a printer.
  EXPECT_EQ(prn::GETDEFPRINTER(), prn::kNoDefaultPrinter);
  EXPECT_FALSE(prn::CHECKVALIDPRINTER(prn::GETDEFPRINTER()));
}

TEST_F(PrintersWithNoneTest, RunCannotPrintAndOpensNoPreview) {
  for (const char* destination : {"PRINTER", "META"}) {
    SCOPED_TRACE(destination);
    boxes_.clear();
    int previews = 0;
    prn::ScopedPreviewOpener opener([&](prn::PreviewPages) { ++previews; });
    prn::PrinterFunction p;
    p.T_Print = destination;
    EXPECT_FALSE(p.START_DOC("Sin impresora"));
    EXPECT_FALSE(p.CANPRINT());
    EXPECT_EQ(p.progress(), nullptr);
    // Output calls after a failed START_DOC must do nothing: they open no page, and the RESETPRINT
    // below has nothing to preview.
    p.LETRAN();
    p.PRINTOUT(1, 1, "nada");
    EXPECT_EQ(p.page_count(), 0);
    p.RESETPRINT();
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(p.meta_files().empty());
    EXPECT_EQ(XCURHPRINTDC, nullptr);
  }
}

}  // namespace
