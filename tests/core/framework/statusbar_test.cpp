/*
 * Tests the status bar on a real, shown frame: the layout of its four default cells, their texts,
 * the key indicators, the progress display, the mouse messages passed to the frame and the drawn
 * grip. Each test gets a new frame and bar from the fixture and mostly drives the bar through its
 * methods or by messages sent straight to its window, then reads the cells in aText, the pixels or
 * the frame's message queue. Cell numbers count from 1 in calls and messages, while aText counts
 * from 0.
 */
#include "core/framework/statusbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/data/messages.h"
#include "core/framework/app.h"
#include "core/framework/inifiles.h"
#include "tests/support/temp_dir.h"
#include "tests/support/win_test.h"

namespace {

// The text a cell shows ("<painted>" for an owner-drawn one).
std::string text_of(const fw::QZ_StatusBar::Cell& cell) {
  const auto* text = std::get_if<std::string>(&cell.content);
  return text ? *text : "<painted>";
}

// A shown frame with the default bar.
class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ini_ = fw::DLGGETCENTINIFILENAME();
    // Set before the frame and the bar start, so that what they look up under this name does not
    // depend on the machine. The frame comes before the bar, which sits inside it.
    fw::DLGSETCENTINIFILENAME((dir_.path() / "BANCOS.INI").string());
    fw::AppOptions o;
    o.class_name = "QZTESTBARFRAME";
    o.caption = "Marco con barra";
    o.multi = true;
    o.width = 600;
    o.height = 300;
    ASSERT_TRUE(app_.Init(o));
    ShowWindow(app_.hwnd, SW_SHOWNOACTIVATE);
    bar_.Init();
    ASSERT_TRUE(IsWindow(bar_.hWnd));
    // The condition never holds, so messages are handled for the full 50 ms. UpdateWindow then
    // forces a paint still waiting, because one test reads pixels from the bar.
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(50));
    UpdateWindow(bar_.hWnd);
  }
  void TearDown() override { fw::DLGSETCENTINIFILENAME(saved_ini_); }
  // Sets the toggle bit of a key in the thread's keyboard state.
  static void set_toggle(int vkey, bool on) {
    BYTE keys[256];
    GetKeyboardState(keys);
    // Bit 0 of a key's state is the toggle. The high bit, which means pressed, stays as it was.
    keys[vkey] = BYTE(on ? (keys[vkey] | 1) : (keys[vkey] & ~1));
    SetKeyboardState(keys);
  }
  RECT client() const {
    RECT r{};
    GetClientRect(bar_.hWnd, &r);
    return r;
  }
  testsupport::TempDir dir_;
  std::string saved_ini_;
  data::MessageRecorder boxes_;
  fw::QZ_APP app_;
  // Declared after app_ and so destroyed before it.
  fw::QZ_StatusBar bar_;
};

TEST_F(StatusBarTest, DefaultCellsStretchReadyAndKeepTheKeysRight) {
  ASSERT_EQ(bar_.nTCount, 4);
  EXPECT_EQ(text_of(bar_.aText[0]), "Listo");
  // Glued to the bottom of the frame, as wide as its client area.
  RECT frame{}, bar{};
  GetClientRect(app_.hwnd, &frame);
  GetWindowRect(bar_.hWnd, &bar);
  POINT top_left{bar.left, bar.top};
  ScreenToClient(app_.hwnd, &top_left);
  EXPECT_EQ(top_left.x, 0);
  EXPECT_EQ(top_left.y + bar_.GetHeight(), frame.bottom);
  EXPECT_EQ(bar.right - bar.left, frame.right);

  const int step = bar_.nBorder + 1;
  struct Case {
    int cell;
    int left;  // the text's x
  };
  const int caps_width = bar_.GetTextEx(" MAYÚS "), num_width = bar_.GetTextEx(" NUM ");
  const int right = client().right;
  // Right group: INS (30), NUM, CAPS; the last reaches the right edge.
  const int ins_left = right + step - (step + 30) - (step + num_width) - (step + caps_width) + step;
  const Case cases[] = {
      {1, step},
      {2, ins_left},
      {3, ins_left + 30 + step},
      {4, ins_left + 30 + step + num_width + step},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(bar_.aText[c.cell - 1].left, c.left);
  }
}

// A key cell sized by its text keeps a blank's width between its frame and its text, on
// both sides (the last cell reaches the bar's right edge, so only its left side counts).
TEST_F(StatusBarTest, KeyCellsKeepTheirTextOffTheirFrames) {
  UpdateWindow(bar_.hWnd);
  // Two blanks surround the x in the first text, so half the difference is the width of one.
  const int blank = (bar_.GetTextEx(" x ") - bar_.GetTextEx("x")) / 2;
  ASSERT_GT(blank, 0);
  struct Case {
    const char* name;
    int cell;
    bool last;
  };
  const Case cases[] = {{"NUM", 3, false}, {"MAYÚS", 4, true}};
  HDC dc = GetDC(bar_.hWnd);
  const int y = bar_.GetHeight() / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& cell = bar_.aText[std::size_t(c.cell - 1)];
    // A cell's left is where its text area starts; the frame line lies nBorder before it.
    const int frame_left = cell.left - bar_.nBorder;
    const int frame_right = c.last ? int(client().right) : cell.left + cell.width - bar_.nBorder;
    int first = -1, last = -1;
    for (int x = frame_left + 1; x < frame_right; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      // A key that is off is written in grey, so both colours count as text and the test does not
      // depend on the keyboard's state.
      if (p == bar_.MENUTEXT || p == bar_.GRAYTEXT) {
        if (first < 0) first = x;
        last = x;
      }
    }
    ASSERT_GE(first, 0) << "no text in the cell";
    // Counts the pixels between frame and text, without either: a frame at 100 and text from 105
    // leave 4.
    EXPECT_GE(first - frame_left - 1, blank);
    if (!c.last) {
      EXPECT_GE(frame_right - last - 1, blank);
    }
  }
  ReleaseDC(bar_.hWnd, dc);
}

TEST_F(StatusBarTest, SetTextChangesOnlyWhatItIsGiven) {
  // A width of -1 means as wide as the text. The tab becomes a blank, and the cell's former state
  // is returned.
  const fw::CellValue before = bar_.SetText(1, std::string("Cheque\t12"), -1);
  EXPECT_EQ(before.text(), "Listo");
  EXPECT_EQ(text_of(bar_.aText[0]), "Cheque 12");
  EXPECT_EQ(bar_.aText[0].width, bar_.GetTextEx("Cheque 12"));
  // Absent arguments leave text and width alone; just the flags change.
  const fw::CellValue again = bar_.SetText(1, std::nullopt, std::nullopt, 2);
  EXPECT_EQ(again.text(), "Cheque 12");
  EXPECT_EQ(bar_.aText[0].flags, 2);
  // There is no ninth cell: the call returns a value of width 0 instead of failing.
  const fw::CellValue outside = bar_.SetText(9, std::string("x"));
  EXPECT_EQ(outside.text(), "");
  EXPECT_EQ(outside.width, 0);
}

TEST_F(StatusBarTest, KeyCellsFollowTheToggleState) {
  ASSERT_TRUE(bar_.lKeyBH_OK);
  struct Case {
    const char* name;
    int vkey;
    bool on;
    int cell;
    std::string text;
    bool grey;
  };
  const Case cases[] = {
      {"Caps Lock on", VK_CAPITAL, true, 4, "MAYÚS", false},
      {"Caps Lock off: the same text in grey", VK_CAPITAL, false, 4, "MAYÚS", true},
      {"Num Lock on", VK_NUMLOCK, true, 3, "NUM", false},
      {"Insert off: its own off text", VK_INSERT, false, 2, "SOB", false},
      {"Insert on", VK_INSERT, true, 2, "INS", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the notice, which names the key but not its state. SendMessageA returns
    // after the bar has handled it, so the cell can be read at once.
    set_toggle(c.vkey, c.on);
    // The hook's notice to the bar.
    SendMessageA(bar_.hWnd, fw::QZ_StatusBar::kKeyNotice, c.vkey, 0);
    const auto& cell = bar_.aText[c.cell - 1];
    EXPECT_EQ(text_of(cell), c.text);
    // Bit 16 marks a grey cell. Insert has a text of its own for off, so it stays black where the
    // others turn grey.
    EXPECT_EQ((cell.flags & 16) != 0, c.grey);
  }
}

TEST_F(StatusBarTest, TheHookGoesWithTheLastBar) {
  HWND bar = bar_.hWnd;
  EXPECT_TRUE(fw::SBUNHOOKKEYB(bar));      // the only registration: the hook goes
  EXPECT_FALSE(fw::SBUNHOOKKEYB(bar));     // nothing left to remove
  EXPECT_NE(fw::SBKEYBHOOK(GetModuleHandleA(nullptr), GetCurrentThreadId(), bar, 2024), nullptr);
  // A second window registers, so removing one of the two leaves the hook in place and gives
  // false.
  EXPECT_NE(fw::SBKEYBHOOK(GetModuleHandleA(nullptr), GetCurrentThreadId(), app_.hwnd, 2024), nullptr);
  EXPECT_FALSE(fw::SBUNHOOKKEYB(app_.hwnd));  // another registration stays: so does the hook
}

TEST_F(StatusBarTest, ProgressInPercent) {
  const auto previous = bar_.aText[0];
  // Returns the steps for one percent: 3 / 100 = 0.03.
  EXPECT_DOUBLE_EQ(bar_.Progress_Init(3, "Procesando ", " %"), 0.03);
  EXPECT_EQ(bar_.cText, "Procesando 0 %");
  EXPECT_TRUE(std::holds_alternative<fw::CellPainter>(bar_.aText[0].content));
  struct Case {
    std::optional<int> step;
    std::string text;
  };
  // The cases build on one another. Without a step the count goes up by one: 1 / 0.03 = 33.3 shows
  // as 33 and 2 / 0.03 = 66.7 as 66, cut and not rounded. A step of 7 is beyond the 3 announced
  // and stays at 100.
  const Case cases[] = {{std::nullopt, "Procesando 33 %"},
                        {std::nullopt, "Procesando 66 %"},
                        {std::nullopt, "Procesando 100 %"},
                        {7, "Procesando 100 %"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(bar_.Progress(c.step));
    EXPECT_EQ(bar_.cText, c.text);
  }
  bar_.Progress_End();
  EXPECT_EQ(text_of(bar_.aText[0]), text_of(previous));
  EXPECT_EQ(bar_.aText[0].width, previous.width);
}

// Mouse messages over the bar reach the frame as the bar's message, with the cell and the x
// within it.
TEST_F(StatusBarTest, MouseOverACellIsPostedToTheFrame) {
  const int mid = bar_.GetHeight() / 2;
  const int num_left = bar_.aText[2].left;
  struct Case {
    const char* name;
    UINT message;
    int x, y;
    WPARAM cell;  // 0: nothing is posted
  };
  // The edges matter here: an x equal to the client width still belongs to the last cell, while a
  // y on the top border or equal to the height belongs to none.
  const Case cases[] = {
      {"a click in the first cell", WM_LBUTTONDOWN, 20, mid, 1},
      {"a move over NUM", WM_MOUSEMOVE, num_left + 3, mid, 3},
      {"a double click on the last cell's right edge", WM_LBUTTONDBLCLK, int(client().right), mid, 4},
      {"on the top border", WM_LBUTTONDOWN, 20, bar_.nTopBorder, 0},
      {"below the bar", WM_LBUTTONDOWN, 20, bar_.GetHeight(), 0},
  };
  MSG m;
  // Empties the queue of earlier mouse notices, which would spoil the count of exactly one.
  while (PeekMessageA(&m, app_.hwnd, fw::kMsgStatusBarMouse, fw::kMsgStatusBarMouse, PM_REMOVE)) {
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(bar_.hWnd, c.message, 0, MAKELPARAM(c.x, c.y));
    std::vector<MSG> posted;
    while (PeekMessageA(&m, app_.hwnd, fw::kMsgStatusBarMouse, fw::kMsgStatusBarMouse, PM_REMOVE)) posted.push_back(m);
    if (c.cell == 0) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, c.cell);
    EXPECT_EQ(LOWORD(posted[0].lParam), c.message);
    // The x is relative to the cell's text area and can be negative on its frame, hence the signed
    // short. With left = 3, a click at 20 arrives as 17.
    EXPECT_EQ(short(HIWORD(posted[0].lParam)), c.x - bar_.aText[c.cell - 1].left);
  }
}

TEST_F(StatusBarTest, DrawGripPaintsThreeRidgesInTheCorner) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 40, 30};
  // White shows afterwards which pixels DrawGrip left alone.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(bar_.DrawGrip(dc, 40, 30), 12);
  // GetPixel returns the colour the canvas could hold, so the system colours are brought to the
  // same form before comparing.
  const COLORREF shadow = GetNearestColor(dc, GetSysColor(COLOR_BTNSHADOW));
  const COLORREF light = GetNearestColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  const COLORREF face = GetNearestColor(dc, GetSysColor(COLOR_BTNFACE));
  const COLORREF white = RGB(255, 255, 255);
  struct Case {
    const char* name;
    int x, y;
    COLORREF colour;
  };
  // The 12 × 12 square covers x 28 to 39 and y 18 to 29. Ridges repeat every 4 pixels, with shadow
  // at 38, 34 and 30 on the bottom row and light one pixel to the left. Along a ridge x + y is
  // constant: 38 + 29 = 39 + 28.
  const Case cases[] = {
      {"first ridge, shadow", 38, 29, shadow},   {"first ridge, light", 37, 29, light},
      {"between ridges: cleared", 36, 29, face}, {"second ridge, shadow", 34, 29, shadow},
      {"third ridge, light", 29, 29, light},     {"up the diagonal", 39, 28, shadow},
      {"the square's far corner", 28, 18, face}, {"outside the square", 27, 29, white},
      {"above the square", 39, 17, white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour);
  }
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

}  // namespace
