/*
 * Checks that moving the mouse over a grid column marked as a room column shows the room tip, and
 * that other cells use the framework tooltip or none. The suite shares one demo company holding a
 * single room, while each test opens its own grid and marks column 1. Mouse, key and focus
 * messages are sent straight to the grid window, and the tests then read the state of both tips.
 */
#include "core/ui/grid/room_tip_columns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/room_tip.h"
#include "tests/core/ui/grid/grid_window.h"
#include "tests/support/demo_company.h"

namespace {

// The grid's first column (CODE) as a room column; of its codes only C00003 is a room of the
// demo company.
class RoomTipColumnsTest : public gridtest::GridWindowTest {
 protected:
  // Runs once for the suite. The room goes in before a test opens its grid, and the table is
  // unlocked and closed again so that the tests do not find it held.
  static void SetUpTestSuite() {
    company_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"TAB_RESE", "T_EST_HA", "TIPO_ROM", "ROOMS"});
    testsupport::use_demo_company(*company_);
    TableRef t = USE(nullptr, "ROOMS");
    ADD_NEW_REC(t);
    t->FieldPut("NEGOCIO", xb::Value("DEMO"));
    t->FieldPut("CODIGO", xb::Value("C00003"));
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);
  }
  static void TearDownTestSuite() { company_.reset(); }
  void SetUp() override {
    testsupport::use_demo_company(*company_);
    XREMOTE_SESSION = 1;  // no fading
    // If the base set-up fails, the macro returns here, and the next line does not run on a grid
    // that may not be open.
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    // "DEMO" matches the NEGOCIO of the room added for the suite.
    grid_._Set_Spec_Tip_Cols({{1}, xb::make_date(2026, 3, 10), "DEMO"});
  }
  void TearDown() override {
    // Showing the room tip gives the grid the mouse capture, so it is released before the window
    // goes.
    ReleaseCapture();
    GridWindowTest::TearDown();
    XREMOTE_SESSION = 0;
  }
  // Where a tip over a cell is placed, on the screen.
  POINT tip_point(int row, int col) {
    // Rows count from zero and columns from one: row 2 is C00003. The column's start is less by
    // the horizontal scroll, view(), and 5 pixels further in.
    POINT p{start(col) - view() + 5, row * grid_.row_height()};
    ClientToScreen(grid_.hWnd(), &p);
    return p;
  }
  static std::unique_ptr<testsupport::DemoCompany> company_;
};
std::unique_ptr<testsupport::DemoCompany> RoomTipColumnsTest::company_;

TEST_F(RoomTipColumnsTest, ARoomColumnShowsTheRoomTip) {
  EXPECT_TRUE(grid_.IN_TIP_COLS(1));
  EXPECT_FALSE(grid_.IN_TIP_COLS(3));
  struct Case {
    const char* name;
    int row, col;
    bool room;          // the room tip shows
    std::string tip;    // the framework tooltip's text, "" hidden
  } cases[] = {
      {"a room cell that fits", 2, 1, true, ""},
      {"a code that is no room", 3, 1, false, ""},
      {"back on the room", 2, 1, true, ""},
      {"from the room to a cut cell of an ordinary column", 2, 3, false, "C00003"},
      {"from the cut cell back to the room", 2, 1, true, ""},
      {"an ordinary cell that fits", 2, 2, false, ""},
  };
  // Each case moves on from the cell of the one before, so reordering them changes which
  // transitions are tested.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(grid_.hWnd(), WM_MOUSEMOVE, 0, cell_point(c.row, c.col));
    const ui::ROOM_TIP* room = grid_.room_tip();
    // The tip object exists even over cells that are no room: it is hidden by parking it, not by
    // destroying it.
    ASSERT_NE(room, nullptr);
    if (c.room) {
      EXPECT_EQ(room->cText, "C00003");
      const POINT at = tip_point(c.row, c.col);
      EXPECT_EQ(room->x, at.x + room->xOffset);
      EXPECT_EQ(room->y, at.y + room->xOffset);
      EXPECT_TRUE(IsWindowVisible(room->hWnd));
      EXPECT_EQ(GetCapture(), grid_.hWnd());
    } else {
      EXPECT_EQ(room->y, ui::ROOM_TIP::kParked);
      EXPECT_FALSE(IsWindowVisible(room->hWnd));
    }
    EXPECT_EQ(grid_.tip_shown(), !c.tip.empty());
    if (!c.tip.empty()) {
      EXPECT_EQ(grid_.tip_text(), c.tip);
    }
  }
}

TEST_F(RoomTipColumnsTest, KeysAndFocusLossParkTheRoomTip) {
  for (UINT msg : {UINT(WM_KILLFOCUS), UINT(WM_KEYDOWN)}) {
    SCOPED_TRACE(msg);
    // The message of the previous pass parked the tip, so it has to be shown again first.
    SendMessageA(grid_.hWnd(), WM_MOUSEMOVE, 0, cell_point(2, 1));
    ASSERT_NE(grid_.room_tip(), nullptr);
    ASSERT_EQ(grid_.room_tip()->cText, "C00003");
    SendMessageA(grid_.hWnd(), msg, msg == WM_KEYDOWN ? VK_SHIFT : 0, 0);
    EXPECT_EQ(grid_.room_tip()->y, ui::ROOM_TIP::kParked);
  }
}

}  // namespace
