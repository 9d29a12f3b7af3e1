// KX_BROWSE: the data grid's window. It replaces a list box of a framework dialog by its own
// owner-drawn list of exactly the visible rows, with a header of column titles and a nub column
// painted on the dialog beside it and its own vertical scroll bar. Every row is rendered once
// into two cached bitmaps (normal and selected) from its row text; scrolling moves the cached
// bitmaps with their rows, so a line scrolled renders only the new row. Keys move the row and
// the cell cursor, clicks pick a cell, a title or a nub, and cut-off cells show their whole text
// in a tooltip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/framework/dialog.h"
#include "core/framework/gdi.h"
#include "core/framework/tip.h"
#include "core/ui/grid/auto_scroll.h"
#include "core/ui/grid/column_chooser_link.h"
#include "core/ui/grid/column_drag.h"
#include "core/ui/grid/drag_drop.h"
#include "core/ui/grid/columns.h"
#include "core/ui/grid/grid_cells.h"
#include "core/ui/grid/navigator.h"
#include "core/ui/grid/selection.h"
#include "core/ui/grid/room_tip_columns.h"
#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace ui {

namespace grid {
class CellEditMode;
}
class ROOM_TIP;

// The grid's private messages on its list.
enum GridMessage : UINT {
  kMsgGridRefreshAll = 4249,
  kMsgGridRefreshPage = 4251,
  kMsgGridRowChanged = 4254,
  kMsgGridRefreshKeepRow = 2021,
  kMsgGridNubClick = 2022,
  kMsgGridAfterClick = 2023,
};

// The command (its id) the dialog receives when the grid's list is destroyed.
inline constexpr WORD kCmdListDestroyed = 4091;
// The cell edit control's id is this plus the list's id.
inline constexpr int kEditControlIdBase = 1606;

// Colours the grid paints with beside the system ones.
inline constexpr COLORREF kSortTitleColour = RGB(250, 100, 100);
inline constexpr COLORREF kSortColumnColour = RGB(194, 207, 209);
inline constexpr COLORREF kTitleFrameColour = RGB(157, 177, 186);
inline constexpr COLORREF kHeadBlockMarkColour = RGB(255, 0, 0);

// The title boxes above the rows: they start kTitleInset below the header's top; inside a box
// the coloured band takes its top kTitleBand rows and the raised edge with the frame line its
// bottom kTitleFoot rows, so the title's text lines get the rows between, whatever the font.
inline constexpr int kTitleInset = 3;
inline constexpr int kTitleBand = 3;
inline constexpr int kTitleFoot = 3;

class KX_BROWSE : public fw::DialogPart {
 public:
  struct Options {
    std::string name;  // the dialog's name: the INI section of the column layout
    int frozen = 0;    // leading columns that keep their places
    int nub_width = 0; // 0: the width of ">" plus 5
    bool cut_text = true;  // cells too wide end in "..." and show a tooltip
    int lines = 1;     // text lines per row
    bool multiple = false;  // multiple selection: clicks and Space toggle rows in aSelRecords
    int row_height = 0;    // 0: the dialog font's text height, at least 16
    bool title_decorations = true;  // the band, frame and head-block mark on the titles
    bool own_font = true;  // one-line rows in the grid's own font rather than the dialog's
  };
  // The selection-change callback: (row, record, work area, selected by mouse).
  using SelChangeBlock = std::function<void(int, std::uint32_t, int, bool)>;
  KX_BROWSE();
  ~KX_BROWSE() override;
  KX_BROWSE(const KX_BROWSE&) = delete;
  KX_BROWSE& operator=(const KX_BROWSE&) = delete;

  // Replaces list box nId of the dialog by the grid over `table` (its active order) and shows the
  // scope's first page. False, after a box, when the dialog has no such control.
  bool Init(fw::QZ_WDIALOG& owner, int nId, dbf::Table* table, std::vector<grid::ColumnDesc> columns,
            const Options& options);
  // The same over a source; an array's source puts the grid in array mode: its elements are
  // the rows, each an array of cells by the columns' initial numbers.
  bool Init(fw::QZ_WDIALOG& owner, int nId, grid::RowSource rows, std::vector<grid::ColumnDesc> columns,
            const Options& options);
  bool array_mode() const { return array_.is_array(); }

  grid::Navigator& navigator() { return *nav_; }
  // Moves as the keys and the scroll bar do; the row is selected and the dialog told.
  void scroll(grid::ScrollMode mode, int position = 0);
  // Full refresh keeping the current record on its row (WBROWSE's REFRESHALL).
  void REFRESHALL();
  // The scope keys; the page is rebuilt from the scope's top.
  void set_scope(const xb::Value& first, const xb::Value& last);
  // The table's current record on the first row, selected; past the end of the table, the
  // last page.
  void show_current_first();
  // The table's current record selected: on its row when the page shows it, else on the first
  // row as show_current_first puts it.
  void show_current();
  // Selects the current row, moves the table there and tells the callbacks and the dialog.
  void select_current_row() { after_move(); }
  // The cell cursor's column scrolled into view: to the list's left edge when it starts left of
  // the view, to its right edge when it ends right of it.
  void CELLSCROLL();
  // The cell cursor on column `position` (from 1; not the filler column), scrolled into view,
  // the page drawn again; the row is selected and the dialog told.
  void set_cell_column(int position);
  // Shows (1, 5) or hides (0) the grid: the list, its scroll bar, the header and the nub.
  void VLShow(int command);
  // The sort column (a position from 1, 0 none) tinted in its cells.
  void xSETRGBCOL(int position);
  // The callback a click on the title of column `position` (from 1) runs.
  void set_head_block(int position, std::function<void()> block);
  // Rebuilds every row (after a colour or column change).
  void redraw_all();
  // The font of the rows and titles (none: the grid's own); the row and header heights and the
  // rows on the page follow it. The caller keeps the font alive.
  void _Set_xhFont(HFONT font);
  // Sets the columns up again from the descriptors as first given and sizes the rows and the
  // list to the font, keeping the current record in view.
  void reconfigure();
  // Columns (positions from 1) drawn with a thick left border.
  void _THICKLINES(std::vector<int> positions);
  int lines() const { return options_.lines; }
  // Some column shows pictures or brushes.
  bool shows_pictures() const { return pictures_shown_; }
  // The cell-edit mode (core/ui/grid/cell_edit_mode.h); false when it could not be switched.
  bool _Set_lEdit(bool on);
  bool Get_lEdit() const;
  grid::CellEditMode* cell_edit_mode() const { return edit_mode_.get(); }
  // New descriptors as first given (none: one empty column): the columns are set up again and
  // the page rebuilt, the current record keeping its row.
  void _Set_aDBFelder(std::vector<grid::ColumnDesc> columns);
  // The messages that a record of the table changed (wParam the work area, lParam the record),
  // which the dialog passes on to its lists: fw::kMsgRecordChanged makes the row showing the
  // record again, fw::kMsgRecordDeleted the page when the record belongs on it, and
  // fw::kMsgRecordDeletedShown only counts the rows. RefreshRecord posts the first.
  void RefreshRecord(std::uint32_t recno);
  // The page made again from a record (below 0 the table's current one, 0 the first row's)
  // with `row` current (-1 or 65535: the current row); the dialog is not told.
  void RefreshPage(int row = 0, long record = 0);
  // The scroll bar's logical range again (kLogicalCount records).
  void ResetScrollRange();
  // List row `row` (from 0) becomes the current row, as a click on it makes it (kMsgGridRowChanged
  // posts it); a row without an item is ignored.
  void SatzNr(int row);
  // The nub column's width in pixels.
  void set_nub_width(int width);
  // The columns as given, before the saved layout was applied.
  const std::vector<grid::ColumnDesc>& declared_columns() const { return initial_; }
  std::vector<grid::ColumnDesc>& declared_columns() { return initial_; }
  // As many rows as the list's client area now holds, after it was made higher or lower; the
  // current record stays current.
  void fit_rows();

  // --- state read by the owner and the tests
  HWND hWnd() const { return list_; }
  HWND scroll_bar() const { return scroll_; }
  int row_height() const { return row_height_; }
  int header_height() const { return header_height_; }
  int nub_width() const { return nub_width_; }
  int rows() const { return nav_ ? nav_->visible_rows() : 0; }
  std::uint32_t current_record() const { return nav_ ? nav_->row_recno(nav_->current_row()) : 0; }
  const std::vector<grid::ColumnDesc>& columns() const { return setup_.columns; }
  const std::vector<int>& column_starts() const { return setup_.starts; }
  RECT list_rect() const;  // in dialog coordinates
  // The current cell inside the list (getCellRect); empty without a current row.
  RECT cell_rect() const;
  HFONT font() const { return font_; }
  HWND dialog() const { return dialog_; }
  // Bitmap cache of a row: its normal bitmap and state (-1 none, 0 stale, 1 drawn), and the
  // columns whose text did not fit (",3,5,").
  HBITMAP row_bitmap(int row) const;
  int row_state(int row) const;
  std::string truncated_columns(int row) const;
  // The tooltip's text and whether it shows.
  std::string tip_text() const;
  bool tip_shown() const;

  // --- fields the system names
  int Col_Pos = 1;                   // current cell column, a position from 1
  bool Show_Cursor = true;           // cell-cursor mode
  std::vector<int> cols_with_index;  // positions of sortable columns
  int OrderColNum = 0;
  COLORREF OrderColBackground = kSortColumnColour;
  std::string cBrowserName;
  // Callbacks (each may be empty).
  std::function<bool(UINT, WPARAM, LPARAM)> key_Block;     // true: the key is taken
  std::function<void(UINT, WPARAM, LPARAM)> Button_Block;  // clicks, characters, right button
  std::function<void(std::uint32_t)> Sel_Block;            // the current record changed
  std::function<void(std::uint32_t, int)> Double_Block;    // record, initial column number
  std::function<xb::Value(std::uint32_t)> Nub_Block;       // text or system bitmap for a row
  std::function<void(std::uint32_t)> Nub_Click_Block;
  std::vector<int> xThickLine;
  SelChangeBlock bSELCHANGE;
  fw::GdiObject<HBITMAP> hBitRefresh;  // the refresh picture above the nub
  std::optional<COLORREF> nManualColor;
  bool lManualColorChanged = false;

  // --- column resize and move by mouse (outside cell-cursor mode)
  grid::ColumnDrag col_drag;
  void _Set_Col_Resize(bool on) { col_drag.resize_allowed = on; }
  void _Set_Col_Change(bool on) { col_drag.move_allowed = on; }
  // A sort column: the column (its initial number) that shows the table's order `order`.
  struct ColSort {
    int initial = 0;
    int order = 0;
  };
  std::vector<ColSort> aColSort;
  // The hot spot of a dialog point.
  grid::HotSpot IsHotSpot(int x, int y) const;
  // --- auto-scroll while the button is held above or below the rows
  grid::AutoScroll auto_scroll;

  // --- multiple selection and the click veto
  std::vector<std::uint32_t> aSelRecords;                   // the selected records
  std::function<void(std::uint32_t, bool)> bSelectChange;   // record, selected now
  std::function<bool(std::uint32_t)> bLBDownBlock;          // the clicked row's record; false: no click
  int Get_nMultipleSel() const { return options_.multiple ? 8 : 0; }
  bool IsSelectedRecord(std::uint32_t recno) const;

  // --- the column chooser
  void SPALTEN() override;  // the dialog's request (4110): for the grid edited last
  void Spalten();           // opens it for this grid, or focuses the open one
  fw::SpaltenDlg* oDLGSpalten() const;
  // The columns set up again from the descriptors as first given and the saved layout.
  void SPALTCHANGE();

  // --- special tooltip columns, with the room tip
  grid::RoomTipColumns Spec_Tip_Cols;
  void _Set_Spec_Tip_Cols(grid::RoomTipColumns cols);
  bool IN_TIP_COLS(int position) const;
  const ROOM_TIP* room_tip() const;  // null until first shown

  // --- drag and drop between grids
  grid::DragDrop drag_drop;
  void _Set_DropServer(bool on);
  HCURSOR Get_HDROP() const { return drag_drop.drop; }
  HCURSOR Get_hNoDrop() const { return drag_drop.no_drop; }

  // --- the engine's setters (kx_browse_interface.cpp); columns are named by their initial
  // number (their position as first given, from 1)
  // Leading columns that keep their places; the columns are set up again.
  void _Set_nFixSpalten(int n);
  // MAKELPARAM(initial number, width): that column's new width; an open cell edit is saved first.
  void _Set_ColWidth(LPARAM l);
  // A new row height (pixels); the rows and the list follow it.
  void _Set_nHoeheSchrift(int height);
  // MAKELPARAM(8 on or 0 off, keep): multiple selection; the selection starts empty and the
  // page is built again unless the high word is 1.
  void _Set_nMultipleSel(LPARAM l);
  // The grid browses the table of another work area, in that table's order, from its top.
  void _Set_SelBereich(int area);
  // MAKELPARAM(order, 1 = no repositioning): the table's order (0 natural order); unless told
  // not to, the current record keeps its row. A sort column of that order becomes the tinted
  // sort column, the dialog told (kMsgSortColumnMoved) when it changed.
  void _Set_nIndOrder(LPARAM l);
  // The filter: records it refuses are not shown where the grid positions itself.
  void _Set_bFilter(std::function<bool(std::uint32_t)> filter);
  // The selection-change callback: (row, record, work area, selected by mouse) when a row
  // becomes current; (-1, 0, work area, mouse) for an empty grid.
  void _Set_bSELCHANGE(SelChangeBlock block) { bSELCHANGE = std::move(block); }
  void Set_NewColTitle(int initial, const std::string& title, bool redraw = true);
  void Set_NewColAttrib(int initial, char type);
  void Set_NewColMode(int initial, int mode);
  void Set_ColMode(int initial, int mode);
  // New pictures (bitmaps; brushes for A and E) of a column, each tested to be one.
  void Set_NewBmpArray(int initial, std::vector<HGDIOBJ> pictures);
  // New choices of a drop-down column; an open drop-down editor of it is refilled.
  void Set_NewCBArray(int initial, std::vector<std::string> choices);
  // The selected row's background instead of the system's (none: the system's again).
  void _Set_nManualColor(std::optional<COLORREF> colour);
  // Cells too wide end in "..." and show their text in a tooltip.
  void _Set_CutTextMode(bool on);
  void set_cut_text_mode(bool on) override { _Set_CutTextMode(on); }
  // Cell-cursor mode: one cell of the current row highlighted; off, the whole row.
  void _SHOWCURSOR(bool on);
  // Cell highlight: the cell under the cell cursor framed in the brush's colour on every row.
  void _Set_CellHighLight(bool on, COLORREF colour = RGB(255, 0, 0));
  bool lNotifyDestroy = true;  // the dialog is told (kCmdListDestroyed) when the list goes

  // --- the engine's readers
  std::vector<grid::ColumnDesc> Get_aDBFelder() const { return setup_.columns; }
  std::vector<std::uint32_t> Get_aSelRecords() const { return aSelRecords; }
  xb::Value Get_cnFirstKey() const;
  xb::Value Get_cnLastKey() const;
  int Get_ColWidth(int position) const;        // 0 outside the columns
  std::string Get_ColTitle(int initial) const;  // "" for none
  int Get_EDITCONTROL_ID() const { return kEditControlIdBase + id_; }
  int Get_L_ID() const { return id_; }
  HCURSOR Get_HCURHAND() const;
  int Get_LBCURSEL() const;  // -1 for an empty list
  int Get_LBLines() const { return rows(); }
  int Get_nGesamt() const { return rows(); }
  std::uint32_t Get_zSatz() const;  // the logical record count
  // The current row's record, or the first selected one when single selection has one.
  std::uint32_t Get_nRecNo() const;
  int Get_Order() const;
  int Get_ScrollID() const;
  int Get_SelBereich() const;
  HWND Get_hWnd() const { return list_; }
  const SelChangeBlock& Get_bSELCHANGE() const { return bSELCHANGE; }
  int GetCellPos() const;  // the cell cursor's column, 1 when it stands on none
  // In cell-edit mode the records of every list row; otherwise none.
  std::vector<std::uint32_t> GetListRecords() const;
  std::uint32_t Get_nCurRecord(int y) const;  // the record of the row at list client y (0 none)
  std::uint32_t GET_PHYSICAL_REC() const;     // the table's current record
  // The record of list row `row` (from 0); with select, that row becomes the current row.
  std::uint32_t listrecno(int row, bool select = false);
  int GetInitColumn(int initial) const;  // its position, 1 when absent
  int leftVisible() const;   // initial numbers of the first and last column in view
  int rightVisible() const;
  std::string GetIniFileName() const;
  std::string GetNtxFileName() const;
  void CommitLine();

  // --- DialogPart
  HWND list_window() const override { return list_; }
  int ONDRAWITEM(WPARAM w, LPARAM l) override;
  int MEASUREITEM(WPARAM w, LPARAM l) override;
  int VSCROLL(WPARAM w, LPARAM l) override;
  void VSCROLL2(WPARAM w, LPARAM l) override;
  void LBUTTONDOWN(WPARAM w, LPARAM l) override;
  void ONDESTROY(WPARAM w, LPARAM l) override;
  void ONMOUSEMOVE(int x, int y) override;
  int SET__CURSOR(WPARAM w, LPARAM l) override;
  void LBUTTONUP(WPARAM w, LPARAM l) override;

 protected:
  // The row text of the table's current record.
  virtual std::string Element();
  // Puts the scroll bar's thumb where the current row is.
  virtual void update_scroll_bar();
  void hide_tooltip() { hide_tip(); }
  // After the user resized a column by mouse.
  virtual void columns_resized() {}

 private:
  class ListRows;
  struct RowBitmaps {
    fw::GdiObject<HBITMAP> normal, selected;
    int state = -1;
    std::string truncated = ",";
    int col_pos = 0;  // the cell cursor the selected picture shows
  };

  LRESULT LB_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  // The record messages and the page refresh, on the list.
  void subclass_refresh_messages();
  LRESULT Refresh_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  bool own_area(WPARAM area) const;
  bool record_on_page(std::uint32_t recno);
  void show_current_row();
  bool OnKeyDown(WPARAM key, LPARAM l);
  bool OnListButtonDown(int x, int y);  // false: the click veto refused it
  void OnListMouseMove(int x, int y, WPARAM keys);
  void OnPaint(HDC dc);
  // A cell of the current element in array mode.
  grid::CellText array_cell(const grid::ColumnDesc& c) const;
  void after_move();
  void render_row(int row);
  void draw_row(HDC dc, int row, bool selected, const std::string& text);
  void paint_title(HDC dc, int col, int left, int right, int top, int bottom, int start, int end);
  void invalidate_nub();
  int column_at(int x) const;  // a position from 1 for a list client x, 0 outside
  int scrolled() const;        // the list's horizontal scroll position in pixels
  void place_scroll_bar();     // beside the list, as tall as its rows
  void warn_unsupported_key();
  int item_count() const;  // the rows the list holds
  // The column of that initial number in the columns as given and as shown (null when none).
  grid::ColumnDesc* declared_column(int initial);
  grid::ColumnDesc* shown_column(int initial);
  void release_row_bitmaps();  // every row drawn anew
  bool cell_highlight_ = false;
  fw::GdiObject<HBRUSH> highlight_brush_;
  bool refreshed_ = false;  // the first full refresh has happened
  bool mouse_selection_ = false;  // the last row made current came from the mouse
  void invalidate_header();
  void move_cell_cursor(int position);
  void hide_tip();
  // The list's size in the template's place at the current row height.
  struct ListGeometry {
    int scroll_width = 0, hscroll = 0, border = 0, width = 0, visible_rows = 0;
  };
  ListGeometry list_geometry() const;
  void choose_font();   // at creation: the grid's own font, or the dialog's for several lines
  void measure_rows();  // row and header heights from the font and the lines per row
  // The columns as shown (with their pictures) and the header height, for the list's width.
  void set_up_columns(int client_width);
  bool thick(int position) const;
  bool begin_column_drag(int x, int y);
  void show_drag_mark(int list_x);  // -1: only the old mark goes
  void cancel_column_drag();
  void OnAutoScrollMove(int y, WPARAM keys);
  void AutoScrollStep(WPARAM direction);
  void StopAutoScroll();
  std::int32_t OnAutoScrollTimer();
  bool ClickAllowed(int row) const;
  friend class grid::ChooserLink;
  std::unique_ptr<grid::ChooserLink> chooser_;
  void show_room_tip(const std::string& text, int x, int y);  // screen point
  void park_room_tip();
  std::unique_ptr<ROOM_TIP> room_tip_;
  void BeginDrag(int row);
  void OnDragMove(int x, int y);  // list client point
  void EndDrag(int x, int y);
  void ToggleSelection(int row);

  fw::QZ_WDIALOG* owner_ = nullptr;
  HWND dialog_ = nullptr, list_ = nullptr, scroll_ = nullptr;
  int id_ = 0;
  dbf::Table* table_ = nullptr;
  xb::Value array_;  // array mode: the rows
  std::vector<grid::ColumnDesc> initial_;
  grid::ColumnSetup setup_;
  Options options_;
  HFONT font_ = nullptr;  // of the rows and titles
  fw::GdiObject<HFONT> own_font_;
  RECT template_rect_{};  // where the template list was, in dialog coordinates
  std::vector<std::vector<grid::Picture>> pictures_;  // per column
  bool pictures_shown_ = false;
  int row_height_ = 16, header_height_ = 16, nub_width_ = 0, text_height_ = 13;
  std::unique_ptr<ListRows> rows_;
  std::unique_ptr<grid::Navigator> nav_;
  std::vector<RowBitmaps> cache_;
  fw::QZ_Tip tip_;
  bool tip_made_ = false;
  bool ready_ = false;
  bool in_paint_ = false;
  int drawn_scroll_ = 0;  // the horizontal position the rows were last drawn at
  friend class grid::CellEditMode;
  grid::RowList& row_list();
  std::unique_ptr<grid::CellEditMode> edit_mode_;
  std::shared_ptr<KX_BROWSE*> alive_;
};

}  // namespace ui
