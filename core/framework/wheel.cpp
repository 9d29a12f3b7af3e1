/*
 * Turns one wheel message into scrolling of the control it concerns. A chain of window lookups
 * picks the control, which is passed over unless its class is on a short list and its dialog is
 * active. It is then moved by means its class understands: a line scroll for an edit, a posted
 * WM_VSCROLL for the grid named in a list's text, posted arrow keys otherwise.
 */
#include "core/framework/wheel.h"

#include <cstdlib>
#include <string>

#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

bool is_child(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) != 0; }

// The control's dialog is active, or it sits one level deeper in an active window or in the
// active child of an MDI client.
bool in_active_window(HWND control) {
  HWND parent = GetParent(control);
  if (!parent) return false;
  HWND active = GetActiveWindow();
  if (parent == active) return true;
  HWND grand = GetParent(parent);
  if (!grand) return false;
  if (is_child(parent) && grand == active) return true;
  HWND client = GetParent(grand);
  return client && grand == reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
}

}  // namespace

HWND WHEELMESSAGE(const MSG& aMsg, int nProbeOffset) {
  // The cursor's place when the wheel turned (the message's screen point).
  const POINT cursor{short(LOWORD(aMsg.lParam)), short(HIWORD(aMsg.lParam))};
  // The first look is nProbeOffset pixels to the right, so a cursor just left of a list still
  // reaches it. Unless a LISTBOX is found there, the window under the cursor itself counts.
  HWND w = WindowFromPoint(POINT{cursor.x + nProbeOffset, cursor.y});
  if (xb::upper(wb::class_name(w)) != "LISTBOX") w = WindowFromPoint(cursor);
  if (xb::upper(wb::class_name(w)) == "TIPFENSTER") w = GetFocus();
  const std::string cls = xb::upper(wb::class_name(w));
  if (cls != "LISTBOX" && cls != "SCROLLBAR" && cls != "EDIT" && cls != "COMBOBOX" && cls != "QZ_PREVIEW_CLASS") {
    return nullptr;
  }
  if (!in_active_window(w)) return nullptr;
  // The wheel's turn is signed: a high word of 0xFF88 is -120, a turn backwards, and without the
  // cast to short it would read as forward.
  const bool forward = short(HIWORD(aMsg.wParam)) > 0;
  const bool ctrl = (LOWORD(aMsg.wParam) & MK_CONTROL) != 0;
  if (cls == "EDIT") {
    const int lines = ctrl ? 6 : 2;
    SendMessageA(w, EM_LINESCROLL, 0, forward ? -lines : lines);
    return nullptr;
  }
  if (cls == "LISTBOX" || cls == "SCROLLBAR") {
    const std::string text = wb::window_text(w);
    if (text.size() > 1 && text[0] == 'B' && text[1] == '\t') {
      std::size_t end = 0;
      // end is counted from the start of the handle's text, so 2 is added to index the whole text.
      // With a handle of four characters it goes from 4 to 6, where the second tab is looked for;
      // without that tab the scroll carries 0.
      HWND grid = wb::hwnd_from_text(std::string_view(text).substr(2), &end);
      end += 2;
      const LPARAM l = (end < text.size() && text[end] == '\t') ? LPARAM(std::strtol(text.c_str() + end + 1, nullptr, 10)) : 0;
      PostMessageA(grid, WM_VSCROLL, forward ? SB_LINEUP : SB_LINEDOWN, l);
      return grid;
    }
  }
  const WPARAM key = forward ? VK_UP : VK_DOWN;
  for (int i = 0, n = ctrl ? 3 : 1; i < n; ++i) PostMessageA(w, WM_KEYDOWN, key, 0);
  PostMessageA(w, WM_KEYUP, key, 0);
  return nullptr;
}

}  // namespace fw
