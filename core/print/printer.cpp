// rand_s: the digits of temporary names come from the system's random source.
#define _CRT_RAND_S
#include "core/print/printer.h"
#include "core/print/head_logo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/data/text_helpers.h"
#include "core/data/waits.h"
#include "core/print/progress.h"
#include "core/ui/interface_helpers.h"
#include "core/ui/msgbox.h"
#include "core/winbridge/gdi_scopes.h"
#include "core/winbridge/system.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace prn {

namespace {

// One row of the font table. The two-element arrays hold the page grid and are indexed by side():
// portrait first, landscape second.
struct FontSpec {
  const char* code;
  int points;
  bool bold;
  int columns[2];
  int lines[2];
};
// spec() reaches a row by casting a Font to an index, so the rows must keep the order of that
// enumeration. The column and line counts divide the page: font N on a portrait page 4800 units
// wide gives columns of 4800 / 80 = 60 units.
constexpr FontSpec kFonts[kFontCount] = {
    {"N", 13, false, {80, 103}, {66, 51}},   {"NB", 13, true, {80, 103}, {66, 51}},
    {"P", 10, false, {96, 124}, {66, 51}},   {"PB", 10, true, {96, 124}, {66, 51}},
    {"PP", 7, false, {160, 207}, {90, 69}},  {"PPB", 7, true, {160, 207}, {90, 69}},
    {"XP", 6, false, {200, 258}, {100, 77}}, {"XPB", 6, true, {200, 258}, {100, 77}},
    {"BIG", 14, true, {53, 68}, {44, 33}},
};
const FontSpec& spec(Font f) { return kFonts[std::size_t(f)]; }
// Only orientation 2 picks the landscape entries; another value, 1 included, falls to portrait.
int side(int orientation) { return orientation == 2 ? 1 : 0; }

// A page breaks once the position passes this share of the page height.
constexpr double kPageFull = 0.9;
// Attempts at a printer context beyond the first, for a print run and for a preview's reference.
constexpr int kPrinterRetries = 6;
constexpr int kReferenceRetries = 3;
constexpr DWORD kRetryWaitMs = 500;
constexpr int kPageAttempts = 5;
// The sizes TEXT_ABS tries, largest first, for a text or a number too wide for its box.
constexpr int kShrinkLargest = 13, kShrinkSmallest = 2;

// The static lives inside the function, so it is built on first use and is ready even for a caller
// that runs during static initialization. It starts empty, and RESETPRINT tests for that.
PreviewOpener& preview_opener() {
  static PreviewOpener opener;
  return opener;
}

std::string squeeze_upper(const std::string& s) { return xb::upper(xb::strtran(s, " ")); }

// The negative height asks the font mapper for a character height rather than a cell height: 13
// points at 600 dpi give MulDiv(13, 600, 72) = 108 units. The face name is cut to what the
// structure holds. The caller owns the returned font.
HFONT make_font(HDC dc, int points, bool bold, const std::string& face) {
  LOGFONTA lf{};
  lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  lstrcpynA(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

int text_width(HDC dc, HFONT font, const std::string& text) {
  wb::Selected in_dc(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
  return s.cx;
}

// Lines per page of the size classes of a header block (BIG, N, P, PP, XP), portrait and landscape.
constexpr int kLineSize[5][2] = {{44, 33}, {66, 51}, {66, 51}, {90, 69}, {100, 77}};
// A box of CUADRO holds at most this many lines of its text.
constexpr int kBoxLines = 11;
// The standard head: the logo's box and the box of the head's text, in 1/160 of the page and
// in lines and columns.
constexpr double kLogoWidth = 20, kLogoHeight = 17;
constexpr double kHeadBoxColumns = 61, kHeadBoxLines = 9.3;

std::string program_base() {
  std::string base = PATH.empty() ? data::program_folder() : PATH;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  return base;
}

}  // namespace

// Drops one character at a time until the rest fits, from the end, or from the front when
// from_right is set. With 10 units a character and a width of 35, "ABCDE" becomes "ABC", or "CDE"
// from the right. If not even one character fits, the result is empty.
std::string cut_to_width(const std::string& text, int width, bool from_right,
                         const std::function<int(const std::string&)>& measure) {
  std::size_t n = text.size();
  auto part = [&](std::size_t k) { return from_right ? text.substr(text.size() - k) : text.substr(0, k); };
  while (n > 0 && measure(part(n)) > width) --n;
  return part(n);
}

int TEXTSIZE(HWND window, const std::string& text, HFONT font) {
  return text_width(wb::WindowDC(window).get(), font, text);
}

// Without a line break the search gives npos, and substr then returns the whole memo.
std::string FIRST_LINE(const std::string& memo) { return memo.substr(0, memo.find_first_of("\r\n")); }

const char* font_code(Font f) { return spec(f).code; }
int font_columns(Font f, int orientation) { return spec(f).columns[side(orientation)]; }
int font_lines(Font f, int orientation) { return spec(f).lines[side(orientation)]; }

// After the swap the parameter holds the former opener, which goes back to the caller so that it
// can be reinstated later.
PreviewOpener set_preview_opener(PreviewOpener opener) {
  std::swap(preview_opener(), opener);
  return opener;
}

// The argument is the highest lines-per-page count a run used, so finer print opens at a larger
// zoom. With the plain portrait grid, 66 lines give 0.95, 90 give 1.05 and 100 give 1.35.
double preview_zoom(int smallest_lines) {
  if (smallest_lines <= 80) return 0.95;
  if (smallest_lines <= 90) return 1.05;
  return 1.35;
}

// The configured temporary path counts only when it is marked local and filled in; otherwise PATH
// is used, then the program's own folder. The result ends in a backslash, so a file name can be
// appended directly.
std::string temp_folder() {
  std::string base = XTEMPPATH.local == 1 && !XTEMPPATH.path.empty() ? XTEMPPATH.path : PATH;
  if (base.empty()) base = data::program_folder();
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  return base + "TEMP\\";
}

// On success an empty file of that name already exists when this returns. The caller has to write
// over it or delete it, as START_PAGE does when the metafile cannot be created.
std::string UNIQUEFILENAME() {
  const std::string folder = temp_folder();
  CreateDirectoryA(folder.c_str(), nullptr);
  for (;;) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) continue;
    char digits[8];
    // The remainder is at most 9999999, so the seven digits and the terminator exactly fill the
    // buffer.
    std::snprintf(digits, sizeof digits, "%07u", r % 10000000u);
    const std::string name = folder + "T" + digits + "." + EXT_MODULO;
    // Created here and now: a name another workstation took already is never handed out.
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      CloseHandle(f);
      return name;
    }
    // Only a name collision is worth another draw. On another error the name is returned without a
    // file behind it, and the trouble shows when the caller tries to open it.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return name;
  }
}

// Tries the least intrusive change first: the text as formatted, then without blanks, then in
// sizes from 13 points down to 2. In the result, points of 0 mean that the caller's own font still
// serves.
NumberFit fit_number(const std::string& formatted, int width,
                     const std::function<int(const std::string&, int)>& measure) {
  if (measure(formatted, 0) <= width) return {formatted, 0};
  std::string digits;
  for (char c : formatted) {
    if (c != ' ') digits += c;
  }
  if (measure(digits, 0) <= width) return {digits, 0};
  for (int points = kShrinkLargest; points >= kShrinkSmallest; --points) {
    if (measure(digits, points) <= width) return {digits, points};
  }
  // Reached when even the smallest size is too wide: the box is filled with as many stars as fit,
  // so no shortened amount can be misread. Stars of 10 units in a box of 35 give "***". The loop
  // ends only because measure grows with the length of the text.
  std::string stars;
  while (measure(stars + "*", 0) <= width) stars += '*';
  return {stars, 0};
}

// One page's metafile while it is being drawn; closing it keeps the file.
class PrinterFunction::Metafile {
 public:
  Metafile(HDC reference, const std::string& file) {
    // The device reports its size in millimetres while the metafile frame is given in hundredths
    // of one, so 210 mm becomes 21000.
    RECT frame{0, 0, GetDeviceCaps(reference, HORZSIZE) * 100, GetDeviceCaps(reference, VERTSIZE) * 100};
    dc_ = CreateEnhMetaFileA(reference, file.c_str(), &frame, nullptr);
  }
  ~Metafile() {
    // Closing the context completes the file on disk; deleting the handle it yields frees only the
    // handle.
    if (dc_) DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
  }
  // A copy would close the same context a second time.
  Metafile(const Metafile&) = delete;
  Metafile& operator=(const Metafile&) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_ = nullptr;
};

PrinterFunction::PrinterFunction(HWND owner) : o_self(owner) {}

// The device is released before the files are deleted, so that a page still being drawn is closed
// first.
PrinterFunction::~PrinterFunction() {
  close_progress();
  release_device();
  // Page files that no preview took are of no use to anyone.
  for (const std::string& f : A_META_FILE) DeleteFileA(f.c_str());
}

// Teardown order matters. The job is aborted while its context still exists, and the fonts are
// deselected before they are deleted, because GDI does not delete a font that a context still
// holds. Closing the page's metafile likewise frees the font selected there. A job that ended well
// must have doc_started_ cleared beforehand, or it would be aborted here.
void PrinterFunction::release_device() {
  if (doc_started_ && hDC) AbortDoc(hDC.get());
  doc_started_ = false;
  page_meta_.reset();
  if (hDC) SelectObject(hDC.get(), GetStockObject(SYSTEM_FONT));
  hFont_DC = nullptr;
  KILL_FONTS();
  // The global handle is dropped only when it is this run's own context, which is about to be
  // destroyed.
  if (XCURHPRINTDC == hDC.get()) XCURHPRINTDC = nullptr;
  hDC.reset();
}

void PrinterFunction::close_progress() {
  // The window may already have been destroyed, so the handle is checked before use.
  if (While_P && While_P->hwnd && IsWindow(While_P->hwnd)) DestroyWindow(While_P->hwnd);
  While_P.reset();
}

void PrinterFunction::ONTOP() {
  if (While_P) While_P->ONTOP();
}

void PrinterFunction::UPDATE() {
  if (While_P) While_P->UPDATE();
}

// The offset is a share of the page height: 0.05 of 3000 units puts row 0 at 150. START_PAGE
// applies it again on each new page.
void PrinterFunction::SET_P_OFFSET(double fraction) {
  p_Offset = fraction;
  PRow = 0;
  PCol = 0;
  YPos = int(p_Offset * Height);
}

// An empty or "0" flag takes the name as given; another flag looks a printer up by the three match
// strings. When nothing matches, the printer chosen earlier stays, but the output target has
// already been switched to "PRINTER".
bool PrinterFunction::ASSIGNPRINTER(const std::string& cName, const std::string& cFlag, const std::string& cMatch1,
                                    const std::string& cMatch2, const std::string& cMatch3) {
  T_Print = "PRINTER";
  if (cFlag.empty() || cFlag == "0") {
    b_cSelPrinter = cName;
    return true;
  }
  const std::string found = find_printer(cMatch1, cMatch2, cMatch3);
  if (found.empty()) return false;
  b_cSelPrinter = found;
  return true;
}

// Clears what an earlier run left, then obtains the device, opens the job for a printer run, loads
// the fonts and resets the position. No page is begun here: the first output does that through
// CHECK_PAGE. On failure Can_Print is false, which turns the later drawing calls into no-ops.
bool PrinterFunction::START_DOC(const std::string& cTitle, bool lShow) {
  close_progress();
  release_device();
  for (const std::string& f : A_META_FILE) DeleteFileA(f.c_str());
  A_META_FILE.clear();
  A_MARK_POS.clear();
  Can_Print = true;
  if (Print_Show && lShow) {
    While_P = std::make_unique<WHILE_PRINT>(*this);
    // A progress window that cannot open is simply dropped and the run goes on; later uses test
    // While_P first.
    if (!While_P->NEW()) While_P.reset();
  }
  const std::string printer = b_cSelPrinter.empty() ? GETDEFPRINTER() : b_cSelPrinter;
  const bool to_printer = T_Print != "META";
  const int retries = to_printer ? kPrinterRetries : kReferenceRetries;
  // A printer run makes up to seven attempts with six waits of 500 ms between them, about three
  // seconds; a preview makes four attempts with three waits.
  for (int attempt = 0; attempt <= retries; ++attempt) {
    // A preview needs the printer only as a reference for page size and font measures, hence the
    // single copy.
    hDC = XSETPRINTER(printer, Orient, to_printer ? nCopies : 1, driver_settings ? &*driver_settings : nullptr);
    if (hDC) break;
    if (attempt < retries) Sleep(kRetryWaitMs);
  }
  if (!hDC) {
    Can_Print = false;
    close_progress();
    return false;
  }
  if (to_printer) {
    if (nStartDelay > 0) WAIT_TIME(nStartDelay / 1000.0);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = cTitle.c_str();
    doc_started_ = StartDocA(hDC.get(), &doc) > 0;
    for (int attempt = 0; !doc_started_ && attempt < kPrinterRetries; ++attempt) {
      MULTITASK(50, true);
      Sleep(kRetryWaitMs);
      doc_started_ = StartDocA(hDC.get(), &doc) > 0;
    }
    if (!doc_started_) {
      Can_Print = false;
      ui::MESSAGE_BOX(
          "No se pudo iniciar el Trabajo de Impresión.\rRevise que la impresora se encuentra disponible\r"
          "o la cola de impresión esté bien definida.",
          "Error");
      close_progress();
      release_device();
      return false;
    }
    // Only a printer run can draw into the device itself. In a preview hFont_DC stays null until
    // START_PAGE has a metafile to point it at.
    hFont_DC = hDC.get();
  }
  Tipo_Print = to_printer ? "PRINTER" : "META";
  Width = GetDeviceCaps(hDC.get(), HORZRES);
  Height = GetDeviceCaps(hDC.get(), VERTRES);
  LOAD_FONTS(XPRINT_FONT);
  Smallest = 0;
  const bool no_page = true;
  No_Page = no_page;
  // The font state is set by hand because SELECT would call CHECK_PAGE and begin a page before
  // anything is printed.
  Current_Font = Font::N;
  Chars_per_Line = font_columns(Font::N, Orient);
  // Fac_Lines stretches or tightens the line grid: 66 lines with a factor of 1.1 give 72.6,
  // rounded to 73.
  Lines_per_Page = int(std::lround(font_lines(Font::N, Orient) * Fac_Lines));
  Smallest = Lines_per_Page;
  if (hFont_DC) select_into(hFont_DC, fonts_[std::size_t(Font::N)].get());
  PRow = PCol = 0;
  YPos = 0;
  Paginas = 0;
  if (While_P) While_P->PUT_TEXT("Imprimiendo Documento: " + cTitle);
  return true;
}

// Needs hDC, since both the probe and the sizes depend on the device. If the device answers the
// probe with another face, the whole table falls back to Times New Roman, so the table never mixes
// two faces.
void PrinterFunction::LOAD_FONTS(const std::string& face) {
  KILL_FONTS();
  std::string used = face.empty() ? "Times New Roman" : face;
  // The printer may lack the face: the font mapper then answers another.
  fw::GdiObject<HFONT> probe;
  LOGFONTA lf{};
  lf.lfHeight = -11;
  lstrcpynA(lf.lfFaceName, used.c_str(), LF_FACESIZE);
  probe.reset(CreateFontIndirectA(&lf));
  char got[LF_FACESIZE] = {};
  {
    wb::Selected in_dc(hDC.get(), probe.get());
    GetTextFaceA(hDC.get(), sizeof got, got);
  }
  // Blanks and case are ignored, so "TimesNewRoman" and "Times New Roman" count as the same face.
  if (squeeze_upper(got) != squeeze_upper(used)) used = "Times New Roman";
  for (std::size_t i = 0; i < kFontCount; ++i) {
    fonts_[i].reset(make_font(hDC.get(), kFonts[i].points, kFonts[i].bold, used));
  }
}

// None of these fonts may still be selected in a context when this runs; release_device sees to
// that first. Handles given out by NEW_FONT are invalid afterwards.
void PrinterFunction::KILL_FONTS() {
  for (auto& f : fonts_) f.reset();
  new_fonts_.clear();
  shrink_font_.reset();
}

void PrinterFunction::select_into(HDC dc, HFONT font) {
  if (dc && font) SelectObject(dc, font);
}

// The page is begun before the font changes, because START_PAGE selects Current_Font, which is
// still the old one at that point. YPos does not move: only later row steps use the new line
// height.
void PrinterFunction::SELECT(Font f) {
  CHECK_PAGE();
  Current_Font = f;
  Chars_per_Line = font_columns(f, Orient);
  Lines_per_Page = int(std::lround(font_lines(f, Orient) * Fac_Lines));
  // Despite its name this keeps the largest line count used, which belongs to the smallest print;
  // preview_zoom works from it.
  Smallest = std::max(Smallest, Lines_per_Page);
  select_into(hFont_DC, fonts_[std::size_t(f)].get());
}

// Does not begin a page, so a mark set between two pages carries the number of the page that ended
// last.
void PrinterFunction::MARK_POS(const std::string& cLabel) {
  A_MARK_POS.push_back({xb::Value(cLabel), xb::Value(Paginas), xb::Value(PRow)});
}

// A code that is not in the table leaves the current font as it is.
void PrinterFunction::SET_FONTNAME(const std::string& code) {
  for (std::size_t i = 0; i < kFontCount; ++i) {
    if (code == kFonts[i].code) SELECT(Font(i));
  }
}

// The run keeps ownership of the font; the handle is good until KILL_NEW_FONT or KILL_FONTS.
// Current_Font and the page grid stay unchanged, so columns and rows go on following the table
// font.
HFONT PrinterFunction::NEW_FONT(int points, bool bold, const std::string& face, bool italic) {
  CHECK_PAGE();
  if (!hDC) return nullptr;
  fw::GdiObject<HFONT> font(make_font(hDC.get(), points, bold, face));
  // make_font has no italic option, so its description is read back, altered and used to create a
  // second font; the reset frees the first.
  if (italic) {
    LOGFONTA lf{};
    GetObjectA(font.get(), sizeof lf, &lf);
    lf.lfItalic = TRUE;
    font.reset(CreateFontIndirectA(&lf));
  }
  HFONT h = font.get();
  select_into(hFont_DC, h);
  new_fonts_.push_back(std::move(font));
  return h;
}

void PrinterFunction::KILL_NEW_FONT(HFONT font) {
  // The table font is selected first so that the one being removed is no longer in use and can be
  // deleted.
  select_into(hFont_DC, fonts_[std::size_t(Current_Font)].get());
  std::erase_if(new_fonts_, [font](const fw::GdiObject<HFONT>& f) { return f.get() == font; });
}

// HeadSize counts the lines of the block per size class, in the order of kLineSize. On a portrait
// page of 3300 units, one BIG line takes 75 and two P lines take 100, so the block of 175 fits as
// long as YPos is at most 2970 - 175 = 2795.
bool PrinterFunction::FIT_HEADER() const {
  double block = 0;
  for (std::size_t i = 0; i < HeadSize.size(); ++i) block += HeadSize[i] * double(Height) / kLineSize[i][side(Orient)];
  return YPos + block <= kPageFull * Height;
}

// A false result means the page has been ended. The next one is not begun here; the next output
// does it.
bool PrinterFunction::CABE_BLOQUE() {
  if (FIT_HEADER()) return true;
  END_PAGE();
  return false;
}

bool PrinterFunction::IS_BOLD() const { return spec(Current_Font).bold; }

void PrinterFunction::START_PAGE() {
  if (!Can_Print || !hDC || To_Excel) return;
  if (Tipo_Print == "PRINTER") {
    bool started = false;
    for (int attempt = 0; attempt < kPageAttempts && !started; ++attempt) {
      const int rc = StartPage(hDC.get());
      started = rc > 0;
      if (!started) {
        ui::MESSAGE_BOX("ERROR: StartPage Error: " + std::to_string(rc) + " " +
                            std::to_string(std::uintptr_t(hDC.get())) + " " +
                            std::to_string(std::uintptr_t(hFont_DC)),
                        "Print Error");
      }
    }
  } else {
    // The previous page's metafile is closed before a new one is created.
    page_meta_.reset();
    std::string file = UNIQUEFILENAME();
    page_meta_ = std::make_unique<Metafile>(hDC.get(), file);
    for (int attempt = 0; !page_meta_->dc() && attempt < kPageAttempts; ++attempt) {
      ui::MESSAGE_BOX("Error creating Metafile", "Error");
      page_meta_ = std::make_unique<Metafile>(hDC.get(), file);
    }
    if (!page_meta_->dc()) {
      // The empty file reserved by UNIQUEFILENAME is not in A_META_FILE yet, so nothing else would
      // remove it.
      DeleteFileA(file.c_str());
      page_meta_.reset();
      Can_Print = false;
      return;
    }
    hFont_DC = page_meta_->dc();
    // Listed only once the metafile exists; from here on the run's cleanup or the preview takes
    // care of the file.
    A_META_FILE.push_back(file);
  }
  PRow = PCol = 0;
  YPos = int(p_Offset * Height);
  ++Paginas;
  No_Page = false;
  // A new metafile context starts with default settings, so the background mode and the current
  // font have to be set again for each page.
  SetBkMode(hFont_DC, TRANSPARENT);
  select_into(hFont_DC, fonts_[std::size_t(Current_Font)].get());
  if (While_P) While_P->PUT_TEXT(std::nullopt, xb::transform(xb::Value(Paginas), "9,999"));
}

// The footer is printed while the page is still open and counts from the bottom and right of the
// grid that LETRAPB has just set. A call with no page open does nothing, so ending a page twice is
// harmless.
void PrinterFunction::END_PAGE(bool lFooter) {
  if (!Can_Print || No_Page || To_Excel) return;
  if (lFooter) {
    LETRAPB();
    PRINTOUT(Lines_per_Page - 2, Chars_per_Line - 12, "Página " + xb::transform(xb::Value(Paginas), "9,999"),
             "", Align::Right);
  }
  if (Tipo_Print == "META") {
    page_meta_.reset();
    // The context went with the metafile; a null here keeps the drawing methods from using it.
    hFont_DC = nullptr;
  } else {
    const int rc = EndPage(hDC.get());
    if (rc <= 0) ui::MESSAGE_BOX("ERROR: EndPage Error: " + std::to_string(rc), "Print Error");
  }
  PRow = PCol = 0;
  YPos = 0;
  No_Page = true;
}

// Pages begin only when something is about to be drawn, so ending the last page does not leave a
// blank one behind it.
void PrinterFunction::CHECK_PAGE() {
  if (No_Page) START_PAGE();
}

bool PrinterFunction::XNEXT_PAGE() const { return YPos >= kPageFull * Height; }

// Breaks when the position reaches 90 % of the page height times the factor: on 3000 units that is
// 2700 with a factor of 1, or 1350 with 0.5. Unlike CABE_BLOQUE it begins the new page at once, so
// that the header can be drawn on it. True means that a break took place.
bool PrinterFunction::NEXT_PAGE(const std::function<void(PrinterFunction&)>& header, bool lFooter, double factor) {
  if (To_Excel || YPos < kPageFull * Height * factor) return false;
  END_PAGE(lFooter);
  START_PAGE();
  if (header) header(*this);
  return true;
}

void PrinterFunction::RESETPRINT(bool lNoFinalPageEnd, bool lFooter) {
  close_progress();
  if (To_Excel) {
    release_device();
    end_spreadsheet();
  } else if (Tipo_Print == "META") {
    if (!lNoFinalPageEnd) END_PAGE(lFooter);
    // The device is released before the preview opens, which also closes a last page left open by
    // lNoFinalPageEnd, so its file is complete when it is read.
    release_device();
    if (Can_Print && preview_opener()) {
      PreviewPages pages{A_META_FILE, Width, Height, Orient, preview_zoom(Smallest), A_MARK_POS};
      // The preview owns the files from here on and erases them when it closes.
      A_META_FILE.clear();
      preview_opener()(std::move(pages));
    }
  } else if (Tipo_Print == "PRINTER") {
    if (Can_Print) {
      if (!lNoFinalPageEnd) END_PAGE(lFooter);
      if (doc_started_) EndDoc(hDC.get());
      // Cleared after EndDoc so that release_device does not abort the job just handed over. When
      // Can_Print is false the flag stays set and the job is aborted there.
      doc_started_ = false;
    }
    release_device();
  }
  // Catches page files that no preview received, for instance when printing failed or no opener is
  // installed.
  for (const std::string& f : A_META_FILE) DeleteFileA(f.c_str());
  A_META_FILE.clear();
  Tipo_Print.clear();
}

// Columns may be fractional: on 4800 units with 80 columns, column 7.75 lies at 465.
int PrinterFunction::column_x(double nCol) const {
  return int(std::floor(nCol * Width / Chars_per_Line));
}

// The distance from the last printed row, not from the top of the page, so a change of font leaves
// the position already reached intact. With 3300 units and 66 lines, going from row 2 to 3.5 gives
// 75. A lower row number gives a negative step, which moves back up.
int PrinterFunction::row_advance(double nRow) const {
  return int(std::trunc((nRow - PRow) * Height / Lines_per_Page));
}

// The x given is the left edge, the right edge or the middle of the text, depending on the
// alignment; y is its top.
void PrinterFunction::draw_text(int x, int y, const std::string& text, Align align) {
  const UINT horizontal = align == Align::Right ? TA_RIGHT : align == Align::Centre ? TA_CENTER : TA_LEFT;
  SetTextAlign(hFont_DC, horizontal | TA_TOP | TA_NOUPDATECP);
  TextOutA(hFont_DC, x, y, text.c_str(), int(text.size()));
}

// Besides the text this yields the field width in columns, from which place() finds the right edge
// or the middle. For a number it is the picture's length, so amounts printed with one picture line
// up on the right whatever their digits.
PrinterFunction::Formatted PrinterFunction::format_value(const xb::Value& value, const std::string& cPicture,
                                                         std::optional<Align> align) const {
  Formatted f;
  if (value.is_number()) {
    std::string picture = cPicture;
    f.text = xb::transform(value, picture);
    // A thousands separator gives way to a digit before the number shows as stars.
    while (f.text.find('*') != std::string::npos && picture.find(',') != std::string::npos &&
           picture.find('*') == std::string::npos) {
      // Each pass turns one separator into a digit: 12345 in "9,999" shows stars, then fits as
      // "99999". The loop ends when the commas run out, and a picture with a star of its own is
      // left alone.
      picture[picture.find(',')] = '9';
      f.text = xb::transform(value, picture);
    }
    f.field = picture.empty() ? f.text.size() : picture.size();
    f.align = align.value_or(Align::Right);
  } else {
    // Texts take the company's caption substitutions; dates and logicals print as they are.
    f.text = value.is_text() ? P_TRADUCT(value.text()) : xb::transform(value, cPicture);
    f.align = align.value_or(Align::Left);
    f.field = align || cPicture.empty() ? f.text.size() : cPicture.size();
  }
  // Done after the field width is taken, so padding neither shifts the drawn edge nor narrows the
  // field.
  if (f.align != Align::Left) f.text = xb::alltrim(f.text);
  return f;
}

// A number with picture "9,999" at column 10 has a field of 5, so its right edge falls on column
// 15. The text drawn is returned because PRINTOUT takes PCol from its length.
std::string PrinterFunction::place(int y, double nCol, const xb::Value& value, const std::string& cPicture,
                                   std::optional<Align> align) {
  const Formatted f = format_value(value, cPicture, align);
  int x = column_x(nCol);
  if (f.align == Align::Right) x = column_x(nCol + double(f.field));
  if (f.align == Align::Centre) x = column_x(nCol + double(f.field) / 2);
  draw_text(x, y, f.text, f.align);
  return f.text;
}

// In a spreadsheet run the value becomes a cell, or a header cell while In_Header is set, and no
// page is touched. Otherwise the row moves YPos forward and the value is drawn there.
void PrinterFunction::PRINTOUT(double nRow, double nCol, const xb::Value& value, const std::string& cPicture,
                               std::optional<Align> align) {
  MULTITASK();
  if (To_Excel) {
    // A fractional row goes to the row after its rounded one: 5.2 to 6, 5.5 to 7.
    if (nRow != std::floor(nRow)) nRow = std::round(nRow) + 1;
    const Formatted f = format_value(value, cPicture, align);
    if (!In_Header) {
      PUT_XDATA(nCol, nRow, f.text);
    } else {
      ADD_X_HEADER(int(nRow), nCol, value, f.align);
      if (EXP_File) PUT_XDATA(nCol, nRow, f.text, true);
    }
    PRow = nRow;
    PCol = nCol + double(f.text.size());
    return;
  }
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  // YPos must move before PRow is updated, since the step is measured from the old PRow.
  // CHECK_PAGE comes earlier still because a new page resets both.
  YPos += row_advance(nRow);
  const std::string text = place(YPos, nCol, value, cPicture, align);
  PRow = nRow;
  PCol = nCol + double(text.size());
}

// Draws at a given height and leaves PRow, PCol and YPos alone, so row-based printing continues
// from where it was.
void PrinterFunction::PRINTABS(int nY, double nCol, const xb::Value& value, const std::string& cPicture,
                               std::optional<Align> align) {
  MULTITASK();
  if (To_Excel) {
    // The vertical position serves as the row.
    if (!In_Header) PUT_XDATA(nCol, nY, format_value(value, cPicture, align).text);
    return;
  }
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  place(nY, nCol, value, cPicture, align);
}

// Coordinates are in 1/900 of the page: with a width of 4500, an x of 100 lies at 500. A number
// too wide for the box is handled by fit_number; a text is shrunk when lShrink is set, and
// otherwise loses characters from its end.
void PrinterFunction::TEXT_ABS(double x1, double y1, double x2, const xb::Value& value, const std::string& cPicture,
                               std::optional<Align> align, bool lShrink) {
  MULTITASK();
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const double unit_x = double(Width) / 900, unit_y = double(Height) / 900;
  const int left = int(x1 * unit_x), right = int(x2 * unit_x), top = int(y1 * unit_y);
  const int box = right - left;
  // The font the text is drawn in: the run's table font, or one of NEW_FONT when selected.
  HFONT current = static_cast<HFONT>(GetCurrentObject(hFont_DC, OBJ_FONT));
  // Zero points measure in the font now selected; another size is tried in a temporary regular
  // Times New Roman, the same face the text is drawn in later.
  auto measure = [&](const std::string& t, int points) {
    if (points == 0) return text_width(hFont_DC, current, t);
    fw::GdiObject<HFONT> f(make_font(hDC.get(), points, false, "Times New Roman"));
    return text_width(hFont_DC, f.get(), t);
  };
  std::string text;
  int points = 0;
  Align a = Align::Left;
  if (value.is_number()) {
    // An amount keeps every digit: blanks go first, then the size, never a leading digit.
    const NumberFit fit = fit_number(xb::transform(value, cPicture), box, measure);
    text = fit.text;
    points = fit.points;
    a = align.value_or(Align::Right);
  } else {
    text = value.is_text() ? value.text() : xb::transform(value, cPicture);
    a = align.value_or(Align::Left);
    if (lShrink) {
      // The search begins at 13 points whatever the current font, and stops at 2 without measuring
      // that size.
      for (points = kShrinkLargest; points > kShrinkSmallest && measure(text, points) > box; --points) {
      }
    } else {
      while (!text.empty() && measure(text, 0) > box) text.pop_back();
    }
  }
  if (points > 0) {
    shrink_font_.reset(make_font(hDC.get(), points, false, "Times New Roman"));
    SelectObject(hFont_DC, shrink_font_.get());
  }
  const int x = a == Align::Right ? right : left;
  draw_text(x, top, text, a);
  // The shrunken font must leave the context before the next call replaces it. A number gets back
  // the font found on entry, while a shrunken text goes on with LETRANB, so its caller must not
  // count on the earlier font.
  if (points > 0) {
    if (lShrink && !value.is_number()) {
      LETRANB();
    } else {
      SelectObject(hFont_DC, current);
    }
  }
}

void PrinterFunction::SUBRAYA(double nRow, double nCol, double nWidth) {
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  SUBRAYAABS(top_of(nRow), nCol, nWidth);
}

// The stroke straddles the bottom of the line, from 97 % to 103 % of its height: a line of 50
// units puts it from 48 to 51.
void PrinterFunction::SUBRAYAABS(int nY, double nCol, double nWidth) {
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const double line = line_height();
  RECT r{column_x(nCol), nY + int(0.97 * line), column_x(nCol + nWidth), nY + int(1.03 * line)};
  // With low lines both edges can round to the same unit, 10.4 giving 10 twice, and an empty
  // rectangle would draw nothing.
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  FillRect(hFont_DC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Strokes two units high, a twelfth of a line apart: with lines of 60 units, three strokes start
// at 0, 5 and 10 below nY.
void PrinterFunction::P_ABSHLINE(int nY, double nCol, double nWidth, int nCount) {
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const double gap = line_height() / 12;
  for (int i = 0; i < nCount; ++i) {
    const int y = nY + int(i * gap);
    RECT r{column_x(nCol), y, column_x(nCol + nWidth), y + 2};
    FillRect(hFont_DC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

void PrinterFunction::box(const RECT& r, HBRUSH fill) {
  wb::Selected pen(hFont_DC, GetStockObject(BLACK_PEN));
  wb::Selected brush(hFont_DC, fill);
  Rectangle(hFont_DC, r.left, r.top, r.right, r.bottom);
}

void PrinterFunction::CUADRO(int nShade, double nRow, double nLeft, double nHeight, double nRight,
                             const std::string& cText, bool lGrey) {
  MULTITASK();
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const int top = top_of(nRow);
  const RECT r{column_x(nLeft), top, column_x(nRight), top + int(nHeight * line_height())};
  // The shadow lies under the box's right and bottom edges, so it goes first.
  const int offset = Height / 500, thickness = std::max(1, Height / 800);
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // With a height of 4000 the shadow is shifted by 8 units and reaches 8 + 5 = 13 past the box.
  const RECT right{r.right, r.top + offset, r.right + offset + thickness, r.bottom + offset + thickness};
  const RECT bottom{r.left + offset, r.bottom, r.right + offset + thickness, r.bottom + offset + thickness};
  FillRect(hFont_DC, &right, black);
  FillRect(hFont_DC, &bottom, black);
  const bool grey = nShade == 0 && lGrey && XGRAYED == 1;
  box(r, static_cast<HBRUSH>(GetStockObject(grey ? LTGRAY_BRUSH : WHITE_BRUSH)));
  std::size_t at = 0;
  // An empty line uses up one of the box's lines, and a carriage return followed by a line feed
  // counts as a single break. Text beyond the last line is not drawn.
  for (int n = 0; n < kBoxLines && at < cText.size(); ++n) {
    std::size_t end = cText.find_first_of("\r\n", at);
    if (end == std::string::npos) end = cText.size();
    draw_text(column_x(nLeft + 1), top + int(n * line_height()), cText.substr(at, end - at), Align::Left);
    at = end;
    if (at < cText.size() && cText[at] == '\r') ++at;
    if (at < cText.size() && cText[at] == '\n') ++at;
  }
  // The position moves to the top of the box, not below it, so the next PRINTOUT counts its rows
  // from nRow and can write inside.
  PRow = nRow;
  YPos = top;
}

// Coordinates are in 1/900 of the page, and the scales act on positions as well as sizes. With
// both scales at 0.5 the whole drawing shrinks toward the top left corner of the page.
void PrinterFunction::CUADRO_ABS(double x1, double y1, double x2, double y2, const std::string& cText, double xScale,
                                 double yScale) {
  MULTITASK();
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const double unit_x = double(Width) / 900 * xScale, unit_y = double(Height) / 900 * yScale;
  const RECT r{int(x1 * unit_x), int(y1 * unit_y), int(x2 * unit_x), int(y2 * unit_y)};
  box(r, static_cast<HBRUSH>(GetStockObject(XGRAYED == 1 ? LTGRAY_BRUSH : WHITE_BRUSH)));
  if (!cText.empty()) draw_text(int((x1 + 2) * unit_x), int((y1 + 2) * unit_y), cText, Align::Left);
}

// Columns place the sides, but top and bottom are in device units. The box is filled, so it has to
// be drawn before the text it is to hold. nBrush is a stock object number, replaced by white when
// XGRAYED is 0.
void PrinterFunction::TCUADRO(double nLeft, int nTop, double nRight, int nBottom, int nBrush,
                              std::optional<int> nTag) {
  if (To_Excel) {
    if (nTag) XLS_TCuadro.push_back(*nTag);
    return;
  }
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const RECT r{column_x(nLeft), nTop, column_x(nRight), nBottom};
  box(r, static_cast<HBRUSH>(GetStockObject(XGRAYED == 0 ? WHITE_BRUSH : nBrush)));
}

void PrinterFunction::WALLPAPER(int, double nRow, double nLeft, double nHeight, double nRight) {
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const int top = top_of(nRow);
  // Two units short of the full height, so the fill ends above the row that follows.
  const RECT r{column_x(nLeft), top, column_x(nRight), top + int(nHeight * line_height()) - 2};
  FillRect(hFont_DC, &r, static_cast<HBRUSH>(GetStockObject(XGRAYED == 1 ? LTGRAY_BRUSH : WHITE_BRUSH)));
}

// The width is that of nColumns in the current grid, and the text is measured in the table font
// even if one from NEW_FONT is selected. Spreadsheet runs keep the whole text.
std::string PrinterFunction::CUT(const std::string& cText, double nColumns) {
  if (To_Excel) return cText;
  return CUT_ABS(cText, column_x(nColumns), fonts_[std::size_t(Current_Font)].get());
}

// Like CUT, but keeps the end of the text instead of its beginning.
std::string PrinterFunction::CUT2(const std::string& cText, double nColumns) {
  if (To_Excel) return cText;
  return CUT_ABS2(cText, column_x(nColumns), fonts_[std::size_t(Current_Font)].get());
}

std::string PrinterFunction::CUT_ABS(const std::string& cText, int nWidth, HFONT font) {
  if (To_Excel) return cText;
  // Between pages of a preview there is no drawing context, so the device itself measures; cutting
  // a text therefore does not begin a page.
  HDC dc = hFont_DC ? hFont_DC : hDC.get();
  return cut_to_width(cText, nWidth, false, [&](const std::string& t) { return text_width(dc, font, t); });
}

std::string PrinterFunction::CUT_ABS2(const std::string& cText, int nWidth, HFONT font) {
  if (To_Excel) return cText;
  HDC dc = hFont_DC ? hFont_DC : hDC.get();
  return cut_to_width(cText, nWidth, true, [&](const std::string& t) { return text_width(dc, font, t); });
}

void PrinterFunction::PLAY_META(const std::string& cFile, int nPWidth, int nPHeight) {
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC || nPWidth <= 0) return;
  HENHMETAFILE emf = GetEnhMetaFileA(cFile.c_str());
  if (!emf) return;
  // The picture takes the full page width and keeps its proportions: 210 by 297 on a width of 4800
  // becomes 6789 high.
  const RECT page{0, 0, Width, MulDiv(Width, nPHeight, nPWidth)};
  PlayEnhMetaFile(hFont_DC, emf, &page);
  DeleteEnhMetaFile(emf);
}

void PrinterFunction::HEADER(const std::string& cBoxText) {
  if (To_Excel) return;
  // The head's own small print must not count toward the preview's zoom, so the value is put back
  // at the end.
  const int smallest = Smallest;
  CHECK_PAGE();
  if (!Can_Print || !hFont_DC) return;
  const std::string logo = company_logo_file();
  if (!logo.empty()) ::DRAWSTRETCH(logo, hFont_DC, 0, 0, kLogoWidth, kLogoHeight, p_Offset);
  if (!cBoxText.empty()) {
    LETRAPP();
    // Chars_per_Line is read after LETRAPP has set its grid, which keeps the box against the right
    // edge in either orientation.
    CUADRO(1, 0, Chars_per_Line - kHeadBoxColumns, kHeadBoxLines, Chars_per_Line - 1, cBoxText);
  }
  LETRABIG();
  PRINTOUT(1, 7.75, TitleT1);
  LETRAP();
  PRINTOUT(2.5, 14, TitleT2);
  PRINTOUT(3.5, 14, TitleT3);
  PRINTOUT(4.5, 14, TitleT4);
  LETRAXP();
  SUBRAYA(6.4, 0, Chars_per_Line);
  PRINTOUT(6.7, 29.5, "KORVANEL Front-Office/Back-Office   Timestamp: " + xb::dtoc(XDATE()) + " " + XTIME() +
                          " U:" + XUSER_ABREVIA + " on:" + wb::GETCOMPUTERNAME());
  // An empty text only moves the position, leaving the body to start one row below the stamp line.
  PRINTOUT(PRow + 1, 0, "");
  Smallest = smallest;
}

}  // namespace prn

namespace prn {

// Keys are the company and code joined, plus a suffix: "01" and "INV" read "01INV", "01INVBP",
// "01INVP1" and so on. With "BP" at "1" the printer is looked up by the match strings, otherwise
// by its name. If the entry needed is empty, oPrinter is left untouched.
bool SET_PREDET_INFO(PrinterFunction& oPrinter, const std::string& cCompany, const std::string& cCode,
                     const std::string& cIniFile) {
  const std::string key = cCompany + cCode;
  auto read = [&](const std::string& suffix) {
    char value[512] = {};
    GetPrivateProfileStringA("PREDET_P", (key + suffix).c_str(), "", value, sizeof value, cIniFile.c_str());
    return xb::alltrim(value);
  };
  const std::string name = read("");
  if (read("BP") == "1") {
    const std::string p1 = read("P1");
    return !p1.empty() && oPrinter.ASSIGNPRINTER(name, "1", p1, read("P2"), read("P3"));
  }
  return !name.empty() && oPrinter.ASSIGNPRINTER(name);
}

// A line break within the first columns characters ends a piece there without measuring it;
// otherwise CUT decides how much fits. With 10 columns "ab\r\ncd" gives "ab" and "cd": the first
// erase takes the carriage return, and the line feed left in front is dropped afterwards.
std::vector<std::string> text_pieces(PrinterFunction& p, std::string rest, int columns) {
  std::vector<std::string> pieces;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\r\n");
    std::string piece;
    if (end != std::string::npos && end <= std::size_t(columns)) {
      piece = rest.substr(0, end);
      rest.erase(0, end + 1);
    } else {
      piece = p.CUT(rest, columns);
      // Takes at least one character even when none fits, or the loop would not end.
      if (piece.empty()) piece = rest.substr(0, 1);
      rest.erase(0, piece.size());
    }
    // A line end's line feed, and what stands before one, are dropped.
    if (const std::size_t lf = piece.rfind('\n'); lf != std::string::npos) piece.erase(0, lf + 1);
    if (!rest.empty() && rest.front() == '\n') rest.erase(0, 1);
    pieces.push_back(piece);
  }
  return pieces;
}

// XLOGO2 is used only when it is set and XNUMCOLORS is 20 or less. An empty result stands for no
// logo, and the callers test for it.
std::string company_logo_file() {
  const std::string logo = XNUMCOLORS > 20 || XLOGO2.empty() ? XLOGOFILE : XLOGO2;
  return logo.empty() ? logo : program_base() + "BMP\\" + logo;
}

void PICTURE_AT_ROW(PrinterFunction& p, const std::string& cFile, double nWidth, double nHeight) {
  if (p.EXCEL() || cFile.empty()) return;
  // The row's page is begun first: the picture lands on the page its row is on.
  p.PRINTOUT(p.PRow, 0, xb::Value(""));
  // Read only after the PRINTOUT, because in a preview each page has a drawing context of its own.
  const HDC page = p.drawing_dc();
  if (!p.Can_Print || !page || p.Height <= 0) return;
  ::DRAWSTRETCH(cFile, page, 0, p.YPos * 160.0 / p.Height, nWidth, nHeight, p.p_Offset);
}

void LOGO_AT_ROW(PrinterFunction& p, double nWidth, double nHeight) {
  PICTURE_AT_ROW(p, company_logo_file(), nWidth, nHeight);
}

}  // namespace prn
