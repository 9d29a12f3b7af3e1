// Workbooks read back by independent readers on the host: xlrd 1.2 (with formatting) and
// headless LibreOffice. Under Wine they run as host programs on the file's host path.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

struct ReadCell {
  std::string kind;   // text, number, date, blank
  std::string value;  // the text, or the number as Python prints it ("1250.0")
  std::string num_format;
  std::string font;
  double points = 0;
  bool bold = false;
  std::string borders;  // "left,right,top,bottom" line styles
  int fill = 0;
  int pattern_colour = 0;
};

struct ReadWorkbook {
  std::string error;  // empty when xlrd read the file
  std::vector<std::string> sheets;
  std::vector<int> rows;  // per sheet
  std::map<std::pair<int, int>, int> widths;  // (sheet, column) -> 1/256 character
  std::map<std::tuple<int, int, int>, ReadCell> cells;  // (sheet, row, column), zero-based
  const ReadCell* cell(int sheet, int row, int column) const;
};

bool xlrd_available();
ReadWorkbook read_with_xlrd(const std::filesystem::path& file);

bool libreoffice_available();
// The first sheet as LibreOffice converts it to CSV (UTF-8, comma separated); empty on failure.
std::string libreoffice_csv(const std::filesystem::path& file);

// The pictures of a workbook as LibreOffice prints it to PDF: how many images pdfimages lists,
// -1 when the conversion failed. With `png`, the PDF's first page is also drawn there (pdftoppm),
// to be looked at.
int libreoffice_pdf_images(const std::filesystem::path& file, const std::filesystem::path& png = {});
// How many images pdfimages lists in a PDF file, -1 when it could not run; with `png`, the first
// page is also drawn there (pdftoppm), to be looked at.
int pdf_images(const std::filesystem::path& file, const std::filesystem::path& png = {});

// Runs a host shell command line; its exit code, -1 when it could not run.
int run_on_host(const std::string& command_line);
// The host path of a file of this program.
std::string on_host(const std::filesystem::path& file);

}  // namespace testsupport
