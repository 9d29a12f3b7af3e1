// The mouse wheel for the framework's message loops: a WM_MOUSEWHEEL taken out of the queue is
// turned into the scrolling of the list, edit or scroll bar under the cursor, so that the
// wheel works on controls without the focus.
#pragma once

#include "platform/win32/windows.h"

namespace fw {

// Serves one WM_MOUSEWHEEL at the cursor's place it carries in lParam. Only lists, scroll bars, edits, combo
// boxes and the preview whose window (or its parent's parent) is the active one are served.
// The grid window that was sent a scroll when the control is a grid's list (its text is "B",
// a tab, the grid's window, a tab and the scroll's lParam), else 0; the caller ends that
// scroll with SB_ENDSCROLL at the next timer message.
HWND WHEELMESSAGE(const MSG& aMsg, int nProbeOffset = 25);

}  // namespace fw
