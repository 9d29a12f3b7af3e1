// The printer object's spreadsheet mode: the report's heading lines become the workbook's
// columns, and the values it prints under them its cells.
#include <algorithm>
#include <cmath>

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/print/mail_workbook.h"
#include "core/print/printer.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace prn {

namespace {

// A two-digit year at least this far past the current one belongs to the last century.
constexpr int kCenturyWindow = 30;

// The day, month and two-digit year of a text written as the session shows dates
// ("dd/mm/yy"): its third and sixth characters are "/" and the session's conversion reads it.
struct ShortDate {
  int day = 0, month = 0, year = 0;
};
std::optional<ShortDate> short_date(const std::string& text) {
  if (text.size() < 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  if (xb::year(xb::ctod(text)) == 0) return std::nullopt;
  auto number = [&](std::size_t at) {
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  ShortDate d{number(0), number(3), number(6)};
  if (d.day < 0 || d.month < 0 || d.year < 0) return std::nullopt;
  return d;
}

}  // namespace

void PrinterFunction::BEGIN_HEADER() {
  In_Header = true;
  X_Header.clear();
}

void PrinterFunction::END_HEADER() {
  In_Header = false;
  if (To_Excel) CHECK_EXP(2);
}

void PrinterFunction::INS_XLS_COL(int nRow, double nCol, const std::string& cText, Align align) {
  XHeading h{nRow, nCol, cText, align, -1};
  auto after = std::find_if(X_Header.begin(), X_Header.end(), [&](const XHeading& e) { return e.column > nCol; });
  X_Header.insert(after, std::move(h));
}

void PrinterFunction::ADD_X_HEADER(int nRow, double nCol, const xb::Value& value, Align align) {
  if (!value.is_text() || xb::alltrim(value.text()).empty()) return;
  if (LOCATE_X_COL(nCol, nRow)) return;
  INS_XLS_COL(nRow, nCol, value.text(), align);
}

std::optional<std::size_t> PrinterFunction::LOCATE_X_COL(double nCol, int nRow) const {
  for (std::size_t i = X_Header.size(); i > 0; --i) {
    const XHeading& h = X_Header[i - 1];
    if (h.column == nCol && (nRow == -1 || h.row == nRow)) return i;
  }
  return std::nullopt;
}

std::optional<int> PrinterFunction::LOC_X_PRINT(std::optional<std::size_t> index) const {
  if (!index || *index < 1 || *index > X_Header.size()) return std::nullopt;
  // The list is ordered by grid column across lines: a block line at a column between two of
  // the column headings stands among them, so only the headings of the same line count.
  const int row = X_Header[*index - 1].row;
  const auto end = X_Header.begin() + std::ptrdiff_t(*index);
  return int(std::count_if(X_Header.begin(), end, [&](const XHeading& h) { return h.row == row; }));
}

void PrinterFunction::PUT_XDATA(double nCol, double nRow, const std::string& cText, bool lBoxed) {
  const std::string text = xb::alltrim(cText);
  if (text.empty() || !EXP_File) return;
  const std::optional<std::size_t> index = LOCATE_X_COL(nCol);
  const std::optional<int> column = LOC_X_PRINT(index);
  if (!column || *column < 1) return;
  XHeading& h = X_Header[*index - 1];
  const int row = int(std::floor(nRow));
  const int bold = IS_BOLD() ? 1 : 0;
  h.data_width = std::max(h.data_width, int(text.size()));
  const std::optional<ShortDate> date = short_date(text);
  xb::Value value(text);
  if (h.align == Align::Right) {
    // Only a text that is a number once its separators are gone; "N/D" or stars stay text.
    if (const std::optional<double> number = cell_number(text)) value = xb::Value(std::round(*number * 100) / 100);
  } else if (date) {
    int century = 20;
    if (h.align == Align::Left) {
      const int this_year = (export_year ? export_year : xb::year(XDATE())) % 100;
      century = date->year >= this_year + kCenturyWindow ? 19 : 20;
    }
    const xb::Date d = xb::make_date(century * 100 + date->year, date->month, date->day);
    if (!d.empty()) value = xb::Value(d);
  }
  EXP_File->XLSWRITE(row, *column, value, lBoxed, bold);
}

void PrinterFunction::CHECK_EXP(int nMode) {
  if (nMode != 2) return;
  int first = 1;
  if (!X_Header.empty()) {
    first = std::min_element(X_Header.begin(), X_Header.end(), [](const XHeading& a, const XHeading& b) {
              return a.row < b.row;
            })->row;
    for (XHeading& h : X_Header) h.row = h.row - first + 1;
  }
  // The first bracket's headings head the sheet; a later one's stand on the rows the report
  // printed them at, among the values of the blocks before it, which they must not overwrite.
  const int shift = EXP_File && !fresh_sheet_ ? first - 1 : 0;
  fresh_sheet_ = false;
  if (!EXP_File) {
    // A workbook to be mailed is written where the mail queue takes attachments from.
    EXP_Dir = do_email ? temp_folder() : export_folder();
    EXP_Name = export_file_name();
    EXP_File = std::make_unique<XLS_GENERATOR>(this, EXP_Dir, EXP_Name,
                                               first_sheet_name_.empty() ? TitleT1 : first_sheet_name_);
  }
  std::vector<std::pair<int, int>> per_row;  // {heading row, headings met on it}
  for (const XHeading& h : X_Header) {
    auto at = std::find_if(per_row.begin(), per_row.end(), [&](const auto& p) { return p.first == h.row; });
    if (at == per_row.end()) at = per_row.insert(per_row.end(), {h.row, 0});
    EXP_File->XLSWRITE(h.row + shift, ++at->second, xb::Value(xb::alltrim(h.text)), true, 1);
  }
  YPos = 3;
}

void PrinterFunction::FINISH_COLS() {
  if (!EXP_File) return;
  for (std::size_t i = 0; i < X_Header.size(); ++i) {
    const XHeading& h = X_Header[i];
    if (h.data_width <= 0) continue;
    const int width = std::max(h.data_width, int(h.text.size()));
    if (const std::optional<int> column = LOC_X_PRINT(i + 1)) EXP_File->XLSCOLSIZE(*column, double(width));
  }
}

bool PrinterFunction::boxed_row(int row) const {
  return std::find(XLS_TCuadro.begin(), XLS_TCuadro.end(), row) != XLS_TCuadro.end();
}

std::vector<int> PrinterFunction::stamp_columns() const {
  std::vector<int> columns;
  for (std::size_t i = 0; i < X_Header.size(); ++i) {
    if (X_Header[i].data_width <= 0) continue;
    if (const std::optional<int> column = LOC_X_PRINT(i + 1)) columns.push_back(*column);
  }
  return columns;
}

void PrinterFunction::NEW_SHEET(const std::string& cName) {
  if (!To_Excel) return;
  if (!EXP_File) {
    first_sheet_name_ = cName;
    return;
  }
  FINISH_COLS();
  EXP_File->NEW_SHEET(close_options(), cName);
  // The new sheet's rows count from its top again.
  PRow = 0;
  fresh_sheet_ = true;
}

XlsCloseOptions PrinterFunction::close_options() const {
  XlsCloseOptions close;
  close.title = TitleT1;
  close.subtitles = {TitleT2, TitleT3, TitleT4};
  close.logo = XLOGOFILE;
  close.report = this;
  close.file_name = do_email ? EXP_Name : TitleT1;
  close.open = !do_email;
  return close;
}

void PrinterFunction::end_spreadsheet() {
  if (!EXP_File) {
    // The report never closed a heading bracket: it defined no columns.
    ui::MESSAGE_BOX("No se exportó ningún dato: el reporte no definió los títulos de las columnas.", "Atención",
                    MB_ICONEXCLAMATION);
    return;
  }
  FINISH_COLS();
  exported_file = EXP_File->XLSCLOSE(close_options());
  EXP_File.reset();
  if (do_email && !exported_file.empty()) {
    MailWorkbookOptions mail;
    mail.folder = EXP_Dir;
    mail.file = exported_file;
    mail.info = TitleT1;
    mail_workbook(mail);
  }
}

}  // namespace prn
