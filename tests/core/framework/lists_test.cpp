/*
 * Checks the list box, combo box and rectangle helpers against real Win32 controls. The fixture
 * builds a hidden parent window for each test and fills its three child controls with the same
 * entries. The tests set a state with plain window messages, call a helper by parent and number or
 * by handle, and compare what it returns or leaves in the control.
 */
#include "core/framework/lists.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A window with a multiple-selection list (1), a list (2) and a combo box (3).
class ListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // LBS_EXTENDEDSEL is what makes LB_SETSEL work here; the single-selection list takes
    // LB_SETCURSEL instead. For a child window the HMENU argument carries the control number.
    multi_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | LBS_EXTENDEDSEL, 0, 0, 100, 100, dlg_, HMENU(1), nullptr, nullptr);
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 100, 0, 100, 100, dlg_, HMENU(2), nullptr, nullptr);
    combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 200, 0, 100, 100, dlg_, HMENU(3), nullptr, nullptr);
    // No control has a sort style, so the entries keep this order and the numbers 0, 1 and 2 used
    // by the tests stay valid.
    for (const char* s : {"Banco Uno", "Banco Dos", "Caja"}) {
      SendMessageA(multi_, LB_ADDSTRING, 0, LPARAM(s));
      SendMessageA(list_, LB_ADDSTRING, 0, LPARAM(s));
      SendMessageA(combo_, CB_ADDSTRING, 0, LPARAM(s));
    }
  }
  void TearDown() override { DestroyWindow(dlg_); }
  HWND dlg_ = nullptr, multi_ = nullptr, list_ = nullptr, combo_ = nullptr;
};

TEST_F(ListsTest, SelectedEntries) {
  EXPECT_TRUE(fw::LBGETSELITEMS(dlg_, 1).empty());
  SendMessageA(multi_, LB_SETSEL, TRUE, 0);
  SendMessageA(multi_, LB_SETSEL, TRUE, 2);
  EXPECT_EQ(fw::LBGETSELITEMS(dlg_, 1), (std::vector<int>{0, 2}));
  EXPECT_TRUE(fw::LBGETSELITEMS(dlg_, 2).empty());
  SendMessageA(list_, LB_SETCURSEL, 1, 0);
  EXPECT_EQ(fw::LBGETSELITEMS(dlg_, 2), (std::vector<int>{1}));
}

TEST_F(ListsTest, TextsAndRemovals) {
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string expected;
  };
  // The rows run in order and share the controls' state. Selecting entry 1 lets the next row
  // remove it, which leaves two; Banco Uno is still there to match the prefix, and the last row
  // empties the list. The calls are lambdas so that they run in the loop and not while the table
  // is built.
  const Case cases[] = {
      {"no selection: no text", [&] { return fw::GETLBTEXT(dlg_, 2); }, ""},
      {"no selection: nothing removed", [&] { return std::to_string(fw::REMOVELBTEXT(dlg_, 2)); }, "-1"},
      {"an entry by number", [&] { return fw::GETLBTEXT(dlg_, 2, 2); }, "Caja"},
      {"an entry that does not exist", [&] { return fw::GETLBTEXT(dlg_, 2, 7); }, ""},
      {"the selection", [&] { SendMessageA(list_, LB_SETCURSEL, 1, 0); return fw::GETLBTEXT(dlg_, 2); }, "Banco Dos"},
      {"removing the selection leaves two", [&] { return std::to_string(fw::REMOVELBTEXT(dlg_, 2)); }, "2"},
      {"a combo box's entry", [&] { return fw::GETCBTEXT(dlg_, 3, 0); }, "Banco Uno"},
      {"a combo box's selection", [&] { SendMessageA(combo_, CB_SETCURSEL, 2, 0); return fw::GETCBTEXT(dlg_, 3); }, "Caja"},
      {"removing it", [&] { return std::to_string(fw::REMOVECBTEXT(dlg_, 3)); }, "2"},
      {"an entry that begins so", [&] { return std::string(fw::LBCHECKIFDOUBLE("Banco", list_) ? "sí" : "no"); }, "sí"},
      {"none begins so", [&] { return std::string(fw::LBCHECKIFDOUBLE("Cheque", list_) ? "sí" : "no"); }, "no"},
      {"emptied", [&] { fw::CLEARLB(list_); return std::to_string(SendMessageA(list_, LB_GETCOUNT, 0, 0)); }, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.expected);
  }
}

TEST_F(ListsTest, HorizontalExtentFromTheColumns) {
  const auto col = [](int width) { return xb::Value::new_array({xb::Value("c"), xb::Value(), xb::Value(), xb::Value(width)}); };
  // The width is the fourth element of a column: 120 + 80 = 200. The plain text entry is no column
  // and adds nothing.
  fw::LB_HOR(dlg_, 2, xb::Value::new_array({col(120), col(80), xb::Value("x")}));
  EXPECT_EQ(SendMessageA(list_, LB_GETHORIZONTALEXTENT, 0, 0), 200);
  fw::SETHORIZONTALEXTEND(list_, 50);
  EXPECT_EQ(SendMessageA(list_, LB_GETHORIZONTALEXTENT, 0, 0), 50);
}

TEST_F(ListsTest, Rectangles) {
  SetWindowPos(dlg_, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A popup without a border has its client origin at its window corner, here (100, 50), so 110 -
  // 100 = 10 and 90 - 50 = 40.
  const RECT client = fw::RECTTOCLIENT(dlg_, RECT{110, 60, 150, 90});
  EXPECT_EQ(client.left, 10);
  EXPECT_EQ(client.top, 10);
  EXPECT_EQ(client.right, 50);
  EXPECT_EQ(client.bottom, 40);
  struct Case {
    POINT p;
    bool inside;
  };
  // Points on the left, right and bottom edges count as outside, while the Win32 PtInRect takes
  // the left edge as inside.
  const Case cases[] = {{{5, 5}, true}, {{0, 5}, false}, {{10, 5}, false}, {{5, 10}, false}, {{9, 9}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(fw::PTINRECT(RECT{0, 0, 10, 10}, c.p), c.inside);
  }
}

}  // namespace
