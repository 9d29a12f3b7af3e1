// The grid's cell-edit mode: while it is on, the whole table is locked and an edit control lies
// over the current cell, moving with it. What the user types is stored when the cell is left
// (BrowsUpdate): through the column's edit callback, or into the column's field; the row text
// then shows the typed text. A store that fails keeps the typed text in the edit and the cell
// where it is. Drop-down cells (type Z) edit through a drop-down list of the column's choices.
// Message 4131 to the list ends the edit: the cell is stored and the column's end-of-edit
// callback gets the record and the typed text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32/windows.h"

namespace ui {

class KX_BROWSE;

namespace grid {

struct ColumnDesc;

// The list's message of the edit: a scroll request (as the dialog's 4135), then the edit gets
// the focus back.
inline constexpr UINT kMsgGridEditScroll = 4255;
// The control id of the edit: this plus the list's id.
inline constexpr int kEditControlBase = 1606;

// Whether a column's cells can be edited in the mode.
bool is_editable(const ColumnDesc& c);

class CellEditMode {
 public:
  explicit CellEditMode(KX_BROWSE& grid);
  ~CellEditMode();  // unlocks the table and closes the edit
  CellEditMode(const CellEditMode&) = delete;
  CellEditMode& operator=(const CellEditMode&) = delete;

  // On: locks the table (a refused lock shows the framework's box and the mode stays off) and
  // opens the edit over the current cell. Off: stores the open cell, closes the edit and
  // unlocks. True when the mode is as asked.
  bool set(bool on);
  bool on() const { return on_; }

  // The window the user types in (an edit, or a drop-down list for Z cells); none while no
  // editable cell is current.
  HWND edit() const;
  // The cell the edit lies over: list row (from 0), record and column position (from 1); 0, 0
  // and 0 while none.
  int row() const;
  std::uint32_t record() const { return record_; }
  int column() const { return column_; }
  // The text in the edit now.
  std::string typed() const;

  // Stores the open cell when its text changed (BrowsUpdate); false, after a box, when the store
  // failed: the edit keeps the typed text and the cell must not be left.
  bool BrowsUpdate();
  // The grid's current cell changed (or its page was rebuilt): the edit moves there.
  void follow();
  // The end of the edit (message 4131): the cell is stored, then the column's end-of-edit
  // callback gets the record and the typed text.
  void end_edit();

 private:
  LRESULT list_proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  LRESULT edit_proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  HWND make_edit(bool drop_down);
  void place();
  void close();
  void show_typed_in_row();

  KX_BROWSE& grid_;
  bool on_ = false;
  bool list_subclassed_ = false;
  HWND text_edit_ = nullptr, drop_down_ = nullptr;
  HWND active_ = nullptr;
  std::uint32_t record_ = 0;
  int column_ = 0;
  std::string start_;  // the cell's text when the edit opened, or last stored
  std::shared_ptr<CellEditMode*> alive_;
};

}  // namespace grid
}  // namespace ui
