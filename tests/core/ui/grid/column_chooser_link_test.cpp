/*
 * Checks how a grid opens its column chooser and takes over what is picked there. A request
 * message sent to the dialog is routed to one of the two grids, while one sent to a grid concerns
 * that grid alone. The tests then look at the chooser through oDLGSpalten(), which has to be null
 * again once the window is destroyed. They drive the chooser's controls with plain window
 * messages, so no user input is needed.
 */
#include "core/ui/grid/column_chooser_link.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/ui/grid/two_grids.h"

namespace {

constexpr int kChooserAll = 102, kChooserApply = 112;

std::string caption(HWND h) {
  char text[128] = {};
  GetWindowTextA(h, text, sizeof text);
  return text;
}

class ColumnChooserLinkTest : public gridtest::TwoGridsTest {
 protected:
  // The window that lost the focus to the frame: what the framework calls the list edited last.
  void focus_was(HWND h) { SendMessageA(frame_.app.hwnd, WM_SETFOCUS, WPARAM(h), 0); }
  // DestroyWindow returns only after the destroy messages were handled, so the pointer can be
  // checked at once. Each case thus starts with no chooser open.
  void close_choosers() {
    for (auto* g : {&first_, &second_}) {
      if (g->oDLGSpalten()) DestroyWindow(g->oDLGSpalten()->hwnd);
      EXPECT_EQ(g->oDLGSpalten(), nullptr);
    }
  }
  std::vector<int> shown(const ui::KX_BROWSE& g) {
    std::vector<int> out;
    for (const auto& c : g.columns()) out.push_back(c.initial);
    return out;
  }
};

TEST_F(ColumnChooserLinkTest, TheDialogsRequestGoesToTheGridEditedLast) {
  struct Case {
    const char* name;
    std::function<void()> before;
    int opened;  // 1 or 2
  };
  const std::vector<Case> cases = {
      {"no grid edited: the first visible one", [this] { focus_was(nullptr); }, 1},
      {"the second grid's list edited last", [this] { focus_was(second_.hWnd()); }, 2},
      {"the first grid's list edited last", [this] { focus_was(first_.hWnd()); }, 1},
      {"another control edited last, the first grid hidden: the second",
       [this] {
         // The first grid is not shown again afterwards, so this case has to stay the last one.
         focus_was(dlg_.hwnd);
         ShowWindow(first_.hWnd(), SW_HIDE);
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    SendMessageA(dlg_.hwnd, fw::kMsgColumnChooser, 0, 0);
    ui::KX_BROWSE& opened = c.opened == 1 ? first_ : second_;
    ui::KX_BROWSE& other = c.opened == 1 ? second_ : first_;
    ASSERT_NE(opened.oDLGSpalten(), nullptr);
    EXPECT_EQ(other.oDLGSpalten(), nullptr);
    const HWND chooser = opened.oDLGSpalten()->hwnd;
    EXPECT_TRUE(IsWindowVisible(chooser));
    EXPECT_EQ(caption(chooser), "Columnas - " + opened.cBrowserName);
    EXPECT_EQ(GetWindow(chooser, GW_OWNER), dlg_.hwnd);
    close_choosers();
  }
}

TEST_F(ColumnChooserLinkTest, AnOpenChooserGetsTheFocus) {
  SendMessageA(first_.hWnd(), fw::kMsgColumnChooser, 0, 0);
  ASSERT_NE(first_.oDLGSpalten(), nullptr);
  const HWND chooser = first_.oDLGSpalten()->hwnd;
  // Takes the focus away from the chooser, so that the final check can only pass through the
  // second request.
  SetFocus(first_.hWnd());
  ASSERT_EQ(GetFocus(), first_.hWnd());
  SendMessageA(first_.hWnd(), fw::kMsgColumnChooser, 0, 0);
  EXPECT_EQ(first_.oDLGSpalten()->hwnd, chooser);  // no second one
  const HWND focus = GetFocus();
  // A dialog usually hands the focus to one of its controls, so a child counts as well.
  EXPECT_TRUE(focus == chooser || IsChild(chooser, focus));
}

TEST_F(ColumnChooserLinkTest, OnlyWhenColumnsMayBeResizedAndMoved) {
  struct Case {
    const char* name;
    bool resize, move, opens;
  } cases[] = {{"resize off", false, true, false}, {"move off", true, false, false}, {"both on", true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    first_._Set_Col_Resize(c.resize);
    first_._Set_Col_Change(c.move);
    SendMessageA(first_.hWnd(), fw::kMsgColumnChooser, 0, 0);
    EXPECT_EQ(first_.oDLGSpalten() != nullptr, c.opens);
    close_choosers();
  }
}

TEST_F(ColumnChooserLinkTest, ApplyingRebuildsTheGridsColumns) {
  SendMessageA(first_.hWnd(), fw::kMsgColumnChooser, 0, 0);
  ASSERT_NE(first_.oDLGSpalten(), nullptr);
  const HWND chooser = first_.oDLGSpalten()->hwnd;
  HWND all = GetDlgItem(chooser, kChooserAll);
  // Starting at -1 searches the whole list; a missing heading gives LB_ERR, which is negative and
  // stops the test.
  const int at = int(SendMessageA(all, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Monto ")));
  ASSERT_GE(at, 0);
  SendMessageA(all, LB_SETSEL, FALSE, at);
  SendMessageA(all, LB_SETCARETINDEX, WPARAM(at), FALSE);
  // A list box sends no LBN_SELCHANGE when its selection is changed by message, so the test sends
  // it itself.
  SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kChooserAll, LBN_SELCHANGE), LPARAM(all));
  SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kChooserApply, BN_CLICKED), 0);
  // The heading taken out belongs to column 2; the second grid keeps all four.
  EXPECT_EQ(shown(first_), (std::vector<int>{1, 3, 4}));  // the filler last
  EXPECT_EQ(shown(second_), (std::vector<int>{1, 2, 3, 4}));
  // The rows are built anew with the columns left.
  std::string row(std::size_t(SendMessageA(first_.hWnd(), LB_GETTEXTLEN, 0, 0)) + 1, '\0');
  // LB_GETTEXT also writes a closing null, hence the extra byte above; its result is the length
  // without it.
  row.resize(std::size_t(SendMessageA(first_.hWnd(), LB_GETTEXT, 0, LPARAM(row.data()))));
  EXPECT_EQ(row.substr(0, row.find('\t', row.find('\t') + 1)), "C00001\tC00001");
  EXPECT_EQ(SendMessageA(first_.hWnd(), LB_GETHORIZONTALEXTENT, 0, 0), first_.column_starts().back());
}

}  // namespace
