#include "core/ui/buttons/flat_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/gdi.h"
#include "tests/core/ui/buttons/test_pictures.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using ui::FLATBTN;
using ui::FlatSpec;
using uitest::write_bmp;

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kBlue = RGB(0, 0, 200);

class FlatButtonTest : public uitest::FrameTest {
 public:  // the case tables reach into the fixture
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    write_bmp(dir_.path() / "ROJO.BMP", 80, 60, kRed);
    write_bmp(dir_.path() / "VERDE.BMP", 80, 60, kGreen);
    write_bmp(dir_.path() / "AZUL.BMP", 80, 60, kBlue);
    ASSERT_TRUE(dlg_.open("BOTONES_PLANOS"));
  }
  // A picture name with its path, as a button takes it (without ".BMP").
  std::string pic(const std::string& name) const { return (dir_.path() / name).string(); }
  FlatSpec spec(const std::string& normal, const std::string& selected, const std::string& disabled) const {
    FlatSpec s;
    s.cNormal = normal.empty() ? "" : pic(normal);
    s.cSelected = selected.empty() ? "" : pic(selected);
    s.cDisabled = disabled.empty() ? "" : pic(disabled);
    return s;
  }
  static COLORREF pixel(HWND h, int x, int y) {
    HDC dc = GetDC(h);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
  }
  // How many pixels of the button show the colour.
  static int ink(HWND h, COLORREF c) {
    RECT r{};
    GetClientRect(h, &r);
    HDC dc = GetDC(h);
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) n += GetPixel(dc, x, y) == c;
    ReleaseDC(h, dc);
    return n;
  }
  static COLORREF centre(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return pixel(h, r.right / 2, r.bottom / 2);
  }
  // The colour of the top and of the bottom edge.
  static std::pair<COLORREF, COLORREF> edges(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return {pixel(h, r.right / 2, 0), pixel(h, r.right / 2, r.bottom - 1)};
  }
  static LPARAM inside(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    POINT p{r.right / 2, r.bottom / 2};
    POINT s = p;
    ClientToScreen(h, &s);
    // The real pointer agrees with the moves the test sends; the moves its warp brings are
    // dispatched before the test's own.
    SetCursorPos(s.x, s.y);
    drain();
    return MAKELPARAM(p.x, p.y);
  }
  // The red button with a help text (and a big picture when named).
  FlatSpec helped(const std::string& big = "") const {
    FlatSpec s = spec("ROJO", "", "");
    s.cHelp = "Imprimir";
    s.cBig = big;
    return s;
  }
  // Rests the pointer on the button until its tip shows.
  static bool hover_until_tip(FLATBTN& b) {
    SendMessageA(b.hWnd, WM_MOUSEMOVE, 0, inside(b.hWnd));
    return pump_until([&] { return b.tip_shown(); });
  }
  static std::string class_of(HWND h) {
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    return cls;
  }
  static void move_off(HWND h) { SendMessageA(h, WM_MOUSEMOVE, 0, MAKELPARAM(-20, -20)); }

  uitest::TemplateDialog dlg_;
};

TEST_F(FlatButtonTest, LoadsEachDistinctPictureOnce) {
  struct Case {
    const char* name;
    const char* normal;
    const char* selected;
    const char* disabled;
    bool slots[3];
    bool fill;
  };
  const Case cases[] = {
      {"three pictures", "ROJO", "VERDE", "AZUL", {true, true, true}, false},
      {"three equal names", "ROJO", "ROJO", "ROJO", {true, false, false}, false},
      {"no selected picture", "ROJO", "", "AZUL", {true, false, true}, false},
      {"a missing file", "NOHAY", "VERDE", "", {false, true, false}, false},
      {"no picture at all", "", "", "", {false, false, false}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN b(&dlg_, 1001, spec(c.normal, c.selected, c.disabled));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.has_picture(i + 1), c.slots[i]) << "slot " << i + 1;
    EXPECT_EQ(b.FillColor, c.fill);
  }
  // Names that differ only in case and blanks are the same picture.
  FlatSpec s = spec("ROJO", "", "");
  s.cSelected = " " + pic("rojo") + "  ";
  FLATBTN b(&dlg_, 1001, s);
  EXPECT_FALSE(b.has_picture(2));
}

TEST_F(FlatButtonTest, ShowsThePictureOfItsState) {
  struct Case {
    const char* name;
    const char* selected;
    const char* disabled;
    bool hover, disable;
    COLORREF shown;
  };
  const Case cases[] = {
      {"at rest", "VERDE", "AZUL", false, false, kRed},
      {"hovered", "VERDE", "AZUL", true, false, kGreen},
      {"disabled", "VERDE", "AZUL", false, true, kBlue},
      {"hovered without a selected picture", "", "AZUL", true, false, kRed},
      {"disabled without a disabled picture", "VERDE", "", false, true, kRed},
      {"equal names: the normal picture for every look", "ROJO", "ROJO", true, false, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN b(&dlg_, 1001, spec("ROJO", c.selected, c.disabled));
    if (c.disable) EnableWindow(b.hWnd, FALSE);
    if (c.hover) SendMessageA(b.hWnd, WM_MOUSEMOVE, 0, inside(b.hWnd));
    b.PAINT();
    EXPECT_EQ(centre(b.hWnd), c.shown);
    move_off(b.hWnd);
    EnableWindow(b.hWnd, TRUE);
  }
}

TEST_F(FlatButtonTest, ChangeIconsReplacesThePictures) {
  struct Case {
    const char* name;
    const char* normal;
    const char* selected;
    const char* disabled;
    bool slots[3];
    COLORREF shown;
  };
  const Case cases[] = {
      {"a new normal picture", "VERDE", "", "", {true, false, false}, kGreen},
      {"equal names are each loaded", "AZUL", "AZUL", "AZUL", {true, true, true}, kBlue},
      {"a missing file", "NOHAY", "VERDE", "", {false, true, false}, RGB(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN b(&dlg_, 1001, spec("ROJO", "ROJO", "ROJO"));
    ASSERT_EQ(centre(b.hWnd), kRed);
    b.CHANGE_ICONS(pic(c.normal), *c.selected ? pic(c.selected) : "", *c.disabled ? pic(c.disabled) : "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.has_picture(i + 1), c.slots[i]) << "slot " << i + 1;
    if (c.shown != RGB(255, 255, 255)) EXPECT_EQ(centre(b.hWnd), c.shown);
    else EXPECT_NE(centre(b.hWnd), kRed);
  }
  // With a caption the new one is drawn over the picture.
  FLATBTN b(&dlg_, 1001, spec("ROJO", "", ""));
  ui::Rotulo r;
  r.cText = "Caja";
  r.nColor = kBlue;
  b.CHANGE_ICONS(pic("VERDE"), "", "", r);
  EXPECT_EQ(b.rotulo.cText, "Caja");
  EXPECT_GT(ink(b.hWnd, kBlue), 0);
}

TEST_F(FlatButtonTest, ChangeRotuloReplacesTheCaption) {
  constexpr COLORREF kInk = RGB(255, 0, 0);
  struct Case {
    const char* name;
    const char* text;
    bool drawn;
  };
  const Case cases[] = {
      {"a text instead of the lines", "Banco", true},
      {"a blank text clears the lines too", "   ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlatSpec s;
    ui::Rotulo lines;
    lines.nColor = kInk;
    lines.aLines = std::vector<std::string>{"Uno", "Dos"};
    s.rotulo = lines;
    FLATBTN b(&dlg_, 1002, s);
    b.CHANGE_ROTULO(c.text);
    EXPECT_EQ(b.rotulo.cText, c.text);
    EXPECT_FALSE(b.rotulo.aLines.has_value());
    EXPECT_EQ(ink(b.hWnd, kInk) > 0, c.drawn);
  }
}

TEST_F(FlatButtonTest, ToggleKeepsItsStateBetweenClicks) {
  struct Case {
    const char* name;
    bool toggle;
    int clicks;
    bool selected;
  };
  const Case cases[] = {
      {"toggle, one click", true, 1, true},
      {"toggle, two clicks", true, 2, false},
      {"push button, one click", false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlatSpec s = spec("ROJO", "VERDE", "");
    s.lToggle = c.toggle;
    FLATBTN b(&dlg_, 1002, s);
    for (int i = 0; i < c.clicks; ++i) {
      SendMessageA(b.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
      SendMessageA(b.hWnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    EXPECT_EQ(b.lSelected, c.selected);
    EXPECT_EQ(centre(b.hWnd), c.selected ? kGreen : kRed);
    drain();
  }
}

TEST_F(FlatButtonTest, ClickRunsTheCommandAndTheRightButtonItsCallback) {
  int commands = 0;
  std::vector<ui::WDIALOG*> right;
  FlatSpec s = spec("ROJO", "", "");
  s.rClickBlock = [&](ui::WDIALOG* owner) { right.push_back(owner); };
  FLATBTN b(&dlg_, 1001, s);
  dlg_.Add(&b, [&](ui::WDIALOG&, ui::WControlWindow&, int) { return ++commands, 0; });
  SendMessageA(b.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 6));
  SendMessageA(b.hWnd, WM_LBUTTONUP, 0, MAKELPARAM(4, 6));
  EXPECT_TRUE(pump_until([&] { return commands == 1; }));
  EXPECT_EQ(b.GET_POS().x, 4);
  EXPECT_EQ(b.GET_POS().y, 6);
  SendMessageA(b.hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(2, 2));
  SendMessageA(b.hWnd, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0], &dlg_);
  EXPECT_EQ(commands, 1);
}

TEST_F(FlatButtonTest, HoverFrameAndTip) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    const char* name;
    bool wait_for_the_tip_to_go;  // else the pointer leaves while the tip shows
  };
  const Case cases[] = {{"the tip goes by itself", true}, {"leaving removes the tip at once", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN b(&dlg_, 1001, helped());
    SendMessageA(b.hWnd, WM_MOUSEMOVE, 0, inside(b.hWnd));
    EXPECT_EQ(edges(b.hWnd), (std::pair{RGB(255, 255, 255), RGB(127, 127, 127)}));
    EXPECT_FALSE(b.tip_shown());
    ASSERT_TRUE(hover_until_tip(b));
    EXPECT_TRUE(IsWindowVisible(b.tip_window()));
    if (c.wait_for_the_tip_to_go) {
      EXPECT_TRUE(pump_until([&] { return !b.tip_shown(); }));
      move_off(b.hWnd);
    } else {
      move_off(b.hWnd);
      EXPECT_FALSE(b.tip_shown());
    }
    EXPECT_EQ(edges(b.hWnd), (std::pair{face, face}));
    EXPECT_FALSE(b.onButton);
  }
}

TEST_F(FlatButtonTest, BigPictureInsteadOfTheTip) {
  uitest::PlantedPictures planted;
  planted.plant("PBGRANDE.BMP", 60, 40, kGreen);
  struct Case {
    const char* name;
    bool wait_for_it_to_go;  // else the pointer leaves while it shows
  };
  const Case cases[] = {{"it goes by itself", true}, {"leaving removes it at once", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN b(&dlg_, 1001, helped("PBGRANDE.BMP"));
    ASSERT_TRUE(hover_until_tip(b));
    HWND big = b.tip_window();
    EXPECT_EQ(class_of(big), "FLAT_BIG");
    RECT r{}, button{};
    GetWindowRect(big, &r);
    GetWindowRect(b.hWnd, &button);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_EQ(r.left, button.right - 5);
    EXPECT_EQ(r.top, button.bottom - 5);
    EXPECT_TRUE(GetWindowLongA(big, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(IsWindowVisible(big));
    if (c.wait_for_it_to_go) {
      EXPECT_TRUE(testsupport::pump_until([&] { return !b.tip_shown(); }, std::chrono::seconds(10)));
    } else {
      move_off(b.hWnd);
      EXPECT_FALSE(b.tip_shown());
    }
    EXPECT_FALSE(IsWindow(big));
    move_off(b.hWnd);
  }
  // A big picture that cannot be loaded leaves the ordinary tip.
  // The same button as above: the pointer rests where it did.
  FLATBTN b(&dlg_, 1001, helped("NOHAY.BMP"));
  ASSERT_TRUE(hover_until_tip(b));
  EXPECT_NE(class_of(b.tip_window()), "FLAT_BIG");
  move_off(b.hWnd);
}

TEST_F(FlatButtonTest, NoTipWithoutText) {
  FLATBTN b(&dlg_, 1001, spec("ROJO", "VERDE", ""));
  SendMessageA(b.hWnd, WM_MOUSEMOVE, 0, inside(b.hWnd));
  // Well past the tip's delay.
  testsupport::pump_until([&] { return b.tip_shown(); }, std::chrono::milliseconds(2 * FLATBTN::kTipDelay));
  EXPECT_FALSE(b.tip_shown());
  move_off(b.hWnd);
}

TEST_F(FlatButtonTest, PressResetsTheHoverFrame) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  FLATBTN b(&dlg_, 1001, spec("ROJO", "VERDE", ""));
  const LPARAM at = inside(b.hWnd);
  SendMessageA(b.hWnd, WM_MOUSEMOVE, 0, at);
  ASSERT_EQ(edges(b.hWnd).first, RGB(255, 255, 255));
  SendMessageA(b.hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  EXPECT_TRUE(pump_until([&] { return edges(b.hWnd) == std::pair{face, face}; })) << edges(b.hWnd).first << " " << edges(b.hWnd).second;
  SendMessageA(b.hWnd, WM_LBUTTONUP, 0, at);
  move_off(b.hWnd);
}

TEST_F(FlatButtonTest, Captions) {
  constexpr COLORREF kInk = RGB(255, 0, 0);
  struct Case {
    const char* name;
    ui::Rotulo rotulo;
    bool drawn;
  };
  ui::Rotulo one;
  one.cText = "Banco";
  one.nColor = kInk;
  ui::Rotulo lines = one;
  lines.aLines = std::vector<std::string>{"Uno", "Dos"};
  ui::Rotulo blank_lines = one;
  blank_lines.aLines = std::vector<std::string>{"  ", ""};
  ui::Rotulo blank = one;
  blank.cText = "   ";
  const Case cases[] = {
      {"one line", one, true},
      {"two lines", lines, true},
      {"blank lines", blank_lines, false},
      {"blank text", blank, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlatSpec s;
    s.rotulo = c.rotulo;
    FLATBTN b(&dlg_, 1002, s);
    b.PAINT();
    RECT r{};
    GetClientRect(b.hWnd, &r);
    HDC dc = GetDC(b.hWnd);
    int ink = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) ink += GetPixel(dc, x, y) == kInk;
    ReleaseDC(b.hWnd, dc);
    EXPECT_EQ(ink > 0, c.drawn) << ink;
  }
}


// The frame's toolbar strip with flat buttons of the program's own pictures (those the build
// puts beside it), as the shell makes it; the frame knows it while it lives.
class ToolbarStrip {
 public:
  explicit ToolbarStrip(ui::MDIFrame& frame) : frame_(frame) {
    ui::WDIALOG::InitOptions o;
    o.hParent = frame.hwnd;
    ok = bar.Init("BARRA_BOTONES", o);
    frame_.TOOLBAR = &bar;
  }
  ~ToolbarStrip() {
    buttons.clear();
    frame_.TOOLBAR = nullptr;
  }
  FLATBTN& add(int id, const char* normal, const char* selected, const char* disabled) {
    FlatSpec s;
    s.cNormal = normal;
    s.cSelected = selected;
    s.cDisabled = disabled;
    buttons.push_back(std::make_unique<FLATBTN>(&bar, id, s));
    return *buttons.back();
  }
  ui::WToolbarDialog bar;
  bool ok = false;
  std::vector<std::unique_ptr<FLATBTN>> buttons;

 private:
  ui::MDIFrame& frame_;
};

// Pixels of the 32 x 32 picture place of a button that are not its face, and whether any of
// them has a colour (a greyed picture has none).
std::pair<int, bool> picture_ink(HWND h) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  HDC dc = GetDC(h);
  int ink = 0;
  bool coloured = false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (c == face) continue;
      ++ink;
      coloured |= GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c);
    }
  ReleaseDC(h, dc);
  return {ink, coloured};
}

TEST_F(FlatButtonTest, ToolbarButtonsShowTheProgramsPictures) {
  ToolbarStrip strip(frame_);
  ASSERT_TRUE(strip.ok);
  struct Case {
    const char* name;
    int id;
    const char *normal, *selected, *disabled;
    bool enabled;
    bool coloured;  // the normal look; the greyed one has no colour
  };
  const Case cases[] = {
      {"the closed cash box", 201, "C_CLOSE1", "C_CLOSE2", "C_CLOSE3", true, true},
      {"the open cash box, greyed", 202, "C_OPEN1", "C_OPEN2", "C_OPEN3", false, false},
      {"a module's button", 203, "CHECKIN1", "CHECKIN1", "CHECKIN3", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FLATBTN& b = strip.add(c.id, c.normal, c.selected, c.disabled);
    EXPECT_TRUE(b.has_picture(1));
    EnableWindow(b.hWnd, c.enabled);
    b.PAINT();
    const auto [ink, coloured] = picture_ink(b.hWnd);
    EXPECT_GE(ink, 32 * 32 / 5);
    EXPECT_EQ(coloured, c.coloured);
  }
}

// When the system colours change the frame has the toolbar's buttons painted again, so the
// face around their pictures is the new button colour; the strip's own repaint does not reach
// them (it clips its children). The colours themselves belong to the whole display: the button
// is painted over instead, as if in the old ones, and the paint it would be owed is taken
// away; only the frame's answer to the change can restore it.
TEST_F(FlatButtonTest, ToolbarButtonsAreRepaintedWhenTheSystemColoursChange) {
  ToolbarStrip strip(frame_);
  ASSERT_TRUE(strip.ok);
  FLATBTN& b = strip.add(201, "C_CLOSE1", "C_CLOSE2", "C_CLOSE3");
  drain();
  UpdateWindow(strip.bar.hwnd);
  UpdateWindow(b.hWnd);
  const COLORREF kOld = RGB(255, 0, 255);
  const int kClear = 2;  // (2, 2) is a clear part of the picture: the face shows there
  RECT r{};
  GetClientRect(b.hWnd, &r);
  HDC dc = GetDC(b.hWnd);
  fw::GdiObject<HBRUSH> old_face(CreateSolidBrush(kOld));
  FillRect(dc, &r, old_face.get());
  ReleaseDC(b.hWnd, dc);
  ValidateRect(b.hWnd, nullptr);
  drain();
  ASSERT_EQ(pixel(b.hWnd, kClear, kClear), kOld);
  SendMessageA(frame_.hwnd, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_TRUE(pump_until([&] { return pixel(b.hWnd, kClear, kClear) == GetSysColor(COLOR_BTNFACE); }));
  EXPECT_EQ(ink(b.hWnd, kOld), 0);
  EXPECT_GE(picture_ink(b.hWnd).first, 32 * 32 / 5);
}

}  // namespace
