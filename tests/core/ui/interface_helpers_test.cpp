// The interface helpers on real windows: combo boxes filled from a table, controls placed in a
// resized dialog, bitmaps stretched into a metafile and a printed page.

#include "core/ui/interface_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/tables.h"
#include "core/ui/list_controls.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"

namespace {

class InterfaceHelpersTest : public uitest::FrameTest {
 protected:
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"NEGOCIOS", "MONEDAS"});
    // add_currency opens its table by name alone, so the company must be in use before the rows
    // are added.
    testsupport::use_demo_company(*company_);
    // Demo: 01 Colones, 02 Dólares. A second "Colones" and a row of another company.
    add_currency("DEMO", "03", "Colones", "C");
    // Symbol E sets this row apart from both "Colones" rows, so that a filter on SIMBOLO has
    // something to select.
    add_currency("DEMO", "04", "Euros", "E");
    // "Aaa" would sort first and also has symbol E, so if rows of another company got through,
    // both the filtered and the unfiltered lists would show it.
    add_currency("OTRA", "05", "Aaa", "E");
  }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
  }
  static void add_currency(const char* company, const char* code, const char* name,
                           const char* symbol) {
    data::ScopedTable t(USE(nullptr, "MONEDAS"));
    ADD_NEW_REC(t);
    t->FieldPut("NEGOCIO", xb::Value(company));
    t->FieldPut("CODIGO", xb::Value(code));
    t->FieldPut("DESCRIP", xb::Value(name));
    t->FieldPut("SIMBOLO", xb::Value(symbol));
    UNLOCK_NEW_REC(t);
  }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> InterfaceHelpersTest::company_;

std::vector<std::string> list_texts(const xb::Value& list) {
  std::vector<std::string> v;
  // Text fields come padded on the right and numbers from str() on the left; trimming both sides
  // lets the cases be written as plain strings.
  for (const auto& x : *list.array()) v.push_back(x.is_text() ? xb::alltrim(x.text()) : xb::alltrim(xb::str(x)));
  return v;
}

TEST_F(InterfaceHelpersTest, ComboKeepsEachItemsValue) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));  // 201: a sorted drop-down list
  // Two codes share the text "Colones", so the text of an item cannot tell which row it stands
  // for; the list that LOAD_COMBO answers must.
  const std::map<std::string, std::string> name_of = {
      {"01", "Colones"}, {"02", "Dólares"}, {"03", "Colones"}, {"04", "Euros"}};
  struct Case {
    const char* name;
    std::string value_field, filter_field;
    xb::Value selected, filter;
    std::vector<std::string> codes;  // in item order (equal texts in any order), then the type
    xb::Value chosen;                // what COD_COMBO answers for the selection made
  };
  // The box sorts by text, so the codes come as Colones, Colones, Dólares, Euros: 01, 03, 02, 04.
  // The last entry gives the type of the values, which decides the answer when nothing is
  // selected: an empty text for C, -1 for N. The filter on E leaves only code 04, because 05
  // belongs to the other company.
  const Case cases[] = {
      {"duplicate texts keep their codes", "CODIGO", "", xb::Value("03"), {},
       {"01", "03", "02", "04", "C"}, xb::Value("03")},
      {"filtered rows only", "CODIGO", "SIMBOLO", xb::Value("04"), xb::Value("E"), {"04", "C"},
       xb::Value("04")},
      {"missing text value selects nothing", "CODIGO", "", xb::Value("99"), {},
       {"01", "03", "02", "04", "C"}, xb::Value("")},
      {"missing numeric value selects nothing", "NEGATIVO", "SIMBOLO", xb::Value(7), xb::Value("E"),
       {"0", "N"}, xb::Value(-1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xb::Value list = LOAD_COMBO(nullptr, dlg.hwnd, 201, "MONEDAS", "DESCRIP", c.value_field,
                                      c.selected, c.filter_field, c.filter, "DEMO");
    std::vector<std::string> codes = list_texts(list);
    const int count = int(SendDlgItemMessageA(dlg.hwnd, 201, CB_GETCOUNT, 0, 0));
    // The list has one entry more than the box, the type at its end. The lines below use item
    // numbers as indexes into it, so a mismatch must stop the test.
    ASSERT_EQ(std::size_t(count) + 1, codes.size());
    if (c.value_field == "CODIGO") {
      for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Item and list entry are compared by index before any swap below, so each code is tied to
        // the text really shown at its place.
        EXPECT_EQ(xb::rtrim(*ui::CBGETLBTEXT(dlg.hwnd, 201, i)), name_of.at(codes[std::size_t(i)]));
      }
      // The two "Colones" come first, in either order.
      if (count == 4 && codes[0] == "03") std::swap(codes[0], codes[1]);
    }
    EXPECT_EQ(codes, c.codes);
    const xb::Value chosen = COD_COMBO(dlg.hwnd, 201, list);
    // The value is wrapped in an array just so that list_texts can print it, whatever its type.
    EXPECT_TRUE(xb::exact_equal(chosen, c.chosen)) << list_texts(xb::Value::new_array({chosen}))[0];
    // Every item answers its own row's value.
    for (int i = 0; i < count; ++i) {
      // Selecting each item in turn proves that box and list run in parallel, also for the two
      // items with equal texts.
      SendDlgItemMessageA(dlg.hwnd, 201, CB_SETCURSEL, WPARAM(i), 0);
      EXPECT_TRUE(xb::exact_equal(COD_COMBO(dlg.hwnd, 201, list), (*list.array())[std::size_t(i)]));
    }
  }
}

TEST_F(InterfaceHelpersTest, SeekComboByKey) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("CONTROLES"));
  // Starts with Dólares, item 2, selected.
  LOAD_COMBO(nullptr, dlg.hwnd, 201, "MONEDAS", "DESCRIP", "CODIGO", xb::Value("02"), "", {}, "DEMO");
  // Builds the value of NEGOCIO+CODIGO: the company padded to 15 places, then the code.
  const auto key = [](const char* company, const char* code) {
    return xb::Value(xb::padr(company, 15) + code);
  };
  // The row is found by key, then its item by text. Code 03 therefore gives item 0, the first
  // "Colones", and not necessarily its own item. Without a row the answer is the index already
  // selected, 2; with a row whose text is not in the box it is -1. The selection moves in neither
  // case.
  struct Case {
    const char* name;
    xb::Value key;
    int answer;
    std::string selected;  // the text of the selected item after the call
  };
  // Items: Colones, Colones, Dólares, Euros; "Dólares" selected before each call.
  const Case cases[] = {
      {"row found", key("DEMO", "04"), 3, "Euros"},
      {"equal texts: the first item", key("DEMO", "03"), 0, "Colones"},
      {"no row: the selection stays", key("DEMO", "99"), 2, "Dólares"},
      {"row without an item", key("OTRA", "05"), -1, "Dólares"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier rows move the selection, and two of the answers depend on what was selected before
    // the call.
    SendDlgItemMessageA(dlg.hwnd, 201, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(SEEK_COD_COMBO(nullptr, dlg.hwnd, c.key, "NEGOCIO+CODIGO", "DESCRIP", "MONEDAS", 201),
              c.answer);
    const int at = int(SendDlgItemMessageA(dlg.hwnd, 201, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(xb::rtrim(*ui::CBGETLBTEXT(dlg.hwnd, 201, at)), c.selected);
  }
  struct Descrip {
    const char* name;
    xb::Value key;
    std::string key_expression, result;
    xb::Value expected;
  };
  // The result is an expression evaluated on the row found, not just a field name: CAMBIO_MIN * 2
  // gives 800 from 400. A text field keeps its full width, hence "USD" padded to 5. Without a row
  // the answer is the number -1, even where the result would have been text.
  const Descrip descrips[] = {
      {"text result", key("DEMO", "02"), "NEGOCIO+CODIGO", "SIGLAS", xb::Value(xb::padr("USD", 5))},
      {"expression result", key("DEMO", "02"), "NEGOCIO+CODIGO", "CAMBIO_MIN * 2", xb::Value(800)},
      {"key of another field", xb::Value("CRC"), "TRIM(SIGLAS)", "CODIGO", xb::Value("01")},
      {"no row", key("DEMO", "99"), "NEGOCIO+CODIGO", "SIGLAS", xb::Value(-1)},
  };
  for (const auto& d : descrips) {
    SCOPED_TRACE(d.name);
    const xb::Value answer = SEEK_DESCRIP_COMBO(nullptr, d.key, d.result, d.key_expression, "MONEDAS");
    // The type is compared as well, so that a result of another type cannot pass for the expected
    // one.
    EXPECT_TRUE(xb::equal(answer, d.expected) && answer.type() == d.expected.type())
        << list_texts(xb::Value::new_array({answer}))[0];
  }
}

RECT rect_in(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  // A RECT is two points in a row, so converting 2 points moves both corners; the null window
  // stands for the screen.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string text_of(const RECT& r) {
  // Comparing one string covers all four sides, and a failed check prints both rectangles in
  // readable form.
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST_F(InterfaceHelpersTest, ResizeKeepsTheControlInsideTheClientArea) {
  uitest::TemplateDialog dlg;
  ASSERT_TRUE(dlg.open("VENTANA"));
  uitest::TemplateDialog other;
  ASSERT_TRUE(other.open("CONTROLES"));
  const HWND edit = GetDlgItem(dlg.hwnd, 101);
  const HWND button = GetDlgItem(dlg.hwnd, 2);
  struct Case {
    const char* name;
    SIZE client;                                   // the dialog's client area
    std::function<void()> place;                   // the helper on the edit (60 x 20 before)
    std::function<RECT(const RECT& ref)> expected;  // ref: the reference window's client area
  };
  // Left, top, right, bottom. In a client area of 300 x 200 the right edge is 300 - 7 = 293 and
  // the bottom edge 200 - 8 = 192. RESIZE_H reads the fourth number as the height instead: 6 + 8 =
  // 14.
  const ui::Margins m{5, 6, 7, 8};
  // When something does not fit, position gives way first and size after. RESIZE_H with height 80
  // in a client of 50 starts at 0 and is cut to 50. RESIZE_R_D with a right margin of 120 in a
  // width of 150 would start at 150 - 120 - 60 = -30, so it starts at 0 and keeps its 60.
  // RESIZE_ALL with margins that overlap leaves an empty rectangle at 100,40. RESIZE_R uses the
  // bottom margin but not the right one, so it touches the border at 300.
  const Case cases[] = {
      {"RESIZE_ALL", {300, 200}, [&] { RESIZE_ALL(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{5, 6, 293, 192}; }},
      {"RESIZE_ALL margins wider than the client", {150, 60}, [&] { RESIZE_ALL(dlg.hwnd, edit, {100, 40, 100, 40}); },
       [](const RECT&) { return RECT{100, 40, 100, 40}; }},
      {"RESIZE_H", {300, 200}, [&] { RESIZE_H(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{5, 6, 293, 14}; }},
      {"RESIZE_H taller than the client", {300, 50}, [&] { RESIZE_H(dlg.hwnd, edit, {5, 6, 7, 80}); },
       [](const RECT&) { return RECT{5, 0, 293, 50}; }},
      {"RESIZE_A2", {300, 200}, [&] { RESIZE_A2(dlg.hwnd, edit, button); },
       [](const RECT& ref) { return RECT{0, 0, ref.right, ref.bottom}; }},
      {"RESIZE_A2 reference larger than the client", {150, 60}, [&] { RESIZE_A2(dlg.hwnd, edit, other.hwnd); },
       [](const RECT&) { return RECT{0, 0, 150, 60}; }},
      {"RESIZE_L_D", {300, 200}, [&] { RESIZE_L_D(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{5, 172, 65, 192}; }},
      {"RESIZE_L_D below a short client", {300, 15}, [&] { RESIZE_L_D(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{5, 0, 65, 15}; }},
      {"RESIZE_R_D", {300, 200}, [&] { RESIZE_R_D(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{233, 172, 293, 192}; }},
      {"RESIZE_R_D right margin past the left border", {150, 200}, [&] { RESIZE_R_D(dlg.hwnd, edit, {0, 0, 120, 8}); },
       [](const RECT&) { return RECT{0, 172, 60, 192}; }},
      {"RESIZE_R against the right border", {300, 200}, [&] { RESIZE_R(dlg.hwnd, edit, m); },
       [](const RECT&) { return RECT{240, 172, 300, 192}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT frame{0, 0, c.client.cx, c.client.cy};
    // SetWindowPos takes the outer size, so the wanted client size is enlarged by the borders and
    // caption of the dialog's own styles. FALSE: the dialog has no menu.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(dlg.hwnd, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongA(dlg.hwnd, GWL_EXSTYLE)));
    SetWindowPos(dlg.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(dlg.hwnd, &client);
    // Every expected rectangle is computed from this client size; if the system gave the window
    // another one, the comparison below would mean nothing.
    ASSERT_EQ(text_of(client), text_of(RECT{0, 0, c.client.cx, c.client.cy}));
    // Back to 60 x 20 in each round, because several helpers keep the control's size and the row
    // before may have changed it.
    MoveWindow(edit, 1, 1, 60, 20, FALSE);
    RECT ref{};
    GetClientRect(button, &ref);
    c.place();
    EXPECT_EQ(text_of(rect_in(dlg.hwnd, edit)), text_of(c.expected(ref)));
  }
}

TEST_F(InterfaceHelpersTest, WaitCursorUntilRestored) {
  // System cursors are shared: loading one again gives the same handle, so handles can be
  // compared, and none is destroyed.
  const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  SetCursor(arrow);
  const HCURSOR previous = WAIT_CURSOR();
  EXPECT_EQ(previous, arrow);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  // With a cursor as argument the function sets that one and answers the one it replaces, here the
  // wait cursor.
  EXPECT_EQ(WAIT_CURSOR(previous), LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));
  EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(InterfaceHelpersTest, RightUpCornerKeepsTheSize) {
  // The starting place, 50,60, is away from the corner, so the window has to move for the test to
  // pass. On a desktop 1024 wide its 210 pixels would end up between 814 and 1024, at the top.
  const HWND window = CreateWindowExA(0, "STATIC", "Esquina", WS_POPUP | WS_BORDER, 50, 60, 210,
                                      90, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  RIGHTUPCORNER(window);
  RECT after{}, desktop{};
  GetWindowRect(window, &after);
  GetClientRect(GetDesktopWindow(), &desktop);
  DestroyWindow(window);
  EXPECT_EQ(text_of(after), text_of(RECT{desktop.right - 210, 0, desktop.right, 90}));
}

// A picture of the size, every pixel of the colour.
void write_bitmap(const std::string& path, int width, int height, COLORREF colour) {
  testsupport::write_picture(path, width, height, [colour](int, int) { return colour; });
}

struct Stretch {
  int x, y, width, height, source_width, source_height;
  DWORD rop;
};

// Called for each record of the metafile. The type is checked before the cast, since only this
// kind of record has the fields read, and data carries the vector that collects them. Answering 0
// would end the enumeration early.
int CALLBACK collect_stretch(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  if (record->iType == EMR_STRETCHDIBITS) {
    const auto* r = reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
    reinterpret_cast<std::vector<Stretch>*>(data)->push_back(
        {r->xDest, r->yDest, r->cxDest, r->cyDest, r->cxSrc, r->cySrc, r->dwRop});
  }
  return 1;
}

// What a drawing left in an enhanced metafile on the screen's reference: its answer, the page's
// size in pixels and the bitmap stretches recorded.
struct Drawn {
  bool answer = false;
  double width = 0, height = 0;
  std::vector<Stretch> stretches;
};

Drawn draw_into_metafile(const std::function<bool(HDC)>& draw) {
  Drawn drawn;
  const HDC page = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  // A page that could not be made gives the default result: answer false, size 0 and no stretches.
  if (!page) return drawn;
  drawn.width = GetDeviceCaps(page, HORZRES);
  drawn.height = GetDeviceCaps(page, VERTRES);
  drawn.answer = draw(page);
  // Closing ends the page's device context and gives the handle through which the records are
  // read, so both the drawing and the size queries must come before it.
  const HENHMETAFILE metafile = CloseEnhMetaFile(page);
  // No device context is needed because the records are only read, not played.
  EnumEnhMetaFile(nullptr, metafile, collect_stretch, &drawn.stretches, nullptr);
  DeleteEnhMetaFile(metafile);
  return drawn;
}

TEST_F(InterfaceHelpersTest, DrawStretchIntoAMetafile) {
  const std::string logo = (dir_.path() / "LOGO.BMP").string();
  const std::string not_bitmap = (dir_.path() / "TEXTO.BMP").string();
  write_bitmap(logo, 4, 2, RGB(255, 0, 0));
  // A file with the right extension but without a bitmap inside, for the case where the file
  // exists and cannot be drawn.
  std::ofstream(not_bitmap) << "no es un mapa de bits";
  // The logos read are kept between calls, so the list is emptied first for the count at the end
  // of the test to be exact.
  ui::XDIBLOGO().clear();
  struct Case {
    const char* name;
    std::string file;
    double x, y, width, height, offset;
    bool answer;
    int stretches;
  };
  // Places and sizes are in 1/160 of the page: on a page 1600 pixels wide, x 10 is pixel 100. The
  // offset is a fraction of the whole width, so 0.25 adds 40 units and the box starts at pixel
  // 500. A missing file answers false, while a file that is no bitmap answers true and records no
  // stretch.
  const Case cases[] = {
      {"box in 1/160 of the page", logo, 10, 20, 40, 30, 0, true, 1},
      {"moved by the printer's offset", logo, 10, 20, 40, 30, 0.25, true, 1},
      {"missing file", (dir_.path() / "NADA.BMP").string(), 10, 20, 40, 30, 0, false, 0},
      {"not a bitmap", not_bitmap, 10, 20, 40, 30, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn drawn = draw_into_metafile([&](HDC page) { return DRAWSTRETCH(c.file, page, c.x, c.y, c.width, c.height, c.offset); });
    EXPECT_EQ(drawn.answer, c.answer);
    const double width = drawn.width, height = drawn.height;
    const std::vector<Stretch>& stretches = drawn.stretches;
    // Must hold before stretches[0] is read below.
    ASSERT_EQ(int(stretches.size()), c.stretches);
    if (stretches.empty()) continue;
    const Stretch& s = stretches[0];
    // The cast drops the fraction instead of rounding, and the sum is made in units of 1/160
    // before it is turned into pixels.
    EXPECT_EQ(s.x, int((c.x + c.offset * 160) * width / 160));
    EXPECT_EQ(s.y, int(c.y * height / 160));
    EXPECT_EQ(s.width, int(c.width * width / 160));
    EXPECT_EQ(s.height, int(c.height * height / 160));
    // The source is the whole bitmap, 4 x 2 pixels, however large the box on the page is.
    EXPECT_EQ(s.source_width, 4);
    EXPECT_EQ(s.source_height, 2);
    EXPECT_EQ(s.rop, DWORD(SRCCOPY));
  }
  // The logo was read once.
  EXPECT_EQ(ui::XDIBLOGO().size(), 1u);
  EXPECT_EQ(GET_DIBSIZE(ui::XDIBLOGO()[0].second).cx, 4);
  EXPECT_EQ(text_of(GETDIBRECT(ui::XDIBLOGO()[0].second)), "0,0,4,2");
}

TEST_F(InterfaceHelpersTest, PrintFotoKeepsTheBitmapsProportions) {
  const std::string wide = (dir_.path() / "ANCHO.BMP").string();
  const std::string tall = (dir_.path() / "ALTO.BMP").string();
  write_bitmap(wide, 8, 2, RGB(0, 255, 0));
  write_bitmap(tall, 3, 9, RGB(0, 0, 255));
  struct Case {
    const char* name;
    std::string file;
    double x, y, width;
    bool answer;
    int stretches;
    int source_width, source_height;
  };
  // Only the width is given; the height follows from the bitmap. On a page 1600 pixels wide, width
  // 40 is 400 pixels, so the 8 x 2 bitmap is 100 high; width 12 is 120 pixels, so the 3 x 9 one is
  // 360 high.
  const Case cases[] = {
      {"wide bitmap", wide, 10, 20, 40, true, 1, 8, 2},
      {"tall bitmap", tall, 0, 5, 12, true, 1, 3, 9},
      {"missing file", (dir_.path() / "NADA.BMP").string(), 10, 20, 40, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn drawn = draw_into_metafile([&](HDC page) { return PRINTFOTO(c.file, page, c.x, c.y, c.width); });
    EXPECT_EQ(drawn.answer, c.answer);
    const double width = drawn.width, height = drawn.height;
    const std::vector<Stretch>& stretches = drawn.stretches;
    ASSERT_EQ(int(stretches.size()), c.stretches);
    if (stretches.empty()) continue;
    const Stretch& s = stretches[0];
    // The width is cut to whole pixels first and the height derived from that number; working from
    // the uncut width could differ by a pixel.
    const int box_width = int(c.width * width / 160);
    EXPECT_EQ(s.x, int(c.x * width / 160));
    EXPECT_EQ(s.y, int(c.y * height / 160));
    EXPECT_EQ(s.width, box_width);
    // Multiplies before dividing: in whole numbers 2 / 8 would be 0 and so would the height.
    EXPECT_EQ(s.height, box_width * c.source_height / c.source_width);
    EXPECT_EQ(s.source_width, c.source_width);
    EXPECT_EQ(s.source_height, c.source_height);
  }
}

// The colour (0xRRGGBB) of a pixel of a binary PPM file.
std::uint32_t ppm_pixel(const std::string& path, int x, int y, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> *width >> *height >> maxval;
  // Exactly one white-space character separates the header from the pixels; left unread, it would
  // shift every colour by one byte.
  in.get();
  // The answer has more than 24 bits, so it cannot be mistaken for a colour of the picture.
  if (magic != "P6" || x >= *width || y >= *height) return 0xFFFFFFFF;
  // Rows follow one another from the top without padding, three bytes to a pixel: in a picture 10
  // wide, pixel 2 of row 1 starts 30 + 6 = 36 bytes after the header.
  in.seekg(std::streamoff(y) * *width * 3 + std::streamoff(x) * 3, std::ios::cur);
  unsigned char p[3] = {};
  in.read(reinterpret_cast<char*>(p), 3);
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

TEST_F(InterfaceHelpersTest, DrawStretchIntoAPrintedPage) {
  ASSERT_FALSE(testsupport::printed_dir().empty()) << "BANCOS_PRINTED_DIR is not set";
  const std::string logo = (dir_.path() / "ROJO.BMP").string();
  write_bitmap(logo, 8, 8, RGB(255, 0, 0));
  // The files already there are noted before printing, so that the new one can be told from them.
  const auto before = testsupport::printed_files();
  const HDC page = CreateDCA("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "logo";
  // A job that does not start ends the test here, before any page is drawn.
  ASSERT_GT(StartDocA(page, &doc), 0);
  StartPage(page);
  // The right half of the page's middle band.
  EXPECT_TRUE(DRAWSTRETCH(logo, page, 80, 60, 60, 40));
  EndPage(page);
  EndDoc(page);
  DeleteDC(page);
  // Comes after EndDoc, which completes the document; until then there is no finished file to wait
  // for.
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const std::string picture = pdf.string() + "-pagina";
  // The page is turned into a picture by a program of the host, so both paths are given in the
  // host's form. A resolution of 20 dots per inch is enough, as only four places well away from
  // the box's edges are looked at.
  ASSERT_EQ(testsupport::run_host_program("/usr/bin/pdftoppm -r 20 \"" + testsupport::host_path(pdf) +
                                          "\" \"" + testsupport::host_path(picture) + "\""),
            0);
  // The program adds the page number and the extension to the name it was given.
  const std::string ppm = picture + "-1.ppm";
  int width = 0, height = 0;
  const auto at = [&](double fx, double fy) {
    // This first call is only for the picture's size, which the fractions need before they can
    // become pixels.
    ppm_pixel(ppm, 0, 0, &width, &height);
    return ppm_pixel(ppm, int(fx * width), int(fy * height), &width, &height);
  };
  struct Case {
    const char* name;
    double fx, fy;  // fractions of the page
    bool red;
  };
  // The box runs from 80/160 to 140/160 across, 0.5 to 0.875, and from 60/160 to 100/160 down,
  // 0.375 to 0.625. Each point outside differs from the inner one in a single direction, so a
  // failure shows which side is wrong.
  const Case cases[] = {
      {"inside the box", 0.7, 0.5, true},
      {"left of the box", 0.3, 0.5, false},
      {"above the box", 0.7, 0.2, false},
      {"below the box", 0.7, 0.8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t rgb = at(c.fx, c.fy);
    // The limits leave room for small colour changes on the way through the printer and the
    // conversion. White paper is not taken for red because its green and blue are high too, and
    // the same goes for the value ppm_pixel answers on failure, so an unusable picture fails the
    // first case.
    const bool red = (rgb >> 16) > 200 && ((rgb >> 8) & 0xFF) < 80 && (rgb & 0xFF) < 80;
    EXPECT_EQ(red, c.red) << std::hex << rgb;
  }
  std::filesystem::remove(ppm);
}

}  // namespace
