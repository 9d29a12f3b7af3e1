// The framework's printer choice.
#pragma once

#include <string>

#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace fw {

// The default printer's name, "" when there is none.
std::string GETDEFAULTPRINTERNAME();
// Fills the combo box with the printers; whether there was one.
bool ALLPRINTERS(HWND hCombo);
// The system's print dialog over the bridge's three lists (print dialog 13, device mode 18,
// device names 3), each filled with the defaults where the caller left an element NIL: the
// owner (element 2 of aDlg when a window, else the frame), flags PD_RETURNDC, pages and copies
// 1, device name "NODEVICENAME", DEVMODE dmSpecVersion 778, sizes 4096. When aNames[2] is a
// text, the first printer whose name contains it is taken (none: "NODEVICENAME"). The lists
// receive the dialog's values; the device context chosen, 0 when cancelled.
HDC GETPRINTERDC(xb::Value& aDlg, xb::Value& aMode, xb::Value& aNames);

}  // namespace fw
