// Native menus, and resource strings with one parameter filled in.
// Members without a note are the Win32 call of the same name: handles and colours as numbers,
// BOOL results as logicals.
#pragma once

#include <cstdint>
#include <string>

#include "core/winbridge/types.h"
#include "platform/xbase/value.h"

namespace wb {

Handle CREATE_MENUE();
Handle CREATEPOPUPMENU();
Handle LOAD_MENU(Handle hInst, const xb::Value& cName);
bool DESTR_MENU(Handle hMenu);
bool SET_MENU(Handle hwnd, Handle hMenu);
Handle GET_MENU(Handle hwnd);
Handle GETSUB_MENU(Handle hMenu, std::int32_t nPos);
std::int32_t GETMITEMCOUNT(Handle hMenu);
bool APPEND_MENU(Handle hMenu, std::uint32_t nFlags, Handle nIdOrSubmenu, const xb::Value& cText);
std::int32_t MODIFY_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags,
                         Handle nNewIdOrSubmenu, const xb::Value& cText);
bool REMOVE_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
std::int32_t ENABLE_MENUITEM(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
std::int32_t CHECK_MENU(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
std::int32_t GET_MENUSTATE(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
// "" for an item without text (a separator).
std::string GETMENU_STRING(Handle hMenu, std::uint32_t nItem, std::uint32_t nFlags);
// The item is always named by its position.
std::int32_t HILI_MENITEM(Handle hwnd, Handle hMenu, std::uint32_t nPos, std::uint32_t nFlags);
// aRect, when an array, is the area where a click does not close the menu.
std::int32_t TRACK_POPMENU(Handle hMenu, std::uint32_t nFlags, std::int32_t x, std::int32_t y,
                           std::int32_t nReserved, Handle hwnd, const xb::Value& aRect = xb::Value());
// String nId of hInst with xParam (a text or a number) filled into its one placeholder;
// "String at ID <id> could not be found!" when missing. At most 255 characters.
std::string LOADPARAMSTRING(Handle hInst, std::uint32_t nId, const xb::Value& xParam = xb::Value());

}  // namespace wb
