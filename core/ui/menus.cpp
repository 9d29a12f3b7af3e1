/*
 * Builds a menu as a tree of objects beside the Win32 menu and runs the actions of its items.
 * _MENUBEGIN makes a bar current; _POPUPBEGIN pushes the current menu on OSTACK and steps into the
 * new popup; _POPUPEND steps back out; _MENUEND puts the bar on its window. The begin and end
 * calls must pair up: _MENUEND acts only when OCURMENU is the bar again, and command look-ups
 * search from OCURMENU downwards.
 */
#include "core/ui/menus.h"

#include <cstdio>

#include "core/data/session.h"
#include "core/ui/msgbox.h"
#include "core/ui/state.h"

namespace ui {

WMenuBase* OCURMENU = nullptr;
Stack OSTACK;

namespace {

// The latest menu begun: command look-ups need its tree alive.
std::shared_ptr<WMenu>& latest_menu() {
  static std::shared_ptr<WMenu> menu;
  return menu;
}

}  // namespace

MenuEntry* WMenuBase::Append(std::unique_ptr<MenuEntry> oChild) {
  MenuEntry* child = oChild.get();
  child->WinAppendItem(hMenu, this);
  aItems.push_back(std::move(oChild));
  return child;
}

WMenuItem* WMenuBase::GetItem(int nId) const {
  for (const auto& e : aItems) {
    if (e->IsMenuItem()) {
      auto* item = static_cast<WMenuItem*>(e.get());
      if (item->nId == nId) return item;
    } else if (auto* found = static_cast<WPopup*>(e.get())->GetItem(nId)) {
      return found;
    }
  }
  return nullptr;
}

WPopup* WMenuBase::GetPopup(HMENU h) const {
  for (const auto& e : aItems) {
    if (e->IsMenuItem()) continue;
    auto* popup = static_cast<WPopup*>(e.get());
    if (popup->hMenu == h) return popup;
    if (auto* found = popup->GetPopup(h)) return found;
  }
  return nullptr;
}

WPopup* WMenuBase::popup_with_id(int nId) const {
  for (const auto& e : aItems) {
    if (e->IsMenuItem()) continue;
    auto* popup = static_cast<WPopup*>(e.get());
    // A popup has no id of its own, so the low word of its handle serves: handle 0x00030A5F
    // answers to 2655.
    if (LOWORD(reinterpret_cast<std::uintptr_t>(popup->hMenu)) == nId) return popup;
    if (auto* found = popup->popup_with_id(nId)) return found;
  }
  return nullptr;
}

WMenu::WMenu(bool lUseWindowMenu, HWND window) : oWnd(window) {
  // With the window's own menu the handle is borrowed, and handed_over keeps the destructor from
  // destroying it.
  handed_over = lUseWindowMenu && window;
  hMenu = handed_over ? GetMenu(window) : CreateMenu();
  if (!hMenu) MESSAGE_BOX("Error in CreateMenu");
}

WMenu::~WMenu() {
  // A menu set on a window goes with the window or with the next menu set on it.
  if (hMenu && !handed_over) DestroyMenu(hMenu);
}

MenuEntry* WMenu::MDIMenu() const {
  return aItems.size() < 2 ? nullptr : aItems[aItems.size() - 2].get();
}

WPopup::WPopup(std::string text) : cText(std::move(text)) {
  hMenu = CreatePopupMenu();
  if (!hMenu) MESSAGE_BOX("Error in CreatePopupMenu");
}

void WPopup::WinAppendItem(HMENU parent, WMenuBase* menu) {
  oMenu = menu;
  if (cText.empty() && hBmp) {
    AppendMenuA(parent, MF_POPUP | MF_BITMAP, UINT_PTR(hMenu), reinterpret_cast<LPCSTR>(hBmp));
  } else {
    AppendMenuA(parent, MF_POPUP, UINT_PTR(hMenu), cText.c_str());
  }
}

WMenuItem::WMenuItem(std::string text, int id, MenuAction action, const MenuItemOptions& o)
    : Action(std::move(action)), cText(std::move(text)), nId(id) {
  // Id 0 asks for a fresh one: with SNID at 100 the item gets 101.
  if (nId == 0) nId = ++SNID;
  Flags = (o.checked ? MF_CHECKED : 0) | (o.disabled ? MF_DISABLED : 0) | (o.grayed ? MF_GRAYED : 0);
}

void WMenuItem::WinAppendItem(HMENU parent, WMenuBase* menu) {
  oMenu = menu;
  if (!cText.empty()) {
    AppendMenuA(parent, Flags, UINT_PTR(nId), cText.c_str());
  } else if (hBmp) {
    AppendMenuA(parent, Flags | MF_BITMAP, UINT_PTR(nId), reinterpret_cast<LPCSTR>(hBmp));
  } else {
    AppendMenuA(parent, Flags | MF_SEPARATOR, UINT_PTR(nId), nullptr);
  }
}

void WMenuItem::_Text(const std::string& text) {
  cText = text;
  // ModifyMenu replaces the flags as a whole, so bits of the present state are passed along with
  // the new text.
  if (oMenu) ModifyMenuA(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | MF_STRING | (state() & 0xB), UINT_PTR(nId), text.c_str());
}

unsigned WMenuItem::state() const {
  if (!oMenu) return Flags;
  const UINT s = GetMenuState(oMenu->hMenu, UINT(nId), MF_BYCOMMAND);
  // -1 means the menu has no such id; passed on, it would read as every flag set.
  return s == UINT(-1) ? 0 : s;
}

bool WMenuItem::Checked() const { return state() & MF_CHECKED; }
bool WMenuItem::Disabled() const { return state() & MF_DISABLED; }
bool WMenuItem::Enabled() const { return !(state() & MF_DISABLED); }
bool WMenuItem::Grayed() const { return state() & MF_GRAYED; }
bool WMenuItem::Hilite() const { return state() & MF_HILITE; }

void WMenuItem::_Checked(bool l) {
  if (!oMenu) return;
  const UINT kept = state() & (MF_GRAYED | MF_DISABLED);
  CheckMenuItem(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | (l ? MF_CHECKED : MF_UNCHECKED));
  // A change of the enabled state redraws the item; the item keeps the one it had.
  EnableMenuItem(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | (kept ? MF_ENABLED : MF_GRAYED));
  // MF_ENABLED is 0, so a kept value of 0 enables the item again after the graying above.
  EnableMenuItem(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | kept);
}

void WMenuItem::_Disabled(bool l) {
  if (oMenu) EnableMenuItem(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | (l ? MF_DISABLED : MF_ENABLED));
}
void WMenuItem::_Enabled(bool l) { _Disabled(!l); }
// Turning it off sets MF_ENABLED, which lifts a disabled state as well.
void WMenuItem::_Grayed(bool l) {
  if (oMenu) EnableMenuItem(oMenu->hMenu, UINT(nId), MF_BYCOMMAND | (l ? MF_GRAYED : MF_ENABLED));
}

WMenuBase* Stack::Pop() {
  if (arr.empty()) return nullptr;
  WMenuBase* x = arr.back();
  arr.pop_back();
  return x;
}

std::shared_ptr<WMenu> _MENUBEGIN(bool lUseWindowMenu, HWND oWnd) {
  auto menu = std::make_shared<WMenu>(lUseWindowMenu, oWnd);
  // Replaces the hold on the menu begun before, which is freed here unless a caller still shares
  // it.
  latest_menu() = menu;
  OCURMENU = menu.get();
  return menu;
}

WPopup* _POPUPBEGIN(const std::string& cText, WMenuBase* oParent) {
  WMenuBase* parent = oParent ? oParent : OCURMENU;
  if (!parent) return nullptr;
  auto* popup = static_cast<WPopup*>(parent->Append(std::make_unique<WPopup>(cText)));
  // The menu current until now is saved, not the parent: a popup built under an explicit oParent
  // still returns to where the caller was.
  OSTACK.Push(OCURMENU);
  OCURMENU = popup;
  return popup;
}

WMenuItem* _MENUAPPEND(const std::string& cText, WMenuBase* oMenu, int nId, MenuAction bAction,
                       const MenuItemOptions& options) {
  WMenuBase* menu = oMenu ? oMenu : OCURMENU;
  if (!menu) return nullptr;
  return static_cast<WMenuItem*>(
      menu->Append(std::make_unique<WMenuItem>(cText, nId, std::move(bAction), options)));
}

WMenuBase* _POPUPEND() {
  OCURMENU = OSTACK.Pop();
  return OCURMENU;
}

WMenuBase* _MENUEND() {
  auto* bar = dynamic_cast<WMenu*>(OCURMENU);
  if (bar && bar->oWnd && IsWindow(bar->oWnd)) {
    HMENU previous = GetMenu(bar->oWnd);
    if (previous != bar->hMenu) {
      SetMenu(bar->oWnd, bar->hMenu);
      bar->handed_over = true;
      // SetMenu does not destroy the menu it replaces, so that is done here, after the window has
      // let go of it.
      if (previous) DestroyMenu(previous);
    }
  }
  return OCURMENU;
}

bool menu_command_allowed(int nId) {
  const WMenuItem* item = OCURMENU ? OCURMENU->GetItem(nId) : nullptr;
  // An id not in the tree is allowed. Both flags are asked because they are separate bits and
  // Disabled() reads only its own.
  return !item || !(item->Grayed() || item->Disabled());
}

void DO_ACTION(int nId, const MenuAction& bAction) {
  // Set even when the action is refused.
  XID_MENU = nId;
  // Accelerators and posted commands reach here as well as clicks: the right is checked here.
  if (bAction && menu_command_allowed(nId)) bAction();
}

void reset_menus() {
  // The raw pointers go before the tree they point into.
  OSTACK.arr.clear();
  OCURMENU = nullptr;
  latest_menu().reset();
}

}  // namespace ui
