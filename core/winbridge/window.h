// Window, message, dialog-item, input, timer and resource wrappers.
//
// Handles are 32-bit numbers (0 = none), BOOL results logicals. Rectangles are arrays
// {left, top, right, bottom}, points {x, y}, messages {hwnd, message, wParam, lParam, time, x, y}.
// A text argument that is not a string passes no text.
// Members without a note are the Win32 call of the same name: handles and colours as numbers,
// BOOL results as logicals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// The elements (1-based) of the rectangle, point and message arrays above.
enum class RectField : std::size_t { Left = 1, Top, Right, Bottom };
enum class PointField : std::size_t { X = 1, Y };
enum class MsgField : std::size_t { Hwnd = 1, Message, WParam, LParam, Time, X, Y };
constexpr std::size_t kMsgFields = 7;

// Message passing. wParam and lParam: a number as it is, a text as the address of a private
// zero-terminated copy, a logical as 1 or 0. Passed with wb::ref(), a text goes as a buffer
// holding it that is large enough for what the message may write (WM_GETTEXT's count, a list
// item's length, else 64456 bytes), a number or logical as the address of a 32-bit integer, and
// the value comes back into the variable after the call, a text up to its first zero byte.
MsgLong SENDMESSAGE(Handle hwnd, std::uint32_t nMsg, const Param& xWParam, const Param& xLParam);
// The same for a dialog item; a text passed by value goes only up to its first zero byte.
MsgLong SENDDLGITEMMESSAGE(Handle hDlg, std::int32_t nId, std::uint32_t nMsg,
                           const Param& xWParam, const Param& xLParam);
bool POSTMESSAGE(Handle hwnd, std::uint32_t nMsg, MsgWord wParam, MsgLong lParam);
// Sends WM_COPYDATA with the text and its terminating zero.
void COPYDATA(Handle hwndSender, Handle hwndTarget, const std::string& cText);
std::uint32_t REGISTERWINDOWMESSAGE(const std::string& cName);

// Message loop. The message array is filled (made or grown to 7 elements when needed).
bool GETMESSAGE(xb::Value& aMsg, Handle hwnd, std::uint32_t nFilterMin, std::uint32_t nFilterMax);
bool PEEKMESSAGE(xb::Value& aMsg, Handle hwnd, std::uint32_t nFilterMin, std::uint32_t nFilterMax,
                 std::uint32_t nRemove);
bool TRANSLATEMESSAGE(const xb::Value& aMsg);
MsgLong DISPATCHMESSAGE(const xb::Value& aMsg);
bool ISDIALOGMESSAGE(Handle hDlg, const xb::Value& aMsg);
std::int32_t TRANSLATEACCELERATOR(Handle hwnd, Handle hAccel, const xb::Value& aMsg);
bool WAITMESSAGE();
void POSTQUITMESSAGE(std::int32_t nExitCode);
// -1 above 120; else asks for nSize, then 8 fewer while that fails; 1 when one call worked.
std::int32_t SET_MESSAGEQUEUE(std::int32_t nSize);

// Windows.
// What a new window is made of.
struct WindowCreateArgs {
  std::uint32_t ex_style = 0;   // WS_EX_* flags
  xb::Value class_name{};       // the class: its name, or a number for an atom
  xb::Value title{};            // the window text; anything but a text gives none
  std::uint32_t style = 0;      // WS_* flags
  std::int32_t x = 0;           // position and size, in the parent's client coordinates for a
  std::int32_t y = 0;           // child; CW_USEDEFAULT where the system may choose
  std::int32_t width = 0;
  std::int32_t height = 0;
  Handle parent = 0;            // parent or owner; 0 for none
  Handle menu = 0;              // the menu, or a child window's id
  Handle instance = 0;          // the module the class belongs to
  Handle param = 0;             // handed to WM_NCCREATE and WM_CREATE as the creation parameter
};
// Creates the window; 0 on failure. The last-error value is what the system left.
Handle create_window(const WindowCreateArgs& args);

// The fields of WindowCreateArgs in order; the last-error value is cleared first.
Handle CREATEWINDOWEX(std::uint32_t nExStyle, const xb::Value& cClass, const xb::Value& cTitle,
                      std::uint32_t nStyle, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                      std::int32_t nHeight, Handle hParent, Handle hMenu, Handle hInst,
                      Handle nParam);
// The same, but the last-error value is left alone.
Handle CREWINEX(std::uint32_t nExStyle, const xb::Value& cClass, const xb::Value& cTitle,
                std::uint32_t nStyle, std::int32_t x, std::int32_t y, std::int32_t nWidth,
                std::int32_t nHeight, Handle hParent, Handle hMenu, Handle hInst,
                Handle nParam);
// CREATEWINDOWEX without extended style and creation parameter.
Handle CREATEWINDOW(const xb::Value& cClass, const xb::Value& cTitle, std::uint32_t nStyle,
                    std::int32_t x, std::int32_t y, std::int32_t nWidth, std::int32_t nHeight,
                    Handle hParent, Handle hMenu, Handle hInst);
bool UNREGISTERCLASS(const xb::Value& cClass, Handle hInst);
bool SHOWWINDOW(Handle hwnd, std::int32_t nCmdShow);
// .T. when the window was disabled before.
bool ENABLEWINDOW(Handle hwnd, bool lEnable);
bool ISWINDOW(Handle hwnd);
bool ISWINDOWVISIBLE(Handle hwnd);
bool ISWINDOWENABLED(Handle hwnd);
bool ISICONIC(Handle hwnd);
bool OPENICON(Handle hwnd);
bool UPDATEWINDOW(Handle hwnd);
bool BRINGWINDOWTOTOP(Handle hwnd);
bool SETFOREGROUNDWINDOW(Handle hwnd);
// The rectangle by its address (0 = none).
bool REDRAWWINDOW(Handle hwnd, Handle nRectAddress, Handle hRgn, std::uint32_t nFlags);
// nAlpha: a whole number, or a one-character text for its character code.
std::int32_t SETLAYEREDWINDOWATTRIBUTES(Handle hwnd, std::uint32_t nColorKey, const xb::Value& nAlpha,
                                        std::uint32_t nFlags);
Handle GETWINDOW(Handle hwnd, std::uint32_t nCmd);
Handle GETPARENT(Handle hwnd);
Handle GETDESKTOPWINDOW();
Handle GETACTIVEWINDOW();
Handle GETACTWIN();
Handle GETFOCUS();
// The window that had the focus.
Handle SETFOCUS(Handle hwnd);
Handle FINDWINDOW(const xb::Value& cClass, const xb::Value& cTitle);
Handle WINDOWFROMPOINT(const xb::Value& aPoint);
std::string GETWINDOWTEXT(Handle hwnd);
bool SETWINDOWTEXT(Handle hwnd, const xb::Value& cText);
std::string GETCLASSNAME(Handle hwnd);
MsgLong GETWINDOWLONG(Handle hwnd, std::int32_t nIndex);
MsgLong SETWINDOWLONG(Handle hwnd, std::int32_t nIndex, MsgLong nValue);
MsgLong SET_CLLONG(Handle hwnd, std::int32_t nIndex, MsgLong nValue);

// Dialog items.
Handle GETDLGITEM(Handle hDlg, std::int32_t nId);
// With the short-id switch on, an id with bit 15 set comes back as id - 65536.
std::int32_t GETDLGCTRLID(Handle hwnd);
void SETSHORTIDS(bool lOn);
bool SETDLGITEMTEXT(Handle hDlg, std::int32_t nId, const xb::Value& cText);
std::string GETDLGITMTEXT(Handle hDlg, std::int32_t nId);
bool CHECKRADIOBUTTON(Handle hDlg, std::int32_t nFirstId, std::int32_t nLastId, std::int32_t nCheckId);
Handle GETNEXTDLGTABITEM(Handle hDlg, Handle hCtl, bool lPrevious);
// {nStart, nEnd} of an edit control's selection.
xb::Value EM_GETSEL(Handle hEdit);

// Rectangles, points, input, scrolling, timers.
xb::Value GETCLIENTRECT(Handle hwnd);
xb::Value GETWINDOWRECT(Handle hwnd);
bool CLIENTTOSCREEN(Handle hwnd, const xb::Value& aPoint);
bool SCREENTOCLIENT(Handle hwnd, const xb::Value& aPoint);
// NIL instead of a rectangle means the whole client area.
bool INVALIDATERECT(Handle hwnd, const xb::Value& aRect = xb::Value(), bool lErase = true);
bool VALIDATERECT(Handle hwnd, const xb::Value& aRect = xb::Value());
void GETCURPOS(const xb::Value& aPoint);
Handle SETCAPTURE(Handle hwnd);
bool RELEASECAPTURE();
std::int32_t GETKEYSTATE(std::int32_t nVirtKey);
Handle SET_CURSOR(Handle hCursor);
std::int32_t SETSCROLLPOS(Handle hwnd, std::int32_t nBar, std::int32_t nPos, bool lRedraw);
std::int32_t GETSCROLLPOS(Handle hwnd, std::int32_t nBar);
bool SETSCROLLRANGE(Handle hwnd, std::int32_t nBar, std::int32_t nMin, std::int32_t nMax, bool lRedraw);
void GETSCROLLRANGE(Handle hwnd, std::int32_t nBar, xb::Value& nMin, xb::Value& nMax);
// 0 as the procedure address means WM_TIMER messages to the window.
Handle SETTIMER(Handle hwnd, Handle nId, std::uint32_t nMilliseconds, Handle nTimerProcAddress);
bool KILLTIMER(Handle hwnd, Handle nId);
std::int32_t GETSYSTEMMETRICS(std::int32_t nIndex);
std::uint32_t GETSYSCOLOR(std::int32_t nIndex);
bool MESSAGEBEEP(std::uint32_t nType);
bool WINHELP(Handle hwnd, const xb::Value& cHelpFile, std::uint32_t nCommand, Handle nData);

// Resources. A name is a number (an integer id) or a text.
Handle _GETINSTANCE();
Handle FINDRESOURCE(Handle hInst, const xb::Value& xName, const xb::Value& xType);
Handle LOADRESOURCE(Handle hInst, Handle hResInfo);
Handle LOCKRESOURCE(Handle hResData);
bool FREERESOURCE(Handle hResData);
std::string LOADSTRING(Handle hInst, std::uint32_t nId);
// A system icon or cursor when hInst is NIL.
Handle LOADICON(const xb::Value& hInst, const xb::Value& xName);
Handle LOADCURSOR(const xb::Value& hInst, const xb::Value& xName);
// The program's own module when hInst is not a number.
Handle LOADBITMAP(const xb::Value& hInst, const xb::Value& xName);
bool DRAWICON(Handle hDC, std::int32_t x, std::int32_t y, Handle hIcon);
bool DESTROYICON(Handle hIcon);
bool DESTROYCURSOR(Handle hCursor);

// Text-screen size of the original runtime.
inline std::int32_t MAXROW() { return 25; }
inline std::int32_t MAXCOL() { return 80; }
// Shows the value in a message box titled with the program's file name; answers 1.
std::int32_t ALERT(const xb::Value& xValue);
inline xb::Value NTXPOS() { return xb::Value(); }

}  // namespace wb
