// Session state of the dialog library: the menu being built, the window-activation guard and
// the count of destroyed windows. Process-wide, as the rest of the session globals.
#pragma once

#include <array>

namespace ui {

class WMenuBase;
class Stack;

// Not 0 while the shell builds a menu: window activation leaves the menu alone meanwhile.
extern int XCONSTRUCTINGMENU;
// XCONSTRUCTINGMENU is 1 while the object lives (a menu bar being built), 0 after.
class ConstructingMenu {
 public:
  ConstructingMenu() { XCONSTRUCTINGMENU = 1; }
  ~ConstructingMenu() { XCONSTRUCTINGMENU = 0; }
  ConstructingMenu(const ConstructingMenu&) = delete;
  ConstructingMenu& operator=(const ConstructingMenu&) = delete;
};
// Windows destroyed since the last full collection.
extern int XGARBAGECOUNT;
// Window attributes; element 2 (index 1) is 1 when every window is kept at the MDI client's
// top left corner.
extern std::array<int, 2> XWIN_ATRIB;
// Last automatic menu item id; automatic ids start above 30000.
extern int SNID;

// Gives the library's globals their defaults (tests call it between cases).
void reset_ui_state();

}  // namespace ui
