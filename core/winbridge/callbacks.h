// Chains of callbacks behind windows and dialogs: subclassing, passing a message down the
// chain, dialogs whose procedure is a callback, and classes whose behaviour comes later.
//
// A callback is called with (hwnd, nMsg, wParam, lParam) as numbers and answers a number; the
// handle and the parameters keep the target's width (types.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

// Appends {bHandler, xFilter} to the window's chain and returns the index to hand to
// CALLWINDOWPROC. xFilter: a number means every message, an array exactly its messages.
std::int32_t SUBCLASSWINDOW(Handle hwnd, const xb::Value& bHandler, const xb::Value& xFilter);
// Continues hwnd's chain downward from entry nIndex; 0 when nothing takes the message.
MsgLong CALLWINDOWPROC(std::int32_t nIndex, Handle hwnd, std::uint32_t nMsg, MsgWord wParam,
                       MsgLong lParam);

// Modeless dialog from a resource template (name or numeric id); 0 on failure. The callback
// sees WM_INITDIALOG once, with wParam and lParam 0, after the window exists.
Handle CREATEDIALOGEX(Handle hInst, const xb::Value& xTemplate, Handle hParent,
                      const xb::Value& bHandler);
// The same from an in-memory extended dialog template; hInst defaults to the program.
Handle WDCREATEDIALOGINDIRECT(const xb::Value& hInst, const std::string& cTemplate,
                              Handle hParent, const xb::Value& bHandler);
// The same from a template at a memory address.
Handle CREATEDIALOGINDIRECT(const xb::Value& hInst, Handle nTemplateAddress,
                            Handle hParent, const xb::Value& bHandler);
// Modal dialog from a resource template; the value given to ENDDIALOG, -1 when it failed.
MsgLong DIALOGBOX(const xb::Value& hInst, const xb::Value& xTemplate, Handle hParent,
                       const xb::Value& bHandler);
// Modal dialog from an in-memory template.
MsgLong DIALOGBOXINDIRECT(const xb::Value& hInst, const std::string& cTemplate,
                               Handle hParent, const xb::Value& bHandler);

// A window class with the plain default procedure (behaviour comes by subclassing).
struct ClassArgs {
  std::string name{};          // the class name windows are created with
  std::uint32_t style = 0;     // CS_* flags
  Handle instance = 0;         // the module that owns the class
  Handle icon = 0;             // 0 for none
  Handle cursor = 0;           // 0 for none
  xb::Value brush{};           // a number is the background brush; anything else, none
  xb::Value menu{};            // a number is a menu id, a text a menu name; anything else, none
  std::int32_t class_extra = 0;   // extra bytes of the class
  std::int32_t window_extra = 0;  // extra bytes of each window
};
// .T. when the class was registered.
bool register_class(const ClassArgs& args);

// The fields of ClassArgs; x7 to x9 are not used.
bool REGISTERCLASS(std::uint32_t nStyle, Handle hInst, Handle hIcon, Handle hCursor,
                   const xb::Value& nBrush, const std::string& cClassName, const xb::Value& x7,
                   const xb::Value& x8, const xb::Value& x9, std::int32_t nClsExtra,
                   std::int32_t nWndExtra, const xb::Value& xMenu);

// wParam and lParam of the last message that reached a chain or a callback dialog.
MsgWord GETLASTWPARAM();
MsgLong GETLASTLPARAM();

// The system's default procedures, for the end of a callback.
MsgLong DEFWINDOWPROC(Handle hwnd, std::uint32_t nMsg, MsgWord wParam, MsgLong lParam);
MsgLong DEFFRAMEPROC(Handle hwndFrame, Handle hwndMDIClient, std::uint32_t nMsg, MsgWord wParam,
                     MsgLong lParam);
// The second argument is not used (so the arguments line up with DEFFRAMEPROC).
MsgLong DEFMDICHILDPROC(Handle hwnd, const xb::Value& xIgnored, std::uint32_t nMsg,
                        MsgWord wParam, MsgLong lParam);
bool ENDDIALOG(Handle hDlg, MsgLong nResult);
bool DESTROYWINDOW(Handle hwnd);

}  // namespace wb
