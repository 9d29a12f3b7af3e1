/*
 * Replaces texts of dialogs, menus and controls with strings from a resource module. INITLANGUAGE
 * loads the mapping text once into shared state, and language_block searches that text on each
 * request, so before the load it finds no entries. SETCAPTIONTEXT and LOAD_L_MENU turn the pairs
 * found into strings through module_string, while SETCHILDTEXT takes its pairs and module from the
 * caller.
 */
#include "core/framework/language.h"

#include <cstdlib>
#include <fstream>

#include "core/framework/app.h"
#include "core/framework/app_settings.h"
#include "core/framework/dialog.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/text.h"

namespace fw {

namespace {

int language_number = 0;
bool language_read = false;
std::string language_text;

std::string module_string(HMODULE module, int id) {
  char buffer[1024];
  // A null module must not reach LoadStringA, which would then search the program's own resources;
  // it gives "" like a missing string.
  const int n = module ? LoadStringA(module, UINT(id), buffer, sizeof buffer) : 0;
  return std::string(buffer, n > 0 ? std::size_t(n) : 0);
}

HMODULE language_module() { return app_settings().hLanguage; }

// The caption as shown: up to a tab, without "&" and ".".
std::string clean_caption(const std::string& text) {
  std::string out;
  // For example "&Open...\tCtrl+O" becomes "Open".
  for (char c : text.substr(0, text.find('\t'))) {
    if (c != '&' && c != '.') out.push_back(c);
  }
  return out;
}

void set_item_text(HMENU menu, UINT item, bool by_position, const std::string& text) {
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof mi;
  // Only the text is marked as valid, so the item keeps its id, state and submenu.
  mi.fMask = MIIM_STRING;
  mi.dwTypeData = const_cast<char*>(text.c_str());
  SetMenuItemInfoA(menu, item, by_position, &mi);
}

}  // namespace

void INITLANGUAGE(const std::string& cPath, int nLanguage) {
  language_number = nLanguage;
  // The number above changes on every call, but a later cPath is ignored, even when the first read
  // found no file.
  if (language_read) return;
  language_read = true;
  std::ifstream in(cPath + "DLGDEFS.INT", std::ios::binary);
  std::string text(64000, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // Cuts the buffer to the bytes really read; a file that did not open leaves it empty.
  text.resize(std::size_t(in.gcount()));
  language_text = xb::alltrim(text);
}

int GETLANGUAGE() { return language_number; }

std::vector<std::pair<int, int>> language_block(const std::string& cName) {
  std::vector<std::pair<int, int>> entries;
  const std::string head = cName + "\t";
  std::size_t at = 0;
  // The name must start a line or the text, not end another name.
  while ((at = language_text.find(head, at)) != std::string::npos && at > 0 && language_text[at - 1] != '\n') ++at;
  if (at == std::string::npos) return entries;
  // Without an end mark the block runs to the end of the text.
  const std::size_t end = language_text.find("\t}", at + head.size());
  const std::string block = language_text.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
  std::size_t from = 0;
  while (from < block.size()) {
    const std::size_t tab = block.find('\t', from);
    const std::string entry = block.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
    const auto comma = entry.find(',');
    // atoi stops at the comma, so "12,340" gives {12, 340}; an entry without a comma is skipped.
    if (comma != std::string::npos) entries.emplace_back(std::atoi(entry.c_str()), std::atoi(entry.c_str() + comma + 1));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  return entries;
}

int SETCAPTIONTEXT(HWND hWnd, UINT nMenuId, QZ_WDIALOG* oDlg, bool lNoName, const std::string& cName) {
  std::string caption;
  if (nMenuId && oApp) {
    char text[256] = {};
    HWND frame = oApp->hMasterWnd ? oApp->hMasterWnd : oApp->hwnd;
    GetMenuStringA(GetMenu(frame), nMenuId, text, sizeof text, MF_BYCOMMAND);
    caption = text;
  } else {
    caption = wb::window_text(hWnd);
  }
  if (HMODULE module = language_module()) {
    // The dialog's name serves as the key here, so this lookup has to come before the name is
    // replaced by the caption below.
    const std::string name = (lNoName ? "BLINTEP " : "") + xb::upper(cName.empty() && oDlg ? oDlg->cDlgName : cName);
    for (const auto& [id, string_id] : language_block(name)) {
      const std::string text = module_string(module, string_id);
      if (id == 99999) {
        if (nMenuId == 0) caption = text;
      } else if (HWND control = GetDlgItem(hWnd, id)) {
        SetWindowTextA(control, text.c_str());
      }
    }
  }
  const std::string shown = clean_caption(caption);
  if (!lNoName && oDlg) oDlg->cDlgName = shown;
  if (shown.empty()) return 0;
  SetWindowTextA(hWnd, shown.c_str());
  return 1;
}

HMENU LOAD_L_MENU(HINSTANCE hInst, const std::string& cMenu) {
  HMENU menu = LoadMenuA(hInst, cMenu.c_str());
  if (!menu) return nullptr;
  if (HMODULE module = language_module()) {
    for (const auto& [id, string_id] : language_block(xb::upper(cMenu))) {
      const std::string text = module_string(module, string_id);
      // Entries count popups from 1 but Windows counts positions from 0, so id 3 renames the item
      // at position 2.
      if (id < 50) set_item_text(menu, UINT(id - 1), true, text);
      else set_item_text(menu, UINT(id), false, text);
    }
  }
  if (xb::upper(cMenu).rfind("MENU_", 0) == 0) {
    const int last = GetMenuItemCount(menu) - 1;
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_FTYPE;
    // The count is 0 for an empty menu and -1 on failure, so last is negative in both cases. The
    // type is read first so that its other flags survive the write.
    if (last >= 0 && GetMenuItemInfoA(menu, UINT(last), TRUE, &mi)) {
      mi.fType |= MFT_RIGHTJUSTIFY;
      SetMenuItemInfoA(menu, UINT(last), TRUE, &mi);
    }
  }
  return menu;
}

void SETCHILDTEXT(HWND hDlg, const std::vector<std::pair<int, int>>& aIds, HMODULE hModule) {
  for (const auto& [id, string_id] : aIds) {
    // Ids without a control in hDlg are skipped, but a string that cannot be loaded empties the
    // control's text.
    if (HWND control = GetDlgItem(hDlg, id)) SetWindowTextA(control, module_string(hModule, string_id).c_str());
  }
}

}  // namespace fw
