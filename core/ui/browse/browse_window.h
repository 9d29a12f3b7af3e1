// QZ_BROWSE's window: the framework's data browse, on the grid's window and on the browse's data
// side (fw::QZ_BROWSE: the array's temporary table, the sort orders, the selection, the export).
// It differs from the grid in what it shows: rows without cell colours, deleted records grey,
// plain raised titles with the active sort column's title tinted, its own row height and nub,
// and a scroll bar that counts the records of the scope instead of a fixed count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/browse.h"
#include "core/ui/grid/kx_browse.h"

namespace ui {

// Messages the browse sends its dialog.
enum BrowseMessage : UINT {
  kMsgBrowseOrder = 4260,         // wParam: the order now active
  kMsgBrowseOrderChanged = 4134,  // wParam: the list's id; lParam: MAKELPARAM(order, initial column)
  kMsgBrowseDelAdd = 4256,        // plus the list's id; wParam: the key, lParam: the record
};

// Which columns the export writes (DBF_EXPORT's flags); the definitions are given in the
// columns' first order.
enum ExportColumns : int {
  kExportAllColumns = 2,    // every definition, as given
  kExportShownColumns = 8,  // those of the columns on screen, in screen order
  kExportShownFirst = 16,   // those on screen in screen order, then the others
};

// The row height without a dialog font, when no application object gives one.
inline constexpr int kBrowseRowHeight = 20;

class QZ_BROWSE : public KX_BROWSE {
 public:
  struct Options {
    std::string name;                  // the dialog's name: the INI section and the log's name
    std::vector<fw::ColSort> col_sort; // the sortable columns and their orders
    int frozen = 0;                    // leading columns that keep their places
  };

  QZ_BROWSE();
  ~QZ_BROWSE() override;

  // Replaces list box nId of the dialog by the browse over the table in work area nArea. A
  // column without a value callback shows its field.
  bool InitTable(fw::QZ_WDIALOG& owner, int nId, int nArea, std::vector<grid::ColumnDesc> columns,
                 const Options& options);
  // The same over the rows of aArray (its first element the field widths), in the data side's
  // temporary table with fields F1, F2, ...; with lIndex the first order sorts on F1.
  bool InitArray(fw::QZ_WDIALOG& owner, int nId, const std::vector<std::vector<std::string>>& aArray, bool lIndex,
                 std::vector<grid::ColumnDesc> columns, const Options& options);

  fw::QZ_BROWSE& data() { return data_; }
  dbf::Table* table() { return navigator().table(); }

  // A click on the title of the column first given as nColumn: its order, or the next of its
  // orders; the dialog is told and the page rebuilt around the current record.
  bool SetIndexOrder(int nColumn);
  // Records in the scope and the current one's place among them, which the scroll bar shows.
  std::uint32_t logical_count();
  std::uint32_t logical_position();

  // --- keys, searches and the selection
  // The list's keys the grid leaves to it: Ctrl+Left/Right page sideways, F-keys are taken,
  // Space marks the row, other keys type ahead in the active order.
  int VKEYTOITEM(WPARAM w, LPARAM l) override;
  // Seeks the value, in the type of the active order's key, and shows the record found (soft:
  // the next one) first on the page, inside the scope and the filter. Whether it was found.
  bool VLSeek(const xb::Value& value, bool soft = false);
  // The first record whose field holds cText becomes current. nFlags: 1 ignores case, 2 starts
  // after the current record (and goes round from the top once); lSelect: tell the dialog.
  bool VLLocate(const std::string& cText, const std::string& cField, int nFlags = 0, bool lSelect = true);
  // Makes a record of the scope and the filter current; false when it is none of them.
  bool VLGoTo(std::uint32_t nRecno, bool lSelect = true);
  // Selects exactly those of the records that are on the page.
  void _Set_aSelRecords(const std::vector<std::uint32_t>& records);
  void SelectAll();
  void SelectNone();
  // Steps n records inside the scope, passing over those the filter rejects: the records moved.
  long SkipFilter(long n);
  // Follows a list made higher or lower: the rows that fit now, the page rebuilt.
  void NewSize();
  // The filter: false hides a record.
  void set_filter(std::function<bool(std::uint32_t)> filter);
  // --- in-cell editing (the grid's cell-edit mode, _Set_lEdit)
  // Stores the text typed into the cell of record nRecno in the column first given as
  // nColumn, converted by the column's type (C and Z text, N number, D date, L true for T, W,
  // J or Y): into the column's field, or to the column's own edit callback. After a change the
  // other programs are told through the central INI file. Whether it was stored.
  bool SpeichereElement(std::uint32_t nRecno, int nColumn, const std::string& cText);
  // The picture the column first given as nColumn is edited with.
  std::string SetPicture(int nColumn) const;
  // Stores the open cell through the edit callbacks (nColumn 0: whichever cell is open; else
  // only when the open cell is in that column). False when the store failed.
  bool RechneX(int nColumn);
  bool CommitLine() { return RechneX(0); }
  // Fills a record the browse just appended (the table stands on it).
  std::function<void(std::uint32_t)> bAppend;

  // --- rows added and deleted, export and column layout
  // Asks the permission callback and tells the dialog (message 4256 + the list's id). Delete
  // (46) deletes the record and its row; Insert (45), in the cell-edit mode, stores the open
  // cell, appends a record, lets bAppend fill it and opens its first editable cell. Whether done.
  bool Edit_DelAdd(int nKey, std::uint32_t nRecno);
  bool DeleteRecord(std::uint32_t nRecno) { return Edit_DelAdd(VK_DELETE, nRecno); }
  // Takes a row off the page: the page is rebuilt from its neighbours, the row stays current.
  void DeleteLine(int nRow);
  // The data side's export with the columns chosen by nFlags (ExportColumns).
  long DBF_EXPORT(const std::vector<fw::ExportColumn>& aDefinitions, const fw::ExportOptions& options,
                  int nFlags = 0);
  // Writes the columns' order and widths ("SpalteX" + position: MAKELPARAM(initial column,
  // width)) to the dialog's section of the framework's INI file; done after the user resized a
  // column.
  void SaveColumnLayout();
  // The delete/add permission: (key, record) -> whether it may go on.
  std::function<bool(int, std::uint32_t)> bDelAdd;

  // What was typed ahead; it starts anew once typing pauses.
  const std::string& seek_text() const { return aSeek; }

 protected:
  std::string Element() override;
  void update_scroll_bar() override;
  void columns_resized() override { SaveColumnLayout(); }

 private:
  LRESULT List_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  // The keys of the cell-edit mode's edit, after the grid's own (which move between rows).
  LRESULT EDIT_Proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  // Opens the editable cell next to the open one (step +1 or -1), on the next or previous row
  // past the row's end; false when none.
  bool edit_next_cell(int step);
  bool append_record();
  void announce_change(std::uint32_t nRecno);
  const grid::ColumnDesc* initial_column(int nColumn) const;
  void Set_2Scroll(char c);
  void page_sideways(bool right);
  bool rejected() const;
  // After a search: inside the scope and the filter, the record first on the page.
  void show_found(bool select);
  bool init(fw::QZ_WDIALOG& owner, int nId, std::vector<grid::ColumnDesc> columns, const Options& options);
  void mark_sort_column();
  std::uint32_t count_to(std::uint32_t stop);

  fw::QZ_BROWSE data_;
  std::string name_;
  int id_ = 0;
  std::string section_;  // the INI section of the column layout
  int sort_column_ = 0;  // the initial column sorted by; 0 none
  std::function<bool(std::uint32_t)> filter_;
  std::string aSeek;
  // The columns' own edit callbacks, by initial column; the browse stores through SpeichereElement.
  std::vector<std::function<bool(const std::string&)>> edit_blocks_;
  std::shared_ptr<QZ_BROWSE*> alive_;
};

}  // namespace ui
