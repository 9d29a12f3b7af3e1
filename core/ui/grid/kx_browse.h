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
#include <string>
#include <vector>

#include "core/framework/dialog.h"
#include "core/framework/gdi.h"
#include "core/framework/tip.h"
#include "core/ui/grid/columns.h"
#include "core/ui/grid/navigator.h"
#include "platform/win32/windows.h"

namespace dbf {
class Table;
}

namespace ui {

// The grid's private messages on its list.
enum GridMessage : UINT {
  kMsgGridRefreshAll = 4249,
  kMsgGridRefreshPage = 4251,
  kMsgGridRowChanged = 4254,
  kMsgGridRefreshKeepRow = 2021,
  kMsgGridNubClick = 2022,
  kMsgGridAfterClick = 2023,
};

// Colours the grid paints with beside the system ones.
inline constexpr COLORREF kSortTitleColour = RGB(250, 100, 100);
inline constexpr COLORREF kSortColumnColour = RGB(194, 207, 209);
inline constexpr COLORREF kTitleFrameColour = RGB(157, 177, 186);
inline constexpr COLORREF kHeadBlockMarkColour = RGB(255, 0, 0);

class KX_BROWSE : public fw::DialogPart {
 public:
  struct Options {
    std::string name;  // the dialog's name: the INI section of the column layout
    int frozen = 0;    // leading columns that keep their places
    int nub_width = 0; // 0: the width of ">" plus 5
    bool cut_text = true;  // cells too wide end in "..." and show a tooltip
    int row_height = 0;    // 0: the dialog font's text height, at least 16
    bool title_decorations = true;  // the band, frame and head-block mark on the titles
  };
  KX_BROWSE();
  ~KX_BROWSE() override;
  KX_BROWSE(const KX_BROWSE&) = delete;
  KX_BROWSE& operator=(const KX_BROWSE&) = delete;

  // Replaces list box nId of the dialog by the grid over `table` (its active order) and shows the
  // scope's first page. False, after a box, when the dialog has no such control.
  bool Init(fw::QZ_WDIALOG& owner, int nId, dbf::Table* table, std::vector<grid::ColumnDesc> columns,
            const Options& options);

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
  // Selects the current row, moves the table there and tells the callbacks and the dialog.
  void select_current_row() { after_move(); }
  // The sort column (a position from 1, 0 none) tinted in its cells.
  void xSETRGBCOL(int position);
  // The callback a click on the title of column `position` (from 1) runs.
  void set_head_block(int position, std::function<void()> block);
  // Rebuilds every row (after a colour or column change).
  void redraw_all();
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

  // --- DialogPart
  HWND list_window() const override { return list_; }
  int ONDRAWITEM(WPARAM w, LPARAM l) override;
  int MEASUREITEM(WPARAM w, LPARAM l) override;
  int VSCROLL(WPARAM w, LPARAM l) override;
  void VSCROLL2(WPARAM w, LPARAM l) override;
  void LBUTTONDOWN(WPARAM w, LPARAM l) override;
  void ONDESTROY(WPARAM w, LPARAM l) override;

 protected:
  // The row text of the table's current record.
  virtual std::string Element();
  // Puts the scroll bar's thumb where the current row is.
  virtual void update_scroll_bar();
  void hide_tooltip() { hide_tip(); }

 private:
  class ListRows;
  struct RowBitmaps {
    fw::GdiObject<HBITMAP> normal, selected;
    int state = -1;
    std::string truncated = ",";
  };

  std::int32_t LB_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  bool OnKeyDown(WPARAM key, LPARAM l);
  void OnListButtonDown(int x, int y);
  void OnListMouseMove(int x, int y, WPARAM keys);
  void OnPaint(HDC dc);
  void after_move();
  void render_row(int row);
  void draw_row(HDC dc, int row, bool selected, const std::string& text);
  void paint_title(HDC dc, int col, int left, int right, int top, int bottom, int start, int end);
  void invalidate_nub();
  int column_at(int x) const;  // a position from 1 for a list client x, 0 outside
  int scrolled() const;        // the list's horizontal scroll position in pixels
  void invalidate_header();
  void move_cell_cursor(int position);
  void hide_tip();

  fw::QZ_WDIALOG* owner_ = nullptr;
  HWND dialog_ = nullptr, list_ = nullptr, scroll_ = nullptr;
  int id_ = 0;
  dbf::Table* table_ = nullptr;
  std::vector<grid::ColumnDesc> initial_;
  grid::ColumnSetup setup_;
  Options options_;
  HFONT font_ = nullptr;  // the dialog's
  int row_height_ = 16, header_height_ = 16, nub_width_ = 0, text_height_ = 13;
  std::unique_ptr<ListRows> rows_;
  std::unique_ptr<grid::Navigator> nav_;
  std::vector<RowBitmaps> cache_;
  fw::QZ_Tip tip_;
  bool tip_made_ = false;
  bool ready_ = false;
  bool in_paint_ = false;
  int drawn_scroll_ = 0;  // the horizontal position the rows were last drawn at
  std::shared_ptr<KX_BROWSE*> alive_;
};

}  // namespace ui
