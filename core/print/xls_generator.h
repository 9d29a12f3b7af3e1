#pragma once
// Workbooks for the user: the thin layer of workbook calls the program makes (XLCREATEBOOK ...
// XLBOOKRELEASE, handles as pointers, 1 for a setter that took effect) and XLS_GENERATOR, which
// writes one workbook with the program's fonts and 24 formats, a head with titles and a stamp
// row, typed cells on a grid eight rows down, and saves it under a name no other file has.
//
// Saving takes the file name by creating the file exclusively, so two stations closing one title
// at once get "X.XLS" and "X (2).XLS". A file that cannot be created or written gives an "Error"
// box with its full path and an empty answer; nothing is opened then.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/data/hook_scope.h"
#include "platform/xbase/value.h"
#include "platform/xls/workbook.h"

// ---- The thin layer over the workbook writer --------------------------------------------------
xls::Workbook* XLCREATEBOOK();
xls::Sheet* XLBOOKADDSHEET(xls::Workbook* book, const std::string& name);
xls::Font* XLBOOKADDFONT(xls::Workbook* book);
int XLFONTSETNAME(xls::Font* font, const std::string& face);
int XLFONTSETSIZE(xls::Font* font, int points);
int XLFONTSETBOLD(xls::Font* font, int bold);
xls::Format* XLBOOKADDFORMAT(xls::Workbook* book);
int XLFORMATSETFONT(xls::Format* format, xls::Font* font);
int XLFORMATSETBORDER(xls::Format* format, int style);
int XLFORMATSETBORDERBOTTOM(xls::Format* format, int style);
int XLFORMATSETFILLPATTERN(xls::Format* format, int pattern);
int XLFORMATSETPATTERNFOREGROUNDCOLOR(xls::Format* format, int colour);
int XLBOOKADDCUSTOMNUMFORMAT(xls::Workbook* book, const std::string& format_text);
int XLFORMATSETNUMFORMAT(xls::Format* format, int id);
int XLSHEETWRITESTR(xls::Sheet* sheet, int row, int column, const std::string& text, xls::Format* format);
int XLSHEETWRITENUM(xls::Sheet* sheet, int row, int column, double value, xls::Format* format);
int XLSHEETWRITEBLANK(xls::Sheet* sheet, int row, int column, xls::Format* format);
double XLBOOKDATEPACK(xls::Workbook* book, int year, int month, int day, int hour, int minute, int second,
                      int msec);
int XLSHEETSETCOL(xls::Sheet* sheet, int first, int last, double width, xls::Format* format, int hidden);
int XLSHEETSETNAME(xls::Sheet* sheet, const std::string& name);
// A picture is a BMP file; -1 when it is missing or no BMP, and the head goes without its logo.
int XLBOOKADDPICTURE(xls::Workbook* book, const std::string& file);
int XLSHEETSETPICTURE2(xls::Sheet* sheet, int row, int column, int id, int width, int height);
int XLBOOKSAVE(xls::Workbook* book, const std::string& file);
void XLBOOKRELEASE(xls::Workbook* book);

namespace prn {

// What the generator asks of the report it writes for (the printer object in spreadsheet mode).
class XlsReport {
 public:
  virtual ~XlsReport() = default;
  // Whether a row was marked to be boxed and bold.
  virtual bool boxed_row(int row) const = 0;
  // The stamp row's columns (from 1) in the head, in order; empty when the report has no
  // heading list, so that the column count is used.
  virtual std::vector<int> stamp_columns() const = 0;
};

// How a saved workbook is shown to the user: the shell's "open" of its full path; true when it
// opened. Installs another (tests) and answers the one it replaces.
using WorkbookOpener = std::function<bool(const std::string& path)>;
WorkbookOpener set_workbook_opener(WorkbookOpener opener);
using ScopedWorkbookOpener = data::HookScope<WorkbookOpener, set_workbook_opener>;

// Safe names: ":", "\", ".", "/", "#", "$", "%", "&", "!", and "?", "*", '"', "<", ">", "|" and
// control characters become "-". The reduced form (for the file name given at creation) changes
// only "#", "$", "%", "&", "!" and the added ones, which no file name may hold.
std::string CORRECT_NAME(const std::string& name, bool reduced = false);
// A sheet's name: the safe name within the format's sheet-name rules.
std::string safe_sheet_name(const std::string& name);

// Whether the text of a right-aligned value becomes a number: once its commas are gone, an
// optional leading "-", digits and at most one "."; its value then. "N/D" or stars stay text.
std::optional<double> cell_number(const std::string& text);

// Where the program writes a workbook before it is shown or mailed: the local temporary
// folder's "TEMP\" when XTEMPPATH configures one, else the program's folder; and a name "T" +
// 7 digits + ".XLS" that no file of the temporary folder has.
std::string export_folder();
std::string export_file_name();

// The head and the closing of a workbook (XLSCLOSE, WRITEHEADER).
struct XlsCloseOptions {
  std::string title;
  std::array<std::string, 3> subtitles;
  std::string logo;                // logo file name ("" = no title rows)
  const XlsReport* report = nullptr;
  std::string file_name;           // "" = the generator's fName
  bool open = true;                // ask the shell to open the file afterwards
  int columns = 0;                 // the stamp row's width when the report gives none
};

class XLS_GENERATOR {
 public:
  // NEW: the workbook with its first sheet (INIT).
  XLS_GENERATOR(const XlsReport* report, const std::string& folder, const std::string& file_name,
                const std::string& sheet_name);
  ~XLS_GENERATOR();
  XLS_GENERATOR(const XLS_GENERATOR&) = delete;
  XLS_GENERATOR& operator=(const XLS_GENERATOR&) = delete;

  void XLSOPEN(const std::string& folder, const std::string& file_name, const std::string& sheet_name);
  void XLSFONT() {}
  void XLSFORMAT() {}
  void XLSCOLSIZE(int column, double width);
  // Writes the name used (with ".XLS"), or "" when the file could not be saved (said in a box).
  // A workbook that left rows out (past the format's last row) is said to be incomplete.
  std::string XLSCLOSE(const XlsCloseOptions& options);
  // One cell at the caller's row and column (from 1), typed by the value's kind; false when
  // nothing was written (another kind, a position past the format's grid).
  bool XLSWRITE(int row, int column, const xb::Value& value, bool boxed = false, int bold = 0);
  void WRITEHEADER(const XlsCloseOptions& options);
  void NEW_SHEET(const XlsCloseOptions& head, const std::string& sheet_name);
  void CHANGESHEETNAME(int index, const std::string& name);
  int NUM_SHEETS() const { return ActSheet; }

  // Rows that lay past the format's last row and were left out.
  std::size_t rows_refused() const;
  xls::Workbook* workbook() const { return book; }

  std::string fDir;
  std::string fName;
  int yOffset = 8;
  int ActSheet = 0;

 private:
  xls::Sheet* active() const { return sheets.at(std::size_t(ActSheet - 1)); }

  xls::Workbook* book = nullptr;
  std::vector<xls::Sheet*> sheets;
  const XlsReport* obj = nullptr;
  xls::Font *titleFont = nullptr, *titleFontBold = nullptr, *SubTitleFont = nullptr,
            *SubTitleFontBold = nullptr, *BorderFont = nullptr, *BorderFontBold = nullptr,
            *dataFont = nullptr, *dataFontBold = nullptr;
  std::array<xls::Format*, 4> TitleFormat{}, SubTitleFormat{}, BorderFormat{};
  std::array<xls::Format*, 12> dataFormat{};
  std::vector<int> custFormats;
  int idLogo = -1;
};

// The file part of saving: creates folder + name + ".XLS", or with " (2)", " (3)" ... while a
// file of that name exists, never opening an existing file; writes the book into it. Answers
// the name used (with ".XLS"), or "" with the reason in `error`.
std::string save_new_workbook(const xls::Workbook& book, const std::string& folder, const std::string& name,
                              std::string& error);

}  // namespace prn
