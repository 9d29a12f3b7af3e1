// The program's workbooks, read back by xlrd on the host.

#include "core/print/xls_generator.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "core/ui/msgbox.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/temp_dir.h"

namespace {

// One message box as the hook caught it; brace initialisation in the hook fills text first, then
// title.
struct Box {
  std::string text, title;
};

// Every message box raised during a test is answered with IDOK and kept in boxes_, so no test
// waits for a user and a test can assert that there was none. boxes_ is declared before hook_
// because the hook's lambda writes to it: members are destroyed in reverse order, so the hook goes
// first.
class XlsGeneratorTest : public ::testing::Test {
 protected:
  std::vector<Box> boxes_;
  ui::ScopedMessageBoxHook hook_{[this](HWND, const std::string& text, const std::string& title, UINT) {
    boxes_.push_back({text, title});
    return IDOK;
  }};
  testsupport::TempDir dir_;

  // Saves the workbook under the given name and returns the file name that XLSCLOSE really used,
  // which may differ from the one asked for and is empty when the save failed. The title and the
  // three subtitles are fixed, so the head's texts can be compared literally.
  std::string close(prn::XLS_GENERATOR& xls, const std::string& name, const std::string& logo = "",
                    int columns = 3) {
    prn::XlsCloseOptions o;
    o.title = "Informe";
    o.subtitles = {"uno", "dos", "tres"};
    o.logo = logo;
    o.file_name = name;
    o.open = false;
    o.columns = columns;
    return xls.XLSCLOSE(o);
  }
};

// The order of the cases matters. All of them save into the same folder and the files stay there,
// so the second "Clientes" finds the first and becomes "Clientes (2).XLS". "Clientes.XLS" loses
// its ending before the search and therefore gets number 4. In the last case \t is a tab, which
// turns into one hyphen like the other characters, and the five signs after the h give five
// hyphens.
TEST_F(XlsGeneratorTest, NamesOfTheSavedFiles) {
  struct Case {
    const char* name;
    std::string given, saved;
  } cases[] = {
      {"a title", "Clientes", "Clientes.XLS"},
      {"the same title again", "Clientes", "Clientes (2).XLS"},
      {"and a third time", "Clientes", "Clientes (3).XLS"},
      {"the ending cut first", "Clientes.XLS", "Clientes (4).XLS"},
      {"colon, slash and point", "Saldos 31/12.2025: total", "Saldos 31-12-2025- total.XLS"},
      {"the characters no file name may hold", "a?b*c\"d<e>f|g\th#$%&!", "a-b-c-d-e-f-g-h-----.XLS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new generator for each case, so that only the files in the folder carry over. The
    // temporary name passed here has no part in the name that is saved.
    prn::XLS_GENERATOR xls(nullptr, dir_.str(), "T0000001.XLS", "Hoja");
    xls.XLSWRITE(1, 1, xb::Value("x"));
    EXPECT_EQ(close(xls, c.given), c.saved);
    EXPECT_TRUE(std::filesystem::exists(dir_ / c.saved));
  }
  EXPECT_TRUE(boxes_.empty());
}

// A file that appears under the name first (another station closing the same title) is never
// opened: the next number is taken and that file keeps its bytes.
TEST_F(XlsGeneratorTest, AnExistingFileIsNeverWrittenOver) {
  // The unnamed stream is closed at the end of this statement, so the bytes are on disk before the
  // workbook looks for a free name.
  std::ofstream(dir_ / "Bancos.XLS") << "otra estacion";
  prn::XLS_GENERATOR xls(nullptr, dir_.str(), "", "Hoja");
  EXPECT_EQ(close(xls, "Bancos"), "Bancos (2).XLS");
  EXPECT_EQ(testsupport::read_all(dir_ / "Bancos.XLS"), "otra estacion");
}

TEST_F(XlsGeneratorTest, AFolderThatDoesNotExistIsAnError) {
  // The trailing backslash lets the expected path be formed by plain joining, folder +
  // "Clientes.XLS", as it must appear in the message.
  std::string folder = (dir_ / "no existe").string() + "\\";
  prn::XLS_GENERATOR xls(nullptr, folder, "", "Hoja");
  xls.XLSWRITE(1, 1, xb::Value("x"));
  // A failed save gives an empty name and exactly one box, titled "Error", whose text holds the
  // full path.
  EXPECT_EQ(close(xls, "Clientes"), "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, "Error");
  EXPECT_NE(boxes_[0].text.find(folder + "Clientes.XLS"), std::string::npos) << boxes_[0].text;
}

// An empty name and one of blanks take different defaults, "HOJA 1" and "Hoja 1", so the two must
// not be merged. A long name is cut to the 31 characters that the format allows for a sheet:
// "GRID_Log de Errores Registrados" is exactly 31. Forbidden characters become one hyphen each,
// which turns "[a]*?" into "-a---".
TEST_F(XlsGeneratorTest, SheetNames) {
  struct Case {
    const char* name;
    std::string given, expected;
  } cases[] = {
      {"no name", "", "HOJA 1"},
      {"blank", "   ", "Hoja 1"},
      {"safe characters", "GRID_Log: 1/2.3", "GRID_Log- 1-2-3"},
      {"long", "GRID_Log de Errores Registrados del sistema", "GRID_Log de Errores Registrados"},
      {"brackets", "[a]*?", "-a---"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::XLS_GENERATOR xls(nullptr, dir_.str(), "", c.given);
    EXPECT_EQ(xls.workbook()->sheet(0)->name(), c.expected);
  }
}

// boxed_row gets the row as given to XLSWRITE, not the row of the sheet: 3 here is the row that
// xlrd later reads at index 10.
struct BoxedRows : prn::XlsReport {
  bool boxed_row(int row) const override { return row == 3; }
  std::vector<int> stamp_columns() const override { return {}; }
};

TEST_F(XlsGeneratorTest, CellsAndHeadAsXlrdReadsThem) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  // These initials come back in the stamp row, where the test looks for "U:ADM".
  XUSER_ABREVIA = "ADM";
  BoxedRows report;
  prn::XLS_GENERATOR xls(&report, dir_.str(), "", "Hoja");
  xls.XLSWRITE(1, 1, xb::Value("Año"));
  xls.XLSWRITE(1, 2, xb::Value(1234.5));
  xls.XLSWRITE(1, 3, xb::Value(xb::make_date(1997, 3, 5)));
  // The last two arguments make this one cell bold and boxed. The cell of row 3 is written without
  // them and gets the same look from the report's boxed_row.
  xls.XLSWRITE(2, 1, xb::Value("caja"), true, 1);
  xls.XLSWRITE(3, 2, xb::Value(7.0));  // a boxed row of the report
  // A logical value is not written, and the false result tells the caller so.
  EXPECT_FALSE(xls.XLSWRITE(2, 2, xb::Value(true)));
  xls.XLSCOLSIZE(2, 15);
  std::string file = close(xls, "Cuentas", "LOGO.JPG");
  ASSERT_EQ(file, "Cuentas.XLS");
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(dir_ / file);
  ASSERT_EQ(read.error, "");
  struct Case {
    const char* name;
    // Both count from zero, as xlrd does, while XLSWRITE counts from one below the head. Row r is
    // therefore read at r + 7 and column c at c - 1: the amount written at (3, 2) is found at (10,
    // 1).
    int row, column;
    std::string kind, value, num_format, font;
    double points;
    bool bold;
    std::string borders;
    int fill;
  } cases[] = {
      {"row 1, column 1 is the ninth row", 8, 0, "text", "A\xF1o", "General", "Tahoma", 8, false, "0,0,0,0", 0},
      {"an amount", 8, 1, "number", "1234.5", "#,##0.00", "Tahoma", 8, false, "0,0,0,0", 0},
      {"a date", 8, 2, "date", "35494.0", "dd/mm/yyyy", "Tahoma", 8, false, "0,0,0,0", 0},
      {"boxed and bold", 9, 0, "text", "caja", "General", "Tahoma", 8, true, "1,1,1,1", 1},
      {"a row the report boxed", 10, 1, "number", "7.0", "#,##0.00", "Tahoma", 8, true, "1,1,1,1", 1},
      {"the title", 3, 0, "text", std::string(14, ' ') + "Informe", "General", "Arial Black", 20, true, "0,0,0,0", 0},
      {"a subtitle", 5, 0, "text", std::string(32, ' ') + "dos", "General", "Arial Black", 10, true, "0,0,0,0", 0},
      {"the stamp's last column", 7, 2, "blank", "''", "General", "Arial Black", 6, false, "0,0,0,2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::ReadCell* got = read.cell(0, c.row, c.column);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(got->value, c.value);
    EXPECT_EQ(got->num_format, c.num_format);
    EXPECT_EQ(got->font, c.font);
    EXPECT_EQ(got->points, c.points);
    EXPECT_EQ(got->bold, c.bold);
    EXPECT_EQ(got->borders, c.borders);
    EXPECT_EQ(got->fill, c.fill);
  }
  const testsupport::ReadCell* stamp = read.cell(0, 7, 0);
  ASSERT_NE(stamp, nullptr);
  // Searching with rfind from position 0 tests for a prefix. The time of the run follows it, so
  // the whole text cannot be compared.
  EXPECT_EQ(stamp->value.rfind("KORVANEL Front-Office/Back-Office   Timestamp: ", 0), 0u) << stamp->value;
  EXPECT_NE(stamp->value.find("  U:ADM on:"), std::string::npos) << stamp->value;
  // The head was closed with three columns, so the stamp's cells end at index 2.
  EXPECT_EQ(read.cell(0, 7, 3), nullptr);
  // Widths are stored in 1/256 of a character, and XLSCOLSIZE counts columns from one: column 2
  // with width 15 is read as 3840 at index 1.
  EXPECT_EQ(read.widths.at({0, 1}), 15 * 256);
}

// Without a logo the seven rows above the stamp hold nothing in the first column, but the stamp
// stays at index 7, here over the two columns asked for.
TEST_F(XlsGeneratorTest, WithoutALogoNoTitleRows) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  prn::XLS_GENERATOR xls(nullptr, dir_.str(), "", "Hoja");
  xls.XLSWRITE(1, 1, xb::Value("x"));
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(dir_ / close(xls, "Sin logo", "", 2));
  ASSERT_EQ(read.error, "");
  for (int row = 0; row < 7; ++row) EXPECT_EQ(read.cell(0, row, 0), nullptr) << row;
  ASSERT_NE(read.cell(0, 7, 0), nullptr);
  ASSERT_NE(read.cell(0, 7, 1), nullptr);
  EXPECT_EQ(read.cell(0, 7, 2), nullptr);
}

// The head's logo is the picture of the program's "BMP\" folder named as the logo with the ending
// BMP; one that is missing only leaves the picture out.
TEST_F(XlsGeneratorTest, TheLogoPictureOfTheHead) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  struct Case {
    const char* name;
    std::string logo;
    int images;
  } cases[] = {
      {"a picture beside the program, named with another ending", "WAIT1.JPG", 1},
      {"a logo that is missing", "NOLOGO.BMP", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::XLS_GENERATOR xls(nullptr, dir_.str(), "", "Hoja");
    xls.XLSWRITE(1, 1, xb::Value("Cuenta"));
    // Both cases ask for the same name in the same folder, so the second file gets a number. The
    // reader must use the returned name, not the one asked for.
    const std::string file = close(xls, "Logo", c.logo);
    ASSERT_NE(file, "");
    testsupport::ReadWorkbook read = testsupport::read_with_xlrd(dir_ / file);
    ASSERT_EQ(read.error, "");
    ASSERT_NE(read.cell(0, 3, 0), nullptr);
    EXPECT_EQ(read.cell(0, 3, 0)->value, std::string(14, ' ') + "Informe");
    ASSERT_NE(read.cell(0, 8, 0), nullptr);
    EXPECT_EQ(read.cell(0, 8, 0)->value, "Cuenta");
    // The picture itself is counted only where LibreOffice is installed; the checks on the cells
    // run without it.
    if (testsupport::libreoffice_available()) {
      EXPECT_EQ(testsupport::libreoffice_pdf_images(dir_ / file), c.images);
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(XlsGeneratorTest, RowsPastTheFormatAreCounted) {
  prn::XLS_GENERATOR xls(nullptr, dir_.str(), "", "Hoja");
  // Row kMaxRows - 8 lands at index kMaxRows - 1, the last one of the sheet. The next row would
  // land at kMaxRows: it is refused with false and counted.
  EXPECT_TRUE(xls.XLSWRITE(xls::kMaxRows - 8, 1, xb::Value(1.0)));
  EXPECT_FALSE(xls.XLSWRITE(xls::kMaxRows - 7, 1, xb::Value(1.0)));
  EXPECT_EQ(xls.rows_refused(), 1u);
}

}  // namespace
