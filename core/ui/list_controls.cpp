/*
 * Keeps two paged stores, item texts and cargos, in step with the items of a Win32 combo or list
 * box. Adding and deleting change the control and both stores together, so that one position finds
 * the text, the cargo and the shown item. Stores and Position() count from 1, the control's
 * messages from 0, hence the n - 1 and at + 1 throughout. The base class sends the message numbers
 * its subclasses supply; while no window exists, the selection lives in nCur alone.
 */
#include "core/ui/list_controls.h"

#include <algorithm>

#include "core/data/tables.h"
#include "core/ui/subclass.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui {

std::optional<std::string> ItemListControl::CurItem() const {
  const int n = Position();
  if (n < 1 || n > LastRec()) return std::nullopt;
  return aItems.GET(std::size_t(n)).text();
}

xb::Value ItemListControl::CurCargo() const {
  const int n = Position();
  if (n < 1 || n > LastRec()) return {};
  return cargos_.GET(std::size_t(n));
}

void ItemListControl::_CurCargo(const xb::Value& x) {
  const int n = Position();
  if (n >= 1 && n <= LastRec()) cargos_.PUT(std::size_t(n), x);
}

int ItemListControl::Position() const {
  if (!hWnd) return nCur + 1;
  // The control answers -1 without a selection, which becomes 0.
  return int(SendMessageA(hWnd, msg_getcursel(), 0, 0)) + 1;
}

std::vector<xb::Value> ItemListControl::GET_CARGOS() const {
  std::vector<xb::Value> all;
  for (std::size_t i = 1; i <= cargos_.BLEN(); ++i) all.push_back(cargos_.GET(i));
  return all;
}

void ItemListControl::_CurItem(const std::string& cText) {
  const int n = Position();
  if (n < 1 || n > LastRec()) return;
  replace_text(n, cText);
  // Deleting the item took its selection away, so it is set again.
  SendMessageA(hWnd, msg_setcursel(), WPARAM(n - 1), 0);
}

// Only the text is exchanged: the insert message puts it at the given index even in a sorting
// control, so the cargo at n stays with its item.
void ItemListControl::replace_text(int n, const std::string& cText) {
  aItems.PUT(std::size_t(n), cText);
  SendMessageA(hWnd, msg_deletestring(), WPARAM(n - 1), 0);
  SendMessageA(hWnd, msg_insertstring(), WPARAM(n - 1), reinterpret_cast<LPARAM>(cText.c_str()));
}

void ItemListControl::Axit() {
  aItems.ZAP();
  cargos_.ZAP();
}

void ItemListControl::on_bound() {
  // nCur -1 means nothing was chosen before the window existed, so the control's own selection is
  // left alone.
  if (nCur >= 0) SendMessageA(hWnd, msg_setcursel(), WPARAM(nCur), 0);
}

int CCOMBOBOX::Add(const std::string& cText, int nPos, const xb::Value& xCargo) {
  if (nPos <= 0) {
    const std::string text = xb::alltrim(cText);
    const int at = int(SendMessageA(hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    // A negative answer is the control's error; returning here keeps the stores as they were.
    if (at < 0) return at;
    // A sorting combo box picks the place: if it answers 2, text and cargo go in as number 3.
    aItems.BAINS(std::size_t(at) + 1, text);
    cargos_.BAINS(std::size_t(at) + 1, xCargo);
    return at;
  }
  aItems.BAINS(std::size_t(nPos), cText);
  cargos_.BAINS(std::size_t(nPos), xCargo);
  return int(SendMessageA(hWnd, CB_INSERTSTRING, WPARAM(nPos - 1), reinterpret_cast<LPARAM>(cText.c_str())));
}

// Position 0 sends index -1, which clears the selection; DESELECT and a missed SeekCargo rely on
// it. A position past the last item changes nothing.
void CCOMBOBOX::_Position(int n) {
  if (n > LastRec()) return;
  nCur = n - 1;
  if (hWnd) SendMessageA(hWnd, CB_SETCURSEL, WPARAM(n - 1), 0);
}

// A miss leaves the selection as it is, while SeekCargo clears it.
bool CCOMBOBOX::Seek(const xb::Value& x, bool lPrefix) {
  const std::size_t n = aItems.BSEEK(x, lPrefix);
  if (n) _Position(int(n));
  return n != 0;
}

bool CCOMBOBOX::SeekCargo(const xb::Value& x, bool lPrefix) {
  const std::size_t n = cargos_.BSEEK(x, lPrefix);
  _Position(int(n));
  return n != 0;
}

void CCOMBOBOX::Delete(int n) {
  if (n == 0) n = Position();
  if (n < 1 || n > LastRec()) return;
  aItems.BADEL(std::size_t(n));
  cargos_.BADEL(std::size_t(n));
  SendMessageA(hWnd, CB_DELETESTRING, WPARAM(n - 1), 0);
}

void CCOMBOBOX::CLEAR() {
  aItems.ZAP();
  cargos_.ZAP();
  nCur = -1;
  SendMessageA(hWnd, CB_RESETCONTENT, 0, 0);
}

// nCur 0 makes Position() answer 1 while there is no window; after CLEAR alone it answers 0.
void CCOMBOBOX::CLEAR_COMBO() {
  CLEAR();
  nCur = 0;
}

int CListBox::Add(const std::string& cText, std::optional<int> nPos, const xb::Value& xCargo) {
  const int at = nPos ? int(SendMessageA(hWnd, LB_INSERTSTRING, WPARAM(*nPos), reinterpret_cast<LPARAM>(cText.c_str())))
                      : int(SendMessageA(hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cText.c_str())));
  if (at < 0) return at;
  // The stores follow the index the control answered, not nPos: an nPos of -1 appends, and a
  // sorting list chooses its own place for added text.
  aItems.BAINS(std::size_t(at) + 1, cText);
  cargos_.BAINS(std::size_t(at) + 1, xCargo);
  return at;
}

void CListBox::_Position(int n) {
  nCur = n - 1;
  if (hWnd) SendMessageA(hWnd, LB_SETCURSEL, WPARAM(n - 1), 0);
}

bool CListBox::Seek(const xb::Value& x, bool lPrefix) {
  const std::size_t n = aItems.BSEEK(x, lPrefix);
  _Position(int(n));
  return n != 0;
}

bool CListBox::SeekCargo(const xb::Value& x) {
  const std::size_t n = cargos_.BSEEK(x);
  _Position(int(n));
  return n != 0;
}

void CListBox::Delete(int n) {
  if (n < 1 || n > LastRec()) return;
  aItems.BADEL(std::size_t(n));
  cargos_.BADEL(std::size_t(n));
  SendMessageA(hWnd, LB_DELETESTRING, WPARAM(n - 1), 0);
}

std::vector<xb::Value> CListBox::GetCargos() {
  iSel = LBGETSELITEMS(hWnd);
  cSel.clear();
  for (int i : iSel) {
    // A selected item beyond the cargo store is skipped, so cSel can be shorter than iSel.
    if (std::size_t(i) < cargos_.BLEN()) cSel.push_back(cargos_.GET(std::size_t(i) + 1));
  }
  return cSel;
}

BIG_ARRAY CListBox::GetBCargos() {
  BIG_ARRAY selected;
  for (const xb::Value& cargo : GetCargos()) selected.BAADD(cargo);
  return selected;
}

bool CListBox::ISSELECTED(const xb::Value& x) const {
  for (int i : LBGETSELITEMS(hWnd)) {
    if (std::size_t(i) >= cargos_.BLEN()) continue;
    const xb::Value& cargo = cargos_.GET(std::size_t(i) + 1);
    // Types are compared first, so a numeric 1 does not match the text "1".
    if (cargo.type() == x.type() && xb::exact_equal(cargo, x)) return true;
  }
  return false;
}

void CListBox::SELECTITEM(int n, bool lOn) { SendMessageA(hWnd, LB_SETSEL, lOn, LPARAM(n)); }

void CListBox::SELECTCARGO(const xb::Value& x, bool lOn) {
  if (const std::size_t n = cargos_.BSEEK(x)) SELECTITEM(int(n) - 1, lOn);
}

void CListBox::SET_TEXT(const xb::Value& xCargo, const std::string& cText) {
  if (const std::size_t n = cargos_.BSEEK(xCargo)) replace_text(int(n), cText);
}

void CListBox::CLEAR_LISTBOX() {
  SendMessageA(hWnd, LB_RESETCONTENT, 0, 0);
  aItems.ZAP();
  cargos_.ZAP();
  nCur = 0;
}

LRESULT CListBox::WndListBox(std::int32_t nIndex, HWND hwnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_DESTROY || nMsg == WM_MOVE) return 0;
  return std::int32_t(pass_on(nIndex, hwnd, nMsg, wParam, lParam));
}

std::vector<int> LBGETSELITEMS(HWND hList) {
  // A single-selection list answers -1 here and so gives an empty result, as does one with nothing
  // selected.
  const int count = int(SendMessageA(hList, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return {};
  std::vector<int> items(static_cast<std::size_t>(count));
  const int got = int(SendMessageA(hList, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(items.data())));
  items.resize(std::size_t(std::max(got, 0)));
  return items;
}

std::optional<std::string> CBGETLBTEXT(HWND hDlg, int nId, int nIndex) {
  const int n = int(SendDlgItemMessageA(hDlg, nId, CB_GETLBTEXTLEN, WPARAM(nIndex), 0));
  if (n < 0) return std::nullopt;
  // The length leaves out the closing zero that CB_GETLBTEXT writes: "ABC" needs 4 bytes and is
  // cut back to 3.
  std::string s(std::size_t(n) + 1, '\0');
  SendDlgItemMessageA(hDlg, nId, CB_GETLBTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::size_t(n));
  return s;
}

std::vector<xb::Value> GET_CODS(CListBox& oList, const std::vector<xb::Value>& aCodes) {
  std::vector<xb::Value> codes;
  for (int i : LBGETSELITEMS(oList.hWnd)) {
    if (std::size_t(i) < aCodes.size()) codes.push_back(aCodes[std::size_t(i)]);
  }
  return codes;
}

std::vector<xb::Value> LOAD_LIST(CListBox& oList, WDBTable& oTable, const std::string& cTextField,
                                 const std::string& cCodeField) {
  oList.CLEAR_LISTBOX();
  for (oTable.GoTop(); !oTable.Eof(); oTable.Skip()) {
    const xb::Value text = oTable.FieldGet(cTextField);
    // Text keeps its leading blanks; a number is trimmed on both sides because str pads on the
    // left.
    oList.Add(text.is_text() ? xb::rtrim(text.text()) : xb::alltrim(xb::str(text)), std::nullopt,
              oTable.FieldGet(cCodeField));
  }
  return oList.GET_CARGOS();
}

bool SEL_ALL(CListBox& oList) {
  oList.SELECTITEM(-1, true);
  return true;
}

bool CLEAR_ALL(CListBox& oList) {
  oList.SELECTITEM(-1, false);
  return true;
}

}  // namespace ui
