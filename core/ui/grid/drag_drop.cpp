/*
 * Carries a record from a pressed row to the window where the mouse is released. BeginDrag notes
 * the record and captures the mouse, OnDragMove picks the pointer by what lies beneath it, and
 * EndDrag sends the two messages. BeginDrag does nothing until _Set_DropServer has switched
 * dragging on.
 */
#include "core/ui/grid/drag_drop.h"

#include <algorithm>
#include <string>

#include "core/framework/app.h"
#include "core/framework/resources.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/handles.h"
#include "platform/dbf/workarea.h"

namespace ui {
namespace grid {

namespace {

bool is_drop_client(HWND h) {
  if (!fw::oApp || !h) return false;
  const auto& list = fw::oApp->aEVars.drop_clients;
  return std::find(list.begin(), list.end(), h) != list.end();
}

}  // namespace

HWND drop_client_at(POINT screen) {
  HWND h = WindowFromPoint(screen);
  // Only an unlisted edit control is replaced by its parent, and the parent must itself be listed.
  if (h && !is_drop_client(h) && _stricmp(class_name(h).c_str(), "Edit") == 0) h = GetParent(h);
  return is_drop_client(h) ? h : nullptr;
}

}  // namespace grid

void KX_BROWSE::_Set_DropServer(bool on) {
  drag_drop.server = on;
  // The pointers are loaded once and kept when dragging is switched off and on again.
  if (on && !drag_drop.drop) {
    const HINSTANCE module = HINSTANCE(fw::resource_module());
    drag_drop.no_drop = LoadCursorA(module, "NoDrop");
    drag_drop.drop = LoadCursorA(module, "Drop");
  }
}

void KX_BROWSE::BeginDrag(int row) {
  drag_drop.dragging = false;
  if (!drag_drop.server || row < 1 || row >= int(SendMessageA(list_, LB_GETCOUNT, 0, 0))) return;
  drag_drop.record = nav_->row_recno(row);
  drag_drop.dragging = true;
  // Capture keeps mouse messages coming to this list while the pointer is over other windows.
  if (GetCapture() != list_) SetCapture(list_);
}

void KX_BROWSE::OnDragMove(int x, int y) {
  if (!drag_drop.dragging) return;
  POINT p{x, y};
  ClientToScreen(list_, &p);
  const HCURSOR c = grid::drop_client_at(p) ? drag_drop.drop : drag_drop.no_drop;
  if (c) SetCursor(c);
}

void KX_BROWSE::EndDrag(int x, int y) {
  if (!drag_drop.dragging) return;
  // Cleared before the messages go out, because SendMessage runs the target's handler before it
  // returns.
  drag_drop.dragging = false;
  POINT p{x, y};
  ClientToScreen(list_, &p);
  const HWND target = grid::drop_client_at(p);
  if (!target) return;
  SendMessageA(target, grid::kMsgDrop, grid::kDropPoint, MAKELPARAM(p.x, p.y));
  SendMessageA(target, grid::kMsgDrop, WPARAM(table_ ? table_->area() : 0), LPARAM(drag_drop.record));
}

}  // namespace ui
