/*
 * Drives an IMAGE board built on a real dialog window and judges it by what it returns, by the
 * callbacks it makes and by the pixels left on screen. The fixture plants the pictures before
 * opening the dialog, then makes the board on the dialog's handle with magenta as its transparent
 * colour. Mouse messages go to the dialog, not to the board, and the objects' click callbacks
 * append to a log in the fixture that the tests compare.
 */
#include "core/ui/buttons/picture_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/ui/buttons/test_pictures.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using ui::IMAGE;

constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 200, 0), kMagenta = RGB(255, 0, 255);

class PictureBoardTest : public uitest::FrameTest {
 public:  // the case tables reach into the fixture
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
    pictures_.plant("PBROJO.BMP", 40, 30, kRed);
    pictures_.plant("PBVERDE.BMP", 40, 30, kGreen);
    pictures_.plant("PBHUECO.BMP", 40, 30, kMagenta);  // all transparent
    ASSERT_TRUE(dlg_.open("PIZARRA"));
    board_ = std::make_unique<IMAGE>(dlg_.hwnd, kMagenta);
  }
  // The board goes before the base fixture is torn down, because it was built on the dialog's
  // window handle. After a failed SetUp the pointer is still null and reset() does nothing.
  void TearDown() override {
    board_.reset();
    FrameTest::TearDown();
  }
  // An object with counting callbacks.
  IMAGE::Object object(int id, int x, int y) {
    IMAGE::Object o;
    o.id = id;
    o.x = x;
    o.y = y;
    // States count from 1 in this list: state 1 shows PBROJO and state 3 PBHUECO, while state 4
    // has an empty name and so no picture.
    o.bmp = {"PBROJO", "PBVERDE", "PBHUECO", ""};
    o.xCargo = "carga" + std::to_string(id);
    o.bLeftSingle = [this](int n, const xb::Value&, const xb::Value&) { calls.push_back("L" + std::to_string(n)); };
    o.bLeftDouble = [this](int n, const xb::Value&, const xb::Value&) { calls.push_back("LL" + std::to_string(n)); };
    o.bRightSingle = [this](int n, const xb::Value&, const xb::Value&) { calls.push_back("R" + std::to_string(n)); };
    o.bRightDouble = [this](int n, const xb::Value&, const xb::Value&) { calls.push_back("RR" + std::to_string(n)); };
    return o;
  }
  // SendMessageA returns only after the window has handled the message, so the callbacks of a
  // press can be checked without pumping.
  void press(UINT down, UINT up, int x, int y) {
    SendMessageA(dlg_.hwnd, down, 0, MAKELPARAM(x, y));
    SendMessageA(dlg_.hwnd, up, 0, MAKELPARAM(x, y));
  }
  COLORREF pixel(int x, int y) const {
    HDC dc = GetDC(dlg_.hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(dlg_.hwnd, dc);
    return c;
  }

  // Members are destroyed in reverse order, so the planted pictures outlive both the dialog and
  // the board.
  uitest::PlantedPictures pictures_;
  uitest::TemplateDialog dlg_;
  std::unique_ptr<IMAGE> board_;
  std::vector<std::string> calls;
};

TEST_F(PictureBoardTest, ObjectsByIdAndPlace) {
  board_->ADD_OBJECT(object(5, 10, 10));
  board_->ADD_OBJECT(object(6, 10, 60));
  board_->ADD_OBJECT(object(9, 100, 10));
  struct Case {
    int from, id;
  };
  // The first free id at or above the one asked for: from 5, both 5 and 6 are taken, which gives
  // 7, while 8 is free and comes back unchanged.
  const Case cases[] = {{5, 7}, {6, 7}, {1, 1}, {9, 10}, {8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(board_->NEW_NUM_ID(c.from), c.id);
  }
  EXPECT_EQ(board_->GET_REF(6), 2);
  EXPECT_EQ(board_->GET_REF(7), -1);
  EXPECT_EQ(board_->GET_REF("5"), -1);  // an id of another kind is another id
  // Steps down the column by 50 until no object stands there: y 10 and 60 are taken at x 10, so
  // 110. At x 100 only y 10 is taken, so 60 is returned as it is.
  EXPECT_EQ(board_->GET_FREE_Y(10, 10, 50), 110);
  EXPECT_EQ(board_->GET_FREE_Y(100, 60, 50), 60);
  // The same pictures are loaded once for all objects; the size is the first one's plus 4.
  EXPECT_EQ(board_->GET_N_BMP(), 3);
  EXPECT_EQ(board_->rect(1).right - board_->rect(1).left, 44);
  EXPECT_EQ(board_->rect(1).bottom - board_->rect(1).top, 34);
  // Removing an unknown id changes nothing; a known one goes.
  EXPECT_FALSE(board_->DEL_OBJECT(7));
  EXPECT_EQ(board_->COUNT(), 3);
  EXPECT_TRUE(board_->DEL_OBJECT(6));
  EXPECT_EQ(board_->COUNT(), 2);
  // Positions close up after a removal: id 9 was third and is now second.
  EXPECT_EQ(board_->GET_ID(2).number(), 9);
}

TEST_F(PictureBoardTest, ClicksAndDoubleClicks) {
  struct Case {
    const char* name;
    std::vector<std::pair<UINT, POINT>> presses;  // the button's down message, where
    bool pause;                                   // past the click speed between the presses
    std::vector<std::string> calls;
  };
  // A quick second press logs the double click after the single one already reported, and two
  // plain right-button downs are enough for that. The edge case takes the far corner of the first
  // object, 10 + 44 = 54 and 10 + 34 = 44, which still counts as a hit.
  const Case cases[] = {
      {"two quick left clicks", {{WM_LBUTTONDOWN, {20, 20}}, {WM_LBUTTONDBLCLK, {20, 20}}}, false, {"L1", "LL1"}},
      {"two quick right clicks", {{WM_RBUTTONDOWN, {20, 20}}, {WM_RBUTTONDOWN, {20, 20}}}, false, {"R1", "RR1"}},
      {"left then right", {{WM_LBUTTONDOWN, {20, 20}}, {WM_RBUTTONDOWN, {20, 20}}}, false, {"L1", "R1"}},
      {"two slow left clicks", {{WM_LBUTTONDOWN, {20, 20}}, {WM_LBUTTONDOWN, {20, 20}}}, true, {"L1", "L1"}},
      {"on the second object", {{WM_LBUTTONDOWN, {110, 20}}}, false, {"L2"}},
      {"on an edge", {{WM_LBUTTONDOWN, {54, 44}}}, false, {"L1"}},
      {"on empty space", {{WM_LBUTTONDOWN, {80, 100}}}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case keeps objects from piling up; the log belongs to the fixture and
    // has to be cleared separately.
    board_ = std::make_unique<IMAGE>(dlg_.hwnd, kMagenta);
    board_->ADD_OBJECT(object(1, 10, 10));
    board_->ADD_OBJECT(object(2, 100, 10));
    calls.clear();
    for (std::size_t i = 0; i < c.presses.size(); ++i) {
      // The condition never holds, so the pump runs for its full time, 100 ms past the click
      // speed.
      if (i > 0 && c.pause)
        testsupport::pump_until([] { return false; }, std::chrono::milliseconds(IMAGE::kClickSpeed + 100));
      const auto& [down, at] = c.presses[i];
      const UINT up = down == WM_RBUTTONDOWN ? WM_RBUTTONUP : WM_LBUTTONUP;
      press(down, up, at.x, at.y);
    }
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(PictureBoardTest, DragsWithADropCallback) {
  board_->ADD_OBJECT(object(1, 10, 10));
  std::vector<std::string> drops;
  board_->_FREE_POS_BLOCK([&](const xb::Value& cargo, int x, int y) {
    drops.push_back(cargo.text() + "@" + std::to_string(x) + "," + std::to_string(y));
  });
  // A press on empty space drags nothing, and its release calls nothing.
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(150, 120));
  SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(160, 130));
  SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(160, 130));
  EXPECT_TRUE(drops.empty());
  EXPECT_EQ(board_->GET_POS(1).x, 10);
  // A press on the object drags it; no click is reported.
  SendMessageA(dlg_.hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(20, 20));
  SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 70));
  SendMessageA(dlg_.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 80));
  SendMessageA(dlg_.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(100, 80));
  // The object's corner lands on the release point itself: the grab offset of 10,10 is not kept,
  // or it would stand at 90,70.
  EXPECT_EQ(drops, std::vector<std::string>{"carga1@100,80"});
  EXPECT_EQ(board_->GET_POS(1).x, 100);
  EXPECT_EQ(board_->GET_POS(1).y, 80);
  EXPECT_TRUE(calls.empty());
  drain();
  EXPECT_EQ(pixel(110, 90), kRed);
}

TEST_F(PictureBoardTest, PaintsThePictureOfTheState) {
  struct Case {
    const char* name;
    int state;
    bool picture;       // the state's picture shows, else the background
    COLORREF colour;
  };
  const Case cases[] = {
      {"state 1", 1, true, kRed},
      {"state 2", 2, true, kGreen},
      {"transparent picture", 3, false, 0},
      {"state without a picture", 4, false, 0},
      {"state out of range", 5, false, 0},
  };
  board_->ADD_OBJECT(object(1, 10, 10));
  // Sampled well away from the object, which covers 10,10 to 54,44, as the colour to expect where
  // no picture shows.
  const COLORREF background = pixel(150, 120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board_->SET_STATE(1, c.state);
    drain();
    EXPECT_EQ(pixel(25, 20), c.picture ? c.colour : background);
  }
  // A repaint of the window paints the objects again.
  board_->SET_STATE(1, 2);
  InvalidateRect(dlg_.hwnd, nullptr, TRUE);
  UpdateWindow(dlg_.hwnd);
  EXPECT_EQ(pixel(25, 20), kGreen);
  // A moved object leaves its old place.
  board_->SET_POS(1, 120, 60);
  EXPECT_EQ(pixel(25, 20), background);
  EXPECT_EQ(pixel(135, 70), kGreen);
}

}  // namespace
