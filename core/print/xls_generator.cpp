/*
 * Builds a workbook in memory and saves it under a file name not yet taken. Opening creates the
 * book, its first sheet and a table of cell formats, from which each write picks by value type,
 * box and bold. Report rows go below eight rows kept for the head. The head is written last, when
 * a sheet is left or the workbook closed, because the columns its stamp spans depend on the data
 * written by then. Closing saves the file, reports refused rows and, when asked, opens the result.
 */
#include "core/print/xls_generator.h"

#include "platform/win32/windows.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/print/printer.h"
#include "core/ui/msgbox.h"
#include "core/ui/pictures.h"
#include "core/ui/wait.h"
#include "core/winbridge/system.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

// ---- The thin layer ---------------------------------------------------------------------------

xls::Workbook* XLCREATEBOOK() { return new xls::Workbook(); }
// The calls of this layer tolerate a null handle: those that create something answer null, and the
// setters and writers answer 0 instead of 1.
xls::Sheet* XLBOOKADDSHEET(xls::Workbook* book, const std::string& name) {
  return book ? book->add_sheet(name) : nullptr;
}
xls::Font* XLBOOKADDFONT(xls::Workbook* book) { return book ? book->add_font() : nullptr; }
int XLFONTSETNAME(xls::Font* font, const std::string& face) {
  if (!font) return 0;
  font->name = face;
  return 1;
}
// A size of zero or less is refused and leaves the font as it was.
int XLFONTSETSIZE(xls::Font* font, int points) {
  if (!font || points <= 0) return 0;
  font->points = points;
  return 1;
}
int XLFONTSETBOLD(xls::Font* font, int bold) {
  if (!font) return 0;
  font->bold = bold != 0;
  return 1;
}
xls::Format* XLBOOKADDFORMAT(xls::Workbook* book) { return book ? book->add_format() : nullptr; }
int XLFORMATSETFONT(xls::Format* format, xls::Font* font) {
  if (!format) return 0;
  format->font = font;
  return 1;
}
int XLFORMATSETBORDER(xls::Format* format, int style) {
  if (!format) return 0;
  format->set_border(xls::Border(style));
  return 1;
}
int XLFORMATSETBORDERBOTTOM(xls::Format* format, int style) {
  if (!format) return 0;
  format->bottom = xls::Border(style);
  return 1;
}
int XLFORMATSETFILLPATTERN(xls::Format* format, int pattern) {
  if (!format) return 0;
  format->fill_pattern = pattern;
  return 1;
}
int XLFORMATSETPATTERNFOREGROUNDCOLOR(xls::Format* format, int colour) {
  if (!format) return 0;
  format->pattern_color = colour;
  return 1;
}
// 0 stands for no custom format, and the format builder in XLSOPEN skips an id of 0.
int XLBOOKADDCUSTOMNUMFORMAT(xls::Workbook* book, const std::string& format_text) {
  return book ? book->add_custom_num_format(format_text) : 0;
}
int XLFORMATSETNUMFORMAT(xls::Format* format, int id) {
  if (!format) return 0;
  format->num_format = id;
  return 1;
}
int XLSHEETWRITESTR(xls::Sheet* sheet, int row, int column, const std::string& text, xls::Format* format) {
  return sheet && sheet->write_text(row, column, text, format) ? 1 : 0;
}
int XLSHEETWRITENUM(xls::Sheet* sheet, int row, int column, double value, xls::Format* format) {
  return sheet && sheet->write_number(row, column, value, format) ? 1 : 0;
}
int XLSHEETWRITEBLANK(xls::Sheet* sheet, int row, int column, xls::Format* format) {
  return sheet && sheet->write_blank(row, column, format) ? 1 : 0;
}
// The packing does not depend on a workbook, so the handle is ignored.
double XLBOOKDATEPACK(xls::Workbook*, int year, int month, int day, int hour, int minute, int second, int msec) {
  return xls::Workbook::date_pack(year, month, day, hour, minute, second, msec);
}
// Only the width is applied; the format and the last argument are ignored.
int XLSHEETSETCOL(xls::Sheet* sheet, int first, int last, double width, xls::Format*, int) {
  return sheet && sheet->set_column_width(first, last, width) ? 1 : 0;
}
int XLSHEETSETNAME(xls::Sheet* sheet, const std::string& name) {
  if (!sheet) return 0;
  sheet->set_name(name);
  return 1;
}
// -1 stands for no picture, since 0 counts as a valid id in WRITEHEADER.
int XLBOOKADDPICTURE(xls::Workbook* book, const std::string& file) { return book ? book->add_picture_file(file) : -1; }
int XLSHEETSETPICTURE2(xls::Sheet* sheet, int row, int column, int id, int width, int height) {
  return sheet && sheet->set_picture(row, column, id, width, height) ? 1 : 0;
}
int XLBOOKSAVE(xls::Workbook* book, const std::string& file) { return book && book->save(file) ? 1 : 0; }
void XLBOOKRELEASE(xls::Workbook* book) { delete book; }

namespace prn {
namespace {

constexpr const char* kXlsEnding = ".XLS";
// Enough tries for every station of a site closing one title at once.
constexpr int kMaxNameTries = 9999;

// unique_ptr calls this for a non-null pointer, and INVALID_HANDLE_VALUE is not null, so a failed
// open has to be released before the owner goes out of scope.
struct HandleCloser {
  void operator()(void* h) const { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// A static inside the function is ready at its first use, whatever the order in which other
// globals start. ShellExecute reports success by a value above 32.
WorkbookOpener& workbook_opener() {
  static WorkbookOpener opener = [](const std::string& path) {
    return wb::SHELLEXECUTE(reinterpret_cast<wb::Handle>(XAPPHANDLE), xb::Value("open"), xb::Value(path), xb::Value(), xb::Value(),
                            SW_SHOWNORMAL) > 32;
  };
  return opener;
}

// The argument is unsigned because accented letters in a plain char may be negative, and would
// then fall below 0x20 and be replaced.
bool always_replaced(unsigned char c) {
  return c < 0x20 || c == '?' || c == '*' || c == '"' || c == '<' || c == '>' || c == '|';
}

}  // namespace

// Answers the former opener, so that the caller can put it back.
WorkbookOpener set_workbook_opener(WorkbookOpener opener) { return std::exchange(workbook_opener(), std::move(opener)); }

// Characters are replaced one for one, so the length stays. "Ventas 1/2.A" becomes "Ventas 1-2-A";
// reduced leaves colons, slashes and dots alone, which a name that already has its ending needs.
std::string CORRECT_NAME(const std::string& name, bool reduced) {
  const std::string full = ":\\./#$%&!";
  const std::string file_only = "#$%&!";
  const std::string& replaced = reduced ? file_only : full;
  std::string out = name;
  for (char& c : out)
    if (replaced.find(c) != std::string::npos || always_replaced((unsigned char)c)) c = '-';
  return out;
}

// The result ends in a separator on the program folder path, because callers join folder and file
// name directly.
std::string export_folder() {
  if (XTEMPPATH.local == 1 && !XTEMPPATH.path.empty()) return temp_folder();
  // The session's program folder (PATH), as for the temporary files.
  std::string base = PATH.empty() ? data::program_folder() : PATH;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  return base;
}

// Only the unique part of the temporary name is wanted, so the file made with it is deleted:
// "C:\T\ab12.tmp" gives "ab12.XLS". A path without a backslash is used whole, as npos + 1 is 0.
std::string export_file_name() {
  const std::string temp = UNIQUEFILENAME();  // created: the digits are this station's
  DeleteFileA(temp.c_str());
  const std::string name = temp.substr(temp.find_last_of('\\') + 1);
  return name.substr(0, name.find('.')) + kXlsEnding;
}

// Accepts an optional leading minus, digits and one point, after dropping the commas wherever they
// stand. "1,234.50" gives 1234.5, while "N/D", "1.2.3", "-" and an empty text give nothing.
std::optional<double> cell_number(const std::string& text) {
  std::string digits;
  for (char c : xb::alltrim(text))
    if (c != ',') digits += c;
  std::size_t i = digits.empty() || digits[0] != '-' ? 0 : 1;
  bool point = false, digit = false;
  for (; i < digits.size(); ++i) {
    if (digits[i] == '.' && !point) point = true;
    else if (digits[i] >= '0' && digits[i] <= '9') digit = true;
    else return std::nullopt;
  }
  if (!digit) return std::nullopt;
  return std::strtod(digits.c_str(), nullptr);
}

std::string safe_sheet_name(const std::string& name) { return xls::valid_sheet_name(CORRECT_NAME(name)); }

// Tries "Ventas.XLS", then "Ventas (2).XLS" and so on. CREATE_NEW tests and takes the name in one
// step, so two stations cannot end up with the same file. Answers the name without its folder, or
// "" with error filled in.
std::string save_new_workbook(const xls::Workbook& book, const std::string& folder, const std::string& name,
                              std::string& error) {
  for (int n = 1; n <= kMaxNameTries; ++n) {
    std::string file = name + (n == 1 ? "" : " (" + std::to_string(n) + ")") + kXlsEnding;
    std::string path = folder + file;
    FileHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr));
    if (h.get() == INVALID_HANDLE_VALUE) {
      // The closer must not run on the invalid value, and nothing may come between the failure and
      // GetLastError that could change the code.
      h.release();
      DWORD code = GetLastError();
      // Only a taken name is worth another number; a missing folder or denied access would fail
      // the same way again.
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) continue;
      error = "No se pudo crear el archivo " + path +
              (code == ERROR_PATH_NOT_FOUND ? "\rLa carpeta no existe." : "");
      return "";
    }
    // The book hands over its bytes in pieces, and a piece written short, as on a full disk,
    // counts as a failure.
    bool ok = book.save([&](const char* data, std::size_t size) {
      DWORD done = 0;
      return WriteFile(h.get(), data, DWORD(size), &done, nullptr) && done == size;
    });
    // The file was opened without sharing, so it has to be closed before it can be deleted here or
    // opened by another program.
    h.reset();
    if (!ok) {
      DeleteFileA(path.c_str());
      error = "No se pudo grabar el archivo " + path;
      return "";
    }
    return file;
  }
  error = "No se pudo crear el archivo " + folder + name + kXlsEnding;
  return "";
}

// The report is borrowed and must outlive this object, as XLSWRITE asks it about boxed rows; it
// may be null. The reduced cleaning keeps the dot of the file name.
XLS_GENERATOR::XLS_GENERATOR(const XlsReport* report, const std::string& folder, const std::string& file_name,
                             const std::string& sheet_name)
    : obj(report) {
  XLSOPEN(folder, CORRECT_NAME(file_name, true), sheet_name);
  yOffset = 8;
}

// Only the book is released; the sheet, font and format pointers kept here came from it and are
// not deleted one by one.
XLS_GENERATOR::~XLS_GENERATOR() { XLBOOKRELEASE(book); }

void XLS_GENERATOR::XLSOPEN(const std::string& folder, const std::string& file_name,
                            const std::string& sheet_name) {
  fDir = folder;
  fName = file_name;
  book = XLCREATEBOOK();
  sheets.push_back(XLBOOKADDSHEET(book, sheet_name.empty()                  ? "HOJA 1"
                                        : xb::alltrim(sheet_name).empty() ? "Hoja 1"
                                                                          : safe_sheet_name(sheet_name)));
  // The order matters: the data formats below take the first for numbers and the second for dates.
  custFormats = {XLBOOKADDCUSTOMNUMFORMAT(book, "#,##0.00"), XLBOOKADDCUSTOMNUMFORMAT(book, "dd/mm/yyyy")};

  auto font = [&](const char* face, int points, bool bold) {
    xls::Font* f = XLBOOKADDFONT(book);
    XLFONTSETNAME(f, face);
    XLFONTSETSIZE(f, points);
    if (bold) XLFONTSETBOLD(f, 1);
    return f;
  };
  titleFont = font("ARIAL BLACK", 20, false);
  titleFontBold = font("Arial Black", 20, true);
  SubTitleFont = font("Arial Black", 10, false);
  SubTitleFontBold = font("Arial Black", 10, true);
  BorderFont = font("Arial Black", 6, false);
  BorderFontBold = font("Arial Black", 6, true);
  dataFont = font("Tahoma", 8, false);
  dataFontBold = font("Tahoma", 8, true);

  auto fill = [](xls::Format* f) {
    XLFORMATSETFILLPATTERN(f, 1);
    XLFORMATSETPATTERNFOREGROUNDCOLOR(f, 31);
  };
  // Four of a kind: plain, bold, boxed, boxed and bold.
  auto four = [&](std::array<xls::Format*, 4>& set, xls::Font* plain, xls::Font* bold, int num_format,
                  bool border_row) {
    // The position encodes the look: odd is bold, 2 and 3 are boxed and filled. XLSWRITE computes
    // the same index, so both must change together.
    for (int i = 0; i < 4; ++i) {
      xls::Format* f = XLBOOKADDFORMAT(book);
      XLFORMATSETFONT(f, i % 2 ? bold : plain);
      if (num_format) XLFORMATSETNUMFORMAT(f, num_format);
      // Formats of the stamp row get only a bottom line, in all four looks, and never the full
      // box.
      if (border_row) XLFORMATSETBORDERBOTTOM(f, 2);
      if (i >= 2) {
        if (!border_row) XLFORMATSETBORDER(f, 1);
        fill(f);
      }
      set[std::size_t(i)] = f;
    }
  };
  four(TitleFormat, titleFont, titleFontBold, 0, false);
  four(SubTitleFormat, SubTitleFont, SubTitleFontBold, 0, false);
  four(BorderFormat, BorderFont, BorderFontBold, 0, true);
  // Positions 0 to 3 are for text, 4 to 7 for numbers and 8 to 11 for dates. Text has no number
  // format, which is why the custom formats are taken at group - 1.
  for (int group = 0; group < 3; ++group) {
    std::array<xls::Format*, 4> set{};
    four(set, dataFont, dataFontBold, group == 0 ? 0 : custFormats[std::size_t(group - 1)], false);
    for (int i = 0; i < 4; ++i) dataFormat[std::size_t(group * 4 + i)] = set[std::size_t(i)];
  }
  ActSheet = 1;
}

// Columns count from 1 here and from 0 in the sheet.
void XLS_GENERATOR::XLSCOLSIZE(int column, double width) {
  XLSHEETSETCOL(active(), column - 1, column - 1, width, nullptr, 0);
}

// Row and column count from 1. A value that is not text, number or date is refused with false and
// writes nothing.
bool XLS_GENERATOR::XLSWRITE(int row, int column, const xb::Value& value, bool boxed, int bold) {
  int group;
  if (value.is_text()) group = 0;
  else if (value.is_number()) group = 4;
  else if (value.is_date()) group = 8;
  else return false;
  // A row the report marks as boxed overrides what the caller asked for, in bold as well.
  if (obj && obj->boxed_row(row)) {
    boxed = true;
    bold = 1;
  }
  // A boxed plain number takes 4 + 2 + 0 = 6, a boxed bold date 8 + 2 + 1 = 11.
  xls::Format* format = dataFormat[std::size_t(group + (boxed ? 2 : 0) + (bold ? 1 : 0))];
  // Row 1 is the sheet's ninth row, below the head's eight.
  int r = row + yOffset - 1, c = column - 1;
  if (group == 0) return XLSHEETWRITESTR(active(), r, c, value.text(), format) == 1;
  if (group == 4) return XLSHEETWRITENUM(active(), r, c, value.number(), format) == 1;
  xb::Date d = value.date();
  double serial = xb::is_empty(value) ? 0 : XLBOOKDATEPACK(book, xb::year(d), xb::month(d), xb::day(d), 0, 0, 0, 0);
  // An empty date still gets a blank cell, so that its box and fill are not missing from the row.
  if (serial == 0) return XLSHEETWRITEBLANK(active(), r, c, format) == 1;
  return XLSHEETWRITENUM(active(), r, c, serial, format) == 1;
}

// Fills rows of the active sheet above the first data row, with indexes counted from 0: title at
// 3, subtitles at 4 to 6, stamp at 7. It must therefore run while the sheet it belongs to is still
// the active one.
void XLS_GENERATOR::WRITEHEADER(const XlsCloseOptions& o) {
  xls::Sheet* sheet = active();
  // Without a logo the title and subtitles are left out too, and only the stamp is written.
  if (!o.logo.empty()) {
    // Picture and text share the first column, so the leading spaces move the text to the right.
    XLSHEETWRITESTR(sheet, 3, 0, xb::space(14) + o.title, TitleFormat[1]);
    for (int i = 0; i < 3; ++i)
      XLSHEETWRITESTR(sheet, 4 + i, 0, xb::space(32) + o.subtitles[std::size_t(i)], SubTitleFormat[1]);
    std::string logo = o.logo;
    // The ending given is exchanged for .BMP: "logo.jpg" looks for "logo.BMP".
    std::size_t dot = logo.rfind('.');
    if (dot != std::string::npos) logo.resize(dot);
    idLogo = XLBOOKADDPICTURE(book, ui::program_picture_path(logo + ".BMP"));
    if (idLogo >= 0) XLSHEETSETPICTURE2(sheet, 1, 0, idLogo, 120, 105);
  }
  const std::string stamp = "KORVANEL Front-Office/Back-Office   Timestamp: " + xb::dtoc(XDATE()) + " " + XTIME() +
                            "  U:" + XUSER_ABREVIA + " on:" + wb::GETCOMPUTERNAME();
  // The report names the columns that received data. Without a report, or when it names none, the
  // stamp spans columns 1 to o.columns.
  std::vector<int> columns = o.report ? o.report->stamp_columns() : std::vector<int>{};
  if (columns.empty())
    for (int c = 1; c <= o.columns; ++c) columns.push_back(c);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The text goes into the first column alone; the others get blank cells whose format carries
    // the bottom line on. For columns 1 and 3 the indexes are 0 and 2.
    if (i == 0) XLSHEETWRITESTR(sheet, 7, columns[i] - 1, stamp, BorderFormat[0]);
    else XLSHEETWRITEBLANK(sheet, 7, columns[i] - 1, BorderFormat[0]);
  }
}

// Answers the name really used, with its ending but without the folder, or "" when saving failed.
// It can differ from the requested one by a number, so callers must use the answer.
std::string XLS_GENERATOR::XLSCLOSE(const XlsCloseOptions& o) {
  std::string name = o.file_name.empty() ? fName : o.file_name;
  // The ending is cut before the cleaning, which would turn its dot into a dash: "AB12.XLS" would
  // be saved as "AB12-XLS.XLS".
  std::size_t ending = name.find(kXlsEnding);
  if (ending != std::string::npos) name.resize(ending);
  name = CORRECT_NAME(name);
  // This heads the sheet active at closing; those before it got their head in NEW_SHEET.
  WRITEHEADER(o);
  std::string error;
  std::string used = save_new_workbook(*book, fDir, name, error);
  if (used.empty()) {
    ui::MESSAGE_BOX(error, "Error", MB_ICONSTOP);
    return "";
  }
  // Rows past the format's last one are never dropped without a word.
  if (std::size_t refused = rows_refused())
    ui::MESSAGE_BOX("El archivo " + used + " está incompleto: " + std::to_string(refused) +
                        " filas no caben en el formato de la hoja.",
                    "Atención", MB_ICONEXCLAMATION);
  if (o.open) {
    {
      // The inner block ends the wait object before the opener is called and a message may appear.
      ui::WAIT wait;
      if (wait.NEW()) wait.PUT_TEXT("Un momento por favor...", "Cargando EXCEL: " + name);
    }
    std::string path = fDir + used;
    if (!workbook_opener()(path))
      ui::MESSAGE_BOX("No se pudo abrir el archivo. Se encuentra en:\r" + path, "Atención", MB_ICONINFORMATION);
  }
  return used;
}

// The head goes first, onto the sheet being left; once ActSheet has moved, it would land on the
// new one. The formats belong to the book and serve the new sheet as they are.
void XLS_GENERATOR::NEW_SHEET(const XlsCloseOptions& head, const std::string& sheet_name) {
  WRITEHEADER(head);
  sheets.push_back(XLBOOKADDSHEET(book, safe_sheet_name(sheet_name)));
  ActSheet = int(sheets.size());
}

void XLS_GENERATOR::CHANGESHEETNAME(int index, const std::string& name) {
  // An index outside 1 to the number of sheets, such as 0, means the active sheet.
  if (index < 1 || std::size_t(index) > sheets.size()) index = ActSheet;
  XLSHEETSETNAME(sheets[std::size_t(index - 1)], safe_sheet_name(name));
}

// Summed over the sheets, so that XLSCLOSE gives one warning for the whole workbook.
std::size_t XLS_GENERATOR::rows_refused() const {
  std::size_t n = 0;
  for (const xls::Sheet* s : sheets) n += s->rows_refused();
  return n;
}

}  // namespace prn
