/*
 * Has outside tools on the host read a workbook or PDF and brings their output back as values a
 * test can compare. Every job follows the same path: a fresh TempDir, a shell command given host
 * paths, then the result file read through the program's own path before the folder goes.
 * run_on_host and on_host hide how the host is reached.
 */
#include "tests/support/spreadsheet_reader.h"

#include <sstream>

#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

// Keeps blanks and dollar signs literal for the shell; the text itself must hold no single quote.
std::string sh_quote(const std::string& text) { return "'" + text + "'"; }

// Undoes the dump's escapes while splitting: \n is a line break, \p a bar, and any other escaped
// character stands for itself. So a\pb|c gives "a|b" and "c". There is at least one field even for
// an empty line, which lets the caller read f[0] unchecked.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '|') {
      fields.push_back(field);
      field.clear();
    } else if (line[i] == '\\' && i + 1 < line.size()) {
      char c = line[++i];
      field += c == 'n' ? '\n' : c == 'p' ? '|' : c;
    } else {
      field += line[i];
    }
  }
  fields.push_back(field);
  return fields;
}

std::filesystem::path support_dir() { return fixtures_dir().parent_path() / "support"; }

}  // namespace

// The pointer leads into the map, so it is good only as long as the workbook lives and the cell
// stays in it.
const ReadCell* ReadWorkbook::cell(int sheet, int row, int column) const {
  auto it = cells.find({sheet, row, column});
  return it == cells.end() ? nullptr : &it->second;
}

bool xlrd_available() { return run_on_host("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") == 0; }

ReadWorkbook read_with_xlrd(const std::filesystem::path& file) {
  ReadWorkbook book;
  TempDir dir;
  std::string out = on_host(dir / "dump.txt");
  std::string command = "/usr/bin/python3 " + sh_quote(on_host(support_dir() / "xls_dump.py")) + " " +
                        sh_quote(on_host(file)) + " " + sh_quote(out) + " 2>" + sh_quote(out + ".err");
  // The error stream has its own file beside the dump, so its text can go into book.error.
  if (run_on_host(command) != 0) {
    book.error = "xlrd: " + read_all(dir / "dump.txt.err");
    return book;
  }
  std::istringstream in(read_all(dir / "dump.txt"));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f = fields_of(line);
    // The field count is checked with the tag before any index is used; lines of another shape are
    // passed over. Names and row counts are pushed together, so the same index fits both vectors.
    if (f[0] == "sheet" && f.size() == 5) {
      book.sheets.push_back(f[2]);
      book.rows.push_back(std::stoi(f[3]));
    } else if (f[0] == "width" && f.size() == 4) {
      book.widths[{std::stoi(f[1]), std::stoi(f[2])}] = std::stoi(f[3]);
    } else if (f[0] == "cell" && f.size() == 13) {
      ReadCell c{f[4], f[5], f[6], f[7], std::stod(f[8]), f[9] == "1", f[10], std::stoi(f[11]),
                 std::stoi(f[12])};
      book.cells[{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3])}] = c;
    }
  }
  return book;
}

bool libreoffice_available() { return run_on_host("command -v soffice >/dev/null 2>&1") == 0; }

namespace {

// Converts the workbook, copied into `dir` as book.xls, with headless LibreOffice to `filter`.
bool libreoffice_convert(const TempDir& dir, const std::filesystem::path& file, const std::string& filter) {
  std::string host_dir = on_host(dir.path());
  // The fixed name decides the output's name too: callers look for book.csv or book.pdf whatever
  // the source was called.
  std::filesystem::copy_file(file, dir / "book.xls");
  // A profile of its own, so that conversions at once do not share one.
  std::string command = "cd " + sh_quote(host_dir) + " && HOME=" + sh_quote(host_dir) +
                        " soffice -env:UserInstallation=file://" + host_dir +
                        "/profile --headless --norestore --convert-to " + sh_quote(filter) + " --outdir " +
                        sh_quote(host_dir) + " book.xls >lo.log 2>&1";
  return run_on_host(command) == 0;
}

}  // namespace

std::string libreoffice_csv(const std::filesystem::path& file) {
  TempDir dir;
  if (!libreoffice_convert(dir, file, "csv:Text - txt - csv (StarCalc):44,34,76")) return "";
  return read_all(dir / "book.csv");
}

int libreoffice_pdf_images(const std::filesystem::path& file, const std::filesystem::path& png) {
  TempDir dir;
  // A successful exit code is not enough here: the PDF must also exist.
  if (!libreoffice_convert(dir, file, "pdf") || !std::filesystem::exists(dir / "book.pdf")) return -1;
  return pdf_images(dir / "book.pdf", png);
}

int pdf_images(const std::filesystem::path& file, const std::filesystem::path& png) {
  TempDir dir;
  const std::string pdf = sh_quote(on_host(file));
  if (run_on_host("pdfimages -list " + pdf + " >" + sh_quote(on_host(dir / "images.txt")) + " 2>&1") != 0) return -1;
  if (!png.empty()) {
    // pdftoppm adds .png itself, so the extension is cut: /a/page.png is passed as /a/page.
    std::string stem = on_host(png);
    stem = stem.substr(0, stem.size() - png.extension().string().size());
    run_on_host("pdftoppm -png -r 96 -f 1 -l 1 -singlefile " + pdf + " " + sh_quote(stem));
  }
  // Two lines of heading, then one line an image.
  std::istringstream in(read_all(dir / "images.txt"));
  int lines = 0;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) ++lines;
  // Five filled lines mean three images; the heading alone means 0.
  return lines - 2;
}

}  // namespace testsupport
