// The preview: its pages on the screen, zoom and scrolling, page ticks, printing from it, and
// the page files it erases.
#include "core/print/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/core/print/print_frame.h"
#include "tests/core/ui/buttons/test_pictures.h"

namespace fs = std::filesystem;

namespace {

// Where page n (1 to 3) of the test report has its black block, in tenths of the page.
RECT block_of(int n) { return RECT{1 + 3 * (n - 1), 1, 3 + 3 * (n - 1), 2}; }

class PreviewTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    previous_ = prn::install_preview();
  }
  void TearDown() override {
    for (prn::DISPMETA* p : prn::open_previews()) DestroyWindow(p->hwnd);
    prn::set_preview_opener(previous_);
    printtest::FrameTest::TearDown();
  }

  // A preview run of `pages` pages, each with "Hoja n" and a black block at block_of(n).
  prn::DISPMETA* preview(int pages) {
    {
      prn::PrinterFunction p;
      p.T_Print = "META";
      if (!p.START_DOC("Vista")) return nullptr;
      for (int n = 1; n <= pages; ++n) {
        p.PRINTOUT(12, 2, "Hoja " + std::to_string(n));
        p.MARK_POS("Marca " + std::to_string(n));
        const RECT b = block_of(n);
        RECT r{b.left * p.Width / 10, b.top * p.Height / 10, b.right * p.Width / 10, b.bottom * p.Height / 10};
        FillRect(p.drawing_dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (n < pages) p.NEXT_PAGE({}, true, 0);  // a break at once
      }
      p.RESETPRINT(false);
    }
    const auto open = prn::open_previews();
    return open.empty() ? nullptr : open.back();
  }

  static std::string title(HWND h) {
    char text[128] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
  }
  static void press(prn::DISPMETA& p, int id) { printtest::press(p.hwnd, id); }

  // The colour at (x, y) of the drawing area as the screen shows it.
  static COLORREF on_screen(HWND area, int x, int y) {
    POINT pt{x, y};
    ClientToScreen(area, &pt);
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, pt.x, pt.y);
    ReleaseDC(nullptr, screen);
    return c;
  }

  // Moves the real pointer to the middle of window h; the system brings the moves.
  static void pointer_to(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(at.x, at.y);
    // The moves the pointer brings, sent as the flat buttons' own tests send them: the move of
    // Wine's warp may come late or not at all. A window holding the capture sees it first (a
    // button learns so that the pointer left), then the window under the pointer.
    const auto move_to = [&](HWND target) {
      POINT c = at;
      ScreenToClient(target, &c);
      SendMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    };
    const HWND captured = GetCapture();
    if (captured) move_to(captured);
    const HWND under = WindowFromPoint(at);
    if (under && under != captured) move_to(under);
  }
  // Keeps the pointer on window h until `done` holds. A move that Wine's warp brings late
  // carries an earlier place of the pointer and tells a button that it left, which a user's
  // pointer never does; the pointer is then brought back, as a resting pointer's next move would.
  static bool rest_on(HWND h, const std::function<bool()>& still_there, const std::function<bool()>& done) {
    pointer_to(h);
    return testsupport::pump_until([&] {
      if (!still_there()) pointer_to(h);
      return done();
    });
  }
  // A press and release of the left button on h.
  static void click(HWND h) {
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
  }

  prn::PreviewOpener previous_;
};

// The ten tool buttons with the picture and the tip each shows.
struct ToolCase {
  int id;
  const char* picture;
  const char* tip;
};
const ToolCase kTools[] = {
    {203, "LUPA2", "Disminuir Imagen"},
    {204, "LUPA1", "Aumentar Imagen"},
    {202, "EXPANDE1", "Expander horizontalmente"},
    {209, "BASURA1", "Descartar Páginas Marcadas"},
    {210, "FINAL2", "Ir a Primera Página"},
    {211, "FINAL1", "Ir a Última Página"},
    {206, "PREV1", "Página Anterior"},
    {208, "NEXT1", "Página Siguiente"},
    {200, "PRINT3", "Imprimir múltiples Páginas"},
    {201, "PRINT2", "Imprimir Página Actual"},
};

TEST_F(PreviewTest, ShowsTheChosenPageOfThree) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pages(), 3);
  EXPECT_EQ(title(p->hwnd), "Vista Preliminar Página 1 de 3   %: 95.00 %");
  press(*p, 208);  // "Página Siguiente"
  EXPECT_EQ(p->page(), 2);
  EXPECT_EQ(title(p->hwnd), "Vista Preliminar Página 2 de 3   %: 95.00 %");
  UpdateWindow(p->hwnd);
  RECT area{};
  GetClientRect(p->drawing_area(), &area);
  const int page_w = int(area.right * p->zoom());
  const int page_h = page_w * p->nPHeight / p->nPWidth;
  struct Case {
    const char* name;
    int block;
    COLORREF colour;
  };
  const Case cases[] = {
      {"page 2's block", 2, RGB(0, 0, 0)},
      {"no block of page 1", 1, RGB(255, 255, 255)},
      {"no block of page 3", 3, RGB(255, 255, 255)},
  };
  ASSERT_TRUE(testsupport::pump_until([&] {
    const RECT b = block_of(2);
    return on_screen(p->drawing_area(), (b.left + b.right) * page_w / 20, (b.top + b.bottom) * page_h / 20) ==
           RGB(0, 0, 0);
  }));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT b = block_of(c.block);
    EXPECT_EQ(on_screen(p->drawing_area(), (b.left + b.right) * page_w / 20, (b.top + b.bottom) * page_h / 20),
              c.colour);
  }
  // Outside the page the area is grey.
  EXPECT_EQ(on_screen(p->drawing_area(), page_w + 20, 5), RGB(128, 128, 128));
}

TEST_F(PreviewTest, PagesStayInsideTheRun) {
  struct Case {
    const char* name;
    int pages;
    std::vector<int> buttons;
    int page;
  };
  const Case cases[] = {
      {"one page: next", 1, {208}, 1},
      {"one page: last", 1, {211}, 1},
      {"three pages: last", 3, {211}, 3},
      {"three pages: last, next", 3, {211, 208}, 3},
      {"three pages: previous at the first", 3, {206}, 1},
      {"three pages: last, first", 3, {211, 210}, 1},
      {"three pages: next, previous", 3, {208, 208, 206}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prn::DISPMETA* p = preview(c.pages);
    ASSERT_NE(p, nullptr);
    for (int b : c.buttons) press(*p, b);
    EXPECT_EQ(p->page(), c.page);
    EXPECT_EQ(title(p->hwnd).substr(0, 28), "Vista Preliminar Página " + std::to_string(c.page) + " de");
    DestroyWindow(p->hwnd);
  }
}

TEST_F(PreviewTest, ZoomHasALowerLimitAndScrollingStaysOnThePage) {
  prn::DISPMETA* p = preview(2);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 15; ++i) press(*p, 203);  // "Disminuir Imagen"
  for (int i = 0; i < 5; ++i) SendMessageA(p->drawing_area(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_DOUBLE_EQ(p->zoom(), prn::DISPMETA::kMinZoom);
  EXPECT_EQ(title(p->hwnd), "Vista Preliminar Página 1 de 2   %: 10.00 %");
  struct Case {
    const char* name;
    UINT msg;
    WPARAM wp;
  };
  const Case cases[] = {
      {"line down", WM_VSCROLL, SB_LINEDOWN},
      {"page down", WM_VSCROLL, SB_PAGEDOWN},
      {"thumb", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 50)},
      {"line right", WM_HSCROLL, SB_LINEDOWN},
      {"thumb right", WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(p->hwnd, c.msg, c.wp, 0);
    // A small page fits the area: nothing moves.
    EXPECT_EQ(p->x_offset(), 0);
    EXPECT_EQ(p->y_offset(), 0);
    EXPECT_EQ(GetScrollPos(GetDlgItem(p->hwnd, c.msg == WM_VSCROLL ? 284 : 283), SB_CTL), 0);
  }
  // Zoomed in again, the page scrolls, and only as far as its bottom.
  for (int i = 0; i < 4; ++i) SendMessageA(p->drawing_area(), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_NEAR(p->zoom(), 1.3, 1e-9);
  for (int i = 0; i < 100; ++i) SendMessageA(p->hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_LT(p->y_offset(), 0);
  EXPECT_EQ(GetScrollPos(GetDlgItem(p->hwnd, 284), SB_CTL), 100);
  SendMessageA(p->hwnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(p->y_offset(), 0);
}

TEST_F(PreviewTest, IndexGoesToTheMarksPage) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  HWND index = GetDlgItem(p->hwnd, 600);
  ASSERT_EQ(SendMessageA(index, LB_GETCOUNT, 0, 0), 3);
  struct Case {
    int item;
    int page;
  };
  const Case cases[] = {{2, 3}, {0, 1}, {1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    SendMessageA(index, LB_SETCURSEL, WPARAM(c.item), 0);
    SendMessageA(p->hwnd, WM_COMMAND, MAKEWPARAM(600, LBN_SELCHANGE), reinterpret_cast<LPARAM>(index));
    EXPECT_EQ(p->page(), c.page);
    EXPECT_EQ(SendMessageA(index, LB_GETCURSEL, 0, 0), c.item);
  }
  press(*p, 206);
  EXPECT_EQ(p->page(), 1);
  EXPECT_EQ(SendMessageA(index, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(PreviewTest, TicksCountAndAreProposedForPrinting) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  auto tick = [&] {
    SendMessageA(GetDlgItem(p->hwnd, 1000), BM_SETCHECK, BST_CHECKED, 0);
    press(*p, 1000);
  };
  tick();
  press(*p, 211);
  tick();
  char count[8] = {};
  GetDlgItemTextA(p->hwnd, 500, count, sizeof count);
  EXPECT_STREQ(count, "2");
  EXPECT_EQ(p->ticked_pages(), "1,3");
  press(*p, 210);
  EXPECT_EQ(SendMessageA(GetDlgItem(p->hwnd, 1000), BM_GETCHECK, 0, 0), BST_CHECKED);
  press(*p, 209);  // "Descartar Páginas Marcadas"
  GetDlgItemTextA(p->hwnd, 500, count, sizeof count);
  EXPECT_STREQ(count, "0");
  EXPECT_EQ(p->ticked_pages(), "");
}

using printtest::kPagina;
using printtest::pages_of;

TEST_F(PreviewTest, PrintsTheCurrentPage) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  press(*p, 208);
  const auto before = testsupport::printed_files();
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    press(*p, 201);  // "Imprimir Página Actual"
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const auto pages = pages_of(testsupport::pdf_text(pdf));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Hoja 2"), std::string::npos) << pages[0];
  EXPECT_TRUE(std::regex_search(pages[0], std::regex(kPagina + " +2"))) << pages[0];
  EXPECT_EQ(p->page(), 2);
}

TEST_F(PreviewTest, PrintsTheListedPagesThatExist) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  SendMessageA(GetDlgItem(p->hwnd, 1000), BM_SETCHECK, BST_CHECKED, 0);
  press(*p, 1000);
  press(*p, 208);
  std::string proposed;
  const auto before = testsupport::printed_files();
  {
    printtest::DialogHand hand("Impresion", [&](HWND dlg) {
      char text[64] = {};
      GetDlgItemTextA(dlg, 500, text, sizeof text);
      proposed = text;
      printtest::choose_printer(dlg, "PDF");
      SetDlgItemTextA(dlg, 500, "3, x,9,1");
      printtest::press(dlg, IDOK);
    });
    press(*p, 200);  // "Imprimir múltiples Páginas"
    EXPECT_TRUE(hand.acted);
  }
  EXPECT_EQ(proposed, "1");
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  const auto pages = pages_of(testsupport::pdf_text(pdf));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Hoja 3"), std::string::npos) << pages[0];
  EXPECT_NE(pages[1].find("Hoja 1"), std::string::npos) << pages[1];
  EXPECT_EQ(p->page(), 2);
}

TEST_F(PreviewTest, ClosingErasesEveryPageFile) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  const std::vector<std::string> files = p->acMeta_File;
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) EXPECT_TRUE(fs::exists(f)) << f;
  DestroyWindow(p->hwnd);
  for (const auto& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(prn::open_previews().empty());
}

}  // namespace

TEST_F(PreviewTest, ExpandFillsTheFramesClientAndTheBarsFollow) {
  prn::DISPMETA* p = preview(1);
  ASSERT_NE(p, nullptr);
  HWND client = GetParent(p->hwnd);
  RECT room{};
  GetClientRect(client, &room);
  // Smaller than the room it has, as a user leaves it.
  MoveWindow(p->hwnd, 20, 10, room.right / 2, room.bottom / 2, TRUE);
  RECT before{};
  GetWindowRect(p->drawing_area(), &before);
  press(*p, 202);  // "Expandir"
  RECT now{};
  GetWindowRect(p->hwnd, &now);
  MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&now), 2);
  EXPECT_EQ(now.left, 0);
  EXPECT_EQ(now.top, 0);
  EXPECT_EQ(now.right, room.right);
  EXPECT_EQ(now.bottom, room.bottom);
  // The drawing area and the bars take the window's new room: the vertical bar stays at the
  // area's right, the horizontal one below it.
  RECT area{}, vbar{}, hbar{}, inside{};
  GetWindowRect(p->drawing_area(), &area);
  GetWindowRect(GetDlgItem(p->hwnd, 284), &vbar);
  GetWindowRect(GetDlgItem(p->hwnd, 283), &hbar);
  GetClientRect(p->hwnd, &inside);
  EXPECT_GT(area.right - area.left, before.right - before.left);
  EXPECT_GT(area.bottom - area.top, before.bottom - before.top);
  EXPECT_EQ(vbar.left, area.right + 2);
  EXPECT_EQ(hbar.top, area.bottom + 2);
  POINT corner{hbar.right, vbar.bottom};
  ScreenToClient(p->hwnd, &corner);
  EXPECT_LE(corner.x, inside.right);
  EXPECT_LE(corner.y, inside.bottom);
}

TEST_F(PreviewTest, ToolButtonsShowTheirPictures) {
  uitest::PlantedPictures planted;
  // A colour of its own for each picture.
  auto colour = [](std::size_t i) { return RGB(20 * int(i), 100, 250 - 20 * int(i)); };
  for (std::size_t i = 0; i < std::size(kTools); ++i)
    planted.plant(std::string(kTools[i].picture) + ".BMP", 80, 40, colour(i));
  prn::DISPMETA* p = preview(2);
  ASSERT_NE(p, nullptr);
  for (std::size_t i = 0; i < std::size(kTools); ++i) {
    SCOPED_TRACE(kTools[i].picture);
    ui::FLATBTN* b = p->button(kTools[i].id);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->hWnd, GetDlgItem(p->hwnd, kTools[i].id));
    EXPECT_TRUE(b->has_picture(1));
    EXPECT_EQ(b->rotulo.cText, "");  // the picture alone
    b->PAINT();
    RECT r{};
    GetClientRect(b->hWnd, &r);
    HDC dc = GetDC(b->hWnd);
    EXPECT_EQ(GetPixel(dc, r.right / 2, r.bottom / 2), colour(i));
    ReleaseDC(b->hWnd, dc);
  }
}

// Without the pictures (the demo installation has none) each button says what it does, drawn
// in black on its face.
TEST_F(PreviewTest, ToolButtonsWithoutTheirPicturesShowACaption) {
  prn::DISPMETA* p = preview(2);
  ASSERT_NE(p, nullptr);
  for (const ToolCase& c : kTools) {
    SCOPED_TRACE(c.picture);
    ui::FLATBTN* b = p->button(c.id);
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->has_picture(1));
    EXPECT_FALSE(b->rotulo.cText.empty());
    b->PAINT();
    RECT r{};
    GetClientRect(b->hWnd, &r);
    HDC dc = GetDC(b->hWnd);
    bool ink = false;
    for (int y = 0; y < r.bottom && !ink; ++y)
      for (int x = 0; x < r.right && !ink; ++x) ink = GetPixel(dc, x, y) == RGB(0, 0, 0);
    ReleaseDC(b->hWnd, dc);
    EXPECT_TRUE(ink);
  }
}

TEST_F(PreviewTest, RestingOnAToolButtonShowsItsTip) {
  prn::DISPMETA* p = preview(2);
  ASSERT_NE(p, nullptr);
  for (const ToolCase& c : kTools) {
    SCOPED_TRACE(c.tip);
    ui::FLATBTN* b = p->button(c.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->helptext, c.tip);
  }
  // Hovering shows the tip; three buttons across the bar stand for the rest.
  for (int id : {203, 208, 201}) {
    SCOPED_TRACE(id);
    ui::FLATBTN* b = p->button(id);
    ASSERT_TRUE(rest_on(b->hWnd, [&] { return b->onButton; }, [&] { return b->tip_shown(); }));
    EXPECT_TRUE(IsWindowVisible(b->tip_window()));
    // Leaving the button takes the tip away.
    EXPECT_TRUE(rest_on(p->drawing_area(), [&] { return !b->onButton; },
                        [&] { return !b->tip_shown() && !b->onButton; }));
  }
}

TEST_F(PreviewTest, ClickingTheToolButtonsTurnsThePages) {
  prn::DISPMETA* p = preview(3);
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* name;
    int id;
    int page;
  };
  const Case cases[] = {
      {"next", 208, 2},
      {"last", 211, 3},
      {"previous", 206, 2},
      {"first", 210, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    click(GetDlgItem(p->hwnd, c.id));
    EXPECT_TRUE(testsupport::pump_until([&] { return p->page() == c.page; }));
    EXPECT_EQ(title(p->hwnd), "Vista Preliminar Página " + std::to_string(c.page) + " de 3   %: 95.00 %");
  }
}
