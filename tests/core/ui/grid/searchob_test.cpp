/*
 * Drives the grid's search window with real window messages: a key typed in the list opens it,
 * Enter seeks the text in the sort order, and the scan buttons or F2 and F3 look through the
 * current column. The fixture attaches the search mixin to the grid of the base test and catches
 * message boxes in a list. Posted keys need the pump loop to take effect, while sent messages have
 * done their work on return. After each action the tests compare the grid's current record, and
 * often the record on its first row or the state of the dialog.
 */
#include "core/ui/grid/searchob.h"

#include <gtest/gtest.h>

#include "core/ui/grid/add2browse.h"
#include "core/ui/msgbox.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

struct Box {
  std::string text, title;
  UINT type;
};

// The grid of the window tests as a sortable list (by CODE or NUM) with type-to-search, and the
// boxes shown meanwhile.
class SEARCHOBTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    set_up({{1, "CODE"}, {2, "NUM"}});
  }
  // Also called in the middle of a test with an empty list, to attach the same mixin again without
  // sort orders.
  void set_up(std::vector<ui::BrowseOrder> orders) {
    ui::ADD2BROWSE::BrowMarksArgs a;
    a.orders = std::move(orders);
    mixin_.BROWMARKS(grid_, table_.table(), a);
  }
  // Null while no search window is open, which the tests use to see that it has closed.
  ui::SEARCHOB* window() { return mixin_.search_window(); }
  std::string text(int id) {
    char buf[64] = {};
    // Gives an empty string when there is no window, so a wait can poll it before the window has
    // opened.
    if (window()) GetDlgItemTextA(window()->hwnd, id, buf, sizeof buf);
    return buf;
  }
  // Dispatches as the program's loop does, the search window's dialog keys included, until
  // `done` holds (5 s at most).
  bool pump_dialog_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      MSG m;
      // GetMessage would block on an empty queue and the time limit would never be looked at.
      if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Sleeps until a message arrives or 10 ms pass, so the loop neither spins nor misses the
        // deadline.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        continue;
      }
      // Looked up again for each message, because the previous one may have opened or closed the
      // window. A message that IsDialogMessageA handles is already processed and must not be
      // dispatched a second time.
      ui::SEARCHOB* w = window();
      if (w && IsDialogMessageA(w->hwnd, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return true;
  }
  // Types a text into the open window's search text, as characters.
  void type(const std::string& s) {
    // The cast keeps a character above 127 from being sign-extended into a huge WPARAM. The
    // characters are only posted, so the caller has to pump before it reads the text.
    for (char c : s) PostMessageA(GetDlgItem(window()->hwnd, 500), WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
  }
  // Sends the notification a clicked button would send. The command has been handled when this
  // returns, and the window may be gone by then.
  void press(int id) {
    HWND w = window()->hwnd;
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w, id)));
  }
  std::vector<Box> boxes_;
  // Answers OK at once, where a real box would stop the test waiting for a user. It is declared
  // after boxes_, so it is destroyed before the list it writes to.
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string& title, UINT type) {
    boxes_.push_back(Box{text, title, type});
    return IDOK;
  }};
  ui::ADD2BROWSE mixin_;
};

TEST_F(SEARCHOBTest, TypedTextSoughtWithEnter) {
  struct Case {
    const char* name;
    const char* scope;  // none: no scope
    char first;         // the key typed in the list
    std::string typed;  // then typed in the window
    std::uint32_t top;  // the record on the first row
    std::uint32_t current;
  } cases[] = {
      {"a whole key", nullptr, 'C', "00012", 12, 12},
      {"the start of a key", nullptr, 'C', "0003", 30, 30},
      {"inside a scope its first key goes in front", "C0001", '5', "", 15, 15},
      {"nothing found shows the last page", nullptr, 'C', "ZZ", 0, 40},
  };
  // The first key and the typed rest form the sought text: 'C' and "0003" give "C0003", whose
  // first match is record 30. Inside the scope "C0001" the single key '5' is sought as "C00015",
  // record 15.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scope) mixin_.SET_SCOPE(xb::Value(c.scope), xb::Value(), true);
    SetFocus(grid_.hWnd());
    key(WPARAM(c.first));
    // The key that opens the window must already stand in its search text. type() needs an open
    // window, so nothing is typed before this holds.
    ASSERT_TRUE(pump_dialog_until([&] { return text(500) == std::string(1, c.first); }));
    // The dialog is disabled while the search window is open, and has to be enabled again once it
    // closes.
    EXPECT_FALSE(IsWindowEnabled(dlg_.hwnd));
    type(c.typed);
    ASSERT_TRUE(pump_dialog_until([&] { return text(500) == c.first + c.typed; }));
    // Posted, not sent, so that it passes through IsDialogMessageA in the pump loop. A sent key
    // would go straight to the control.
    PostMessageA(GetDlgItem(window()->hwnd, 500), WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(pump_dialog_until([&] { return window() == nullptr; }));
    // A top of 0 stands for the last full page of the 40 records: with 10 visible rows it starts
    // at 40 - 10 + 1 = 31.
    const std::uint32_t top = c.top ? c.top : 40 - std::uint32_t(grid_.rows()) + 1;
    EXPECT_EQ(grid_.navigator().row_recno(0), top);
    EXPECT_EQ(grid_.current_record(), c.current);
    EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
    EXPECT_EQ(GetFocus(), grid_.hWnd());
    if (c.scope) mixin_.CLEAR_SCOPE();
  }
  // A seek that finds nothing is not reported with a box.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SEARCHOBTest, ScanFindsAndKeepsTheHistory) {
  grid_.Col_Pos = 1;
  mixin_.OBSEARCH(0);
  ASSERT_NE(window(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window()->hwnd, 501)));  // a text has no upper bound
  SetDlgItemTextA(window()->hwnd, 500, "c0002");
  struct Step {
    const char* name;
    int button;
    int direction;  // the radio button checked first
    std::uint32_t current;
  } steps[] = {
      {"a lower-case text matches an upper-case key", 201, 202, 20},
      {"F3 goes on from the next record", 204, 202, 21},
      {"and upwards", 204, 203, 20},
  };
  // The steps build on each other: the scan stops on 20, the next one starts after it and stops on
  // 21, and the upward one returns to 20. The direction must be set before the button is pressed.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    CheckRadioButton(window()->hwnd, 202, 203, s.direction);
    press(s.button);
    ASSERT_NE(window(), nullptr);  // a scan keeps the window open
    EXPECT_EQ(grid_.current_record(), s.current);
    EXPECT_EQ(grid_.navigator().row_recno(0), s.current);
  }
  // Three scans for the same text leave a single history entry.
  ASSERT_EQ(mixin_.search_history().size(), 1u);
  EXPECT_EQ(mixin_.search_history()[0].label(), "c0002->");
  EXPECT_EQ(SendDlgItemMessageA(window()->hwnd, 601, CB_GETCOUNT, 0, 0), 1);

  // A number column is scanned between two amounts, thousands commas and all.
  press(IDCANCEL);
  ASSERT_EQ(window(), nullptr);
  grid_.Col_Pos = 2;
  mixin_.OBSEARCH(0);
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window()->hwnd, 501)));
  // Records 20 to 24 lie below 250, so the scan passes them and stops on 25.
  SetDlgItemTextA(window()->hwnd, 500, "250");
  SetDlgItemTextA(window()->hwnd, 501, "1,100");
  press(201);
  EXPECT_EQ(grid_.current_record(), 25u);  // from the current record (20) on
  // The first entry is still there although its window was closed, because the mixin holds the
  // history and not the window.
  EXPECT_EQ(mixin_.search_history().size(), 2u);
  EXPECT_EQ(SendDlgItemMessageA(window()->hwnd, 601, CB_GETCURSEL, 0, 0), 0);  // newest first
}

TEST_F(SEARCHOBTest, FunctionKeysInAnyControlPressTheScanButtons) {
  mixin_.OBSEARCH(0);
  ASSERT_NE(window(), nullptr);
  SetDlgItemTextA(window()->hwnd, 500, "c0003");
  struct Case {
    const char* name;
    int control;
    WPARAM key;
    std::uint32_t current;
  } cases[] = {
      {"F2 in the search text scans", 500, VK_F2, 30},
      {"F3 in the history goes on", 601, VK_F3, 31},
      {"F3 on a button too", 1, VK_F3, 32},
      {"another key scans nothing", 500, VK_F4, 32},
  };
  // The key is sent directly to the control, without the pump loop, so the control itself has to
  // pass it on. Each case starts from the record the previous one found: 30, 31, 32, and F4 stays
  // on 32.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(GetDlgItem(window()->hwnd, c.control), WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(grid_.current_record(), c.current);
  }
}

TEST_F(SEARCHOBTest, BoxesInsteadOfASearch) {
  struct Case {
    const char* name;
    int column;
    bool orders;
    std::string box;
  } cases[] = {
      {"a column without a field opens no window", 4, true, ui::kNoSearchColumn},
      {"a grid without sort orders cannot seek", 1, false, ui::kNoQuickSearch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    if (!c.orders) set_up({});
    grid_.Col_Pos = c.column;
    SetFocus(grid_.hWnd());
    key('X');
    // Only the second case opens a window; its error comes when OK is pressed. In the first case
    // the box appears in place of the window.
    if (window()) press(IDOK);
    EXPECT_EQ(window(), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.box);
    EXPECT_EQ(boxes_[0].title, "Error");
    // The mask leaves only the icon bits, so the buttons and other flags of the box do not matter
    // here.
    EXPECT_EQ(boxes_[0].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_TRUE(IsWindowEnabled(dlg_.hwnd));
    EXPECT_EQ(GetFocus(), grid_.hWnd());
  }
}

}  // namespace
