// The framework's small desktop helpers: the system's version, framework objects and their
// windows, the frame's status cell and exit, fonts, keys and drawing objects, the system help.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace fw {

// The NT family (platform id 2); a major version of exactly 5.
bool ISWINNT();
bool ISWIN5X();

// The live window of an object with a member `hwnd`; nullptr for no object, an object without
// that member, or a window that is gone.
template <class T>
HWND GETOBJWINDOW(const T* oObj) {
  if constexpr (requires { oObj->hwnd; }) {
    if (oObj && oObj->hwnd && IsWindow(oObj->hwnd)) return oObj->hwnd;
  }
  return nullptr;
}
template <class T>
bool ISOBJWINDOW(const T* oObj) {
  return GETOBJWINDOW(oObj) != nullptr;
}
// Restores an iconic window, then gives it the focus.
void __SET_FOCUS(HWND hWnd);
// False when the object has a live window (which gets the focus when lFocus); true otherwise.
template <class T>
bool NOWINDOW(const T* oObj, bool lFocus = true) {
  const HWND h = GETOBJWINDOW(oObj);
  if (!h) return true;
  if (lFocus) __SET_FOCUS(h);
  return false;
}

// Cell 1 of the frame's status bar shows cText without an immediate repaint; what it showed is
// kept in the frame's aOldText. Nothing without a frame or bar.
void STATBAR(const std::string& cText);
// Ends the program through its frame: marks the frame ready, lets no further error reach the
// user and posts WM_CLOSE to the frame.
void EXITAPP();
// Leaves the current guarded sequence.
[[noreturn]] void KILLTASK();
// The system help for cFile with the command and its data; false when it could not start.
bool WINHELPONTOP(HWND hWnd, const std::string& cFile, UINT nCmd, ULONG_PTR nData = 0);

// Deletes h when it is a drawing object (pen, brush, font, bitmap, region, palette...).
bool DELETE_OBJECT(HGDIOBJ h);
// Destroys the icon when there is one.
bool DESTROY_ICON(HICON h);
// n times the average character width of the window's font (n 10 when not positive); the last
// window's width is kept, so asking again for it costs no device context.
int GETFIELDWIDTH(HWND hWnd, int n = 10);

// The seven attributes the font dialog edits.
struct FontChoice {
  std::string face;
  int size = 10;  // points
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  COLORREF colour = 0;
};
// The system font dialog over `font`: hWnd after "OK" (font then holds the choice), nullptr
// after cancel (font unchanged).
HWND CHOOSEFONT(HWND hWnd, FontChoice& font);

// Whether the key is down (bit 0x80 of its key state).
bool ISKEYPRESSED(int nKey);
inline bool ISTTASTEGEDRUECKT(int nKey) { return ISKEYPRESSED(nKey); }

}  // namespace fw
