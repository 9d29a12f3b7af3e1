// PrinterFunction, one print run: to a printer ("PRINTER"), to a preview made of one enhanced
// metafile per page ("META"), or to a workbook (spreadsheet mode, which the printer dialog's
// "F3: Excel" and "Excel && mail" set). Text goes on a character grid whose size follows the selected font
// and the orientation, or at absolute page positions for forms such as cheques; pages break with
// a header and a page-number footer. The object owns the printer device context, the page's
// metafile and the fonts, and releases them however the run ends.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/hook_scope.h"
#include "core/framework/gdi.h"
#include "core/print/printers.h"
#include "core/print/xls_generator.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace prn {

// The fonts of a run, by their codes.
enum class Font { N, NB, P, PB, PP, PPB, XP, XPB, BIG };
inline constexpr std::size_t kFontCount = 9;
// The code of a font ("N", "NB", ...).
const char* font_code(Font f);
// Columns of a font's line in portrait (1) or landscape (2), and the lines of its page.
int font_columns(Font f, int orientation);
int font_lines(Font f, int orientation);

// Alignment of PRINTOUT and TEXT_ABS.
enum class Align { Left = 0, Centre = 1, Right = 2 };

// A preview's page list and what opens it at the end of a "META" run.
struct PreviewPages {
  std::vector<std::string> files;  // one enhanced metafile a page
  int width = 0, height = 0;       // the reference printer's page in pixels
  int orientation = 1;
  double zoom = 0.95;
  std::vector<std::array<xb::Value, 3>> marks;  // {label, page, row}
};
using PreviewOpener = std::function<void(PreviewPages)>;
// Installs what opens the preview (the preview window installs itself); the one it replaces.
PreviewOpener set_preview_opener(PreviewOpener opener);
using ScopedPreviewOpener = data::HookScope<PreviewOpener, set_preview_opener>;

// The zoom a preview opens with for the finest font of the run (its lines per page).
double preview_zoom(int smallest_lines);

// A temporary file name "T" + 7 digits + "." + the module code in the program's TEMP folder
// (below the local temporary folder when XTEMPPATH asks for one). The digits come from the
// system's random source and the file is created there at once, so that no other workstation
// can predict the name or take the same one.
std::string UNIQUEFILENAME();
// The folder UNIQUEFILENAME writes in, with a trailing backslash.
std::string temp_folder();

// What TEXT_ABS draws for a formatted number in a box `width` pixels wide: the text with its
// blanks dropped when that is needed to fit, a font size when it must be printed smaller (0 to
// keep the run's font), or asterisks as wide as the box when no size fits. `measure(text,
// points)` answers the width in pixels of the text at that size (points 0: the current font).
struct NumberFit {
  std::string text;
  int points = 0;
};
NumberFit fit_number(const std::string& formatted, int width,
                     const std::function<int(const std::string&, int)>& measure);

// The longest leading (or, with `from_right`, trailing) part of a text whose measured width
// fits in `width`.
std::string cut_to_width(const std::string& text, int width, bool from_right,
                         const std::function<int(const std::string&)>& measure);
// Width in pixels of a text in the font on the window's screen context.
int TEXTSIZE(HWND window, const std::string& text, HFONT font);
// The first line of a memo text.
std::string FIRST_LINE(const std::string& memo);

class WHILE_PRINT;

// A column heading of a report in spreadsheet mode: the line it is on (from 1 once the bracket
// ended), its grid column, text and alignment, and the longest value written under it (-1
// while none).
struct XHeading {
  int row = 0;
  double column = 0;
  std::string text;
  Align align = Align::Left;
  int data_width = -1;
};

class PrinterFunction : public XlsReport {
 public:
  explicit PrinterFunction(HWND owner = nullptr);
  ~PrinterFunction() override;
  PrinterFunction(const PrinterFunction&) = delete;
  PrinterFunction& operator=(const PrinterFunction&) = delete;

  // --- set-up
  void ORIENTACION(int n) { Orient = n; }
  void _TITLE1(const std::string& t) { TitleT1 = t; }
  void _TITLE2(const std::string& t) { TitleT2 = t; }
  void _TITLE3(const std::string& t) { TitleT3 = t; }
  void _TITLE4(const std::string& t) { TitleT4 = t; }
  void _SET_F_LINES(double n) { Fac_Lines = n; }
  void SET_P_OFFSET(double fraction);
  // Kept for the caller; the printer set-up does not apply them.
  void PaperWidth(int n) { P_Width = n; }
  void PaperLength(int n) { P_Length = n; }
  void PaperType(int n) { P_Type = n; }
  // Lines of each size class (BIG, N, P, PP, XP) in a header block.
  void SET_HEADSIZE(int big, int n, int p, int pp, int xp) { HeadSize = {big, n, p, pp, xp}; }
  // Whether a header block still fits below the position before the page is full.
  bool FIT_HEADER() const;
  // Ends the page when the header block does not fit; whether it fitted.
  bool CABE_BLOQUE();
  // Flag "0" or "": the name is taken as it is. Otherwise the first printer entry holding
  // every match given; none keeps the selection and answers false. The destination is
  // "PRINTER" either way.
  bool ASSIGNPRINTER(const std::string& cName, const std::string& cFlag = "0", const std::string& cMatch1 = "",
                     const std::string& cMatch2 = "", const std::string& cMatch3 = "");

  // --- the run
  // With lShow (and Print_Show) the progress window is open until RESETPRINT.
  bool START_DOC(const std::string& cTitle, bool lShow = true);
  void RESETPRINT(bool lNoFinalPageEnd = false, bool lFooter = true);
  void CANCELPRINT() { Can_Print = false; }
  bool CANPRINT() const { return Can_Print; }
  void START_PAGE();
  void END_PAGE(bool lFooter = true);
  void CHECK_PAGE();
  // The progress window to the front, and repainted.
  void ONTOP();
  void UPDATE();
  // Breaks the page once the position has passed 90 % of the page height times the factor;
  // the header runs on the new page. Whether it broke.
  bool NEXT_PAGE(const std::function<void(PrinterFunction&)>& header = {}, bool lFooter = true,
                 double factor = 1);
  bool XNEXT_PAGE() const;

  // --- fonts
  void SELECT(Font f);
  void LETRAN() { SELECT(Font::N); }
  void LETRANB() { SELECT(Font::NB); }
  void LETRAP() { SELECT(Font::P); }
  void LETRAPB() { SELECT(Font::PB); }
  void LETRAPP() { SELECT(Font::PP); }
  void LETRAPPB() { SELECT(Font::PPB); }
  void LETRAXP() { SELECT(Font::XP); }
  void LETRAXPB() { SELECT(Font::XPB); }
  void LETRABIG() { SELECT(Font::BIG); }
  // An index mark for the preview: {label, current page, current row}.
  void MARK_POS(const std::string& cLabel);
  std::string GET_FONTNAME() const { return font_code(Current_Font); }
  // Selects a font by its code; an unknown code selects nothing.
  void SET_FONTNAME(const std::string& code);
  // A line of the current font in 1/160 of the page height.
  double GET_FONTHEIGHT() const { return 160.0 / Lines_per_Page; }
  // Creates a font of that size in points for the run's device and selects it; the run owns
  // it until KILL_NEW_FONT or its end.
  HFONT NEW_FONT(int points, bool bold, const std::string& face = "Times New Roman", bool italic = false);
  // Deletes a font of NEW_FONT; the current font of the table is selected again.
  void KILL_NEW_FONT(HFONT font);
  bool IS_BOLD() const;

  // --- output
  // A number is formatted with the picture (a separator gives way to a digit while the number
  // does not fit) and right-aligned unless told; a text is left-aligned unless told.
  void PRINTOUT(double nRow, double nCol, const xb::Value& value, const std::string& cPicture = "",
                std::optional<Align> align = std::nullopt);
  // Absolute placement in 1/900 of the printable width and height.
  void TEXT_ABS(double x1, double y1, double x2, const xb::Value& value, const std::string& cPicture = "",
                std::optional<Align> align = std::nullopt, bool lShrink = false);
  // PRINTOUT at a vertical position in pixels, leaving the row where it is.
  void PRINTABS(int nY, double nCol, const xb::Value& value, const std::string& cPicture = "",
                std::optional<Align> align = std::nullopt);
  // The standard page head: the company logo, the box text when given, titles and the run's
  // stamp, an underline across the page.
  void HEADER(const std::string& cBoxText = "");
  void SUBRAYA(double nRow, double nCol, double nWidth);
  void SUBRAYAABS(int nY, double nCol, double nWidth);
  // nCount lines two pixels thick, 1/12 of a line apart, from pixel nY down.
  void P_ABSHLINE(int nY, double nCol, double nWidth, int nCount);
  // A box of nHeight lines from the row between two columns, with a drop shadow and up to 11
  // lines of text; the row and the position go back to the box's top. Shade 0 fills it grey
  // when the session greys boxes and lGrey asks for it.
  void CUADRO(int nShade, double nRow, double nLeft, double nHeight, double nRight, const std::string& cText = "",
              bool lGrey = true);
  // A box in the units of TEXT_ABS with its text at its top left.
  void CUADRO_ABS(double x1, double y1, double x2, double y2, const std::string& cText = "", double xScale = 1,
                  double yScale = 1);
  // A box between two columns and two pixel rows, filled with a stock brush. In spreadsheet
  // mode a tag (a report row) makes every value later written on that row boxed and bold.
  void TCUADRO(double nLeft, int nTop, double nRight, int nBottom, int nBrush = LTGRAY_BRUSH,
               std::optional<int> nTag = std::nullopt);
  // A band from the row between two columns, ending 2 pixels above its height in lines.
  void WALLPAPER(int nKind, double nRow, double nLeft, double nHeight, double nRight);
  // The longest leading part of the text that fits in nColumns of the current font; CUT2 the
  // trailing part.
  std::string CUT(const std::string& cText, double nColumns);
  std::string CUT2(const std::string& cText, double nColumns);
  // The same in a width of pixels, measured in the given font.
  std::string CUT_ABS(const std::string& cText, int nWidth, HFONT font);
  std::string CUT_ABS2(const std::string& cText, int nWidth, HFONT font);
  // Plays a page's metafile over the page, scaled to the printable width (a page of the
  // preview printed again); nPWidth and nPHeight are the page size it was made for.
  void PLAY_META(const std::string& cFile, int nPWidth, int nPHeight);

  // --- spreadsheet mode: the report's column headings, bracketed, define the workbook's
  // columns; each value printed later at a heading's grid column goes into that column.
  bool EXCEL() const { return To_Excel; }
  void BEGIN_HEADER();
  // Ends the bracket; in spreadsheet mode the headings are written (the workbook is made at
  // the first bracket).
  void END_HEADER();
  // Records a heading unless the text is blank or a heading is at that column and row already.
  void ADD_X_HEADER(int nRow, double nCol, const xb::Value& value, Align align);
  // Records a heading without those tests.
  void INS_XLS_COL(int nRow, double nCol, const std::string& cText, Align align);
  // The index (from 1) of the last heading at that grid column (and row, unless -1).
  std::optional<std::size_t> LOCATE_X_COL(double nCol, int nRow = -1) const;
  // The workbook column of a heading: its place among the headings of its own line, the
  // column at which the heading export writes it.
  std::optional<int> LOC_X_PRINT(std::optional<std::size_t> index) const;
  // One printed value into its heading's column, typed by the heading's alignment.
  void PUT_XDATA(double nCol, double nRow, const std::string& cText, bool lBoxed = false);
  // The heading export (mode 2; other modes do nothing).
  void CHECK_EXP(int nMode);
  // The workbook's column widths from the values written.
  void FINISH_COLS();
  // The rest of the run on a new sheet of that name: the sheet so far is finished (its column
  // widths and head) and the next heading bracket heads the new one from its top, as the first
  // bracket heads the first sheet. Before the first bracket it names the first sheet; nothing
  // on paper.
  void NEW_SHEET(const std::string& cName);
  bool boxed_row(int row) const override;
  std::vector<int> stamp_columns() const override;

  // --- what the run shows
  HDC drawing_dc() const { return hFont_DC; }
  int column_x(double nCol) const;
  int row_advance(double nRow) const;
  int page_count() const { return Paginas; }
  const std::vector<std::string>& meta_files() const { return A_META_FILE; }
  WHILE_PRINT* progress() const { return While_P.get(); }

  std::string T_Print = "PRINTER";  // "PRINTER" or "META"
  std::string b_cSelPrinter;        // the selected printer entry
  // What the user set in the driver's dialog ("Configuración") for the printer chosen: the
  // runs of this object on that printer start from it.
  std::optional<DriverSettings> driver_settings;
  int nCopies = 1;
  // Milliseconds a printed document waits, messages going on, before it starts on the printer
  // (a slow form printer's own pause); 0 none.
  int nStartDelay = 0;
  int Orient = 1;
  double Fac_Lines = 1;
  double p_Offset = 0;
  std::string TitleT1 = "KORVANEL", TitleT2, TitleT3, TitleT4;
  int Width = 0, Height = 0;
  int P_Width = 0, P_Length = 0, P_Type = 0;
  std::array<int, 5> HeadSize{};
  int Chars_per_Line = 80, Lines_per_Page = 66;
  double PRow = 0, PCol = 0;
  int YPos = 0;
  int Smallest = 0;
  int Paginas = 0;
  bool No_Page = true;
  bool Can_Print = true;
  Font Current_Font = Font::N;
  std::vector<std::array<xb::Value, 3>> A_MARK_POS;
  HWND o_self = nullptr;
  bool Print_Show = true;

  bool To_Excel = false;   // spreadsheet mode
  bool do_email = false;   // mail the workbook at the end of the run
  bool In_Header = false;  // inside a heading bracket
  std::vector<XHeading> X_Header;
  std::unique_ptr<XLS_GENERATOR> EXP_File;  // made when the first heading bracket ends
  std::string EXP_Name, EXP_Dir;
  std::vector<int> XLS_TCuadro;  // rows written boxed and bold
  // The year whose last two digits decide a left-aligned date's century (0: today's).
  int export_year = 0;
  // The workbook the run wrote (with ".XLS"), "" while none.
  std::string exported_file;

 private:
  class Metafile;
  void LOAD_FONTS(const std::string& face);
  void KILL_FONTS();
  void select_into(HDC dc, HFONT font);
  void draw_text(int x, int y, const std::string& text, Align align);
  // A value formatted as it prints: its text, the field's width and the alignment.
  struct Formatted {
    std::string text;
    std::size_t field = 0;
    Align align = Align::Left;
  };
  Formatted format_value(const xb::Value& value, const std::string& cPicture, std::optional<Align> align) const;
  // The spreadsheet ending of RESETPRINT.
  void end_spreadsheet();
  // The head and closing of the workbook as this run writes them.
  XlsCloseOptions close_options() const;
  bool fresh_sheet_ = false;       // the next heading bracket starts a new sheet
  std::string first_sheet_name_;   // the first sheet's name when given before it was made
  // Places a value of the grid at pixel row y; the text drawn.
  std::string place(int y, double nCol, const xb::Value& value, const std::string& cPicture,
                    std::optional<Align> align);
  void box(const RECT& r, HBRUSH fill);
  int top_of(double nRow) const { return YPos + row_advance(nRow); }
  double line_height() const { return double(Height) / Lines_per_Page; }
  void release_device();
  void close_progress();

  std::string Tipo_Print;
  PrinterDc hDC;
  HDC hFont_DC = nullptr;
  std::unique_ptr<Metafile> page_meta_;
  bool doc_started_ = false;
  std::array<fw::GdiObject<HFONT>, kFontCount> fonts_;
  fw::GdiObject<HFONT> shrink_font_;
  std::vector<fw::GdiObject<HFONT>> new_fonts_;
  std::vector<std::string> A_META_FILE;
  std::unique_ptr<WHILE_PRINT> While_P;
};

// The pieces of a memo as a report prints it under itself in `columns` of the current font:
// broken at a line end when the piece up to it fits, else at the longest prefix that fits.
std::vector<std::string> text_pieces(PrinterFunction& p, std::string text, int columns);

}  // namespace prn

namespace prn {

// Assigns the printer that this workstation maps to the company's printer code (file
// "KORVANEL.INI", section "PREDET_P", key company + code; with key + "BP" "1" the printer is
// found by the patterns key + "P1" to "P3"). False when the code maps to no printer.
bool SET_PREDET_INFO(PrinterFunction& oPrinter, const std::string& cCompany, const std::string& cCode,
                     const std::string& cIniFile = "KORVANEL.INI");

}  // namespace prn
