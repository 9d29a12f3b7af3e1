// Helpers of the application windows: the wait cursor, a bitmap stretched into a print page,
// placing controls when a dialog is resized, and combo boxes filled from a table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/winbridge/types.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace ui {

// Margins of a control inside its dialog's client area, in pixels. RESIZE_H takes `bottom` as
// the control's height.
struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Bitmaps loaded for print pages this session, {file, DIB block}: each logo is read once.
std::vector<std::pair<std::string, wb::Handle>>& XDIBLOGO();

}  // namespace ui

// Makes the system cursor of that number current (32514 is the wait cursor); returns the one it
// replaced, which the caller restores with the same call.
HCURSOR WAIT_CURSOR(int cursor = 32514);
HCURSOR WAIT_CURSOR(HCURSOR cursor);

// The wait cursor for the life of the scope; the cursor it replaced comes back at its end.
class WaitCursorScope {
 public:
  WaitCursorScope() : previous_(WAIT_CURSOR()) {}
  ~WaitCursorScope() { WAIT_CURSOR(previous_); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

 private:
  HCURSOR previous_;
};

// Draws a bitmap file stretched into the box of a page (a printer's or a metafile's device
// context): positions and sizes in 1/160 of the page's width and height, x moved right by the
// printer's offset (a fraction of the page width). False, drawing nothing, when the file is
// missing; a file that is no bitmap draws nothing.
bool DRAWSTRETCH(const std::string& file, HDC page, double x, double y, double width,
                 double height, double offset = 0);

// Draws a bitmap file at (x, y) of a page with the given width, in the same 1/160 units; its
// height follows from the bitmap's proportions. False, drawing nothing, when the file is missing.
bool PRINTFOTO(const std::string& file, HDC page, double x, double y, double width);

// Size in pixels of a loaded DIB block, and the rectangle {0, 0, width, height}.
SIZE GET_DIBSIZE(wb::Handle dib);
RECT GETDIBRECT(wb::Handle dib);

// Moves the window, keeping its size, to the top right corner of the desktop.
void RIGHTUPCORNER(HWND window);

// Each places one control of the dialog from the dialog's client rectangle and the margins,
// always inside that client area (a control larger than it is cut to it).
// Fills the client area inside the margins.
void RESIZE_ALL(HWND dialog, HWND control, const ui::Margins& margins);
// Left and top margins, width up to the right margin, height margins.bottom.
void RESIZE_H(HWND dialog, HWND control, const ui::Margins& margins);
// At 0,0 with the size of the reference window's client area.
void RESIZE_A2(HWND dialog, HWND control, HWND reference);
// Bottom left corner: left and bottom margins, its own size.
void RESIZE_L_D(HWND dialog, HWND control, const ui::Margins& margins);
// Bottom right corner: right and bottom margins, its own size.
void RESIZE_R_D(HWND dialog, HWND control, const ui::Margins& margins);
// Against the right border of the client area, bottom margin, its own size.
void RESIZE_R(HWND dialog, HWND control, const ui::Margins& margins);

// Fills combo box `control` of the dialog from the table (opened with the order of its name):
// the display field of each row of the company, and of those only the rows whose filter field
// equals the filter value when a filter field is given. Each item keeps its row's value in its
// item data, so that items of equal text keep their own values. Returns the value-field
// values in the combo box's item order with the field's type letter ("C" or "N") last, and
// selects the item whose value is `selected`.
xb::Value LOAD_COMBO(xb::ObjectRef owner, HWND dialog, int control, const std::string& table,
                     const std::string& display_field, const std::string& value_field,
                     const xb::Value& selected, const std::string& filter_field,
                     const xb::Value& filter_value, const std::string& company);

// The value of the selected item from LOAD_COMBO's list; with nothing selected -1 for a
// numeric list and "" for a text list.
xb::Value COD_COMBO(HWND dialog, int control, const xb::Value& list);

// Finds the first row of the table whose key expression equals the value and selects the
// combo item whose text is that row's display field (both trimmed, upper case). The item's
// index; the current selection when no row has the key; -1 when no item has the text.
int SEEK_COD_COMBO(xb::ObjectRef owner, HWND dialog, const xb::Value& value,
                   const std::string& key_expression, const std::string& display_field,
                   const std::string& table, int control);

// The result expression on the first row of the table whose key expression equals the value;
// -1 when no row has it.
xb::Value SEEK_DESCRIP_COMBO(xb::ObjectRef ignored, const xb::Value& value,
                             const std::string& result_expression,
                             const std::string& key_expression, const std::string& table);
