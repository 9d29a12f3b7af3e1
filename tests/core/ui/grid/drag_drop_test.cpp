/*
 * Simulates dragging a row from one grid to another by sending mouse messages to the first list,
 * then checks the cursor and the messages that reach the target. A press starts the drag, a move
 * selects the cursor, and the release delivers the drop. A recorder subclassed onto the receiving
 * list collects the drop messages, so each case clears it before pressing.
 */
#include "core/ui/grid/drag_drop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/ui/grid/dialog_recorder.h"
#include "tests/core/ui/grid/two_grids.h"

namespace {

// Both lists are drop clients of the application object; the second one's drops are noted, and
// an edit control lies inside it.
class DragDropTest : public gridtest::TwoGridsTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TwoGridsTest::SetUp());
    ASSERT_TRUE(frame_.app.RegDropClient(first_.hWnd()));
    ASSERT_TRUE(frame_.app.RegDropClient(second_.hWnd()));
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 2 * second_.row_height(), 60, 20,
                            second_.hWnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
    // Only kMsgDrop is recorded, so the painting and mouse traffic of the list does not affect the
    // counts.
    drops_ = std::make_unique<gridtest::MessageRecorder>(second_.hWnd(), std::vector<int>{int(ui::grid::kMsgDrop)});
    first_._Set_DropServer(true);
    UpdateWindow(dlg_.hwnd);
  }
  void TearDown() override {
    // The recorder is detached before the base class tears down its fixture.
    drops_.reset();
    TwoGridsTest::TearDown();
  }
  // A point of the first list's client area, where `h` has its client point (x, y).
  POINT in_first(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    ScreenToClient(first_.hWnd(), &p);
    return p;
  }
  void press(int row) {
    SendMessageA(first_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, row * first_.row_height() + 3));
  }
  // All mouse messages go to the first list, even when the point is over another window. The point
  // is therefore in the first list's client coordinates and may lie outside its client area.
  void move(POINT p) { SendMessageA(first_.hWnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
  void release(POINT p) { SendMessageA(first_.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }

  HWND edit_ = nullptr;
  std::unique_ptr<gridtest::MessageRecorder> drops_;
};

TEST_F(DragDropTest, ADroppedRowTellsTheGridBelow) {
  ASSERT_NE(first_.Get_HDROP(), nullptr);
  ASSERT_NE(first_.Get_hNoDrop(), nullptr);
  struct Case {
    const char* name;
    int row;
    std::function<POINT()> at;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"a row let go over the other grid", 3, [this] { return in_first(second_.hWnd(), 40, 5 * second_.row_height()); },
       true},
      {"over an edit control inside the other grid", 4, [this] { return in_first(edit_, 5, 5); }, true},
      {"over the dialog", 3, [this] { return in_first(dlg_.hwnd, 5, 5); }, false},
      {"the first row is not dragged", 0, [this] { return in_first(second_.hWnd(), 40, 5 * second_.row_height()); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    drops_->seen.clear();
    press(c.row);
    // Row 0 cannot be dragged, so its case has no drag cursor to check below, and its release must
    // send nothing.
    EXPECT_EQ(first_.drag_drop.dragging, c.row != 0);
    const POINT p = c.at();
    move(p);
    if (c.row != 0) {
      EXPECT_EQ(GetCursor(), c.dropped ? first_.Get_HDROP() : first_.Get_hNoDrop());
    }
    release(p);
    EXPECT_FALSE(first_.drag_drop.dragging);
    if (!c.dropped) {
      EXPECT_TRUE(drops_->seen.empty());
      continue;
    }
    EXPECT_EQ(drops_->seen.size(), 2u);
    // The entries are indexed below, so a wrong count skips the rest of this case while the
    // remaining cases still run.
    if (drops_->seen.size() != 2) continue;
    POINT screen = p;
    ClientToScreen(first_.hWnd(), &screen);
    // A drop arrives as two messages: first the screen point, then the source table's work area
    // with the record number. Rows count from 0 and records from 1, so row 3 reports record 4.
    EXPECT_EQ(drops_->seen[0].w, ui::grid::kDropPoint);
    EXPECT_EQ(drops_->seen[0].l, MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(drops_->seen[1].w, WPARAM(one_.table().area()));
    EXPECT_EQ(drops_->seen[1].l, LPARAM(c.row + 1));
  }
}

TEST_F(DragDropTest, OffByDefault) {
  // The roles are swapped here, so the recorder moves to the first list, which would now be the
  // target.
  drops_ = std::make_unique<gridtest::MessageRecorder>(first_.hWnd(), std::vector<int>{int(ui::grid::kMsgDrop)});
  // The second grid never turned it on: a press there drags nothing onto the first one.
  SendMessageA(second_.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 3 * second_.row_height() + 3));
  EXPECT_FALSE(second_.drag_drop.dragging);
  POINT p{40, 3 * first_.row_height()};
  ClientToScreen(first_.hWnd(), &p);
  ScreenToClient(second_.hWnd(), &p);
  SendMessageA(second_.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(drops_->seen.empty());
}

}  // namespace
