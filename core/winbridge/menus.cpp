/*
 * Lets callers that know menus only as numbers build, change, query and show native menus. The
 * menu calls keep no state here: each turns its numbers into handles, makes one Win32 call and
 * hands the result back. Resource strings take a longer path: LOADPARAMSTRING loads the text,
 * fill_parameter works through its placeholders when a text or number was given, and the result is
 * cut to its maximum length.
 */
#include "core/winbridge/menus.h"

#include <cctype>
#include <cstdio>

#include "core/winbridge/window_internal.h"

namespace wb {

using namespace detail;

namespace {
HMENU menu(Handle h) { return as<HMENU>(h); }

// Fills the placeholders of a resource text with the one parameter. Done here rather than by
// wsprintfA, which would read a text's address from a number (or the other way round) when the
// text and the parameter disagree: a number for "%s" shows as its digits, a text for "%d" as
// 0, and placeholders past the first get nothing.
std::string fill_parameter(const std::string& format, const xb::Value& param) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A doubled percent sign stands for itself and does not use up the parameter: "100%% %s" with
    // "ok" gives "100% ok".
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[-#0][width][.precision][l|h]type
    std::size_t j = i + 1;
    std::string flags;
    while (j < format.size() && std::string("-#0").find(format[j]) != std::string::npos) flags += format[j++];
    std::string width;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) width += format[j++];
    std::string precision;
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) precision += format[j++];
    }
    while (j < format.size() && (format[j] == 'l' || format[j] == 'h')) ++j;
    // A placeholder cut off by the end of the text is dropped, and what came before it is kept:
    // "50%" gives "50".
    if (j >= format.size()) break;
    const char type = format[j];
    i = j;
    // The l or h is left out because the values below are passed as plain int or unsigned, and a
    // length that disagrees would make snprintf misread them. "%-5ld" becomes "%-5" here and
    // "%-5d" below.
    const std::string spec = "%" + flags + width + (precision.empty() ? "" : "." + precision);
    // Bounds each filled placeholder: snprintf cuts a long text or a huge width to 299 characters
    // and a zero byte.
    char piece[300];
    const xb::Value none;
    const xb::Value& v = used ? none : param;
    used = true;
    switch (type) {
      case 's': case 'S': {
        const std::string text = v.is_text() ? v.text() : v.is_number() ? std::to_string(to_int32(v)) : "";
        std::snprintf(piece, sizeof piece, (spec + "s").c_str(), text.c_str());
        break;
      }
      case 'c': case 'C':
        std::snprintf(piece, sizeof piece, (spec + "c").c_str(),
                      v.is_text() ? (v.text().empty() ? 0 : v.text()[0]) : char(to_int32(v)));
        break;
      case 'd': case 'i':
        std::snprintf(piece, sizeof piece, (spec + "d").c_str(), int(to_int32(v)));
        break;
      case 'u': case 'x': case 'X':
        // The type letter is passed on as found, so x and X keep their own case of hex digits.
        std::snprintf(piece, sizeof piece, (spec + type).c_str(), unsigned(to_uint32(v)));
        break;
      default:
        // An unsupported type adds nothing, yet it has already used up the parameter.
        piece[0] = '\0';
        break;
    }
    out += piece;
  }
  return out;
}
}  // namespace

Handle CREATE_MENUE() { return handle(CreateMenu()); }
Handle CREATEPOPUPMENU() { return handle(CreatePopupMenu()); }
Handle LOAD_MENU(Handle hInst, const xb::Value& cName) {
  return handle(LoadMenuA(as<HINSTANCE>(hInst), resource_name(cName)));
}
bool DESTR_MENU(Handle hMenu) { return DestroyMenu(menu(hMenu)) != FALSE; }
bool SET_MENU(Handle h, Handle hMenu) { return SetMenu(hwnd(h), menu(hMenu)) != FALSE; }
Handle GET_MENU(Handle h) { return handle(GetMenu(hwnd(h))); }
Handle GETSUB_MENU(Handle hMenu, std::int32_t nPos) { return handle(GetSubMenu(menu(hMenu), nPos)); }
std::int32_t GETMITEMCOUNT(Handle hMenu) { return GetMenuItemCount(menu(hMenu)); }
bool APPEND_MENU(Handle hMenu, std::uint32_t nFlags, Handle nIdOrSubmenu, const xb::Value& cText) {
  // The third argument goes through at full width, since with MF_POPUP it is a submenu's handle
  // and not an item id.
  return AppendMenuA(menu(hMenu), nFlags, nIdOrSubmenu, opt_text(cText)) != FALSE;
}
std::int32_t MODIFY_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags,
                         Handle nNewIdOrSubmenu, const xb::Value& cText) {
  return ModifyMenuA(menu(hMenu), nItem, nFlags, nNewIdOrSubmenu, opt_text(cText)) ? 1 : 0;
}
bool REMOVE_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
  return RemoveMenu(menu(hMenu), nItem, nFlags) != FALSE;
}
std::int32_t ENABLE_MENUITEM(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
  return EnableMenuItem(menu(hMenu), nItem, nFlags);
}
std::int32_t CHECK_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
  // Win32 reports a missing item as 0xFFFFFFFF, which the cast turns into -1.
  return std::int32_t(CheckMenuItem(menu(hMenu), nItem, nFlags));
}
std::int32_t GET_MENUSTATE(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
  return std::int32_t(GetMenuState(menu(hMenu), nItem, nFlags));
}
std::string GETMENU_STRING(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags) {
  // One byte goes to the closing zero, so at most 254 characters come back.
  char text[255];
  const int n = GetMenuStringA(menu(hMenu), nItem, text, sizeof text, nFlags);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}
std::int32_t HILI_MENITEM(Handle h, Handle hMenu, std::uint32_t nPos, std::uint32_t nFlags) {
  // MF_BYCOMMAND is 0, so adding MF_BYPOSITION overrides it.
  return HiliteMenuItem(hwnd(h), menu(hMenu), nPos, nFlags | MF_BYPOSITION);
}
std::int32_t TRACK_POPMENU(Handle hMenu, std::uint32_t nFlags, std::int32_t x, std::int32_t y,
                           std::int32_t nReserved, Handle h, const xb::Value& aRect) {
  const RECT r = rect_of(aRect);
  // Not reduced to a logical: with TPM_RETURNCMD the result is the id of the chosen item.
  return TrackPopupMenu(menu(hMenu), nFlags, x, y, nReserved, hwnd(h), aRect.is_array() ? &r : nullptr);
}

std::string LOADPARAMSTRING(Handle hInst, std::uint32_t nId, const xb::Value& xParam) {
  char text[255];
  const int n = LoadStringA(as<HINSTANCE>(hInst), nId, text, sizeof text);
  std::string result;
  // An empty string resource also loads with length 0 and so gives this message too.
  if (n <= 0) {
    result = "String at ID " + std::to_string(nId) + " could not be found!";
  } else if (xParam.is_text() || xParam.is_number()) {
    result = fill_parameter(std::string(text, std::size_t(n)), xParam);
  } else {
    result.assign(text, std::size_t(n));
  }
  // The loaded text has at most 254 characters, so only a filled-in parameter can make this cut
  // necessary.
  if (result.size() > 255) result.resize(255);
  return result;
}

}  // namespace wb
