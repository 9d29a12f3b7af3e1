// Sticky windows: while a window is dragged or sized its edges snap to other windows and to
// the screen within 10 pixels; a docker window drags the windows joined to it along.
#pragma once

#include <cstdint>
#include <vector>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace wb {

// The drag manager of one window.
class CStickyDragManager {
 public:
  CStickyDragManager() = default;
  virtual ~CStickyDragManager() = default;

  void SetDocker(bool docker) { docker_ = docker; }
  // Start of a drag of hwnd with the cursor at (x, y): the windows to snap to are taken now.
  void OnNcLButtonDown(POINT cursor, HWND hwnd, const std::vector<HWND>& windows);
  // The proposed rectangle of WM_MOVING, changed in place; docked windows move along.
  void OnMoving(RECT& proposed);
  // The proposed rectangle of WM_SIZING, changed in place.
  void OnSizing(RECT& proposed) const;

 private:
  enum Edge { Left, Top, Right, Bottom };
  bool is_near(long a, long b) const { return b - snap_ < a && a < b + snap_; }
  void find_docked();
  void examine(HWND window);
  POINT snap(RECT& r, POINT cursor);

  HWND hwnd_ = nullptr;
  bool docker_ = false;
  long snap_ = 10;
  POINT grab_{};
  RECT last_{};
  bool edge_snapped_[4] = {};
  long edge_cursor_[4] = {};
  std::vector<HWND> registered_;
  HWND desktop_ = nullptr;
  std::vector<HWND> docked_;
  std::vector<HWND> targets_;
  std::vector<bool> is_docked_, visited_;
};

// A new manager, as a number the caller keeps.
Handle STICKY_INIT();
// Nothing for 0 or for a number that is no manager.
void STICKY_DESTROY(Handle hManager);
void STICKY_SETDOCKER(Handle hManager, bool lDocker);
// x, y: the cursor's screen position; aWindows: the handles to snap to (hwnd is skipped).
void STICKY_ONNCLBUTTONDOWN(Handle hManager, std::int32_t x, std::int32_t y, Handle hwnd,
                            const xb::Value& aWindows);
// nRectAddress: WM_MOVING's lParam.
void STICKY_ONMOVING(Handle hManager, Handle nRectAddress);
// nRectAddress: WM_SIZING's lParam.
void STICKY_ONSIZING(Handle hManager, Handle nRectAddress);

}  // namespace wb
