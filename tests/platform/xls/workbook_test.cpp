// Workbooks written here, read back by xlrd 1.2 and by headless LibreOffice.

#include "platform/xls/workbook.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/spreadsheet_reader.h"
#include "tests/support/temp_dir.h"

namespace {

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in;
// inside a helper the test would carry on. Use it as the first statement of a test.
#define NEED_XLRD()                                                         \
  if (!testsupport::xlrd_available()) {                                     \
    GTEST_SKIP() << "/usr/bin/python3 with xlrd is missing";                \
  }
// For tests that need nothing but LibreOffice. Those that also use xlrd ask
// libreoffice_available() where they need it, so that the xlrd part still runs without it.
#define NEED_LIBREOFFICE()                                                  \
  if (!testsupport::libreoffice_available()) {                              \
    GTEST_SKIP() << "soffice is missing";                                   \
  }

// A book with the kinds of format the generator builds: plain, bold, boxed, amounts, dates,
// a medium bottom border.
struct Formats {
  // These pointers come from the book and are not freed here. Use them only with cells of that
  // book and while it lives.
  xls::Font* data;
  xls::Font* bold;
  xls::Format* plain;
  xls::Format* boxed_bold;
  xls::Format* amount;
  xls::Format* date;
  xls::Format* underlined;

  explicit Formats(xls::Workbook& book) {
    data = book.add_font();
    data->name = "Tahoma";
    data->points = 8;
    bold = book.add_font();
    bold->name = "Arial Black";
    bold->points = 6;
    bold->bold = true;
    plain = book.add_format();
    plain->font = data;
    boxed_bold = book.add_format();
    boxed_bold->font = bold;
    boxed_bold->set_border(xls::Border::Thin);
    // These two settings come back as the last two fields of the expected cell, 1 and 31. Cells
    // without a fill read back as 0 and 64.
    boxed_bold->fill_pattern = 1;
    boxed_bold->pattern_color = 31;
    amount = book.add_format();
    amount->font = data;
    amount->num_format = book.add_custom_num_format("#,##0.00");
    date = book.add_format();
    date->font = data;
    date->num_format = book.add_custom_num_format("dd/mm/yyyy");
    underlined = book.add_format();
    underlined->font = bold;
    // Only one side is set, which proves that the sides are kept apart: the reader gives "0,0,0,2"
    // with the bottom last, against "1,1,1,1" for a thin box.
    underlined->bottom = xls::Border::Medium;
  }
};

TEST(WorkbookTest, TypedCellsAndFormatsAsXlrdReadsThem) {
  NEED_XLRD();
  testsupport::TempDir dir;
  xls::Workbook book;
  Formats f(book);
  xls::Sheet* sheet = book.add_sheet("Datos");
  // Each case writes its cell through a closure and names the same position again in row and
  // column for the lookup. Both must be kept in step by hand, or the check looks at another cell.
  struct Case {
    const char* name;
    int row, column;
    std::function<void()> write;
    testsupport::ReadCell expected;
  };
  // The rows are not written in ascending order (7 comes after 8 and 9), so the book can't rely on
  // the order of calls. Values are compared as the reader's text: numbers carry ".0", and a blank
  // cell shows as two quotes. The cell without a format expects the default font, Arial 10.
  std::vector<Case> cases = {
      {"text", 8, 0, [&] { sheet->write_text(8, 0, "Banco Atlántico", f.plain); },
       {"text", "Banco Atl\xE1ntico", "General", "Tahoma", 8, false, "0,0,0,0", 0, 64}},
      {"amount", 8, 1, [&] { sheet->write_number(8, 1, 1250.5, f.amount); },
       {"number", "1250.5", "#,##0.00", "Tahoma", 8, false, "0,0,0,0", 0, 64}},
      {"date is a number with a date format", 8, 2,
       [&] { sheet->write_number(8, 2, xls::Workbook::date_pack(2026, 3, 5), f.date); },
       {"date", "46086.0", "dd/mm/yyyy", "Tahoma", 8, false, "0,0,0,0", 0, 64}},
      {"boxed and bold", 9, 0, [&] { sheet->write_text(9, 0, "TOTAL", f.boxed_bold); },
       {"text", "TOTAL", "General", "Arial Black", 6, true, "1,1,1,1", 1, 31}},
      {"blank with a medium bottom border", 7, 3, [&] { sheet->write_blank(7, 3, f.underlined); },
       {"blank", "''", "General", "Arial Black", 6, true, "0,0,0,2", 0, 64}},
      {"no format", 10, 5, [&] { sheet->write_number(10, 5, -3); },
       {"number", "-3.0", "General", "Arial", 10, false, "0,0,0,0", 0, 64}},
      {"written twice: the second stays", 11, 0,
       [&] {
         sheet->write_text(11, 0, "primero", f.plain);
         sheet->write_number(11, 0, 7, f.plain);
       },
       {"number", "7.0", "General", "Tahoma", 8, false, "0,0,0,0", 0, 64}},
  };
  // The writes run here, before the save, and in table order; the cell written twice depends on
  // that within its own closure.
  for (auto& c : cases) c.write();
  std::string path = (dir / "cells.xls").string();
  ASSERT_TRUE(book.save(path));
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
  ASSERT_EQ(read.error, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testsupport::ReadCell* got = read.cell(0, c.row, c.column);
    // Leaves the test if the cell is missing, since got is read right below.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, c.expected.kind);
    EXPECT_EQ(got->value, c.expected.value);
    EXPECT_EQ(got->num_format, c.expected.num_format);
    EXPECT_EQ(got->font, c.expected.font);
    EXPECT_EQ(got->points, c.expected.points);
    EXPECT_EQ(got->bold, c.expected.bold);
    EXPECT_EQ(got->borders, c.expected.borders);
    EXPECT_EQ(got->fill, c.expected.fill);
    EXPECT_EQ(got->pattern_colour, c.expected.pattern_colour);
  }
}

TEST(WorkbookTest, TextsThroughTheSharedStringTable) {
  NEED_XLRD();
  testsupport::TempDir dir;
  xls::Workbook book;
  xls::Sheet* sheet = book.add_sheet("Textos");
  // Enough strings that the table runs over several records; texts that are split between
  // them, one-byte and two-byte ones (the euro sign is no Latin-1 character).
  std::vector<std::string> texts = {"Año Contable: ñandú", "Precio 12 \x80", "", std::string(10000, 'x')};
  // A record of this format holds at most 8224 bytes. The 10000 letters above can't fit in one,
  // and the 9000 euro signs below need two bytes each, so both kinds of text must be split and
  // joined again. The many short rows also shift where the boundaries fall.
  for (int i = 0; i < 3000; ++i) texts.push_back("fila " + std::to_string(i));
  texts.push_back(std::string(9000, '\x80'));
  texts.push_back("después");
  texts.push_back(std::string(40000, 'y'));  // cut to the format's longest text
  // Empty and overlong texts are accepted too: the first is stored as a text, the second is
  // shortened without a refusal.
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_TRUE(sheet->write_text(int(i), 0, texts[i]));
  std::string path = (dir / "texts.xls").string();
  ASSERT_TRUE(book.save(path));
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
  ASSERT_EQ(read.error, "");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const testsupport::ReadCell* got = read.cell(0, int(i), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->kind, "text");
    // the reader writes code page 1252 back: the euro sign comes home as 0x80
    EXPECT_EQ(got->value, texts[i].substr(0, xls::kMaxTextLength));
  }
}

TEST(WorkbookTest, SheetsAndColumnWidths) {
  NEED_XLRD();
  testsupport::TempDir dir;
  xls::Workbook book;
  xls::Sheet* first = book.add_sheet("Hoja 1");
  // The name has 37 characters and the format allows 31, so the cut falls right after
  // "Registrados".
  xls::Sheet* second = book.add_sheet("GRID_Log de Errores Registrados y más");
  xls::Sheet* third = book.add_sheet("a[b]c*d?e/f\\g:h");
  first->write_text(0, 0, "uno");
  second->write_text(0, 0, "dos");
  third->write_text(2, 3, "tres");
  ASSERT_TRUE(first->set_column_width(0, 0, 12));
  ASSERT_TRUE(first->set_column_width(2, 2, 40.5));
  // Column 300 lies beyond the 256 columns of the format, so the call reports failure and the save
  // below still succeeds.
  EXPECT_FALSE(first->set_column_width(300, 300, 10));
  std::string path = (dir / "sheets.xls").string();
  ASSERT_TRUE(book.save(path));
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.sheets, (std::vector<std::string>{"Hoja 1", "GRID_Log de Errores Registrados",
                                                   "a-b-c-d-e-f-g-h"}));
  EXPECT_EQ(read.widths.at({0, 0}), 12 * 256);
  // Widths are stored in 1/256 of a character: 40.5 * 256 = 10368, which is 40 * 256 + 128.
  // Rounding to whole characters would lose the half.
  EXPECT_EQ(read.widths.at({0, 2}), 40 * 256 + 128);
  ASSERT_NE(read.cell(1, 0, 0), nullptr);
  EXPECT_EQ(read.cell(1, 0, 0)->value, "dos");
  ASSERT_NE(read.cell(2, 2, 3), nullptr);
  EXPECT_EQ(read.cell(2, 2, 3)->value, "tres");
}

TEST(WorkbookTest, ValidSheetNames) {
  // Forbidden characters are replaced one for one, so the length doesn't change, and control
  // characters such as the tab count as forbidden. Apostrophes are replaced at both ends of the
  // name. An empty name becomes "Hoja", because a sheet must have one.
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"Hoja 1", "Hoja 1"},
      {"", "Hoja"},
      {"1/2:3\\4?5*6[7]8", "1-2-3-4-5-6-7-8"},
      {std::string(40, 'n'), std::string(31, 'n')},
      {"'citado'", "-citado-"},
      {"tab\there", "tab-here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xls::valid_sheet_name(c.name), c.expected);
  }
}

TEST(WorkbookTest, DatesAsSerialsOfThe1900System) {
  // The 1900 system counts a 29 February 1900 that never existed, so the serial jumps from 59 on
  // 28 February to 61 on 1 March. Dates before 1900 and impossible months give 0 instead of a
  // serial.
  struct Case {
    int year, month, day;
    double serial;
  } cases[] = {
      {1900, 1, 1, 1},      {1900, 2, 28, 59},    {1900, 3, 1, 61},     {1997, 3, 5, 35494},
      {2024, 2, 29, 45351}, {2026, 3, 5, 46086},  {2045, 3, 5, 53026},  {1899, 12, 31, 0},
      {2026, 13, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(xls::Workbook::date_pack(c.year, c.month, c.day), c.serial);
  }
  // The time of day is the fraction of a day, so noon adds 0.5.
  EXPECT_EQ(xls::Workbook::date_pack(2026, 3, 5, 12, 0, 0), 46086.5);
}

TEST(WorkbookTest, PositionsOutsideTheGridAreRefused) {
  xls::Workbook book;
  xls::Sheet* sheet = book.add_sheet("Hoja 1");
  EXPECT_TRUE(sheet->write_number(xls::kMaxRows - 1, xls::kMaxColumns - 1, 1));
  EXPECT_FALSE(sheet->write_number(xls::kMaxRows, 0, 1));
  EXPECT_FALSE(sheet->write_text(xls::kMaxRows + 5, 0, "fuera"));
  EXPECT_FALSE(sheet->write_blank(0, xls::kMaxColumns));
  EXPECT_FALSE(sheet->write_number(-1, 0, 1));
  // Counts the two writes at or past the last row. The column past the edge and the negative row
  // are refused as well but don't add to it.
  EXPECT_EQ(sheet->rows_refused(), 2u);
}

// A workbook of one cell, and one of more than 10 MB (its allocation table needs more sectors
// than the file's header can list), read by both readers.
TEST(WorkbookTest, TinyAndLargeFilesOpenInBothReaders) {
  NEED_XLRD();
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    int rows;
  } cases[] = {{"tiny", 1}, {"large", xls::kMaxRows}};
  // The file header lists 109 sectors of the allocation table, each covering 128 sectors of 512
  // bytes, about 7 MB in all. The tiny book stays far below that and the large one must go past
  // it, which is what the size check makes certain.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xls::Workbook book;
    xls::Sheet* sheet = book.add_sheet("Hoja 1");
    for (int r = 0; r < c.rows; ++r)
      for (int col = 0; col < 10; ++col) sheet->write_number(r, col, r * 10.0 + col);
    std::string path = (dir / (std::string(c.name) + ".xls")).string();
    ASSERT_TRUE(book.save(path));
    if (c.rows > 1) {
      EXPECT_GT(std::filesystem::file_size(path), 10u * 1024 * 1024);
    }
    testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.rows.at(0), c.rows);
    ASSERT_NE(read.cell(0, c.rows - 1, 9), nullptr);
    // The last cell depends on sectors at the far end of the file: r * 10 + 9, written the way
    // Python prints a float. For the tiny book that is "9.0".
    EXPECT_EQ(read.cell(0, c.rows - 1, 9)->value, std::to_string((c.rows - 1) * 10 + 9) + ".0");
    if (testsupport::libreoffice_available()) {
      std::string csv = testsupport::libreoffice_csv(path);
      ASSERT_FALSE(csv.empty()) << "LibreOffice did not convert " << path;
      EXPECT_EQ(csv.substr(0, 20), "0,1,2,3,4,5,6,7,8,9\n");
      std::string last = std::to_string((c.rows - 1) * 10) + "," + std::to_string((c.rows - 1) * 10 + 1);
      if (c.rows > 1) {
        // The line break before and the comma after tie the match to the start of a row. The tiny
        // book has a single row with no line break before it, so it is left out.
        EXPECT_NE(csv.find("\n" + last + ","), std::string::npos);
      }
    }
  }
}

TEST(WorkbookTest, LibreOfficeReadsTextsAndFormats) {
  NEED_LIBREOFFICE();
  testsupport::TempDir dir;
  xls::Workbook book;
  Formats f(book);
  xls::Sheet* sheet = book.add_sheet("Hoja 1");
  // Byte 0x80 is the euro sign in code page 1252 and comes back as three UTF-8 bytes. The amount
  // is quoted in the result because its thousands separator is also the field separator.
  sheet->write_text(0, 0, "Año \x80", f.boxed_bold);
  sheet->write_number(0, 1, 1234.5, f.amount);
  sheet->write_number(0, 2, xls::Workbook::date_pack(1997, 3, 5), f.date);
  std::string path = (dir / "lo.xls").string();
  ASSERT_TRUE(book.save(path));
  // UTF-8 from LibreOffice; the cells shown with their number formats
  EXPECT_EQ(testsupport::libreoffice_csv(path), "A\xC3\xB1o \xE2\x82\xAC,\"1,234.50\",05/03/1997\n");
}

// A BMP file of width by height pixels, 24 bits: bands of colour, so that it is seen.
std::string bmp_file(int width, int height) {
  // Bitmap rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gets (15 +
  // 3) / 4 * 4 = 16; widths of 120 and 4 come out even, at 360 and 12.
  const int stride = (width * 3 + 3) / 4 * 4;
  // Writes the low byte first, as the file format wants, whatever the byte order of the machine.
  auto put32 = [](std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  std::string out = "BM";
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte bitmap header. The
  // total size, this offset and the size of the pixel data must agree with what is appended below.
  put32(out, std::uint32_t(54 + stride * height));
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, std::uint32_t(width));
  put32(out, std::uint32_t(height));
  // Two 16-bit fields in one write: the low half goes out first, so the 1 comes before the 24.
  put32(out, 1 | (24 << 16));  // planes, bits per pixel
  put32(out, 0);
  put32(out, std::uint32_t(stride * height));
  // The resolution in both directions and the two palette counts, all left unset; 24-bit pixels
  // need no palette.
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = 0; y < height; ++y) {
    std::string line(std::size_t(stride), '\0');
    for (int x = 0; x < width; ++x) {
      // Bands are 20 pixels wide and 15 high and shift by one colour per step. At x = 25, y = 16
      // the sum is 1 + 1 = 2, so the third byte of the pixel is set and it shows red.
      const int band = (x / 20 + y / 15) % 3;
      line[std::size_t(x * 3 + band)] = char(0xE0);  // blue, green or red
    }
    out += line;
  }
  return out;
}

// The logo of a sheet's head: a picture stored once, placed on two sheets (the first at row 1,
// column 0, 120 by 105 pixels); the cells around it stay as they were, and LibreOffice prints it.
TEST(WorkbookTest, PicturesPlacedOnSheets) {
  NEED_XLRD();
  testsupport::TempDir dir;
  xls::Workbook book;
  xls::Sheet* first = book.add_sheet("Hoja 1");
  xls::Sheet* second = book.add_sheet("Hoja 2");
  const int logo = book.add_picture(bmp_file(120, 105));
  // The result is an index that counts from 0, and -1 stands for a refusal. Both sheets pass this
  // same index below.
  ASSERT_EQ(logo, 0);
  first->write_text(3, 0, "              Informe de Bancos");
  first->write_text(8, 0, "Cuenta");
  first->write_number(8, 1, 1250);
  ASSERT_TRUE(first->set_column_width(0, 0, 12));
  ASSERT_TRUE(first->set_picture(1, 0, logo, 120, 105));
  second->write_text(0, 0, "dos");
  ASSERT_TRUE(second->set_picture(0, 2, logo, 60, 50));
  std::string path = (dir / "logo.xls").string();
  ASSERT_TRUE(book.save(path));
  testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.sheets, (std::vector<std::string>{"Hoja 1", "Hoja 2"}));
  ASSERT_NE(read.cell(0, 8, 1), nullptr);
  EXPECT_EQ(read.cell(0, 8, 1)->value, "1250.0");
  ASSERT_NE(read.cell(1, 0, 0), nullptr);
  EXPECT_EQ(read.cell(1, 0, 0)->value, "dos");
  if (testsupport::libreoffice_available()) {
    const std::filesystem::path png = dir / "sheet.png";
    // The picture is stored once but must be drawn on each sheet, hence two images in the printed
    // document.
    EXPECT_EQ(testsupport::libreoffice_pdf_images(path, png), 2) << "each sheet prints its picture";
    EXPECT_TRUE(std::filesystem::exists(png));
  }
}

TEST(WorkbookTest, PicturesRefused) {
  testsupport::TempDir dir;
  xls::Workbook book;
  xls::Sheet* sheet = book.add_sheet("Hoja 1");
  const std::string good = bmp_file(4, 4);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"another kind of picture", "GIF89a" + std::string(100, '\0')},
      {"a file header without its bitmap", good.substr(0, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(book.add_picture(c.bytes), -1);
  }
  EXPECT_EQ(book.add_picture_file((dir / "NOLOGO.BMP").string()), -1);
  {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // book reads the file.
    std::ofstream(dir / "LOGO.BMP", std::ios::binary) << good;
  }
  // Index 0 shows that the refused pictures above took up no index.
  EXPECT_EQ(book.add_picture_file((dir / "LOGO.BMP").string()), 0);
  // One picture exists, so 1 is the first index past the end. The refusals below cover a negative
  // index and a row off the grid, and the final call shows that the sheet still accepts a valid
  // picture afterwards.
  EXPECT_FALSE(sheet->set_picture(1, 0, 1, 120, 105)) << "no such picture";
  EXPECT_FALSE(sheet->set_picture(1, 0, -1, 120, 105));
  EXPECT_FALSE(sheet->set_picture(xls::kMaxRows, 0, 0, 120, 105));
  EXPECT_TRUE(sheet->set_picture(1, 0, 0, 120, 105));
}

// A sink that refuses: the save says so.
TEST(WorkbookTest, AFailedWriteIsReported) {
  xls::Workbook book;
  book.add_sheet("Hoja 1")->write_text(0, 0, "x");
  int calls = 0;
  // The sink takes two pieces and refuses the third, so this covers a failure in the middle of a
  // file. It needs a save that makes at least three calls; with fewer, the sink would never
  // refuse.
  EXPECT_FALSE(book.save([&](const char*, std::size_t) { return ++calls < 3; }));
  testsupport::TempDir dir;
  // The folder doesn't exist and save doesn't create it, so the path form must report the failure
  // too. The same book is used again after the broken save.
  EXPECT_FALSE(book.save((dir / "no folder" / "x.xls").string()));
}

}  // namespace
