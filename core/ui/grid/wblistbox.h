// WBLISTBOX: the grid as application windows declare it. INIT binds it to a list box of the
// window's template and to a table by its alias; the window adds it to the dialog like any
// control (the dialog's command callback then sees the grid's selection changes) and adds its
// columns; CONFIGURE turns the columns into the engine's descriptors and, the first time, puts
// the engine in the template list box's place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

#include "core/ui/controls.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/value.h"

namespace ui {

class WDIALOG;

// Positions of the creation array (from 1) that the grid reads.
enum class ListBoxData : std::size_t {
  Alias = 5,       // what ALIAS gives
  DialogName = 9,  // the INI section of the column layout
  TableAlias = 10, // the alias of the browsed table
};

class WBLISTBOX : public KX_BROWSE, public WBROWSE, public WControlWindow {
 public:
  WBLISTBOX();

  // Keeps the dialog, the control id and the creation array; the area of the table whose
  // alias is at position 10 (in the session's work areas) becomes wbArea (0 when none).
  WBLISTBOX& INIT(WDIALOG& oDlg, int nId, const xb::Value& aData);
  // The columns as descriptors. The first call creates the engine on the dialog over the
  // template list box (false, after a box, without that control); later calls give the engine
  // the new descriptors.
  bool CONFIGURE();

  std::string ALIAS() const;
  std::string dialog_name() const;

  // --- WBROWSE's operations: after each the current row is selected and the dialog receives
  // the list's selection change.
  void GOTOP();  // the first record, the cell cursor on the first column
  void TOP() { GOTOP(); }
  void GOBOTTOM();
  void BOTTOM() { GOBOTTOM(); }
  void UP() { scroll(grid::ScrollMode::LineUp); }
  void DOWN() { scroll(grid::ScrollMode::LineDown); }
  void PAGEUP() { scroll(grid::ScrollMode::PageUp); }
  void PAGEDOWN() { scroll(grid::ScrollMode::PageDown); }
  void SKIP(int n);  // n lines down, up when negative
  // The cell cursor on the first or last column, scrolled into view.
  void HOME() { set_cell_column(1); }
  void PANHOME() { HOME(); }
  void END() { set_cell_column(std::max(1, int(columns().size()) - 1)); }
  void PANEND() { END(); }
  // The cell cursor one column left or right, then a full refresh.
  void LEFT();
  void PANLEFT() { LEFT(); }
  void RIGHT();
  void PANRIGHT() { RIGHT(); }
  void REFRESHCOL() { REFRESHALL(); }
  void SHOWDATA() { REFRESHALL(); }
  void REFRESHCURRENT() { REFRESHALL(); }
  void SHOW(int n) { VLShow(n); }  // 1 or 5 shows, 0 hides
  // The nub's width, at least 5 pixels.
  void CHECK_NUBWIDTH(int n);
  // {value of the current column's block, its picture}.
  struct CellData {
    xb::Value value;
    std::string picture;
  };
  CellData getCellData() const;
  RECT getCellRect() const { return cell_rect(); }
  // Column n's (from 1, as added) cargo: its field name for columns made from a field.
  std::string GETCOLCARGO(int n) const;
  void SETCOLCARGO(int n, const std::string& value);
  // Column n's head block, on the column and, once configured, on the grid.
  void setHeadBlock(int n, std::function<void()> block);

  // --- WBROWSE's properties
  xb::Value CARGO;  // the caller's state
  int COLPOS() const { return Col_Pos; }
  int rowPos() const;  // the current list row plus one, 0 without one
  std::uint32_t nCrecNo() const { return current_record(); }
  std::uint32_t nCurRec() const { return Get_nRecNo(); }
  int nMaxLines() const { return rows(); }
  int rowCount() const { return rows(); }
  std::uint32_t nMaxRec() const { return Get_zSatz(); }
  int nubWidth() const { return nub_width(); }
  int lineHeight() const { return row_height(); }
  HFONT colFont() const { return font(); }
  bool hitTop();     // the first-key test on the table's current record
  bool hitBottom();  // the last-key test
  std::function<void()> scanBlock;  // kept, never called

  // The list, as the engine knows it (the control's handle follows it after CONFIGURE).
  using KX_BROWSE::hWnd;

  int nID = 0;
  xb::Value xData;
  int wbArea = 0;
  KX_BROWSE* oKX_Browse = nullptr;  // the engine, once created: the object itself

 protected:
  const char* WndClass() const override { return "LISTBOX"; }
  DWORD WndStyle() const override { return WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY; }

 private:
  std::string data_text(ListBoxData at) const;
  int char_width(int n) const;
};

}  // namespace ui
