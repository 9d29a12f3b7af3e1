/*
 * Exercises the tip that shows a room's coming days: finding the room in a text, painting the day
 * cells, fading in, and closing its tables. The suite seeds one demo company with rooms, a room
 * type, status colours and dated rows, and each test makes its own tips on it. Init opens the
 * tables and the window, then MoveTip either shows the tip for a known room or parks it hidden.
 * Fade ticks are sent by hand, so no test waits for a clock. XREMOTE_SESSION is global and turns
 * the fade off, so it is reset around each test.
 */
#include "core/ui/room_tip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"

namespace {

// Rooms 101A and 102 of a standard type; 101A has three days from the start date: free, taken,
// free and pre-assigned, then nothing.
class RoomTipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"TAB_RESE", "T_EST_HA", "TIPO_ROM", "ROOMS"});
    testsupport::use_demo_company(*company_);
    add("ROOMS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("101A")}, {"TIPO", xb::Value("STD")}});
    add("ROOMS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("102")}, {"TIPO", xb::Value("STD")}});
    add("TIPO_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("STD")}, {"DESCRIP", xb::Value("Estándar doble")}});
    // LIB has two colours: COLOR1 to COLOR3 give green (0, 200, 0), and COLOR21 to COLOR23 give
    // blue (0, 0, 200) for a pre-assigned day.
    add("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("LIB")}, {"COLOR1", xb::Value(0)},
                     {"COLOR2", xb::Value(200)}, {"COLOR3", xb::Value(0)}, {"COLOR21", xb::Value(0)},
                     {"COLOR22", xb::Value(0)}, {"COLOR23", xb::Value(200)}});
    add("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("OCU")}, {"COLOR1", xb::Value(200)},
                     {"COLOR2", xb::Value(0)}, {"COLOR3", xb::Value(0)}});
    // Days are offsets from the start date. The first and third share the status LIB, but just the
    // third is pre-assigned, so a difference in their colours can come from that flag alone.
    const std::pair<int, std::string> days[] = {{0, "LIB"}, {1, "OCU"}, {2, "LIB"}};
    for (const auto& [d, status] : days) {
      add("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("101A")},
                       {"FECHA", xb::Value(xb::Date(start().day + d))}, {"T_EST_HA", xb::Value(status)},
                       {"PREASIGN", xb::Value(d == 2 ? 1 : 0)}});
    }
  }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    XREMOTE_SESSION = 0;
  }
  void TearDown() override { XREMOTE_SESSION = 0; }

  // Opens the table, adds one row and closes it again, so seeding leaves no table open. The fields
  // are written before the new record is unlocked.
  static void add(const char* table, const std::vector<std::pair<const char*, xb::Value>>& fields) {
    TableRef t = USE(nullptr, table);
    ADD_NEW_REC(t);
    for (const auto& [name, value] : fields) t->FieldPut(name, value);
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  static xb::Date start() { return xb::make_date(2026, 3, 10); }
  static ui::RoomTipOptions options(const std::string& text = "101A") {
    ui::RoomTipOptions o;
    o.cText = text;
    o.x = 200;
    o.y = 100;
    o.dStart = start();
    o.cCompany = "DEMO";
    return o;
  }
  // Returns -1 for a window without the layered style, which tells "not translucent" apart from an
  // alpha of 0.
  static int opacity(HWND h) {
    BYTE alpha = 0;
    DWORD flags = 0;
    COLORREF key = 0;
    if (!(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED)) return -1;
    GetLayeredWindowAttributes(h, &key, &alpha, &flags);
    return alpha;
  }
  // SendMessageA returns after the tick has been handled, so n calls are exactly n steps of the
  // fade.
  static void ticks(ui::ROOM_TIP& tip, int n) {
    for (int i = 0; i < n; ++i) SendMessageA(tip.hWnd, WM_TIMER, ui::ROOM_TIP::kFadeTimer, 0);
  }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> RoomTipTest::company_;

TEST_F(RoomTipTest, TheRoomIsTheFirstWordWithoutSlashes) {
  ui::ROOM_TIP tip;
  // Starts with an empty text, so what the tip shows below comes from MoveTip.
  ASSERT_TRUE(tip.Init(options("")));
  struct Case {
    std::string text;
    bool shown;
  };
  // "101/A libre" gives the word "101/A" and then the room "101A". "101 libre" gives "101", which
  // is no room: the start of a code is not enough.
  const Case cases[] = {
      {"101/A libre", true}, {"101A", true}, {"10/1/A x", true}, {"102 ocupada", true},
      {"101 libre", false},  {"103", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    // One tip goes through all the cases. The hidden ones come after the shown ones, so they also
    // check that the text, place and visibility are undone.
    tip.MoveTip(c.text, 300, 200);
    if (c.shown) {
      EXPECT_EQ(tip.cText, c.text);
      EXPECT_EQ(tip.x, 310);  // the offset
      EXPECT_EQ(tip.y, 210);
      EXPECT_TRUE(IsWindowVisible(tip.hWnd));
      RECT r{};
      GetWindowRect(tip.hWnd, &r);
      EXPECT_EQ(r.right - r.left, 622);
      EXPECT_EQ(r.bottom - r.top, 34);
    } else {
      EXPECT_EQ(tip.cText, "");
      EXPECT_EQ(tip.x, ui::ROOM_TIP::kParked);
      EXPECT_EQ(tip.y, ui::ROOM_TIP::kParked);
      EXPECT_FALSE(IsWindowVisible(tip.hWnd));
    }
  }
}

TEST_F(RoomTipTest, DayCellsShowTheStatusColours) {
  struct Case {
    std::string why;
    xb::Date start;
    int cell;  // n, 3 for the start date
    COLORREF colour;
  };
  // The tip's plain background, expected where no day cell is painted.
  const COLORREF none = GetSysColor(COLOR_INFOBK);
  // In the last case the tip starts a day early, so cell 4 is the seeded start date and has a row.
  // It stays blank because the tip's own first day has none.
  const Case cases[] = {
      {"free", start(), 3, RGB(0, 200, 0)},
      {"taken", start(), 4, RGB(200, 0, 0)},
      {"free, pre-assigned", start(), 5, RGB(0, 0, 200)},
      {"no row that day", start(), 6, none},
      {"no row on the start date: no cells", xb::Date(start().day - 1), 4, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ui::ROOM_TIP tip;
    ui::RoomTipOptions o = options();
    o.dStart = c.start;
    ASSERT_TRUE(tip.Init(o));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context: one made from the new memory context would be
    // monochrome and lose the colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, tip.cx, tip.cy);
    HGDIOBJ old = SelectObject(dc, bmp);
    tip.OnPaint(dc);
    // The cell's right part, clear of the day written above it.
    const int x = 2 + c.cell * 34 - 8, y = 28;
    // For the start date, cell 3, x is 2 + 3 * 34 - 8 = 96.
    EXPECT_EQ(GetPixel(dc, x, y), c.colour);
    // The old bitmap goes back first, because a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

TEST_F(RoomTipTest, ATouchedTipFadesInInFiftyTicksAndItsTimerStops) {
  ui::ROOM_TIP tip;
  ASSERT_TRUE(tip.Init(options()));
  // A new text starts the fade from 105.
  EXPECT_EQ(opacity(tip.hWnd), 105);
  EXPECT_EQ(tip.xTimer, 1);
  // Each tick adds 3: 105 + 49 * 3 = 252, and the fiftieth reaches 255.
  ticks(tip, 49);
  EXPECT_EQ(opacity(tip.hWnd), 252);
  ticks(tip, 1);
  EXPECT_EQ(opacity(tip.hWnd), 255);
  // Reaching 255 does not stop the timer. The next tick finds the fade complete and stops it, so a
  // whole run takes 51 ticks.
  EXPECT_EQ(tip.xTimer, 1);
  ticks(tip, 1);
  EXPECT_EQ(tip.xTimer, 0);
  // Full opacity: touching starts nothing.
  SendMessageA(tip.hWnd, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(tip.xTimer, 0);
  // Parked and blank again, the opacity goes back to 105 and a touch restarts the timer.
  tip.MoveTip("103", 0, 0);
  ticks(tip, 51);
  tip.MoveTip("", ui::ROOM_TIP::kParked, ui::ROOM_TIP::kParked);
  EXPECT_EQ(tip.xTrans_A, 105);
  EXPECT_EQ(tip.xTimer, 0);
  SendMessageA(tip.hWnd, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(tip.xTimer, 1);
}

TEST_F(RoomTipTest, InARemoteSessionTheTipIsNeitherTranslucentNorFaded) {
  // Set before Init, so the window is created without the layered style. After that neither a new
  // text nor the mouse may start the timer.
  XREMOTE_SESSION = 1;
  ui::ROOM_TIP tip;
  ASSERT_TRUE(tip.Init(options()));
  EXPECT_EQ(opacity(tip.hWnd), -1);
  EXPECT_EQ(tip.xTimer, 0);
  tip.MoveTip("102", 10, 10);
  EXPECT_EQ(tip.xTimer, 0);
  SendMessageA(tip.hWnd, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(tip.xTimer, 0);
  EXPECT_EQ(opacity(tip.hWnd), -1);
}

TEST_F(RoomTipTest, ItsTablesCloseWithItsWindow) {
  // Tables are counted from here, so others that are already open do not matter.
  const std::size_t before = XFILES_AREA.size();
  {
    ui::ROOM_TIP tip;
    ASSERT_TRUE(tip.Init(options()));
    EXPECT_EQ(XFILES_AREA.size(), before + 4);
    // Destroying the window closes the four tables and empties the tip's handles while the object
    // is still alive. Its destructor then runs with nothing left to close, and the count must not
    // drop further.
    DestroyWindow(tip.hWnd);
    EXPECT_EQ(XFILES_AREA.size(), before);
    EXPECT_FALSE(tip.ROOMS);
  }
  {
    ui::ROOM_TIP tip;
    ASSERT_TRUE(tip.Init(options()));
    // Here the window is not destroyed by hand, so leaving the scope must close the tables.
    EXPECT_EQ(XFILES_AREA.size(), before + 4);
  }
  EXPECT_EQ(XFILES_AREA.size(), before);
  // This window does not belong to either tip and is still there after both are gone.
  EXPECT_TRUE(IsWindow(ui::XROOM_TIP_WND()));
}

}  // namespace
