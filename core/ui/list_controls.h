// Combo and list boxes bound to a dialog's controls: every item text has a cargo value (usually
// a record's code) beside it, both kept in the control's own item order in paged stores.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ui/big_array.h"
#include "core/ui/controls.h"

class WDBTable;

namespace ui {

// What combo and list boxes share: the item texts and cargos in item order.
class ItemListControl : public WControlWindow {
 public:
  using WControlWindow::WControlWindow;
  std::optional<std::string> CurItem() const;
  // Replaces the selected item's text (delete and insert at the same place, selected again).
  void _CurItem(const std::string& cText);
  xb::Value CurCargo() const;  // NIL when nothing is selected
  xb::Value CCARGO() const { return CurCargo(); }
  void _CurCargo(const xb::Value& x);
  // 1-based; 0 when nothing is selected (the remembered one before the window exists).
  int Position() const;
  virtual void _Position(int n) = 0;
  void GoTop() { _Position(1); }
  void GoBottom() { _Position(LastRec()); }
  void GoTo(int n) { _Position(n); }
  void Skip(int n = 1) { _Position(Position() + n); }
  int RecNo() const { return Position(); }
  void _RecNo(int n) { _Position(n); }
  int LastRec() const { return int(aItems.BLEN()); }
  int RecCount() const { return LastRec(); }
  int Len() const { return LastRec(); }
  std::vector<xb::Value> GET_CARGOS() const;

  BIG_ARRAY aItems;   // texts
  BIG_ARRAY cargos_;  // cargos (bItems of the combo box, cItems of the list box)
  int nCur = -1;      // 0-based selection kept while there is no window

 protected:
  void Axit() override;
  void on_bound() override;
  virtual UINT msg_getcursel() const = 0;
  virtual UINT msg_setcursel() const = 0;
  virtual UINT msg_deletestring() const = 0;
  virtual UINT msg_insertstring() const = 0;
  void replace_text(int n, const std::string& cText);
};

class CCOMBOBOX : public ItemListControl {
 public:
  using ItemListControl::ItemListControl;
  // 0-based index in the control. Without nPos the text goes where the control puts it (a
  // sorted combo box sorts); nPos (1-based) inserts there.
  int Add(const std::string& cText, int nPos = 0, const xb::Value& xCargo = {});
  void _Position(int n) override;
  bool Seek(const xb::Value& x, bool lPrefix = false);
  bool SeekCargo(const xb::Value& x, bool lPrefix = false);
  void Delete(int n = 0);
  void CLEAR();
  void CLEAR_COMBO();
  void DESELECT() { _Position(0); }

 protected:
  const char* WndClass() const override { return "ComboBox"; }
  DWORD WndStyle() const override { return 0x50010003; }
  UINT msg_getcursel() const override { return CB_GETCURSEL; }
  UINT msg_setcursel() const override { return CB_SETCURSEL; }
  UINT msg_deletestring() const override { return CB_DELETESTRING; }
  UINT msg_insertstring() const override { return CB_INSERTSTRING; }
};

class CListBox : public ItemListControl {
 public:
  using ItemListControl::ItemListControl;
  // 0-based index in the control; nPos is a 0-based index (unlike the combo box).
  int Add(const std::string& cText, std::optional<int> nPos = std::nullopt, const xb::Value& xCargo = {});
  void _Position(int n) override;
  bool Seek(const xb::Value& x, bool lPrefix = false);
  bool SeekCargo(const xb::Value& x);
  int GET_POSCARGO(const xb::Value& x) const { return int(cargos_.BSEEK(x)); }
  xb::Value POS_CARGO(int n) const { return cargos_.GET(std::size_t(n)); }
  void Delete(int n);
  void DeleteLB(int n) { Delete(n); }
  // Multiple selection.
  std::vector<xb::Value> GetCargos();
  // The same cargos in a paged store.
  BIG_ARRAY GetBCargos();
  std::vector<xb::Value> GetInfoCargo() const { return GET_CARGOS(); }
  bool ISSELECTED(const xb::Value& x) const;
  // n 0-based; -1 all.
  void SELECTITEM(int n, bool lOn);
  void SELECTCARGO(const xb::Value& x, bool lOn = true);
  void SET_TEXT(const xb::Value& xCargo, const std::string& cText);
  void CLEAR_LISTBOX();
  // A handler for a window's chain (ui::subclass) that keeps WM_DESTROY and WM_MOVE from the
  // handlers below it, answering 0; every other message goes on. The list does not install it.
  LRESULT WndListBox(std::int32_t nIndex, HWND hwnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

  std::vector<xb::Value> cSel;
  std::vector<int> iSel;

 protected:
  const char* WndClass() const override { return "ListBox"; }
  DWORD WndStyle() const override { return 0x50010081; }
  UINT msg_getcursel() const override { return LB_GETCURSEL; }
  UINT msg_setcursel() const override { return LB_SETCURSEL; }
  UINT msg_deletestring() const override { return LB_DELETESTRING; }
  UINT msg_insertstring() const override { return LB_INSERTSTRING; }
};

// The 0-based indexes of the selected items of a multiple-selection list box.
std::vector<int> LBGETSELITEMS(HWND hList);
// Text of item nIndex (0-based) of combo box nId; none for an invalid index.
std::optional<std::string> CBGETLBTEXT(HWND hDlg, int nId, int nIndex);
// The entries of aCodes (parallel to the list's items) at the selected items; a selected item
// without an entry gives none.
std::vector<xb::Value> GET_CODS(CListBox& oList, const std::vector<xb::Value>& aCodes);
// Empties the list and adds the text field of every record of the table, from its top to its
// end (trailing blanks cut). The code field's values in the list's item order, which is the
// records' order unless the list sorts.
std::vector<xb::Value> LOAD_LIST(CListBox& oList, WDBTable& oTable, const std::string& cTextField,
                                 const std::string& cCodeField);
bool SEL_ALL(CListBox& oList);
bool CLEAR_ALL(CListBox& oList);

}  // namespace ui
