// Reports in spreadsheet mode: the printer object's output calls become cells of a workbook,
// read back by xlrd on the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/print/printer.h"
#include "core/print/setup.h"
#include "core/print/xls_generator.h"
#include "platform/xls/workbook.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/spreadsheet_reader.h"

namespace {

using Body = std::function<void(prn::PrinterFunction&)>;

// What xlrd prints for a date cell: its serial as a Python float.
std::string serial(int year, int month, int day) {
  // The cast hands to_string an integer, so the text has no decimals of its own before ".0" is
  // added.
  return std::to_string(int(xls::Workbook::date_pack(year, month, day))) + ".0";
}

// Gives the tests a complete spreadsheet run and catches the workbook at the point where the
// program would open it, so a test gets the path and no spreadsheet program starts.
class ReportExportTest : public printtest::FrameTest {
 protected:
  // Runs `body` in spreadsheet mode as a report of that title; the workbook opened, or "".
  std::string run(const std::string& title, const Body& body) {
    // A test may call run several times. Without this, a run that opened nothing would return the
    // workbook of the run before.
    opened_.clear();
    prn::PrinterFunction p;
    p.b_cSelPrinter = prn::GETDEFPRINTER();
    p.T_Print = "META";
    p.To_Excel = true;
    // Two-digit years are resolved against this year, so fixing it keeps the expected dates
    // independent of the day the test runs.
    p.export_year = 2026;
    p._TITLE1(title);
    if (!p.START_DOC(title, false)) return "";
    body(p);
    // Ending the run is what finishes the workbook and calls the opener, so opened_ can be read
    // only after this.
    p.RESETPRINT();
    // The destination is "META", but spreadsheet mode takes the output instead, so no preview
    // pages may be written.
    EXPECT_TRUE(p.meta_files().empty());
    if (opened_.empty()) return "";
    // In the session's program folder.
    EXPECT_EQ(std::filesystem::path(opened_.back()).parent_path().string() + "\\", dir_.str());
    return opened_.back();
  }

  std::vector<std::string> opened_;
  // The opener writes into opened_, so it is declared after it: members are destroyed in reverse
  // order, and the callback is gone before the vector it uses.
  prn::ScopedWorkbookOpener opener_{[this](const std::string& path) {
    opened_.push_back(path);
    return true;
  }};
};

struct Expected {
  int row, column;  // zero-based, as xlrd reads them
  std::string kind, value;
  // Bold is compared for each expected cell, so leaving it out asserts that the cell is not bold.
  bool bold = false;
};

struct Case {
  const char* name;
  Body body;
  std::vector<Expected> cells;
  std::vector<std::pair<int, int>> absent;  // cells that must not be there
};

// The headings of a report in the usual place: the bracket around its heading line.
void headings(prn::PrinterFunction& p, int row,
              const std::vector<std::tuple<double, std::string, prn::Align>>& list) {
  // The columns of the sheet come from the text printed between these two calls. A later value
  // finds its column by the report column it is printed at, and the heading's alignment decides
  // how the value is converted.
  p.BEGIN_HEADER();
  for (const auto& [column, text, align] : list) p.PRINTOUT(row, column, xb::Value(text), "", align);
  p.END_HEADER();
}

TEST_F(ReportExportTest, OutputCallsBecomeCells) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  using prn::Align;
  // In these cases the first heading line that has text lands in sheet row 8, whatever its report
  // row. A value at whole report row r lands in sheet row r + 7 as long as no fractional row came
  // before it: row 6 gives 13, row 2 gives 9.
  const std::vector<Case> cases = {
      {"three headings, a value off them not exported",
       [](prn::PrinterFunction& p) {
         headings(p, 5, {{0, "Cuenta", Align::Left}, {10, "Nombre", Align::Left}, {60, "Monto", Align::Right}});
         p.PRINTOUT(6, 0, xb::Value("1001"));
         p.PRINTOUT(6, 10, xb::Value("Banco Uno"));
         // No heading stands at report column 30, so this value has no sheet column and is dropped
         // instead of pushing "Monto" aside.
         p.PRINTOUT(6, 30, xb::Value("fuera"));
         p.PRINTOUT(6, 60, xb::Value(1234.5), "9,999.99");
       },
       {{8, 0, "text", "Cuenta", true},
        {8, 1, "text", "Nombre", true},
        {8, 2, "text", "Monto", true},
        {13, 0, "text", "1001"},
        {13, 1, "text", "Banco Uno"},
        {13, 2, "number", "1234.5"}},
       {{13, 3}}},
      {"centuries in 2026: left by the window, centred always 20",
       [](prn::PrinterFunction& p) {
         // Dates are read day first. For 2026 the window under a left heading runs from 1956 to
         // 2055, so 55 becomes 2055 and 56 becomes 1956. Under a centred heading 97 becomes 2097,
         // because the century is always 20.
         headings(p, 1, {{0, "Fecha", Align::Left}, {20, "Centrada", Align::Centre}});
         p.PRINTOUT(2, 0, xb::Value("05/03/97"));
         p.PRINTOUT(2, 20, xb::Value("05/03/97"));
         p.PRINTOUT(3, 0, xb::Value("05/03/45"));
         p.PRINTOUT(3, 20, xb::Value("05/03/45"));
         p.PRINTOUT(4, 0, xb::Value("01/01/56"));
         p.PRINTOUT(5, 0, xb::Value("01/01/55"));
       },
       {{9, 0, "date", serial(1997, 3, 5)},
        {9, 1, "date", serial(2097, 3, 5)},
        {10, 0, "date", serial(2045, 3, 5)},
        {10, 1, "date", serial(2045, 3, 5)},
        {11, 0, "date", serial(1956, 1, 1)},
        {12, 0, "date", serial(2055, 1, 1)}},
       {}},
      {"a blank heading line adds no columns; a number in the bracket is no heading",
       [](prn::PrinterFunction& p) {
         p.BEGIN_HEADER();
         // The blank line also takes no sheet row: "Cuenta" from report row 2 is still the first
         // heading, in row 8.
         p.PRINTOUT(1, 0, xb::Value("   "));
         p.PRINTOUT(2, 0, xb::Value("Cuenta"));
         // This is a number, so it defines no column at 20, and "no va" printed there later is
         // dropped.
         p.PRINTOUT(2, 20, xb::Value(15.0), "99");
         p.END_HEADER();
         p.PRINTOUT(3, 0, xb::Value("1001"));
         p.PRINTOUT(3, 20, xb::Value("no va"));
       },
       {{8, 0, "text", "Cuenta", true}, {10, 0, "text", "1001"}},
       {{8, 1}, {10, 1}}},
      {"right-aligned: only numbers become numbers",
       [](prn::PrinterFunction& p) {
         headings(p, 1, {{0, "Monto", Align::Right}});
         // The thousands comma is removed and the value rounded to two decimals, giving -1250.46.
         // "N/D" is not a number and stays text.
         p.PRINTOUT(2, 0, xb::Value("-1,250.456"), "", Align::Right);
         p.PRINTOUT(3, 0, xb::Value("N/D"), "", Align::Right);
         // Six digits do not fit the picture "999", so the formatted value is "***", and that is
         // exported as text.
         p.PRINTOUT(4, 0, xb::Value(123456.0), "999");
       },
       {{9, 0, "number", "-1250.46"}, {10, 0, "text", "N/D"}, {11, 0, "text", "***"}},
       {}},
      {"two heading lines, each from column 1; values by list place less earlier lines",
       [](prn::PrinterFunction& p) {
         // The headings form one list: "Grupo" at place 0, "Cuenta" at 1, "Saldo" at 2. The second
         // line follows one earlier heading, so its places drop by 1, and "1001" goes to column 0
         // and "10.00" to column 1.
         p.BEGIN_HEADER();
         p.PRINTOUT(4, 0, xb::Value("Grupo"));
         p.PRINTOUT(5, 10, xb::Value("Cuenta"));
         p.PRINTOUT(5, 30, xb::Value("Saldo"), "", Align::Right);
         p.END_HEADER();
         p.PRINTOUT(6, 10, xb::Value("1001"));
         // Printed without an alignment of its own, this text still becomes the number 10, because
         // its heading is right-aligned.
         p.PRINTOUT(6, 30, xb::Value("10.00"));
       },
       {{8, 0, "text", "Grupo", true},
        {9, 0, "text", "Cuenta", true},
        {9, 1, "text", "Saldo", true},
        {13, 0, "text", "1001"},
        {13, 1, "number", "10.0"}},
       {}},
      {"two blocks, each with its block lines above its column headings",
       [](prn::PrinterFunction& p) {
         // The account line stands between the grid columns of "Fecha" and "Importe".
         for (const auto& [row, bank] : {std::pair{1, "B1"}, std::pair{7, "B2"}}) {
           p.BEGIN_HEADER();
           p.PRINTOUT(row, 0, xb::Value(std::string("BANCO: ") + bank));
           // Although printed at 0.5, this line goes to sheet column 0 as the first text of its
           // own heading line. bank[1] is the digit of the bank, so "B1" gives "CUENTA: C1".
           p.PRINTOUT(row + 1, 0.5, xb::Value(std::string("CUENTA: C") + bank[1]));
           p.PRINTOUT(row + 3, 0, xb::Value("Fecha"));
           p.PRINTOUT(row + 3, 20, xb::Value("Importe"), "", Align::Right);
           p.END_HEADER();
           // The second block's values must follow the column headings of their own bracket.
           // Counting the earlier block's headings as well would move them to the right.
           p.PRINTOUT(row + 4, 0, xb::Value(bank[1] == '1' ? "05/03/26" : "06/03/26"));
           p.PRINTOUT(row + 4, 20, xb::Value(bank[1] == '1' ? "1,000.00" : "2,000.00"), "", Align::Right);
         }
       },
       {{8, 0, "text", "BANCO: B1", true},
        {9, 0, "text", "CUENTA: C1", true},
        {11, 0, "text", "Fecha", true},
        {11, 1, "text", "Importe", true},
        {12, 0, "date", serial(2026, 3, 5)},
        {12, 1, "number", "1000.0"},
        {14, 0, "text", "BANCO: B2", true},
        {15, 0, "text", "CUENTA: C2", true},
        {17, 0, "text", "Fecha", true},
        {17, 1, "text", "Importe", true},
        {18, 0, "date", serial(2026, 3, 6)},
        {18, 1, "number", "2000.0"}},
       {{8, 1}, {9, 1}, {14, 1}, {15, 1}}},
      {"a TCUADRO tag boxes its row; bold follows the font; fractional rows go down",
       [](prn::PrinterFunction& p) {
         headings(p, 1, {{0, "Cuenta", Align::Left}});
         // The last argument is the tag, here report row 3, so "en caja" comes out bold although
         // the font is the normal one.
         p.TCUADRO(0, 0, 80, 10, LTGRAY_BRUSH, 3);
         p.PRINTOUT(2, 0, xb::Value("simple"));
         p.PRINTOUT(3, 0, xb::Value("en caja"));
         p.LETRANB();
         p.PRINTOUT(4, 0, xb::Value("negrita"));
         p.LETRAN();
         // A fractional row moves down and leaves a gap: 5.2 lands in sheet row 13 with row 12
         // empty, and 6.5 in row 15 with row 14 empty.
         p.PRINTOUT(5.2, 0, xb::Value("de 5.2"));
         p.PRINTOUT(6.5, 0, xb::Value("de 6.5"));
       },
       {{9, 0, "text", "simple", false},
        {10, 0, "text", "en caja", true},
        {11, 0, "text", "negrita", true},
        {13, 0, "text", "de 5.2"},
        {15, 0, "text", "de 6.5"}},
       {{12, 0}, {14, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    const std::string file = run("Informe", c.body);
    ASSERT_NE(file, "");
    // Comparing with an empty vector, rather than calling empty(), prints the message texts when a
    // box did appear.
    EXPECT_EQ(boxes_, std::vector<std::string>{});
    const testsupport::ReadWorkbook read = testsupport::read_with_xlrd(file);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.sheets, std::vector<std::string>{"Informe"});
    for (const Expected& e : c.cells) {
      SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
      const testsupport::ReadCell* got = read.cell(0, e.row, e.column);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->kind, e.kind);
      EXPECT_EQ(got->value, e.value);
      EXPECT_EQ(got->bold, e.bold);
    }
    // A null cell means that no record exists at all; a formatted cell without a value is returned
    // as "blank" and would fail here.
    for (const auto& [row, column] : c.absent) EXPECT_EQ(read.cell(0, row, column), nullptr) << row << "," << column;
  }
}

// FINISH_COLS: a column as wide as its longest value or its heading; the stamp row over the
// columns that got values.
TEST_F(ReportExportTest, WidthsAndTheStampRow) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  const std::string file = run("Saldos", [](prn::PrinterFunction& p) {
    headings(p, 1, {{0, "Cuenta", prn::Align::Left}, {20, "Descripción larga", prn::Align::Left},
                    {40, "Vacía", prn::Align::Left}});
    p.PRINTOUT(2, 0, xb::Value("1001-0001-0001"));
    p.PRINTOUT(2, 20, xb::Value("Caja"));
  });
  ASSERT_NE(file, "");
  EXPECT_EQ(std::filesystem::path(file).filename().string(), "Saldos.XLS");
  const testsupport::ReadWorkbook read = testsupport::read_with_xlrd(file);
  ASSERT_EQ(read.error, "");
  // Widths are in 1/256 of a character. "1001-0001-0001" has 14 characters and is longer than its
  // heading, while in the next column the 17 characters of "Descripción larga" outweigh "Caja".
  // The third column got no value, so no width is set.
  EXPECT_EQ(read.widths.at({0, 0}), 14 * 256);
  EXPECT_EQ(read.widths.at({0, 1}), 17 * 256);
  EXPECT_EQ(read.widths.count({0, 2}), 0u);
  const testsupport::ReadCell* stamp = read.cell(0, 7, 0);
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->value.rfind("KORVANEL Front-Office/Back-Office   Timestamp: ", 0), 0u) << stamp->value;
  ASSERT_NE(read.cell(0, 7, 1), nullptr);
  // The stamp text is in column 0, and its row continues as a blank cell over column 1. It stops
  // before column 2, which has a heading but no values.
  EXPECT_EQ(read.cell(0, 7, 1)->kind, "blank");
  EXPECT_EQ(read.cell(0, 7, 2), nullptr);
}

// A new sheet: the first one named before its bracket, each later one finished and headed
// from its own top, its values in its own columns and widths.
TEST_F(ReportExportTest, NewSheetsEachHeadedFromTheirTop) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  const std::string file = run("Por cuenta", [](prn::PrinterFunction& p) {
    const struct {
      const char* sheet;
      std::vector<const char*> lines;
    } sheets[] = {{"Uno", {"1001", "1002", "1003"}}, {"Dos", {"2001-0000-0000-01"}}};
    for (const auto& s : sheets) {
      p.NEW_SHEET(s.sheet);
      // The heading row is taken from PRow after NEW_SHEET, so both sheets are headed relative to
      // their own starting row.
      headings(p, int(p.PRow) + 1, {{0, "Cuenta", prn::Align::Left}, {20, "Monto", prn::Align::Right}});
      for (const char* line : s.lines) {
        // The row is fixed once per line because PRINTOUT moves PRow. Computing PRow + 1 again for
        // the amount would put it one row lower.
        const double row = p.PRow + 1;
        p.PRINTOUT(row, 0, xb::Value(std::string(line)));
        p.PRINTOUT(row, 20, xb::Value(std::string("1,250.00")), "", prn::Align::Right);
      }
    }
  });
  ASSERT_NE(file, "");
  const testsupport::ReadWorkbook read = testsupport::read_with_xlrd(file);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.sheets, (std::vector<std::string>{"Uno", "Dos"}));
  // A missing cell reads as an empty string, so a comparison with "" holds for a cell that is
  // absent as well as for an empty one.
  const auto text = [&](int sheet, int row, int column) {
    const testsupport::ReadCell* c = read.cell(sheet, row, column);
    return c ? c->value : std::string();
  };
  // The headings on the same row of both sheets, the lines under them, nothing carried over.
  int heading = -1;
  for (int r = 0; r < read.rows[0] && heading < 0; ++r)
    if (text(0, r, 0) == "Cuenta") heading = r;
  ASSERT_GE(heading, 0);
  EXPECT_EQ(text(1, heading, 0), "Cuenta");
  EXPECT_EQ(text(1, heading, 1), "Monto");
  EXPECT_EQ(text(0, heading + 3, 0), "1003");
  EXPECT_EQ(text(1, heading + 1, 0), "2001-0000-0000-01");
  EXPECT_EQ(text(1, heading + 1, 1), "1250.0");
  EXPECT_EQ(text(1, heading + 2, 0), "");
  // The sheet ends after its one line. More rows would mean that lines of "Uno" were carried over.
  EXPECT_EQ(read.rows[1], heading + 2);
  // Each sheet its own widths and its own stamp row.
  EXPECT_EQ(read.widths.at({0, 0}), 6 * 256);
  EXPECT_EQ(read.widths.at({1, 0}), 17 * 256);
  for (int sheet : {0, 1}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(text(sheet, 7, 0).rfind("KORVANEL Front-Office/Back-Office", 0), 0u);
  }
}

// A report that never closes a heading bracket defines no columns: the run says nothing was
// exported, opens nothing and leaves no workbook.
TEST_F(ReportExportTest, NoHeadingBracketSaysNothingWasExported) {
  const std::string file = run("Sin columnas", [](prn::PrinterFunction& p) {
    // The bracket is left open on purpose: both texts count as printed inside it, and without
    // END_HEADER no column comes into being.
    p.BEGIN_HEADER();
    p.PRINTOUT(1, 0, xb::Value("Cuenta"));
    p.PRINTOUT(2, 0, xb::Value("1001"));
  });
  EXPECT_EQ(file, "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("No se export"), std::string::npos) << boxes_[0];
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().extension().string(), ".XLS") << entry.path();
}

// The printer dialog's "F3: Excel" puts a report into spreadsheet mode: the whole run, through
// the real dialog, ends in a workbook named after the report's title.
TEST_F(ReportExportTest, F3ExcelInThePrinterDialog) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  prn::PrinterFunction p;
  p._TITLE1("Cheques Emitidos");
  std::optional<prn::PrinterChoice> choice;
  {
    // The hand must exist before SETUPPRINTER, which does not return until the dialog is closed.
    // It picks the printer and presses button 210, "F3: Excel".
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, 210);
    });
    choice = prn::SETUPPRINTER(p, 1, true);
    ASSERT_TRUE(hand.acted);
  }
  ASSERT_TRUE(choice);
  EXPECT_TRUE(p.EXCEL());
  EXPECT_FALSE(p.do_email);
  // The spreadsheet choice keeps the preview destination; EXCEL() is what tells the two kinds of
  // run apart.
  EXPECT_EQ(p.T_Print, "META");
  ASSERT_TRUE(p.START_DOC("Cheques Emitidos", false));
  p.HEADER();
  headings(p, 8, {{0, "Cheque", prn::Align::Left}, {30, "Importe", prn::Align::Right}});
  for (int i = 1; i <= 3; ++i) {
    p.PRINTOUT(p.PRow + 1, 0, xb::Value("Cheque " + std::to_string(1000 + i)));
    // The first PRINTOUT has already moved PRow to the new line, so the amount uses it without
    // adding 1.
    p.PRINTOUT(p.PRow, 30, xb::Value(i * 1000.25), "999,999.99");
    // A spreadsheet has no page breaks, so NEXT_PAGE must not report a new page that would make a
    // report print its headings again.
    EXPECT_FALSE(p.NEXT_PAGE());
  }
  p.RESETPRINT();
  EXPECT_TRUE(p.meta_files().empty());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened_[0]).filename().string(), "Cheques Emitidos.XLS");
  const testsupport::ReadWorkbook read = testsupport::read_with_xlrd(opened_[0]);
  ASSERT_EQ(read.error, "");
  ASSERT_NE(read.cell(0, 8, 1), nullptr);
  EXPECT_EQ(read.cell(0, 8, 1)->value, "Importe");
  ASSERT_NE(read.cell(0, 16, 1), nullptr);  // report row 9, the first line under the heading
  EXPECT_EQ(read.cell(0, 16, 0)->value, "Cheque 1001");
  EXPECT_EQ(read.cell(0, 16, 1)->value, "1000.25");
  // The third line is report row 11, hence sheet row 18, and 3 * 1000.25 gives 3000.75.
  EXPECT_EQ(read.cell(0, 18, 1)->value, "3000.75");
  EXPECT_EQ(boxes_, std::vector<std::string>{});
}

}  // namespace
