/*
 * Drives the wb menu wrappers against real Win32 menus and reads the results back through the same
 * wrappers. Menus and windows travel as wb::Handle numbers, with handle_of turning a Win32 handle
 * into one. A tracked popup blocks its caller, so that test arms a timer first and lets the
 * callback dismiss the menu. The string test loads from the test program's own resources.
 */
#include "core/winbridge/menus.h"

#include <gtest/gtest.h>

#include "tests/core/winbridge/test_helpers.h"

namespace {

using wbtest::handle_of;
using xb::Value;

TEST(MenusTest, BuiltAndReadBack) {
  const wb::Handle bar = wb::CREATE_MENUE();
  const wb::Handle popup = wb::CREATEPOPUPMENU();
  ASSERT_TRUE(wb::APPEND_MENU(popup, MF_STRING, 2001, "Crear Cheques"));
  ASSERT_TRUE(wb::APPEND_MENU(popup, MF_SEPARATOR, 0, Value()));
  ASSERT_TRUE(wb::APPEND_MENU(popup, MF_STRING, 2002, "Anular Cheques"));
  // With MF_POPUP the id argument carries the submenu's handle instead of a command id.
  ASSERT_TRUE(wb::APPEND_MENU(bar, MF_POPUP, popup, "&Cheques"));
  EXPECT_EQ(wb::GETMITEMCOUNT(popup), 3);
  EXPECT_EQ(wb::GETSUB_MENU(bar, 0), popup);
  EXPECT_EQ(wb::GETMENU_STRING(popup, 2001, MF_BYCOMMAND), "Crear Cheques");
  EXPECT_EQ(wb::GETMENU_STRING(popup, 1, MF_BYPOSITION), "");  // the separator
  EXPECT_EQ(wb::GETMENU_STRING(bar, 0, MF_BYPOSITION), "&Cheques");

  // The 0 is the state before the call: the item was still unchecked.
  EXPECT_EQ(wb::CHECK_MENU(popup, 2002, MF_CHECKED), 0);
  EXPECT_EQ(wb::GET_MENUSTATE(popup, 2002, MF_BYCOMMAND) & MF_CHECKED, std::int32_t(MF_CHECKED));
  EXPECT_EQ(wb::ENABLE_MENUITEM(popup, 2001, MF_GRAYED), 0);
  EXPECT_EQ(wb::GET_MENUSTATE(popup, 2001, MF_BYCOMMAND) & MF_GRAYED, std::int32_t(MF_GRAYED));
  EXPECT_EQ(wb::MODIFY_MENU(popup, 2002, MF_BYCOMMAND | MF_STRING, 2003, "Reimprimir"), 1);
  EXPECT_EQ(wb::GETMENU_STRING(popup, 2003, MF_BYCOMMAND), "Reimprimir");
  // Position 1 is the separator, so the two text items remain.
  EXPECT_TRUE(wb::REMOVE_MENU(popup, 1, MF_BYPOSITION));
  EXPECT_EQ(wb::GETMITEMCOUNT(popup), 2);

  HWND frame = wbtest::make_window(0, 0, 300, 200, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(wb::SET_MENU(handle_of(frame), bar));
  EXPECT_EQ(wb::GET_MENU(handle_of(frame)), bar);
  // "&Cheques" holds position 0, so these land at 1 and 2.
  wb::APPEND_MENU(bar, MF_STRING, 3001, "Uno");
  wb::APPEND_MENU(bar, MF_STRING, 3002, "Dos");
  // Position 2 is highlighted whatever its id.
  wb::HILI_MENITEM(handle_of(frame), bar, 2, MF_HILITE);
  EXPECT_EQ(wb::GET_MENUSTATE(bar, 2, MF_BYPOSITION) & MF_HILITE, std::int32_t(MF_HILITE));
  EXPECT_EQ(wb::GET_MENUSTATE(bar, 1, MF_BYPOSITION) & MF_HILITE, 0);
  DestroyWindow(frame);  // destroys the bar and its popup with it
}

// Runs from the menu's own message loop. Until a menu window (class #32768) is visible it returns
// and waits for the next tick; then it stops the timer by the id the system passed in, so Escape
// is posted once.
void CALLBACK escape_the_menu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menu_window = FindWindowA("#32768", nullptr);
  if (!menu_window || !IsWindowVisible(menu_window)) return;
  KillTimer(nullptr, id);
  PostMessageA(menu_window, WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST(MenusTest, TrackedPopupDismissedByEscapeGivesZero) {
  HWND owner = wbtest::make_window(50, 50, 200, 200, WS_POPUP | WS_VISIBLE);
  SetForegroundWindow(owner);
  const wb::Handle popup = wb::CREATEPOPUPMENU();
  wb::APPEND_MENU(popup, MF_STRING, 11, "Copiar");
  wb::APPEND_MENU(popup, MF_STRING, 12, "Pegar");
  SetTimer(nullptr, 0, 50, &escape_the_menu);
  // TPM_RETURNCMD makes the result the chosen id, so 0 means nothing was chosen.
  EXPECT_EQ(wb::TRACK_POPMENU(popup, TPM_RETURNCMD, 60, 60, 0, handle_of(owner)), 0);
  wb::DESTR_MENU(popup);
  DestroyWindow(owner);
}

TEST(MenusParamStringsTest, FilledAndMissing) {
  const wb::Handle self = handle_of(GetModuleHandleA(nullptr));
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 301, "000123"), "Cheque número 000123");
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 302, 45), "Total: 45");
  // Without a parameter the placeholder stays in the text.
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 301), "Cheque número %s");
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 9999, "x"), "String at ID 9999 could not be found!");
  // A parameter of the other kind than the placeholder does not reach memory as an address.
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 301, 7), "Cheque número 7");
  EXPECT_EQ(wb::LOADPARAMSTRING(self, 302, "x"), "Total: 0");
}

}  // namespace
