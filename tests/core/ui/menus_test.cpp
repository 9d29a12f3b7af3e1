/*
 * Builds menus with nested begin, append and end calls and compares the resulting Win32 menus with
 * the wrapper objects. The calls share one current menu, OCURMENU: beginning a popup makes it
 * current and ending it returns to its parent, so begins and ends must pair up in order. The later
 * tests look at finished menus: finding an item by id, keeping its state while it is checked,
 * separators, and whether an action may run.
 */
#include "core/ui/menus.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

using MenusTest = uitest::FrameTest;

std::string item_text(HMENU m, int pos) {
  char s[64] = {};
  // MF_BYPOSITION makes pos a 0-based place instead of a command id. The zeroed buffer gives an
  // empty string if nothing is copied.
  GetMenuStringA(m, UINT(pos), s, sizeof s, MF_BYPOSITION);
  return s;
}

TEST_F(MenusTest, PopupsNestThreeDeep) {
  auto bar = ui::_MENUBEGIN(false, frame_.hwnd);
  ui::_POPUPBEGIN("Uno");
  ui::_MENUAPPEND("a", nullptr, 3001);
  ui::_POPUPBEGIN("Dos");
  ui::_MENUAPPEND("b", nullptr, 3002);
  ui::WPopup* tres = ui::_POPUPBEGIN("Tres");
  EXPECT_EQ(ui::OCURMENU, tres);
  ui::_MENUAPPEND("c", nullptr, 3003);
  ui::_POPUPEND();
  // Tres has ended, so this goes back into Dos, at position 2: "b" holds 0 and the popup Tres
  // holds 1.
  ui::_MENUAPPEND("b2", nullptr, 3004);
  ui::_POPUPEND();
  ui::_MENUAPPEND("a2", nullptr, 3005);
  ui::_POPUPEND();
  EXPECT_EQ(ui::OCURMENU, bar.get());
  ui::_MENUEND();
  // Given the frame's window at the start, the finished bar is attached to it as its menu.
  EXPECT_EQ(GetMenu(frame_.hwnd), bar->hMenu);

  HMENU uno = GetSubMenu(bar->hMenu, 0);
  HMENU dos = GetSubMenu(uno, 1);
  HMENU three = GetSubMenu(dos, 1);
  struct Case {
    const char* name;
    HMENU menu;
    int pos;
    UINT id;
    const char* text;
  };
  const Case cases[] = {
      {"first level", uno, 0, 3001, "a"}, {"after the nested popup", uno, 2, 3005, "a2"},
      {"second level", dos, 0, 3002, "b"}, {"second level, after", dos, 2, 3004, "b2"},
      {"third level", three, 0, 3003, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetMenuItemID(c.menu, c.pos), c.id);
    EXPECT_EQ(item_text(c.menu, c.pos), c.text);
  }
  EXPECT_EQ(item_text(bar->hMenu, 0), "Uno");
  // The lookup by handle must search nested popups, since this one is three levels down.
  EXPECT_EQ(bar->GetPopup(three), tres);
}

// Two items share id 4000. The first one is nested deeper, so the search has to go down into a
// popup before moving on to the next; a search level by level would find "segundo".
TEST_F(MenusTest, GetItemFindsTheFirstInMenuOrder) {
  auto bar = ui::_MENUBEGIN();
  ui::_POPUPBEGIN("Uno");
  ui::_POPUPBEGIN("Dentro");
  ui::WMenuItem* first = ui::_MENUAPPEND("primero", nullptr, 4000);
  ui::_POPUPEND();
  ui::_POPUPEND();
  ui::_POPUPBEGIN("Dos");
  ui::_MENUAPPEND("segundo", nullptr, 4000);
  ui::_POPUPEND();
  ui::_MENUEND();
  EXPECT_EQ(bar->GetItem(4000), first);
  EXPECT_EQ(bar->GetItem(4001), nullptr);
}

TEST_F(MenusTest, CheckingKeepsTheItemState) {
  auto bar = ui::_MENUBEGIN(false, frame_.hwnd);
  ui::_POPUPBEGIN("Uno");
  struct Case {
    const char* name;
    ui::MenuItemOptions options;
    bool grayed, disabled;
  };
  const Case cases[] = {
      {"enabled", {}, false, false},
      {"greyed (no right)", {.grayed = true}, true, false},
      {"disabled", {.disabled = true}, false, true},
  };
  std::vector<ui::WMenuItem*> items;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Ids and items follow the order of the cases, so items[i] belongs to cases[i] in the loop
    // below.
    items.push_back(ui::_MENUAPPEND(cases[i].name, nullptr, int(5000 + i), {}, cases[i].options));
  }
  ui::_POPUPEND();
  ui::_MENUEND();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    ui::WMenuItem* item = items[i];
    // Checking and unchecking must leave the greyed and disabled flags as they were.
    item->_Checked(true);
    EXPECT_TRUE(item->Checked());
    EXPECT_EQ(item->Grayed(), cases[i].grayed);
    EXPECT_EQ(item->Disabled(), cases[i].disabled);
    item->_Checked(false);
    EXPECT_FALSE(item->Checked());
    EXPECT_EQ(item->Grayed(), cases[i].grayed);
  }
}

TEST_F(MenusTest, ItemsWithoutTextAreSeparators) {
  auto bar = ui::_MENUBEGIN();
  ui::WPopup* p = ui::_POPUPBEGIN("Uno");
  ui::_MENUAPPEND("antes", nullptr, 6001);
  // The empty text makes this a separator even though it is given an id.
  ui::_MENUAPPEND("", nullptr, 6002);
  ui::_MENUAPPEND("después");
  ui::_POPUPEND();
  MENUITEMINFOA info{};
  // GetMenuItemInfoA requires cbSize to be set, and fMask says which fields it fills in. TRUE in
  // the call means that 1 is a position.
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(p->hMenu, 1, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  // An item given no id takes the next automatic one.
  EXPECT_EQ(GetMenuItemID(p->hMenu, 2), UINT(30001));
}

TEST_F(MenusTest, DoActionKeepsTheIdAndChecksTheRight) {
  auto bar = ui::_MENUBEGIN();
  ui::_POPUPBEGIN("Uno");
  ui::_MENUAPPEND("con derecho", nullptr, 2100);
  ui::_MENUAPPEND("sin derecho", nullptr, 2101, {}, {.grayed = true});
  ui::_POPUPEND();
  ui::_MENUEND();
  struct Case {
    const char* name;
    int id;
    bool runs;
  };
  const Case cases[] = {{"with the right", 2100, true}, {"greyed", 2101, false}, {"not in the menu", 2102, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ran = false;
    // The action runs only if the item is not greyed; an id that the menu lacks is not held back.
    // XID_MENU is set before the action, which can read it, and stays set even when the action is
    // refused.
    ui::DO_ACTION(c.id, [&] { ran = XID_MENU == c.id; });
    EXPECT_EQ(XID_MENU, c.id);
    EXPECT_EQ(ran, c.runs);
  }
}

}  // namespace
