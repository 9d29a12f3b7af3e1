// Menus as a tree of objects: a menu bar (WMenu) holding popups (WPopup) and items
// (WMenuItem), built with a current menu and a stack of enclosing ones, so that a whole menu
// reads as a flat sequence of begin, append and end calls. The frame finds a command's item by
// id in the current tree and runs its action.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

class WMenuBase;
class WMenuItem;
class WPopup;

// The action of an item: run when the item is chosen.
using MenuAction = std::function<void()>;

// What a menu holds: an item or a popup; appends itself to the native menu.
class MenuEntry {
 public:
  virtual ~MenuEntry() = default;
  virtual void WinAppendItem(HMENU hMenu, WMenuBase* oMenu) = 0;
  virtual bool IsMenuItem() const = 0;
  WMenuBase* oMenu = nullptr;  // the menu it was appended to
};

class WMenuBase {
 public:
  virtual ~WMenuBase() = default;
  // Appends the entry to the native menu and to aItems; the entry.
  MenuEntry* Append(std::unique_ptr<MenuEntry> oChild);
  // The first item with that id, depth first in menu order; null when none.
  WMenuItem* GetItem(int nId) const;
  // The first popup with that native handle, searched the same way.
  WPopup* GetPopup(HMENU hMenu) const;
  // The first popup whose handle a command id (its low 16 bits) names.
  WPopup* popup_with_id(int nId) const;
  virtual bool IsMenuItem() const { return false; }

  HMENU hMenu = nullptr;
  std::vector<std::unique_ptr<MenuEntry>> aItems;
  xb::Value Cargo;
};

// A menu bar, or a free menu (no window).
class WMenu : public WMenuBase {
 public:
  // Takes over the window's menu (lUseWindowMenu) or creates an empty one.
  WMenu(bool lUseWindowMenu, HWND oWnd);
  ~WMenu() override;
  // The second-to-last popup (the window menu of an MDI frame); null with fewer than two.
  MenuEntry* MDIMenu() const;

  HWND oWnd = nullptr;
  int ResId = 0;
  bool handed_over = false;  // set on its window, which destroys it from then on
};

class WPopup : public WMenuBase, public MenuEntry {
 public:
  explicit WPopup(std::string cText);
  void WinAppendItem(HMENU hMenu, WMenuBase* oMenu) override;
  bool IsMenuItem() const override { return false; }

  std::string cText;
  HBITMAP hBmp = nullptr;
};

struct MenuItemOptions {
  bool checked = false;
  bool disabled = false;
  bool grayed = false;  // the shell greys items the user has no right to
};

class WMenuItem : public MenuEntry {
 public:
  // nId 0 takes the next automatic id.
  WMenuItem(std::string cText, int nId, MenuAction bAction, const MenuItemOptions& options = {});
  void WinAppendItem(HMENU hMenu, WMenuBase* oMenu) override;
  bool IsMenuItem() const override { return true; }

  const std::string& Text() const { return cText; }
  void _Text(const std::string& text);
  int Id() const { return nId; }
  // The native state, read by command.
  bool Checked() const;
  bool Disabled() const;
  bool Enabled() const;
  bool Grayed() const;
  bool Hilite() const;
  // Checks or unchecks; the item keeps its enabled, disabled or greyed state.
  void _Checked(bool l);
  void _Disabled(bool l);
  void _Enabled(bool l);
  void _Grayed(bool l);

  MenuAction Action;
  unsigned Flags = 0;  // at creation: 8 checked, 2 disabled, 1 grayed
  std::string cText;
  int nId = 0;
  HBITMAP hBmp = nullptr;
  xb::Value Cargo;

 private:
  unsigned state() const;
};

// The enclosing menus while one is built.
class Stack {
 public:
  int Len() const { return int(arr.size()); }
  WMenuBase* Push(WMenuBase* x) {
    arr.push_back(x);
    return x;
  }
  WMenuBase* Pop();
  std::vector<WMenuBase*> arr;
};

// The menu being built, and after building the one in which the frame looks up commands.
extern WMenuBase* OCURMENU;
extern Stack OSTACK;

// A new menu bar (or free menu) that becomes OCURMENU; the library keeps the latest one alive
// for command look-ups, the caller may keep it longer.
std::shared_ptr<WMenu> _MENUBEGIN(bool lUseWindowMenu = false, HWND oWnd = nullptr);
// A new popup appended to oParent (OCURMENU when null); it becomes OCURMENU.
WPopup* _POPUPBEGIN(const std::string& cText, WMenuBase* oParent = nullptr);
// A new item of oMenu (OCURMENU when null); text "" is a separator.
WMenuItem* _MENUAPPEND(const std::string& cText, WMenuBase* oMenu = nullptr, int nId = 0,
                       MenuAction bAction = {}, const MenuItemOptions& options = {});
// Back to the enclosing menu.
WMenuBase* _POPUPEND();
// Ends the menu; a window's menu replaces the window's previous one.
WMenuBase* _MENUEND();

// Whether the command of menu id nId may run: not when its item in the current menu is
// greyed or disabled (the shell greys the items the user has no right to).
bool menu_command_allowed(int nId);
// Keeps nId for the usage log and runs bAction when the command may run.
void DO_ACTION(int nId, const MenuAction& bAction);

// Forgets the menus being built (tests; the start of a session).
void reset_menus();

}  // namespace ui
