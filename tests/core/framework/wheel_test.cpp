/*
 * Turns the mouse wheel over several kinds of control and checks which window reacts and how. Two
 * tests hand built messages straight to fw::WHEELMESSAGE; the last posts one and lets the frame's
 * Exec loop find it. Windows passed to record() get recorder as their procedure, which notes
 * scroll and key messages in seen before passing them on. The fixture empties that shared record
 * and builds new windows for each test.
 */
#include "core/framework/wheel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/core/framework/test_frame.h"
#include "tests/support/win_test.h"

namespace {

struct Seen {
  UINT message;
  WPARAM w;
  LPARAM l;
};
// At file scope because a window procedure receives no pointer of the test's own; the window
// handle is the key.
std::map<HWND, std::vector<Seen>> seen;
std::map<HWND, WNDPROC> previous;

bool recorded(UINT m) { return m == WM_VSCROLL || m == WM_KEYDOWN || m == WM_KEYUP; }

// Looks the window up with find, so a handle without an entry goes to DefWindowProcA and adds
// nothing to the map. TearDown leaves previous filled, since destroying a recorded window still
// sends messages through here.
LRESULT CALLBACK recorder(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (recorded(m)) seen[h].push_back({m, w, l});
  const auto it = previous.find(h);
  return it != previous.end() ? CallWindowProcA(it->second, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

// Call it once per window: a second call would store recorder as its own predecessor, and the
// first message would then recurse without end.
void record(HWND h) { previous[h] = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, LONG_PTR(&recorder))); }

// A top-most window with the controls the wheel serves, made the active window.
class WheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    previous.clear();
    // Top-most, so that ordinary windows do not cover the controls: the built wheel messages name
    // their target only by a screen point.
    form_ = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "Rueda", WS_POPUP | WS_VISIBLE, 600, 400, 420, 320,
                            nullptr, nullptr, nullptr, nullptr);
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 10, 10, 180, 100,
                            form_, HMENU(1), nullptr, nullptr);
    std::string text;
    // Sixty lines are far more than 100 pixels can show, which leaves room to scroll down.
    for (int i = 0; i < 60; ++i) text += "Linea " + std::to_string(i) + "\r\n";
    SetWindowTextA(edit_, text.c_str());
    // Never shown, so the cursor cannot be over it; it is reached only through the list whose
    // window text carries its handle.
    grid_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    record(grid_);
    // Tab-separated: the grid's handle in decimal is the second field, and the third, 77, is what
    // the grid must get back as lParam of WM_VSCROLL.
    const std::string grid_text = "B\t" + std::to_string(std::uintptr_t(grid_)) + "\t77";
    grid_list_ = CreateWindowExA(0, "LISTBOX", grid_text.c_str(), WS_CHILD | WS_VISIBLE, 200, 10, 180, 100, form_,
                                 HMENU(2), nullptr, nullptr);
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 10, 150, 180, 100, form_, HMENU(3), nullptr, nullptr);
    record(list_);
    SetForegroundWindow(form_);
    SetActiveWindow(form_);
    ASSERT_TRUE(testsupport::pump_until([&] { return GetActiveWindow() == form_; }));
  }
  void TearDown() override {
    DestroyWindow(form_);
    // The grid has no parent, so destroying the form does not take it along as it does the child
    // controls.
    DestroyWindow(grid_);
  }
  static POINT centre(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Builds the message as Windows lays it out: keys in the low word of wParam, the signed turn in
  // the high word (-120 becomes 0xFF88), and screen coordinates in lParam. No window is filled in.
  static MSG wheel(HWND over, short delta, WORD keys = 0) {
    MSG m{};
    m.message = WM_MOUSEWHEEL;
    m.wParam = MAKEWPARAM(keys, WORD(delta));
    const POINT p = centre(over);
    m.lParam = MAKELPARAM(p.x, p.y);
    return m;
  }
  HWND form_ = nullptr, edit_ = nullptr, grid_ = nullptr, grid_list_ = nullptr, list_ = nullptr;
};

TEST_F(WheelTest, ServesTheControlUnderTheCursor) {
  struct Case {
    const char* name;
    HWND* over;
    short delta;
    WORD keys;
    int first_line;        // the edit's first visible line afterwards (-1: not looked at)
    HWND* answer;          // the grid answered, or none
    std::vector<Seen> got;  // what the recorded window behind the control heard
    HWND* hearer;
  };
  // The edit's rows build on each other: its first visible line goes from 0 to 2, back to 0, then
  // to 6, as Ctrl triples the two lines of a turn. A list gets one key-down per step but a single
  // key-up at the end.
  const Case cases[] = {
      {"an edit, turned back: two lines down", &edit_, -120, 0, 2, nullptr, {}, nullptr},
      {"an edit, turned forward: two lines up", &edit_, 120, 0, 0, nullptr, {}, nullptr},
      {"an edit with Ctrl: six lines", &edit_, -120, MK_CONTROL, 6, nullptr, {}, nullptr},
      {"a grid's list: the grid scrolls", &grid_list_, -120, 0, -1, &grid_, {{WM_VSCROLL, SB_LINEDOWN, 77}}, &grid_},
      {"a grid's list, forward", &grid_list_, 120, 0, -1, &grid_, {{WM_VSCROLL, SB_LINEUP, 77}}, &grid_},
      {"a list: one key", &list_, -120, 0, -1, nullptr, {{WM_KEYDOWN, VK_DOWN, 0}, {WM_KEYUP, VK_DOWN, 0}}, &list_},
      {"a list with Ctrl: three keys", &list_, 120, MK_CONTROL, -1, nullptr,
       {{WM_KEYDOWN, VK_UP, 0}, {WM_KEYDOWN, VK_UP, 0}, {WM_KEYDOWN, VK_UP, 0}, {WM_KEYUP, VK_UP, 0}}, &list_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    const HWND answer = fw::WHEELMESSAGE(wheel(*c.over, c.delta, c.keys));
    EXPECT_EQ(answer, c.answer ? *c.answer : nullptr);
    if (c.first_line >= 0) {
      EXPECT_EQ(SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), c.first_line);
    }
    if (c.hearer) {
      // Pumping lets posted messages arrive, for five seconds at most. The exact count is asserted
      // before the loop, which indexes seen by the expected length.
      testsupport::pump_until([&] { return seen[*c.hearer].size() >= c.got.size(); }, std::chrono::seconds(5));
      ASSERT_EQ(seen[*c.hearer].size(), c.got.size());
      for (std::size_t i = 0; i < c.got.size(); ++i) {
        EXPECT_EQ(seen[*c.hearer][i].message, c.got[i].message);
        EXPECT_EQ(seen[*c.hearer][i].w, c.got[i].w);
        EXPECT_EQ(seen[*c.hearer][i].l, c.got[i].l);
      }
    }
  }
}

TEST_F(WheelTest, OnlyControlsOfTheActiveWindow) {
  // Stands to the left of the form without overlapping it, and is shown without activation so that
  // the form stays the active window.
  HWND other = CreateWindowExA(WS_EX_TOPMOST | WS_EX_NOACTIVATE, "STATIC", "Otra", WS_POPUP, 100, 400,
                               300, 200, nullptr, nullptr, nullptr, nullptr);
  // Eight lines in a box 30 pixels high could scroll, so a first line still at 0 shows that the
  // wheel was not served.
  HWND other_edit = CreateWindowExA(0, "EDIT", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n",
                                    WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 100, 30, other, nullptr, nullptr, nullptr);
  ShowWindow(other, SW_SHOWNOACTIVATE);
  SetActiveWindow(form_);
  ASSERT_TRUE(testsupport::pump_until([&] { return GetActiveWindow() == form_; }));
  EXPECT_EQ(fw::WHEELMESSAGE(wheel(other_edit, -120)), nullptr);
  EXPECT_EQ(SendMessageA(other_edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // A button is no control the wheel serves.
  HWND button = CreateWindowExA(0, "BUTTON", "Aceptar", WS_CHILD | WS_VISIBLE, 200, 150, 100, 30, form_, nullptr, nullptr, nullptr);
  record(button);
  EXPECT_EQ(fw::WHEELMESSAGE(wheel(button, -120)), nullptr);
  // The condition is never true, so this pumps for the full 100 ms and gives a wrongly posted key
  // time to show up.
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(seen[button].empty());
  DestroyWindow(other);
}

// Ends the frame's loop once the grid heard two scrolls, or after five seconds.
HWND watched_grid = nullptr;
// In GetTickCount's milliseconds, the same clock Windows passes to a timer procedure as its last
// argument.
DWORD give_up_at = 0;
void CALLBACK close_frame(HWND h, UINT, UINT_PTR, DWORD now) {
  if (seen[watched_grid].size() >= 2 || now > give_up_at) DestroyWindow(h);
}

// The frame's loop takes the wheel out of the queue and ends a grid's scroll at the next timer
// message.
TEST_F(WheelTest, ExecServesTheWheelAndEndsTheGridScroll) {
  fwtest::TestFrame frame("QZTESTWHEELFRAME", "Rueda");
  ASSERT_TRUE(frame.ok);
  fw::QZ_APP& app = frame.app;
  SetActiveWindow(form_);
  ASSERT_TRUE(testsupport::pump_until([&] { return GetActiveWindow() == form_; }));
  const POINT p = centre(grid_list_);
  seen.clear();
  watched_grid = grid_;
  give_up_at = GetTickCount() + 5000;
  // Posted, not sent, because the loop has to take it out of the queue itself.
  PostMessageA(grid_list_, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), MAKELPARAM(p.x, p.y));
  // Timer 5 has no procedure and supplies the timer messages at which the scroll is ended. Timer 6
  // runs close_frame, which destroys the frame's window and so lets Exec return.
  SetTimer(form_, 5, 50, nullptr);
  SetTimer(app.hwnd, 6, 100, &close_frame);
  app.Exec();
  KillTimer(form_, 5);
  // After the five-second limit there may be fewer than two entries, so the count is asserted
  // before they are indexed.
  ASSERT_GE(seen[grid_].size(), 2u);
  EXPECT_EQ(seen[grid_][0].message, UINT(WM_VSCROLL));
  EXPECT_EQ(seen[grid_][0].w, WPARAM(SB_LINEDOWN));
  EXPECT_EQ(seen[grid_][1].message, UINT(WM_VSCROLL));
  EXPECT_EQ(seen[grid_][1].w, WPARAM(SB_ENDSCROLL));
}

}  // namespace
