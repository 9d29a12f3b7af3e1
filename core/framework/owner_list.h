// QZ_OD_LIST: a dialog's list box replaced by an owner-drawn list with fixed rows, grid lines,
// tab-separated columns whose widths are given in percent, a text colour per row ("!C" and a
// number in a tab field of its own), empty rows drawn below the last entry and its own paging.
//
// A list of a framework dialog object takes its drawing messages from the dialog (aListen);
// a list of a bare dialog window subclasses that window once for all its lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/dialog.h"
#include "core/framework/gdi.h"
#include "platform/win32/windows.h"

namespace fw {

// The list's own message: draw the empty rows.
inline constexpr UINT kMsgDrawEmptyRows = 4248;

class QZ_OD_LIST : public DialogPart {
 public:
  QZ_OD_LIST() = default;
  ~QZ_OD_LIST() override;
  QZ_OD_LIST(const QZ_OD_LIST&) = delete;
  QZ_OD_LIST& operator=(const QZ_OD_LIST&) = delete;

  // Replaces list nId of the dialog object (or of the bare dialog window) by the owner-drawn
  // list. aPercent: the columns' shares of the width; nColWidth: the entry width of a
  // multi-column list (0 = a sixth of the width).
  bool Init(QZ_WDIALOG* xParent, int nId, const std::vector<int>& aPercent = {100}, int nColWidth = 0);
  bool Init(HWND xParent, int nId, const std::vector<int>& aPercent = {100}, int nColWidth = 0);

  // Row height in pixels; the list is redrawn.
  void _Set_nHoeheSchrift(int n);

  // --- drawing entry points (the dialog's messages)
  int OnDrawItem(WPARAM wParam, LPARAM lParam);
  int DrawMultColItem(WPARAM wParam, LPARAM lParam);
  int ERASEBKGND(WPARAM hDC, LPARAM lParam) override;
  int MEASUREITEM(WPARAM wParam, LPARAM lParam) override;
  int OnVKEYTOITEM(WPARAM wParam, LPARAM lParam);
  void OnDestroy();
  void OnNCDestroy();

  // DialogPart
  HWND list_window() const override { return hwndListe; }
  bool multi_column() const override { return lLBS_MULTICOLUMN; }
  int ONDRAWITEM(WPARAM w, LPARAM l) override { return OnDrawItem(w, l); }
  int DRAWMULTCOLITEM(WPARAM w, LPARAM l) override { return DrawMultColItem(w, l); }
  int VKEYTOITEM(WPARAM w, LPARAM l) override { return OnVKEYTOITEM(w, l); }
  void ONDESTROY(WPARAM, LPARAM) override { OnDestroy(); }
  void ONNCDESTROY(WPARAM, LPARAM) override { OnNCDestroy(); }

  // --- members
  QZ_WDIALOG* oParent = nullptr;
  HWND hwndParent = nullptr, hwnd = nullptr;
  int nID = 0;
  int nGesamt = 0;  // whole rows that fit
  HPEN hGreyPen = nullptr;
  int nHoeheSchrift = 20;
  std::vector<int> aDBFelder;  // column widths in pixels
  COLORREF nWindowColor = 0, nPenColor = 0;
  HWND hwndListe = nullptr;
  bool lLBS_MULTICOLUMN = false;
  int nColWidth = 0;

 private:
  bool init(QZ_WDIALOG* owner, HWND dialog, int id, const std::vector<int>& percent, int col_width);
  int Get_LB_Zeilen();
  LRESULT LB_Proc(std::int32_t old, UINT msg, WPARAM w, LPARAM l);
  void DrawEmptyList();
  // The cached row background, made when missing.
  HBITMAP background(bool selected, int width);
  void draw_background(HDC dc, const RECT& r, COLORREF fill);
  void notify_selection();

  std::vector<int> percent_;
  GdiObject<HBITMAP> hPattBitmapN, hPattBitmapH;
  int pattern_width_ = 0;
  GdiObject<HPEN> own_pen_;
  std::int32_t list_chain_ = 0;
  std::shared_ptr<QZ_OD_LIST*> alive_;
};

}  // namespace fw
