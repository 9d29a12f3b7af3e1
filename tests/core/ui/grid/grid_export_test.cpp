/*
 * Checks that the grid's context menu offers the export only while one is registered, and that its
 * two commands reach the registered function with the right mixin and grid. A right click opens
 * the real menu, and a thread hook reads the item's state and closes it again. The commands are
 * then sent directly to the list.
 */
#include "core/ui/grid/grid_export.h"

#include <gtest/gtest.h>

#include "core/ui/grid/add2browse.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

// The state of the menu's export item as the menu opens (-1: no menu); the menu is closed.
int g_export_state = -1;

LRESULT CALLBACK read_export_item(int code, WPARAM w, LPARAM l) {
  const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
  if (code == HC_ACTION && m->message == WM_INITMENUPOPUP) {
    g_export_state = int(GetMenuState(reinterpret_cast<HMENU>(m->wParam), ui::kMenuExport, MF_BYCOMMAND));
    // An open menu runs its own message loop, so the click would not return until the menu closes.
    // The posted Escape waits in the queue for that loop to pick it up.
    PostMessageA(m->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

class GridExportTest : public gridtest::GridWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GridWindowTest::SetUp());
    ui::ADD2BROWSE::BrowMarksArgs a;
    a.orders = {{1, "CODE"}};
    mixin_.BROWMARKS(grid_, table_.table(), a);
  }
  ui::ADD2BROWSE mixin_;
};

TEST_F(GridExportTest, MenuItemsReachTheRegisteredExport) {
  fwtest::ThreadHook hook(WH_CALLWNDPROC, read_export_item);
  std::vector<int> asked;
  struct Case {
    const char* name;
    bool registered;
    UINT greyed;
    std::vector<int> asked;  // the items the export was run for
  } cases[] = {
      {"none registered: greyed, nothing runs", false, MF_GRAYED, {}},
      {"registered: both items run it", true, 0, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    // Lives for one pass of the loop, so the registration ends with the case.
    std::optional<ui::ScopedGridExport> exporter;
    if (c.registered) {
      exporter.emplace([&, this](ui::ADD2BROWSE& m, ui::KX_BROWSE& g, int item) {
        EXPECT_EQ(&m, &mixin_);
        EXPECT_EQ(&g, &grid_);
        asked.push_back(item);
      });
    }
    // Reset for each case, so that a menu that fails to open is not hidden by the previous state.
    g_export_state = -1;
    SendMessageA(grid_.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, cell_point(1, 1));
    ASSERT_NE(g_export_state, -1);
    EXPECT_EQ(UINT(g_export_state) & MF_GRAYED, c.greyed);
    // Sent even when the item is greyed, to show that the command itself does nothing without an
    // export. The link command arrives as item 1 and the plain export as item 2.
    SendMessageA(grid_.hWnd(), WM_COMMAND, ui::kMenuExportLink, 0);
    SendMessageA(grid_.hWnd(), WM_COMMAND, ui::kMenuExport, 0);
    EXPECT_EQ(asked, c.asked);
  }
  EXPECT_FALSE(ui::grid_export());  // the scope took its export away
}

}  // namespace
