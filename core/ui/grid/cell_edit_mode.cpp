/*
 * Lets the user change grid cells in place by laying one child window of the list, a plain edit or
 * a drop-down list, over the current cell. Switching on takes the table lock and hooks the list;
 * after that follow() loads the current cell into the control and place() fits it to the cell. The
 * open cell is record_ and column_, with record_ 0 meaning none, and start_ is the text that
 * BrowsUpdate compares with to see whether there is anything to store. A cell has to be stored
 * before follow() loads the next one, because loading overwrites both start_ and the control's
 * text.
 */
#include "core/ui/grid/cell_edit_mode.h"

#include <string_view>

#include "core/framework/app.h"
#include "core/framework/resources.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/handles.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"
#include "platform/resmodule/module.h"
#include "platform/xbase/text.h"

namespace ui {

// The mode object is made on the first switch on and kept after a switch off, so its windows and
// the list hook are reused. Switching off a mode that was never on succeeds without making one.
bool KX_BROWSE::_Set_lEdit(bool on) {
  if (!edit_mode_) {
    if (!on) return true;
    edit_mode_ = std::make_unique<grid::CellEditMode>(*this);
  }
  return edit_mode_->set(on);
}

bool KX_BROWSE::Get_lEdit() const { return edit_mode_ && edit_mode_->on(); }

namespace grid {

namespace {

constexpr int kDropDownRows = 8;  // choices the open drop-down list shows at once

}  // namespace

bool is_editable(const ColumnDesc& c) {
  // These five types stay read-only even when the column has an edit mode or an edit callback.
  if (std::string_view("IJPAE").find(c.type) != std::string_view::npos) return false;
  return c.edit_mode != 0 || bool(c.edit_block);
}

CellEditMode::CellEditMode(KX_BROWSE& grid) : grid_(grid), alive_(std::make_shared<CellEditMode*>(this)) {}

// Clears the pointer shared with the subclass hooks first, so whoever still holds it can tell that
// this object is gone. The windows are checked with IsWindow because destroying the list destroys
// its child windows too.
CellEditMode::~CellEditMode() {
  *alive_ = nullptr;
  if (on_ && grid_.table_) grid_.table_->unlock_all();
  if (text_edit_ && IsWindow(text_edit_)) DestroyWindow(text_edit_);
  if (drop_down_ && IsWindow(drop_down_)) DestroyWindow(drop_down_);
}

bool CellEditMode::set(bool on) {
  if (on == on_) return true;
  if (on) {
    // The lock comes before on_ is set, so a refused lock leaves nothing to undo.
    if (!grid_.table_ || !grid_.list_ || !grid_.table_->flock()) {
      XMESSAGE_BOX(grid_.dialog_, fw::_T2(resmodule::kAttentionTitle), fw::_T2(resmodule::kFileErrorTitle),
                   MB_ICONEXCLAMATION);
      return false;
    }
    on_ = true;
    // The hook stays in place when the mode goes off, so switching on again must not add a second
    // one; list_proc passes the edit messages on while on_ is false.
    if (!list_subclassed_) {
      subclass(grid_.list_, alive_, {WM_DESTROY, fw::kMsgToLists, kMsgGridEditScroll},
               &CellEditMode::list_proc);
      list_subclassed_ = true;
    }
    follow();
    return true;
  }
  // A failed store leaves the mode on, the table locked and the typed text in the edit, so nothing
  // typed is lost by switching off.
  if (!BrowsUpdate()) return false;
  close();
  on_ = false;
  if (grid_.table_) grid_.table_->unlock_all();
  return true;
}

HWND CellEditMode::edit() const { return record_ ? active_ : nullptr; }

// Looks the record up in the rows shown now, since its row changes as the page scrolls. 0 is also
// the first row, so only record() tells "no cell" from "row 0".
int CellEditMode::row() const {
  if (!record_ || !grid_.nav_) return 0;
  for (int r = 0; r < grid_.row_list().count(); ++r) {
    if (grid_.nav_->row_recno(r) == record_) return r;
  }
  return 0;
}

std::string CellEditMode::typed() const { return active_ ? window_text(active_) : ""; }

// Makes each control once, hidden and at a dummy size; place() sizes and shows it. Because h
// refers to the member, a window that was destroyed meanwhile is replaced there.
HWND CellEditMode::make_edit(bool drop_down) {
  // A child of the list: it stays on top of the rows and moves with their sideways scroll.
  HWND& h = drop_down ? drop_down_ : text_edit_;
  if (h && IsWindow(h)) return h;
  const HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(grid_.list_, GWLP_HINSTANCE));
  const auto id = reinterpret_cast<HMENU>(INT_PTR(kEditControlBase + grid_.id_));
  if (drop_down) {
    h = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 10, 10, grid_.list_, id,
                        inst, nullptr);
  } else {
    h = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, grid_.list_, id, inst, nullptr);
    // Only the text edit gets the key hook; in the drop-down list the arrow keys keep choosing
    // entries.
    subclass(h, alive_, {WM_KEYDOWN}, &CellEditMode::edit_proc);
  }
  if (grid_.font_) SendMessageA(h, WM_SETFONT, WPARAM(grid_.font_), FALSE);
  return h;
}

void CellEditMode::follow() {
  if (!on_ || !grid_.nav_) return;
  const int row = grid_.nav_->current_row();
  const std::uint32_t recno = row >= 0 ? grid_.nav_->row_recno(row) : 0;
  const int col = grid_.Col_Pos;
  const auto& cols = grid_.setup_.columns;
  // Moves that did not ask first (a refresh onto another record) store on their way.
  if (record_ && (recno != record_ || col != column_)) BrowsUpdate();
  // Column positions count from 1 and the last column is refused: with four columns, 1 to 3 can be
  // edited. Without a record, or on a read-only column, the edit is closed.
  if (recno == 0 || col < 1 || col >= int(cols.size()) || !is_editable(cols[std::size_t(col - 1)])) {
    close();
    return;
  }
  // When the cell is the same as before, as after a page rebuild, the typed text and start_ are
  // left alone and the control is only placed again.
  if (recno != record_ || col != column_ || !active_) {
    const ColumnDesc& c = cols[std::size_t(col - 1)];
    const RowText parsed = parse_row_text(grid_.row_list().text(row));
    start_ = std::size_t(col - 1) < parsed.cells.size() ? xb::alltrim(parsed.cells[std::size_t(col - 1)].text) : "";
    const bool drop_down = c.type == 'Z';
    HWND other = drop_down ? text_edit_ : drop_down_;
    if (other) ShowWindow(other, SW_HIDE);
    active_ = make_edit(drop_down);
    if (drop_down) {
      SendMessageA(active_, CB_RESETCONTENT, 0, 0);
      for (const auto& choice : c.choices) SendMessageA(active_, CB_ADDSTRING, 0, LPARAM(choice.c_str()));
      const LRESULT at = SendMessageA(active_, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(start_.c_str()));
      SendMessageA(active_, CB_SETCURSEL, WPARAM(at == CB_ERR ? -1 : at), 0);
      // Read back from the control, not kept from the row: a cell text that is not among the
      // choices selects nothing, and comparing with the old text would then store a change the
      // user never made.
      start_ = typed();
    } else {
      LONG style = GetWindowLongA(active_, GWL_STYLE) & ~(ES_LEFT | ES_RIGHT);
      SetWindowLongA(active_, GWL_STYLE, style | (is_right_aligned(c.type) ? ES_RIGHT : ES_LEFT));
      SetWindowTextA(active_, start_.c_str());
    }
    record_ = recno;
    column_ = col;
  }
  place();
  // The user types into the edit while the grid has the focus; a refresh while another control
  // has it leaves the focus there.
  const HWND focus = GetFocus();
  if (focus && (focus == grid_.list_ || IsChild(grid_.list_, focus))) {
    SetFocus(active_);
    // With the whole text selected, the first typed key replaces it.
    if (active_ == text_edit_) SendMessageA(active_, EM_SETSEL, 0, -1);
  }
}

void CellEditMode::place() {
  if (!active_) return;
  const RECT r = grid_.cell_rect();
  const int height = int(r.bottom - r.top) - 1;
  if (active_ == drop_down_) {
    // The selection field fits the row; the list drops below it.
    SendMessageA(active_, CB_SETITEMHEIGHT, WPARAM(-1), height - 6);
    // The height of a combo box includes its dropped list. For a cell 20 pixels high, height is
    // 19, the selection field 13 and the window 19 * 9 = 171.
    SetWindowPos(active_, HWND_TOP, r.left + 1, r.top, r.right - r.left - 1, height * (kDropDownRows + 1),
                 SWP_SHOWWINDOW);
  } else {
    SetWindowPos(active_, HWND_TOP, r.left + 1, r.top, r.right - r.left - 1, height, SWP_SHOWWINDOW);
  }
}

void CellEditMode::close() {
  if (text_edit_) ShowWindow(text_edit_, SW_HIDE);
  if (drop_down_) ShowWindow(drop_down_, SW_HIDE);
  // Focus returns to the list so that keys do not keep going to a hidden control. active_ keeps
  // its window; record_ 0 is what marks the edit as closed.
  if (GetFocus() == active_ && grid_.list_) SetFocus(grid_.list_);
  record_ = 0;
  column_ = 0;
  start_.clear();
}

// True means the cell may be left, which includes having nothing to store: mode off, no open cell
// or unchanged text.
bool CellEditMode::BrowsUpdate() {
  if (!on_ || !record_ || !active_) return true;
  const std::string text = typed();
  if (text == start_) return true;
  const auto& cols = grid_.setup_.columns;
  if (column_ < 1 || column_ > int(cols.size())) return true;
  const ColumnDesc& c = cols[std::size_t(column_ - 1)];
  dbf::Table* table = grid_.table_;
  // Puts the table on the edited record before the column's callback runs, as the current record
  // may already be another one.
  if (table) table->go_to(record_);
  // A column with neither a callback nor a field counts as stored, and its typed text then only
  // shows in the row.
  bool stored = true;
  if (c.edit_block) {
    stored = c.edit_block(text);
  } else if (!c.field.empty() && table) {
    stored = write_cell_text(*table, record_, c.field, text, c.picture) == CellWrite::Written;
  }
  if (!stored) {
    XMESSAGE_BOX(grid_.dialog_,
                 "No se pudo guardar \"" + text + "\" en la columna \"" + xb::alltrim(title_text(c.title)) +
                     "\".\rCorrija el valor; el texto escrito se conserva.",
                 "Error", MB_ICONSTOP);
    if (IsWindow(active_)) SetFocus(active_);
    return false;
  }
  // The stored text becomes the new comparison base, so a second call for the same cell does not
  // store it again.
  start_ = text;
  show_typed_in_row();
  return true;
}

// The row's text gets the typed text in the edited cell; the rest of the row stays as it was.
void CellEditMode::show_typed_in_row() {
  // If the record is no longer among the rows shown, nothing is changed.
  RowList& rows = grid_.row_list();
  for (int r = 0; r < rows.count(); ++r) {
    if (grid_.nav_->row_recno(r) != record_) continue;
    RowText parsed = parse_row_text(rows.text(r));
    if (std::size_t(column_ - 1) >= parsed.cells.size()) return;
    parsed.cells[std::size_t(column_ - 1)].text = start_;
    rows.erase(r);
    rows.insert(r, build_row_text(parsed));
    // Erasing a list row drops its selection, so the current row is selected again.
    SendMessageA(grid_.list_, LB_SETCURSEL, WPARAM(grid_.nav_->current_row()), 0);
    SendMessageA(grid_.list_, LB_SETTOPINDEX, 0, 0);
    return;
  }
}

void CellEditMode::end_edit() {
  if (!on_ || !record_) return;
  // Copied before the store, so the end-of-edit callback gets the cell that was edited even if the
  // store's own callback moves or closes the edit.
  const std::uint32_t recno = record_;
  const int col = column_;
  const std::string text = typed();
  // A failed store skips the end-of-edit callback; an unchanged text does not, since BrowsUpdate
  // returns true for it.
  if (!BrowsUpdate()) return;
  const auto& cols = grid_.setup_.columns;
  if (col >= 1 && col <= int(cols.size()) && cols[std::size_t(col - 1)].end_edit_block)
    cols[std::size_t(col - 1)].end_edit_block(recno, text);
}

LRESULT CellEditMode::list_proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_DESTROY:
      // The lock is released here, and on_ cleared so that the destructor does not release it
      // again. Text not yet stored is dropped.
      if (on_ && grid_.table_) grid_.table_->unlock_all();
      on_ = false;
      record_ = 0;
      break;
    case fw::kMsgToLists:
      if (!on_) break;
      end_edit();
      return 0;
    case kMsgGridEditScroll:
      if (!on_) break;
      grid_.VSCROLL2(w, l);
      if (active_ && IsWindowVisible(active_)) SetFocus(active_);
      return 0;
    default:
      break;
  }
  return pass_on(nIndex, h, msg, w, l);
}

// Up and down leave the edit for the neighbouring row through the list.
LRESULT CellEditMode::edit_proc(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN && on_) {
    int mode = -1;
    switch (w) {
      case VK_UP: mode = int(ScrollMode::LineUp); break;
      case VK_DOWN: mode = int(ScrollMode::LineDown); break;
      case VK_PRIOR: mode = int(ScrollMode::PageUp); break;
      case VK_NEXT: mode = int(ScrollMode::PageDown); break;
      default: break;
    }
    if (mode >= 0) {
      // Posted, not sent, so the key handler returns before the scroll stores the cell and moves
      // this very edit. Returning 0 keeps the edit from using the key as a caret move.
      PostMessageA(grid_.list_, kMsgGridEditScroll, MAKEWPARAM(mode, 0), LPARAM(grid_.scroll_));
      return 0;
    }
  }
  return pass_on(nIndex, h, msg, w, l);
}

}  // namespace grid
}  // namespace ui
