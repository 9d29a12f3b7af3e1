// Small helpers of the application windows: edit selections, keypad keys, rounding up,
// enabling controls, measuring text, date seeks and key positions in the current work area.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"

namespace ui {

class WDIALOG;

// Selects nStart to nEnd (0-based) in an edit; with lScroll the caret is scrolled into view.
void EDITSETSEL(HWND hEdit, int nStart, int nEnd, bool lScroll = true);
void EDITREPLACESEL(HWND hEdit, const std::string& cText);
int EDITLINEFROMCHAR(HWND hEdit, int nChar);
// Keypad keys as the characters they type (with Num Lock on the digits, off only 0 and "."
// from Insert and Delete); other keys unchanged.
int CORRECT_KEYSTROKES(int nVirtKey, bool num_lock);
int CORRECT_KEYSTROKES(int nVirtKey);
// Rounds up: 0 decimals to the next whole number; 1 decimal and mode 1 to the next half;
// otherwise to the next multiple of 50 (mode 1) or 10 units of the (nDecimals + 1)-th place.
double ROUND6(double nValue, int nDecimals, int nMode = 0);
// Enables or disables control nId of the dialog.
void GRAYED(HWND hDlg, int nId, bool lEnable);
// The dialog's control of the id, found by the id's low word: a template keeps ids in 16 bits,
// and the system hands the id of -51 back either as that word (0xFFCD) or sign-extended (-51),
// so that GetDlgItem finds the control by one of the two only. Null when no control has it.
HWND control_by_low_word(HWND hDlg, int nId);
// Height in pixels of the text on the window's device context, in hFont when given.
int GETTEXTHEIGHT(HWND hWnd, const std::string& cText, HFONT hFont = nullptr);
// The Windows logon name, trimmed.
std::string GETUSERNAME();
HWND KORVANEL_WINDOW();

// Soft seek of cKeyPrefix + the date as DTOS writes it in the current work area's order
// (positions on the first key at or after it); FOUND().
bool SEEK_DATE(const std::string& cKeyPrefix, xb::Date dDate);
// Logical position (1-based) of the current record among the keys of order nOrder (0: the
// active one), within its scope; 0 without a table in the current area or at the end of file.
// The order bag is the table's structural index, so cBag is not read.
std::uint32_t XOKEYNO(int nOrder = 0, const std::string& cBag = "");
// Number of keys of order nOrder (0: the active one); 0 without a table in the current area.
std::uint32_t XOEYCOUNT(int nOrder = 0, const std::string& cBag = "");
// The value laid out by the picture (TRANSFORM).
std::string XTRANSFORM(const xb::Value& xValue, const std::string& cPicture);

}  // namespace ui
