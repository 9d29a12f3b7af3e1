// Drag and drop between grids: a press on a row takes its record along; let go over a grid list
// that the application object lists as a drop client, that list is told twice (message 4122):
// first the screen point, then the work area and the record.
#pragma once

#include <cstdint>

#include "platform/win32/windows.h"

namespace ui::grid {

inline constexpr UINT kMsgDrop = 4122;
inline constexpr WPARAM kDropPoint = WPARAM(-1);  // wParam of the first message

struct DragDrop {
  bool server = false;           // drag and drop on
  HCURSOR no_drop = nullptr;     // the framework's pointers
  HCURSOR drop = nullptr;
  bool dragging = false;
  std::uint32_t record = 0;      // the record pressed on
};

// The drop client at a screen point: a listed window there, or the list an edit control there
// lies in; null when none.
HWND drop_client_at(POINT screen);

}  // namespace ui::grid
