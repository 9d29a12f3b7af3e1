/*
 * Defines the session globals; reset_ui_state repeats their initial values, so change both
 * together.
 */
#include "core/ui/state.h"

namespace ui {

int XCONSTRUCTINGMENU = 0;
int XGARBAGECOUNT = 0;
std::array<int, 2> XWIN_ATRIB = {0, 0};
int SNID = 30000;

void reset_ui_state() {
  XCONSTRUCTINGMENU = 0;
  XGARBAGECOUNT = 0;
  XWIN_ATRIB = {0, 0};
  SNID = 30000;
}

}  // namespace ui
