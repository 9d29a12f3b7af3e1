// The print run: pages on the "PDF" printer read back, the character grid, absolute amounts,
// metafile pages and the temporary names they live under.
#include "core/print/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/ui/msgbox.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/picture_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace fs = std::filesystem;

namespace {

using printtest::kPagina;
using printtest::pages_of;

// The words of a PDF with their left edge in points, from pdftotext -bbox.
std::vector<std::pair<std::string, double>> pdf_words(const fs::path& pdf) {
  // The markup goes to a file in a folder of its own, since the tool writes its result there and
  // this function reads it back afterwards.
  testsupport::TempDir tmp;
  const auto out = tmp / "words.html";
  const auto cmd = "/usr/bin/pdftotext -bbox \"" + testsupport::host_path(pdf) + "\" \"" +
                   testsupport::host_path(out) + "\"";
  std::vector<std::pair<std::string, double>> words;
  // A failed run of the tool answers no words, so the caller's check for a missing word fails
  // rather than a parse of half a file.
  if (testsupport::run_host_program(cmd) != 0) return words;
  std::ifstream in(out, std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  const std::string s = html.str();
  // Group 1 is the left edge and group 2 the text; the attributes between them are skipped. The
  // text is taken as it stands in the markup, so an escaped character would stay escaped.
  const std::regex word(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), word); it != std::sregex_iterator(); ++it) {
    words.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
  }
  return words;
}

// Each of the texts stands in the PDF's text, each after the one before.
template <std::size_t N>
void expect_in_order(const std::string& text, const char* const (&expected)[N]) {
  std::size_t at = 0;
  for (const char* e : expected) {
    SCOPED_TRACE(e);
    const std::size_t found = text.find(e, at);
    // A fatal failure here leaves this helper, not the test that called it, which runs on to its
    // next statement.
    ASSERT_NE(found, std::string::npos) << text;
    at = found;
  }
}

// Fixture for runs that go through a real print job: print() drives one job from START_DOC to
// RESETPRINT and the tests then read the resulting PDF. Tests of preview runs use the same fixture
// but build their own PrinterFunction.
class PrinterFunctionTest : public printtest::FrameTest {
 protected:

  // Prints through `body` on "PDF" and answers the PDF's text, or its path.
  fs::path print(const std::string& title, const std::function<void(prn::PrinterFunction&)>& body) {
    // The printed files are listed before the job starts; wait_for_printed() needs that list to
    // tell the new file from those already there.
    const auto before = testsupport::printed_files();
    {
      // The block destroys the PrinterFunction before the wait below, so nothing of the run is
      // still open while the file is awaited.
      prn::PrinterFunction p;
      p.b_cSelPrinter = prn::GETDEFPRINTER();
      // When START_DOC refuses, the answer is an empty path and `body` is not called. The tests
      // check pdf.empty() before they read anything.
      if (!p.START_DOC(title)) return {};
      body(p);
      p.RESETPRINT();
    }
    return testsupport::wait_for_printed(before);
  }
};

TEST_F(PrinterFunctionTest, ThreePageReportWithHeadersAndFooters) {
  const int kLines = 130;
  // The same function prints the first head and is handed to NEXT_PAGE for the later ones. It goes
  // back to LETRAN at its end, so the lines that follow are not printed in the head's font.
  auto header = [](prn::PrinterFunction& p) {
    p.LETRANB();
    p.PRINTOUT(0, 0, "Listado de Cheques Emitidos");
    p.PRINTOUT(1, 0, "Cheque");
    p.PRINTOUT(1, 30, "Importe");
    p.LETRAN();
  };
  const auto pdf = print("Listado de Cheques", [&](prn::PrinterFunction& p) {
    header(p);
    for (int i = 1; i <= kLines; ++i) {
      // PRow + 1 moves to a new row; the amount after it is printed at PRow, which by then is the
      // row of this text. Swapping the two calls would put the amount on the row above.
      p.PRINTOUT(p.PRow + 1, 0, "Cheque " + std::to_string(1000 + i));
      p.PRINTOUT(p.PRow, 30, xb::Value(i * 10.5), "999,999.99");
      p.NEXT_PAGE(header);
    }
  });
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const auto pages = pages_of(testsupport::pdf_text(pdf));
  ASSERT_EQ(pages.size(), 3u);
  int next = 1001;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    SCOPED_TRACE("page " + std::to_string(n + 1));
    const std::string& page = pages[n];
    // The title must be the first thing on the page that is not blank, which shows that the head
    // was printed again after each break.
    EXPECT_EQ(page.find("Listado de Cheques Emitidos"), page.find_first_not_of(" \r\n"));
    EXPECT_TRUE(std::regex_search(page, std::regex(kPagina + " +" + std::to_string(n + 1) + "\\s*$")));
    // The lines go on where the last page stopped, none lost at a break.
    std::smatch m;
    std::string rest = page;
    // Four digits are required after the word, so the column heading \"Cheque\" and the title do
    // not count as lines. `rest` is shortened past each match until none is left.
    while (std::regex_search(rest, m, std::regex("Cheque (\\d{4})"))) {
      EXPECT_EQ(std::stoi(m[1].str()), next);
      ++next;
      rest = m.suffix();
    }
  }
  // The count starts at 1001 and runs over all three pages, so after 130 lines it has to stand at
  // 1131. A line lost or doubled at a break would already have failed inside the loop.
  EXPECT_EQ(next, 1001 + kLines);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PrinterFunctionTest, StandardHeadShowsTitlesAndStamp) {
  // The user's short name comes from this global, and the head shows it in the stamp as \"U:SUP
  // on:\".
  XUSER_ABREVIA = "SUP";
  const auto pdf = print("Cabecera", [](prn::PrinterFunction& p) {
    p._TITLE2("Libro de Bancos");
    p._TITLE3("Cuenta 0001");
    p._TITLE4("Desde 01/01/26");
    p.LETRAN();
    p.HEADER();
    p.PRINTOUT(p.PRow + 1, 0, "Primera linea");
  });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  // The order matters as much as the texts: company, three titles, stamp, and then the line
  // printed at PRow + 1, which shows that HEADER leaves the row at the end of the head.
  const char* expected[] = {"KORVANEL", "Libro de Bancos", "Cuenta 0001", "Desde 01/01/26",
                            "KORVANEL Front", "Timestamp:", "U:SUP on:", "Primera linea"};
  expect_in_order(text, expected);
}

// Checks column positions twice: column_x() against the formula, and the PDF against column_x().
// Column 40 of 80 in N must come out at half of Width, and the fractional column 50.5 of 200 in XP
// must not be rounded to a whole column.
TEST_F(PrinterFunctionTest, GridColumnsFollowTheFont) {
  struct Case {
    const char* name;
    prn::Font font;
    double column;
    std::string marker;
  };
  const Case cases[] = {
      {"N, column 40 of 80", prn::Font::N, 40, "Ncuarenta"},
      {"P, column 48 of 96", prn::Font::P, 48, "Pcuarenta"},
      {"PP, column 120 of 160", prn::Font::PP, 120, "PPciento"},
      {"XP, column 50.5 of 200", prn::Font::XP, 50.5, "XPcincuenta"},
  };
  std::vector<double> expected;
  int width = 0, dpi = 0;
  const auto pdf = print("Columnas", [&](prn::PrinterFunction& p) {
    double row = 2;
    for (const auto& c : cases) {
      p.SELECT(c.font);
      // A second word at column 0 of the same row marks the origin. Measuring from it takes the
      // page's left margin out of the comparison.
      p.PRINTOUT(row, 0, "Inicio" + c.marker);
      p.PRINTOUT(row, c.column, c.marker);
      expected.push_back(p.column_x(c.column));
      row += 2;
    }
    // Width and the resolution belong to the open run, so they are copied out here; `p` no longer
    // exists when print() returns.
    width = p.Width;
    dpi = GetDeviceCaps(p.drawing_dc(), LOGPIXELSX);
  });
  ASSERT_FALSE(pdf.empty());
  ASSERT_GT(width, 0);
  const auto words = pdf_words(pdf);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The division comes last and int() cuts the fraction off, so the check expects truncation
    // rather than rounding. Orientation 1 is portrait.
    EXPECT_EQ(expected[i], int(cases[i].column * width / prn::font_columns(cases[i].font, 1)));
    double start = -1, at = -1;
    for (const auto& [w, x] : words) {
      // Whole words are compared, so the marker alone is not mistaken for the one with \"Inicio\"
      // before it. This works because the markers hold no blanks, at which pdftotext would split
      // them.
      if (w == "Inicio" + cases[i].marker) start = x;
      if (w == cases[i].marker) at = x;
    }
    // Both positions start at -1, so a word missing from the PDF is reported here instead of
    // giving a meaningless distance.
    ASSERT_GE(start, 0);
    ASSERT_GE(at, 0);
    // Pixels become points at 72 to the inch: at 600 dpi, 2400 pixels are 288 points. One point of
    // tolerance covers rounding on the way to the PDF.
    EXPECT_NEAR(at - start, expected[i] * 72.0 / dpi, 1.0);
  }
}

// Orientation 1 is portrait and 2 landscape. The wider page holds more columns but fewer lines: PP
// has 160 by 90 upright, while PPB has 207 by 69 across.
TEST_F(PrinterFunctionTest, FontTableGivesColumnsAndLines) {
  struct Case {
    prn::Font font;
    int orientation, columns, lines;
  };
  const Case cases[] = {
      {prn::Font::N, 1, 80, 66},    {prn::Font::NB, 2, 103, 51}, {prn::Font::P, 1, 96, 66},
      {prn::Font::PB, 2, 124, 51},  {prn::Font::PP, 1, 160, 90}, {prn::Font::PPB, 2, 207, 69},
      {prn::Font::XP, 2, 258, 77},  {prn::Font::XPB, 2, 258, 77}, {prn::Font::BIG, 1, 53, 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(prn::font_code(c.font)) + (c.orientation == 2 ? " landscape" : " portrait"));
    EXPECT_EQ(prn::font_columns(c.font, c.orientation), c.columns);
    EXPECT_EQ(prn::font_lines(c.font, c.orientation), c.lines);
  }
}

TEST_F(PrinterFunctionTest, SeparatorGivesWayToADigit) {
  const auto pdf = print("Separador", [](prn::PrinterFunction& p) {
    // The picture is ten characters wide with room for six whole digits. This amount has seven,
    // and fits as \"1234567.89\" once the comma is given up, again ten characters.
    p.PRINTOUT(2, 10, xb::Value(1234567.89), "999,999.99");
    // Eleven whole digits do not fit in ten characters even without separators, so stars are
    // expected rather than a shortened and therefore false amount.
    p.PRINTOUT(3, 10, xb::Value(12345678901.0), "999,999.99");
    p.PRINTOUT(4, 10, xb::Value(1234.5), "999,999.99");
  });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  EXPECT_NE(text.find("1234567.89"), std::string::npos) << text;
  EXPECT_NE(text.find("*********"), std::string::npos) << text;
  EXPECT_NE(text.find("1,234.50"), std::string::npos) << text;
}

// Widths of a fake face: every character 10 pixels at the run's font, `points` pixels else.
int fake_measure(const std::string& t, int points) { return int(t.size()) * (points == 0 ? 10 : points); }

// Walks through the steps of fit_number in order. Sixteen characters at 10 pixels pass 120, but
// without the leading blanks twelve take exactly 120, and an exact fit counts. For a width of 100
// the size drops to 8 (96 pixels, where 9 gives 108); for 119 it drops to 9 (108, where 10 gives
// 120). Points of 0 mean the run's own font.
TEST(PrinterFitNumberTest, AmountsNeverLoseDigits) {
  struct Case {
    const char* name;
    std::string formatted;
    int width;
    std::string text;
    int points;
  };
  // In the last case 1 point would measure 12 pixels and fit in 20, so the stars also show that
  // shrinking stops at a smallest size. Two stars fill the 20 pixels at the run's font.
  const Case cases[] = {
      {"fits as it is", "  1,234.50", 100, "  1,234.50", 0},
      {"blanks go first", "    1,234,567.89", 120, "1,234,567.89", 0},
      {"then the size", "1,234,567.89", 100, "1,234,567.89", 8},
      {"the largest size that fits", "1,234,567.89", 119, "1,234,567.89", 9},
      {"no size fits: stars", "1,234,567.89", 20, "**", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const prn::NumberFit fit = prn::fit_number(c.formatted, c.width, fake_measure);
    EXPECT_EQ(fit.text, c.text);
    EXPECT_EQ(fit.points, c.points);
  }
}

TEST_F(PrinterFunctionTest, AbsoluteAmountKeepsItsLeadingDigits) {
  // TEXT_ABS takes its left and right edges in 900ths of the page's width, so the box from 600 to
  // 690 is a tenth of the page. The second amount has a box of 700 units and needs no help to fit.
  const auto pdf = print("Cheque", [](prn::PrinterFunction& p) {
    p.LETRANB();
    // A box a good deal narrower than the amount in the run's font.
    p.TEXT_ABS(600, 100, 690, xb::Value(1234567.89), "999,999,999.99");
    p.TEXT_ABS(100, 200, 800, xb::Value(250.0), "999,999,999.99");
  });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  // The amount is expected whole and with its separators: in a box that is too narrow, TEXT_ABS
  // makes the type smaller instead of dropping commas or printing stars.
  EXPECT_NE(text.find("1,234,567.89"), std::string::npos) << text;
  EXPECT_NE(text.find("250.00"), std::string::npos) << text;
}

// The preview's zoom follows the finest font used anywhere in the run. Each sheet ends with
// LETRAN, so a zoom taken from the last font selected would give 0.95 in all three cases.
TEST_F(PrinterFunctionTest, MetaRunHandsItsPagesToThePreview) {
  std::vector<prn::PreviewPages> opened;
  // While this object lives, finished preview runs are handed to the lambda. It moves the pages
  // into `opened`, where their number, names and zoom can be checked.
  prn::ScopedPreviewOpener opener([&](prn::PreviewPages pages) { opened.push_back(std::move(pages)); });
  struct Case {
    const char* name;
    prn::Font finest;
    int pages;
    double zoom;
  };
  const Case cases[] = {
      {"one page in N", prn::Font::N, 1, 0.95},
      {"two pages, PP the finest", prn::Font::PP, 2, 1.05},
      {"three pages, XP the finest", prn::Font::XP, 3, 1.35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    {
      prn::PrinterFunction p;
      // T_Print has to be set before START_DOC for the run to write metafiles instead of going to
      // a printer.
      p.T_Print = "META";
      ASSERT_TRUE(p.START_DOC("Vista"));
      for (int n = 1; n <= c.pages; ++n) {
        p.SELECT(c.finest);
        p.PRINTOUT(2, 2, "Hoja " + std::to_string(n));
        p.LETRAN();
        // END_PAGE is left out after the last sheet, so RESETPRINT must close the open page
        // itself. With three sheets END_PAGE runs twice, yet three files are expected.
        if (n < c.pages) {
          p.END_PAGE();
        }
      }
      p.RESETPRINT();
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].files.size(), std::size_t(c.pages));
    EXPECT_DOUBLE_EQ(opened[0].zoom, c.zoom);
    for (const auto& f : opened[0].files) {
      EXPECT_TRUE(fs::exists(f)) << f;
      // temp_folder() ends in a separator, and parent_path() of such a name just strips it. Both
      // sides are therefore the folder itself, without the separator.
      EXPECT_EQ(fs::path(f).parent_path(), fs::path(prn::temp_folder()).parent_path());
      // A null handle would mean that the file is not a complete metafile, for instance one that
      // was never closed.
      HENHMETAFILE emf = GetEnhMetaFileA(f.c_str());
      EXPECT_NE(emf, nullptr);
      DeleteEnhMetaFile(emf);
      // DeleteEnhMetaFile frees the handle but leaves the file on the disk. Once the pages have
      // been handed over they belong to the receiver, so the test removes them itself.
      fs::remove(f);
    }
  }
}

// Covers the ways in which a preview run ends without a preview. Each case has one finished page
// and one still open at that moment, since the two are held differently and both must go.
TEST_F(PrinterFunctionTest, CancelledOrAbandonedMetaRunErasesItsPages) {
  struct Case {
    const char* name;
    bool cancel;
    bool reset;
  };
  const Case cases[] = {
      {"cancelled, then ended", true, true},
      {"cancelled and dropped", true, false},
      {"dropped without an end", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int previews = 0;
    prn::ScopedPreviewOpener opener([&](prn::PreviewPages) { ++previews; });
    std::vector<std::string> files;
    HDC page_dc = nullptr;
    {
      prn::PrinterFunction p;
      p.T_Print = "META";
      ASSERT_TRUE(p.START_DOC("Cancelada"));
      p.PRINTOUT(1, 1, "Hoja 1");
      p.END_PAGE();
      p.PRINTOUT(1, 1, "Hoja 2");
      // The open page's device context and the file names are noted while the run is still intact;
      // after the cancel or the destructor they could no longer be relied on.
      page_dc = p.drawing_dc();
      files = p.meta_files();
      if (c.cancel) p.CANCELPRINT();
      // In the cancelled cases this checks that printing after CANCELPRINT does no harm and starts
      // no new page. In the third case it is an ordinary line on the second page.
      p.PRINTOUT(1, 1, "no se imprime");
      if (c.reset) p.RESETPRINT();
    }
    EXPECT_EQ(previews, 0);
    // One name belongs to the page closed by END_PAGE and one to the page still open, so the open
    // page's file is already listed before it is finished.
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) EXPECT_FALSE(fs::exists(f)) << f;
    // The open page's metafile was closed too.
    EXPECT_EQ(GetObjectType(page_dc), 0u);
    EXPECT_TRUE(fs::is_empty(prn::temp_folder()));
  }
}

// The same promise for a run on a printer: whether it is ended, cancelled or simply destroyed, the
// device context is deleted and the global that points to it is cleared.
TEST_F(PrinterFunctionTest, PrinterRunReleasesItsDeviceOnEveryPath) {
  struct Case {
    const char* name;
    bool cancel;
    bool reset;
  };
  const Case cases[] = {
      {"ended", false, true},
      {"cancelled, then ended", true, true},
      {"dropped in the middle", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDC dc = nullptr;
    {
      prn::PrinterFunction p;
      p.b_cSelPrinter = "Otra";
      ASSERT_TRUE(p.START_DOC("Liberada"));
      p.PRINTOUT(1, 1, "Hoja");
      dc = p.drawing_dc();
      // XCURHPRINTDC holds the run's device context while the document is open, and must be null
      // again afterwards so that no code draws on a dead handle.
      EXPECT_EQ(XCURHPRINTDC, dc);
      if (c.cancel) p.CANCELPRINT();
      if (c.reset) p.RESETPRINT();
    }
    // GetObjectType answers 0 for a handle that no longer names a GDI object, which is how the
    // deletion can be seen from outside.
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(XCURHPRINTDC, nullptr);
  }
}

TEST_F(PrinterFunctionTest, TemporaryNamesAreUnpredictableAndReserved) {
  struct Case {
    const char* name;
    int local;
    std::string local_folder;
  };
  testsupport::TempDir local;
  const Case cases[] = {
      {"the program's TEMP folder", 0, ""},
      {"below the local temporary folder", 1, local.str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XTEMPPATH = {c.local, c.local_folder};
    // With the flag at 0 the names live in TEMP below the program's folder, otherwise in TEMP
    // below the folder given in XTEMPPATH. XTEMPPATH is set first because UNIQUEFILENAME reads it.
    const fs::path folder = fs::path(c.local ? c.local_folder : dir_.str()) / "TEMP";
    std::set<std::string> names;
    std::vector<long> numbers;
    for (int i = 0; i < 20; ++i) {
      const std::string name = prn::UNIQUEFILENAME();
      EXPECT_TRUE(std::regex_match(fs::path(name).filename().string(), std::regex("T\\d{7}\\.CHK"))) << name;
      EXPECT_EQ(fs::path(name).parent_path(), folder);
      // Taken at once, so that no other workstation takes it meanwhile.
      EXPECT_TRUE(fs::exists(name)) << name;
      names.insert(name);
      // Position 0 is the letter T, so the seven characters after it are the number.
      numbers.push_back(std::stol(fs::path(name).filename().string().substr(1, 7)));
    }
    EXPECT_EQ(names.size(), 20u);
    // Not a count from a seed: the next name cannot be told from the last one.
    int consecutive = 0;
    // Each comparison adds 1 when a number is its predecessor plus one. Twenty names give 19 pairs
    // out of ten million possible numbers, so a chance hit is very unlikely, while a plain counter
    // would score 19.
    for (std::size_t i = 1; i < numbers.size(); ++i) consecutive += numbers[i] == numbers[i - 1] + 1;
    EXPECT_EQ(consecutive, 0);
    // The names are real files on the disk, so they are removed before the next case.
    for (const auto& n : names) fs::remove(n);
  }
}

}  // namespace

namespace {

// A page's metafile played at the size it was drawn for, its pixels read back.
class PageImage {
 public:
  explicit PageImage(const std::string& file) {
    HENHMETAFILE emf = GetEnhMetaFileA(file.c_str());
    ENHMETAHEADER h{};
    // The header gives the frame in hundredths of a millimetre and the reference device in pixels
    // and millimetres. A frame of 21000 on a device of 4960 pixels across 210 mm gives 21000 *
    // 4960 / 21000 = 4960 pixels.
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    // The frame in device pixels of the reference printer: one pixel of the page is one here.
    RECT page{0, 0, MulDiv(h.rclFrame.right, h.szlDevice.cx, h.szlMillimeters.cx * 100),
              MulDiv(h.rclFrame.bottom, h.szlDevice.cy, h.szlMillimeters.cy * 100)};
    // The width is also the step from one pixel row to the next in bits_, which at() relies on; at
    // 32 bits per pixel the rows need no padding.
    width_ = page.right;
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so row 0 of bits_ is the top of the page and
    // y needs no flipping.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), page.right, -page.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc_ = CreateCompatibleDC(nullptr);
    // bits_ points into memory owned by the bitmap, so it is valid until the bitmap is deleted and
    // must not be freed by itself.
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    // A new bitmap is all zeros, which is black. Without this fill, the places where the metafile
    // draws nothing would read as black instead of as paper.
    FillRect(dc_, &page, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(dc_, emf, &page);
    // GDI may still hold drawing calls in its batch. They have to be carried out before the pixels
    // are read straight from memory.
    GdiFlush();
    DeleteEnhMetaFile(emf);
  }
  ~PageImage() {
    // The old bitmap goes back first, because a bitmap still selected into a device context cannot
    // be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // The class owns its handles, and a copy would delete them a second time.
  PageImage(const PageImage&) = delete;
  PageImage& operator=(const PageImage&) = delete;
  COLORREF at(int x, int y) const {
    // There is no range check: x and y must lie on the page, or the read goes outside the bitmap.
    const DWORD v = bits_[std::size_t(y) * width_ + x];
    // The bitmap stores red in the third byte and blue in the lowest, while a COLORREF has them
    // the other way round, so the channels are taken apart and put together again.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // "white", "grey", "black" or another colour as "r,g,b".
  std::string tone(int x, int y) const {
    const COLORREF c = at(x, y);
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    // The bands leave gaps on purpose: above 240 is white, 150 to 220 grey and below 64 black,
    // while an equal-channel 100 or 230 answers \"other\" and matches no expected tone.
    if (r == g && g == b) return r > 240 ? "white" : r < 64 ? "black" : r >= 150 && r <= 220 ? "grey" : "other";
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
  }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
  int width_ = 0;
};

// A point to look at, in pixels of the page, with the tone expected there. `what` names it in a
// failure message.
struct Probe {
  const char* what;
  int x, y;
  std::string tone;
};

}  // namespace

// Fixture for tests that look at pixels. draw() makes one page as a preview run, and PageImage
// then turns its metafile into a bitmap whose tones are compared at chosen points.
class PrinterPageDrawingTest : public printtest::FrameTest {
 protected:
  // Draws one page through `body` as a preview run and answers that page's metafile; `body`
  // adds the points to look at.
  std::string draw(const std::function<void(prn::PrinterFunction&, std::vector<Probe>&)>& body,
                   std::vector<Probe>& probes) {
    // The order of the declarations counts: `p` is destroyed first, while the opener is still in
    // place, and `opened`, which the opener's lambda refers to, goes last.
    std::vector<prn::PreviewPages> opened;
    prn::ScopedPreviewOpener opener([&](prn::PreviewPages pages) { opened.push_back(std::move(pages)); });
    prn::PrinterFunction p;
    p.T_Print = "META";
    if (!p.START_DOC("Dibujo", false)) return "";
    body(p, probes);
    p.RESETPRINT(false, false);
    // Anything but one preview with one page answers an empty name, which the tests treat as
    // failure. Otherwise the file now belongs to the caller, who removes it.
    if (opened.size() != 1 || opened[0].files.size() != 1) return "";
    return opened[0].files[0];
  }
};

// Each case draws one shape and notes points inside it, on its edge or just outside. The points
// are worked out from the run's own Width, Height and column_x(), so the test does not depend on
// the printer's resolution.
TEST_F(PrinterPageDrawingTest, BoxesAndBandsLandWhereTold) {
  struct Case {
    const char* name;
    int grayed;
    std::function<void(prn::PrinterFunction&, std::vector<Probe>&)> body;
  };
  const Case cases[] = {
      {"box of shade 0, greyed session", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         p.CUADRO(0, 10, 10, 5, 40);
         // After CUADRO, YPos is the top of the box, so points inside are counted from there.
         // `line` is the height of one row, and the box is five rows tall.
         const int top = p.YPos, line = p.Height / p.Lines_per_Page;
         at.push_back({"inside", p.column_x(25), top + 2 * line, "grey"});
         at.push_back({"left of it", p.column_x(8), top + 2 * line, "white"});
         at.push_back({"shadow on the right", p.column_x(40) + p.Height / 500 + p.Height / 1600,
                       top + 2 * line, "black"});
         at.push_back({"shadow below", p.column_x(25), top + 5 * line + p.Height / 500 + p.Height / 1600,
                       "black"});
         at.push_back({"row back at the top", 0, 0, ""});
         EXPECT_EQ(p.PRow, 10);
       }},
      {"box of shade 0, session without grey", 0,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         p.CUADRO(0, 10, 10, 5, 40);
         at.push_back({"inside", p.column_x(25), p.YPos + 2 * p.Height / p.Lines_per_Page, "white"});
         at.push_back({"top edge", p.column_x(25), p.YPos, "black"});
       }},
      {"box asked not to grey", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // XGRAYED is 1 in this case, so the white inside shows that the last argument alone is
         // enough to switch the grey off.
         p.CUADRO(0, 10, 10, 5, 40, "", false);
         at.push_back({"inside", p.column_x(25), p.YPos + 2 * p.Height / p.Lines_per_Page, "white"});
       }},
      {"absolute box", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // The coordinates are 900ths of the page in both directions. The point 200, 150 is the
         // middle of the box, and 350 lies to the right of its edge at 300.
         p.CUADRO_ABS(100, 100, 300, 200);
         at.push_back({"inside", 200 * p.Width / 900, 150 * p.Height / 900, "grey"});
         at.push_back({"outside", 350 * p.Width / 900, 150 * p.Height / 900, "white"});
       }},
      {"absolute box, scaled twice as wide", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // The point at 500 is past the unscaled right edge of 300 but inside its double, 600, so
         // it is grey only if the factor is applied.
         p.CUADRO_ABS(100, 100, 300, 200, "", 2);
         at.push_back({"inside the scaled part", 500 * p.Width / 900, 150 * p.Height / 900, "grey"});
       }},
      {"box in pixels with the grey brush", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // TCUADRO mixes units: its sides are given in columns, 10 and 30, and its top and bottom
         // in pixels, 500 and 700.
         p.TCUADRO(10, 500, 30, 700);
         at.push_back({"inside", p.column_x(20), 600, "grey"});
         at.push_back({"below", p.column_x(20), 720, "white"});
       }},
      {"box in pixels, session without grey", 0,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // Without grey the fill goes but the outline stays, so the left edge is still black.
         p.TCUADRO(10, 500, 30, 700);
         at.push_back({"inside", p.column_x(20), 600, "white"});
         at.push_back({"left edge", p.column_x(10), 600, "black"});
       }},
      {"band", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         p.WALLPAPER(2, 10, 10, 2, 40);
         // WALLPAPER leaves the position where it was, unlike CUADRO, so the distance down to row
         // 10 has to be added to YPos here.
         const int top = p.YPos + p.row_advance(10), line = p.Height / p.Lines_per_Page;
         at.push_back({"inside", p.column_x(25), top + line, "grey"});
         at.push_back({"past its end", p.column_x(25), top + 2 * line + 2, "white"});
         EXPECT_EQ(p.PRow, 0) << "a band moves no row";
       }},
      {"underline at a pixel row", 1,
       [](prn::PrinterFunction& p, std::vector<Probe>& at) {
         // The line falls one row below the pixel row given, as under a text printed at that
         // height: black at 1000 + line and still white half a row higher. It covers column 20 and
         // has ended before column 32.
         p.SUBRAYAABS(1000, 10, 20);
         const int line = p.Height / p.Lines_per_Page;
         at.push_back({"on the band", p.column_x(20), 1000 + line, "black"});
         at.push_back({"above it", p.column_x(20), 1000 + line / 2, "white"});
         at.push_back({"past its end", p.column_x(32), 1000 + line, "white"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The drawing methods take the session's grey setting from this global, so it is set for each
    // case before the page is drawn.
    XGRAYED = c.grayed;
    std::vector<Probe> probes;
    const std::string file = draw(c.body, probes);
    ASSERT_FALSE(file.empty());
    {
      PageImage page(file);
      for (const Probe& p : probes) {
        // Points without an expected tone are passed over, such as the one at 0, 0 in the first
        // case.
        if (p.tone.empty()) continue;
        SCOPED_TRACE(p.what);
        EXPECT_EQ(page.tone(p.x, p.y), p.tone);
      }
    }
    fs::remove(file);
  }
}

TEST_F(PrinterPageDrawingTest, StackedLinesAreCountedAndApart) {
  const int counts[] = {1, 3, 5};
  for (int count : counts) {
    SCOPED_TRACE(count);
    std::vector<Probe> probes;
    int x = 0, y = 0, line = 0;
    const std::string file = draw(
        [&](prn::PrinterFunction& p, std::vector<Probe>&) {
          p.P_ABSHLINE(800, 10, 20, count);
          x = p.column_x(20);
          y = 800;
          line = p.Height / p.Lines_per_Page;
        },
        probes);
    ASSERT_FALSE(file.empty());
    {
      PageImage page(file);
      int runs = 0;
      bool dark = false;
      // The scan goes down one column of pixels, from 4 above the given row to 4 below the end of
      // one text row. It counts the changes from light to black, so two lines that touched would
      // count as one and the test would fail.
      for (int at = y - 4; at < y + line + 4; ++at) {
        const bool now = page.tone(x, at) == "black";
        if (now && !dark) ++runs;
        dark = now;
      }
      EXPECT_EQ(runs, count);
    }
    fs::remove(file);
  }
}

TEST_F(PrinterPageDrawingTest, HeadDrawsTheCompanyLogo) {
  fs::create_directories(dir_.path() / "BMP");
  // Each logo is a single plain colour, red or blue, so one pixel inside the box tells which file
  // was drawn.
  testsupport::write_picture(dir_.path() / "BMP" / "COLOR.BMP", 8, 8, [](int, int) { return RGB(255, 0, 0); });
  testsupport::write_picture(dir_.path() / "BMP" / "POCOS.BMP", 8, 8, [](int, int) { return RGB(0, 0, 255); });
  struct Case {
    const char* name;
    int colours;
    std::string second;
    std::string tone;
  };
  const Case cases[] = {
      {"a display of many colours takes the logo", 256, "POCOS.BMP", "255,0,0"},
      {"few colours take the second logo", 16, "POCOS.BMP", "0,0,255"},
      {"few colours and no second logo", 16, "", "255,0,0"},
  };
  // The logo is chosen by XNUMCOLORS: 256 takes XLOGOFILE and 16 takes XLOGO2. With no second logo
  // set, the first serves for few colours too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLOGOFILE = "COLOR.BMP";
    XLOGO2 = c.second;
    XNUMCOLORS = c.colours;
    std::vector<Probe> probes;
    const std::string file = draw(
        [](prn::PrinterFunction& p, std::vector<Probe>& at) {
          p.HEADER();
          // The place is given in 160ths of the page. Its tone is left open because it differs
          // from case to case; it is compared with c.tone below instead.
          at.push_back({"in the logo's box", 10 * p.Width / 160, 8 * p.Height / 160, ""});
          at.push_back({"right of it", 30 * p.Width / 160, 8 * p.Height / 160, "white"});
        },
        probes);
    ASSERT_FALSE(file.empty());
    {
      PageImage page(file);
      EXPECT_EQ(page.tone(probes[0].x, probes[0].y), c.tone);
      EXPECT_EQ(page.tone(probes[1].x, probes[1].y), "white");
    }
    fs::remove(file);
  }
}

TEST_F(PrinterFunctionTest, StandardHeadShowsTheBoxText) {
  const auto pdf = print("Caja", [](prn::PrinterFunction& p) {
    p.LETRAN();
    // The text passed to HEADER is split at its line break, and the next row printed must still
    // come out below the whole box.
    p.HEADER("Saldo en caja\r\nCuenta corriente");
    p.PRINTOUT(p.PRow + 1, 0, "Primera linea");
  });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  const char* expected[] = {"Saldo en caja", "Cuenta corriente", "Primera linea"};
  expect_in_order(text, expected);
}

TEST_F(PrinterFunctionTest, TextsTakeTheCaptionSubstitutions) {
  // The pairs form a chain to test their order: \"Cheque\" becomes \"Pago\" by the first and
  // \"Giro\" by the second, so \"Pago\" may not be left anywhere in the output.
  XTRADUCT = {{"Cheque", "Pago"}, {"Pago", "Giro"}};
  const auto pdf = print("Sustituciones", [](prn::PrinterFunction& p) {
    p.LETRAN();
    p.PRINTOUT(1, 0, "Cheque numero 1001");
    p.PRINTOUT(2, 0, "CHEQUE ANULADO");
    p.PRINTOUT(3, 0, "cheque en minusculas");
    p.PRINTABS(p.Height / 2, 0, "Cheque absoluto");
  });
  // The table is global and is cleared before the first assertion that could leave the test, so a
  // failure here does not change the texts of later tests.
  XTRADUCT.clear();
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  // Each pair in order (the second sees the first's result), as written and upper-cased; other
  // cases stay.
  const char* expected[] = {"Giro numero 1001", "GIRO ANULADO", "cheque en minusculas", "Giro absoluto"};
  expect_in_order(text, expected);
  EXPECT_EQ(text.find("Pago"), std::string::npos) << text;
  EXPECT_EQ(text.find("Cheque"), std::string::npos) << text;
}

TEST_F(PrinterFunctionTest, AbsoluteRowsAndBoxTextsPrint) {
  XGRAYED = 1;
  const auto pdf = print("Cajas", [&](prn::PrinterFunction& p) {
    p.LETRAN();
    p.PRINTOUT(1, 0, "Primera fila");
    // PRINTABS places its text at a pixel row, here 80 % down the page, and does not move PRow.
    // The next PRINTOUT at PRow + 1 therefore goes on right under \"Primera fila\".
    p.PRINTABS(p.Height * 8 / 10, 10, "Fila absoluta");
    p.PRINTOUT(p.PRow + 1, 0, "Siguiente fila");
    // The text mixes both kinds of line break, and each must start a new line in the box.
    p.CUADRO(1, p.PRow + 2, 0, 3, 40, "Primera\r\nSegunda\nTercera");
    p.CUADRO_ABS(100, 600, 400, 650, "Texto del recuadro");
    std::string twelve;
    // Twelve lines go into a box 13 rows tall, so it is the limit of eleven lines and not the
    // height of the box that drops the last one.
    for (int n = 1; n <= 12; ++n) twelve += "Renglon" + std::to_string(n) + "\r\n";
    p.CUADRO(1, 40, 0, 13, 40, twelve);
  });
  ASSERT_FALSE(pdf.empty());
  const std::string text = testsupport::pdf_text(pdf);
  // In the order of the page from the top: the row placed low on the page comes last, and the
  // rows after it go on below the first.
  const char* expected[] = {"Primera fila", "Siguiente fila", "Primera", "Segunda", "Tercera",
                            "Texto del recuadro", "Renglon1", "Renglon11", "Fila absoluta"};
  expect_in_order(text, expected);
  EXPECT_EQ(text.find("Renglon12"), std::string::npos) << "a box holds eleven lines of its text";
}

TEST_F(PrinterFunctionTest, HeaderBlockFitsOrEndsThePage) {
  struct Case {
    const char* name;
    std::array<int, 5> sizes;
    int pixels_short;  // the position, in pixels before the block would pass 90 %
    bool fits;
  };
  const Case cases[] = {
      {"ten N lines with room to spare", {0, 10, 0, 0, 0}, 10, true},
      {"ten N lines one row too low", {0, 10, 0, 0, 0}, -10, false},
      {"mixed sizes with room", {1, 2, 3, 4, 5}, 10, true},
      {"mixed sizes too low", {1, 2, 3, 4, 5}, -10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::PrinterFunction p;
    p.T_Print = "META";
    ASSERT_TRUE(p.START_DOC("Bloque", false));
    p.SET_HEADSIZE(c.sizes[0], c.sizes[1], c.sizes[2], c.sizes[3], c.sizes[4]);
    p.PRINTOUT(1, 0, "Linea");
    // How many lines of each of the five head sizes fill a page; a line of a size takes Height
    // divided by its entry. For the sizes 1, 2, 3, 4, 5 the block is 1/44 + 2/66 + 3/66 + 4/90 +
    // 5/100, about 19 % of the page.
    const int size_lines[5] = {44, 66, 66, 90, 100};
    double block = 0;
    for (int i = 0; i < 5; ++i) block += c.sizes[i] * double(p.Height) / size_lines[i];
    // Puts the position where the block would end 10 pixels above the limit of 90 %, or 10 pixels
    // past it when pixels_short is negative. Testing this near to the limit catches a wrong line
    // height.
    p.YPos = int(0.9 * p.Height - block) - c.pixels_short;
    EXPECT_EQ(p.FIT_HEADER(), c.fits);
    EXPECT_EQ(p.CABE_BLOQUE(), c.fits);
    EXPECT_EQ(p.No_Page, !c.fits) << "a block that does not fit ends the page";
    // The run is cancelled before it is ended, because RESETPRINT alone would open a preview, and
    // this test has not replaced the opener.
    p.CANCELPRINT();
    p.RESETPRINT();
  }
}

TEST_F(PrinterFunctionTest, AbsoluteTextIsCutInTheFontItIsDrawnIn) {
  // A text in a font of NEW_FONT, far larger than the run's, in a box it overflows: what is
  // drawn ends inside the box.
  constexpr double kLeft = 100, kRight = 250;
  const auto pdf = print("Letra propia", [](prn::PrinterFunction& p) {
    p.LETRAN();
    // The size is in points. The cut has to be measured in this font: measured in the smaller one
    // of the run, far too much text would seem to fit.
    p.NEW_FONT(28, false);
    p.TEXT_ABS(kLeft, 100, kRight, xb::Value("Banco Nacional de Costa Rica"));
  });
  ASSERT_FALSE(pdf.empty());
  testsupport::TempDir tmp;
  const auto out = tmp / "words.html";
  ASSERT_EQ(testsupport::run_host_program("/usr/bin/pdftotext -bbox \"" + testsupport::host_path(pdf) + "\" \"" +
                                          testsupport::host_path(out) + "\""),
            0);
  std::ifstream in(out, std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  const std::string s = html.str();
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)")re");
  // The extremes start the wrong way round, so the first word counted replaces both. If no word is
  // found, x_min stays above x_max and the assertion after the loop fails.
  double x_min = 1e9, x_max = 0;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), word); it != std::sregex_iterator(); ++it) {
    if (std::stod((*it)[2].str()) > 300) continue;  // the page number at the foot
    x_min = std::min(x_min, std::stod((*it)[1].str()));
    x_max = std::max(x_max, std::stod((*it)[3].str()));
  }
  ASSERT_LT(x_min, x_max) << s;
  HDC dc = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The box is 150 of the page's 900 units, turned into pixels and then into points. With 4800
  // pixels across at 600 dpi that is 800 pixels, or 96 points.
  const double box = (kRight - kLeft) * GetDeviceCaps(dc, HORZRES) / 900 * 72 / GetDeviceCaps(dc, LOGPIXELSX);
  DeleteDC(dc);
  EXPECT_LE(x_max - x_min, box + 1) << s;
  // The lower bound is needed because a text cut away entirely would also stay inside the box.
  EXPECT_GT(x_max - x_min, box / 2) << "the text was cut to nothing";
}

TEST_F(PrinterFunctionTest, FontsByCodeAndOwnFonts) {
  struct Case {
    std::string code;
    std::string selected;
    double height;
  };
  // The height is 160 divided by the font's lines per page, so BIG, with 44 lines, gives about
  // 3.64. ZZ is not a known code, and the run is expected to stand on N afterwards.
  const Case cases[] = {
      {"PP", "PP", 160.0 / 90}, {"BIG", "BIG", 160.0 / 44}, {"XPB", "XPB", 160.0 / 100}, {"ZZ", "N", 160.0 / 66},
  };
  prn::PrinterFunction p;
  p.T_Print = "META";
  ASSERT_TRUE(p.START_DOC("Letras", false));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    p.LETRAN();
    p.SET_FONTNAME(c.code);
    EXPECT_EQ(p.GET_FONTNAME(), c.selected);
    EXPECT_DOUBLE_EQ(p.GET_FONTHEIGHT(), c.height);
  }
  p.LETRAN();
  // Reads the height of the font really selected in the device context, not what the
  // PrinterFunction reports about it.
  auto current_height = [&] {
    LOGFONTA lf{};
    GetObjectA(GetCurrentObject(p.drawing_dc(), OBJ_FONT), sizeof lf, &lf);
    return lf.lfHeight;
  };
  const LONG normal = current_height();
  HFONT own = p.NEW_FONT(24, true);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(GetCurrentObject(p.drawing_dc(), OBJ_FONT), own);
  // A negative lfHeight asks for the height of the characters without the internal leading. 24
  // points at 600 dpi give -200.
  EXPECT_EQ(current_height(), -MulDiv(24, GetDeviceCaps(p.drawing_dc(), LOGPIXELSY), 72));
  // The earlier font has to be back in the device context as well as the new one deleted; the two
  // checks that follow cover one each.
  p.KILL_NEW_FONT(own);
  EXPECT_EQ(current_height(), normal);
  EXPECT_EQ(GetObjectType(own), 0u) << "the font is deleted";
  p.CANCELPRINT();
  p.RESETPRINT();
}

// At 10 pixels a character, 55 pixels hold five: \"Banco\" from the left, or \"ional\" when the
// end is kept. A width of 5 holds none and gives an empty text, and 140 is an exact fit for all
// fourteen characters.
TEST(PrinterCutToWidthTest, LongestPartThatFits) {
  const auto measure = [](const std::string& t) { return int(t.size()) * 10; };
  struct Case {
    std::string text;
    int width;
    bool right;
    std::string expected;
  };
  const Case cases[] = {
      {"Banco Nacional", 55, false, "Banco"},   {"Banco Nacional", 55, true, "ional"},
      {"Banco", 500, false, "Banco"},           {"Banco", 5, false, ""},
      {"Banco Nacional", 140, true, "Banco Nacional"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.width));
    EXPECT_EQ(prn::cut_to_width(c.text, c.width, c.right, measure), c.expected);
  }
}

TEST_F(PrinterFunctionTest, CutsMeasureInTheRunsFont) {
  prn::PrinterFunction p;
  p.T_Print = "META";
  ASSERT_TRUE(p.START_DOC("Cortes", false));
  p.LETRAN();
  const std::string text = "Cheque del Banco Nacional de Costa Rica";
  const std::string head = p.CUT(text, 10), tail = p.CUT2(text, 10);
  SIZE s{};
  GetTextExtentPoint32A(p.drawing_dc(), head.c_str(), int(head.size()), &s);
  EXPECT_LE(s.cx, p.column_x(10));
  // One character more must pass the width of ten columns. Together with the check before it, this
  // shows that the cut is the longest that fits and not merely a short one.
  const std::string one_more = text.substr(0, head.size() + 1);
  GetTextExtentPoint32A(p.drawing_dc(), one_more.c_str(), int(one_more.size()), &s);
  EXPECT_GT(s.cx, p.column_x(10)) << head;
  // CUT2 keeps the end of the text, so its result must stand at the very end of the original.
  EXPECT_EQ(text.rfind(tail), text.size() - tail.size());
  EXPECT_FALSE(tail.empty());
  p.CANCELPRINT();
  p.RESETPRINT();
}

TEST_F(PrinterFunctionTest, TextSizeOnTheWindowsScreen) {
  fw::GdiObject<HFONT> small(CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  fw::GdiObject<HFONT> large(CreateFontA(-36, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  const int narrow = prn::TEXTSIZE(frame_.hwnd, "iii", small.get());
  const int wide = prn::TEXTSIZE(frame_.hwnd, "WWW", small.get());
  const int larger = prn::TEXTSIZE(frame_.hwnd, "WWW", large.get());
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, narrow);
  // The height is three times as large, but widths are rounded to whole pixels at each size, so
  // the check asks for more than double rather than exactly triple.
  EXPECT_GT(larger, 2 * wide);
  EXPECT_EQ(prn::TEXTSIZE(frame_.hwnd, "", small.get()), 0);
}

TEST(PrinterFirstLineTest, UpToTheFirstBreak) {
  // A lone line feed counts as a break just as the pair does, and a memo that begins with a break
  // has an empty first line.
  const std::pair<std::string, std::string> cases[] = {
      {"Uno\r\nDos", "Uno"}, {"Uno\nDos", "Uno"}, {"Solo", "Solo"}, {"", ""}, {"\r\nDos", ""}};
  for (const auto& [memo, first] : cases) {
    SCOPED_TRACE(memo);
    EXPECT_EQ(prn::FIRST_LINE(memo), first);
  }
}
