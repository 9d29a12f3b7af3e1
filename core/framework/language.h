// The language module's texts for dialogs and menus. The language file "DLGDEFS.INT" holds,
// per dialog or menu, a block: the name, a tab, entries "control id,string id" separated by
// tabs, and a tab and "}" at the end; the strings come from the language module
// (hLanguage of the application settings).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windows.h"

namespace fw {

class QZ_WDIALOG;

// The language number; the first call also reads cPath + "DLGDEFS.INT" (up to 64 000 bytes).
void INITLANGUAGE(const std::string& cPath, int nLanguage);
// The number given to INITLANGUAGE, 0 before.
int GETLANGUAGE();
// The entries {control id, string id} of the named block of the language file.
std::vector<std::pair<int, int>> language_block(const std::string& cName);

// The caption of hWnd: the text of menu item nMenuId of the frame's menu, else the window's
// own. With a language module the block of the dialog's name (cName when given; with lNoName
// "BLINTEP " in front) sets the listed controls' texts, id 99999 the caption (when nMenuId
// is 0). Unless lNoName the dialog takes the caption as its name. The caption is set without
// "&" and "." and up to a tab; 0 for an empty caption, else 1.
int SETCAPTIONTEXT(HWND hWnd, UINT nMenuId, QZ_WDIALOG* oDlg, bool lNoName = false, const std::string& cName = "");
// The menu cMenu of hInst; with a language module its popups (entries below 50: their position
// from 1) and items are renamed from the menu's block. A menu named "MENU_..." has its last
// popup at the right.
HMENU LOAD_L_MENU(HINSTANCE hInst, const std::string& cMenu);
// Sets each control's text to the string of hModule given with it.
void SETCHILDTEXT(HWND hDlg, const std::vector<std::pair<int, int>>& aIds, HMODULE hModule);

}  // namespace fw
