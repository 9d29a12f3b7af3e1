/*
 * Wraps edit-control messages and Win32 calls for application windows, and adds key translation,
 * upward rounding and lookups in the current work area. The table functions go through
 * current_table() and test its result for null before use. XOKEYNO and XOEYCOUNT may change the
 * table's order for their count, with a KeepOrder created just before the change.
 */
#include "core/ui/helpers.h"

#include <cmath>
#include <optional>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace ui {

void EDITSETSEL(HWND hEdit, int nStart, int nEnd, bool lScroll) {
  // Win32's form: the start in wParam, the end in lParam; scrolling is a message of its own.
  SendMessageA(hEdit, EM_SETSEL, WPARAM(nStart), LPARAM(nEnd));
  if (lScroll) SendMessageA(hEdit, EM_SCROLLCARET, 0, 0);
}

void EDITREPLACESEL(HWND hEdit, const std::string& cText) {
  // TRUE lets the user undo the replacement.
  SendMessageA(hEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(cText.c_str()));
}

int EDITLINEFROMCHAR(HWND hEdit, int nChar) {
  return int(SendMessageA(hEdit, EM_LINEFROMCHAR, WPARAM(nChar), 0));
}

int CORRECT_KEYSTROKES(int vk, bool num_lock) {
  switch (vk) {
    case VK_MULTIPLY: return '*';
    case VK_SUBTRACT: return '-';
    case VK_ADD: return '+';
    case VK_DIVIDE: return '/';
    default: break;
  }
  if (num_lock) {
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    if (vk == VK_DECIMAL) return '.';
  } else {
    // With Num Lock off the keypad sends navigation keys; Home, End and the arrows fall through
    // unchanged so that they still move.
    if (vk == VK_INSERT) return '0';
    if (vk == VK_DELETE) return '.';
  }
  return vk;
}

// The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is held
// down.
int CORRECT_KEYSTROKES(int vk) { return CORRECT_KEYSTROKES(vk, (GetKeyState(VK_NUMLOCK) & 1) != 0); }

double ROUND6(double v, int decimals, int mode) {
  if (decimals == 0) return std::ceil(v);
  // The result lies above v even when v is already on a half: 2.0 gives 2.5, 2.3 gives 2.5 and 2.5
  // gives 3.0.
  if (decimals == 1 && mode == 1) return std::floor(v) + (v - std::floor(v) < 0.5 ? 0.5 : 1.0);
  // The step: 50 or 10 units of the next decimal place after the kept ones.
  const double unit = std::pow(10.0, -(decimals + 1));
  const double step = (mode == 1 ? 50 : 10) * unit;
  // The 1e-9 keeps binary error from pushing an exact multiple up a step. With 2 decimals and mode
  // 0 the step is 0.01: 1.234 is 123.4 steps, rounded up to 124, hence 1.24.
  const double steps = std::ceil(v / step - 1e-9);
  return std::round(steps * step / unit) * unit;
}

void GRAYED(HWND hDlg, int nId, bool lEnable) { EnableWindow(GetDlgItem(hDlg, nId), lEnable); }

HWND control_by_low_word(HWND hDlg, int nId) {
  if (const HWND exact = GetDlgItem(hDlg, nId)) return exact;
  // GetDlgItem's own walk: the dialog's direct children.
  for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (LOWORD(GetDlgCtrlID(c)) == LOWORD(nId)) return c;
  }
  return nullptr;
}

int GETTEXTHEIGHT(HWND hWnd, const std::string& cText, HFONT hFont) {
  wb::WindowDC dc(hWnd);
  // Declared after dc, so its destructor runs while the device context still exists.
  wb::Selected in_dc(dc.get(), hFont);
  SIZE s{};
  GetTextExtentPoint32A(dc.get(), cText.c_str(), int(cText.size()), &s);
  return s.cy;
}

std::string GETUSERNAME() {
  char name[256] = {};
  DWORD n = sizeof name;
  if (!GetUserNameA(name, &n)) return "";
  return xb::alltrim(std::string(name));
}

HWND KORVANEL_WINDOW() { return XAPPHANDLE; }

namespace {

dbf::Table* current_table() { return data::workspace().table(data::workspace().current_area()); }

}  // namespace

bool SEEK_DATE(const std::string& cKeyPrefix, xb::Date dDate) {
  dbf::Table* t = current_table();
  if (!t) return false;
  // DTOS writes year, month, day, so the keys sort as the dates do and a soft seek lands on the
  // nearest later one.
  return t->seek(xb::Value(cKeyPrefix + xb::dtos(dDate)), true);
}

std::uint32_t XOKEYNO(int nOrder, const std::string&) {
  dbf::Table* t = current_table();
  if (!t || t->eof()) return 0;
  const std::uint32_t recno = t->recno();
  // Setting an order clears its scope: the active one is left as it is.
  std::optional<data::KeepOrder> keep;
  if (nOrder > 0 && nOrder != t->order_number()) {
    keep.emplace(*t);
    t->set_order(nOrder);
  }
  // The engine keeps no key positions: count the steps back to the top of the order.
  t->go_to(recno);
  std::uint32_t position = 1;
  // One step per preceding key: two keys before the record give position 3. The record is restored
  // afterwards, while the requested order is still set.
  for (t->skip(-1); !t->bof(); t->skip(-1)) ++position;
  t->go_to(recno);
  return position;
}

std::uint32_t XOEYCOUNT(int nOrder, const std::string&) {
  dbf::Table* t = current_table();
  if (!t) return 0;
  std::optional<data::KeepOrder> keep;
  if (nOrder > 0 && nOrder != t->order_number()) {
    keep.emplace(*t);
    t->set_order(nOrder);
  }
  return t->key_count();
}

std::string XTRANSFORM(const xb::Value& xValue, const std::string& cPicture) {
  return xb::transform(xValue, cPicture);
}

}  // namespace ui
