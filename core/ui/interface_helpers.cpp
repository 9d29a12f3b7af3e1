/*
 * Draws bitmaps on pages, fits controls to their dialogs, and fills and searches combo boxes from
 * tables. Drawing goes through logo(), which keeps loaded DIBs in the XDIBLOGO list, and
 * stretch(), which scales one into its box. The RESIZE functions that read Margins or a reference
 * window work out a box and leave keeping it inside the client area to place(). LOAD_COMBO returns
 * the values in the order the combo shows them, with a type mark at the end, and COD_COMBO relies
 * on both to turn the selected row into a value.
 */
#include "core/ui/interface_helpers.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/data/area_expression.h"
#include "core/data/company.h"
#include "core/data/tables.h"
#include "core/ui/list_controls.h"
#include "core/winbridge/drawing.h"
#include "core/winbridge/gdi_scopes.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui {

// Returned by reference, so callers work on the one shared list. The entries are plain handle
// numbers: removing one does not free its DIB.
std::vector<std::pair<std::string, wb::Handle>>& XDIBLOGO() {
  static std::vector<std::pair<std::string, wb::Handle>> logos;
  return logos;
}

namespace {

wb::Handle number_of(HDC dc) { return wb::Handle(reinterpret_cast<std::uintptr_t>(dc)); }

// The DIB block of a bitmap file, read once per session; 0 for a file that is no bitmap.
wb::Handle logo(const std::string& file) {
  auto& logos = XDIBLOGO();
  // Windows file names ignore case, so "Logo.bmp" and "LOGO.BMP" must share one entry.
  const std::string key = xb::upper(file);
  for (const auto& [name, dib] : logos) {
    if (name == key) return dib;
  }
  const wb::Handle dib = wb::LOADDIB(file);
  // A failed read is not remembered, so the next call tries the file again; a loaded one is not
  // read again even if the file changes.
  if (dib != 0) logos.emplace_back(key, dib);
  return dib;
}

// The header of a DIB block, locked while the object lives.
class LockedHeader {
 public:
  // A zero handle skips GlobalLock and leaves header_ null, as a failed lock does; the destructor
  // then unlocks nothing, which keeps the lock count balanced.
  explicit LockedHeader(wb::Handle dib)
      : block_(reinterpret_cast<HGLOBAL>(std::uintptr_t(dib))),
        header_(block_ ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(block_)) : nullptr) {}
  ~LockedHeader() {
    if (header_) GlobalUnlock(block_);
  }
  // A copy would unlock the block a second time.
  LockedHeader(const LockedHeader&) = delete;
  LockedHeader& operator=(const LockedHeader&) = delete;
  const BITMAPINFOHEADER* get() const { return header_; }

 private:
  // Must stay declared before header_, whose initializer reads it.
  HGLOBAL block_;
  const BITMAPINFOHEADER* header_;
};

RECT client_of(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

SIZE size_of(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Moves the control to the box, cut to the client area and moved into it.
void place(HWND dialog, HWND control, int x, int y, int width, int height) {
  const RECT client = client_of(dialog);
  // The size is cut first so that the upper bounds below are not negative, as std::clamp needs. In
  // a client area 300 wide, x = 250 with width 100 moves to x = 200, and width 400 becomes 300 at
  // x = 0.
  const int w = std::clamp(width, 0, int(client.right));
  const int h = std::clamp(height, 0, int(client.bottom));
  x = std::clamp(x, 0, int(client.right) - w);
  y = std::clamp(y, 0, int(client.bottom) - h);
  MoveWindow(control, x, y, w, h, TRUE);
}

}  // namespace
}  // namespace ui

// Takes the identifier of a system cursor. The cursor it replaces is returned, so that the caller
// can put it back through the other overload.
HCURSOR WAIT_CURSOR(int cursor) {
  return SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(cursor)));
}

HCURSOR WAIT_CURSOR(HCURSOR cursor) { return SetCursor(cursor); }

namespace ui {
namespace {

// For example, 80 units on a page 2400 pixels wide are 80 * 2400 / 160 = 1200 pixels.
constexpr double kPageUnits = 160;  // positions and sizes on a page are 1/160 of its sides

// Stretches the DIB block into the box (pixels of the page) with half-tone stretching.
void stretch(HDC page, wb::Handle dib, int x, int y, int width, int height) {
  const SIZE source = GET_DIBSIZE(dib);
  wb::StretchModeScope halftone(page, HALFTONE);
  wb::STRTCHDIBBLT(number_of(page), x, y, width, height, dib, 0, 0, source.cx, source.cy, SRCCOPY);
}

// Pixels of a length in 1/160 of a page side of that many pixels.
int pixels(double units, int side) { return int(units * side / kPageUnits); }

bool exists(const std::string& file) {
  return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace
}  // namespace ui

bool DRAWSTRETCH(const std::string& file, HDC page, double x, double y, double width,
                 double height, double offset) {
  if (!ui::exists(file)) return false;
  const wb::Handle dib = ui::logo(file);
  // False is kept for a missing file; one that cannot be read as a bitmap draws nothing and still
  // gives true.
  if (dib == 0) return true;
  const int page_width = GetDeviceCaps(page, HORZRES), page_height = GetDeviceCaps(page, VERTRES);
  // The offset counts page widths: 0.5 adds 80 units, half a page to the right.
  ui::stretch(page, dib, ui::pixels(x + offset * ui::kPageUnits, page_width),
              ui::pixels(y, page_height), ui::pixels(width, page_width),
              ui::pixels(height, page_height));
  return true;
}

bool PRINTFOTO(const std::string& file, HDC page, double x, double y, double width) {
  if (!ui::exists(file)) return false;
  const wb::Handle dib = ui::logo(file);
  const SIZE source = GET_DIBSIZE(dib);
  // The width is the divisor of the height below, so 0 must leave here. GET_DIBSIZE accepts a zero
  // handle, which is why it can run before this test.
  if (dib == 0 || source.cx == 0) return true;
  const int page_width = GetDeviceCaps(page, HORZRES), page_height = GetDeviceCaps(page, VERTRES);
  const int box_width = ui::pixels(width, page_width);
  // The height follows the picture's proportions: 400 x 300 in a box 800 pixels wide gets 600.
  ui::stretch(page, dib, ui::pixels(x, page_width), ui::pixels(y, page_height), box_width,
              int(double(box_width) * source.cy / source.cx));
  return true;
}

SIZE GET_DIBSIZE(wb::Handle dib) {
  const ui::LockedHeader header(dib);
  if (!header.get()) return SIZE{0, 0};
  // A top-down DIB stores its height as a negative number.
  return SIZE{header.get()->biWidth, std::abs(header.get()->biHeight)};
}

RECT GETDIBRECT(wb::Handle dib) {
  const SIZE size = GET_DIBSIZE(dib);
  return RECT{0, 0, size.cx, size.cy};
}

void RIGHTUPCORNER(HWND window) {
  const RECT desktop = ui::client_of(GetDesktopWindow());
  const SIZE size = ui::size_of(window);
  // The two zeros for the size are ignored because of SWP_NOSIZE; the window also keeps its place
  // in the z-order and is not activated.
  SetWindowPos(window, nullptr, desktop.right - size.cx, 0, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RESIZE_ALL(HWND dialog, HWND control, const ui::Margins& m) {
  const RECT c = ui::client_of(dialog);
  // With a client area of 800 x 600 and margins of 10, the control gets 780 x 580 at (10, 10).
  // Margins wider than the dialog give a negative size, which place() raises to 0.
  ui::place(dialog, control, m.left, m.top, c.right - m.left - m.right, c.bottom - m.top - m.bottom);
}

void RESIZE_H(HWND dialog, HWND control, const ui::Margins& m) {
  const RECT c = ui::client_of(dialog);
  // m.bottom is the control's height here, not a margin: only the width follows the dialog.
  ui::place(dialog, control, m.left, m.top, c.right - m.left - m.right, m.bottom);
}

void RESIZE_A2(HWND dialog, HWND control, HWND reference) {
  const RECT r = ui::client_of(reference);
  // Only the size of the reference's client area is used, not its position: the control goes to
  // the dialog's top left corner.
  ui::place(dialog, control, 0, 0, r.right, r.bottom);
}

void RESIZE_L_D(HWND dialog, HWND control, const ui::Margins& m) {
  const RECT c = ui::client_of(dialog);
  const SIZE s = ui::size_of(control);
  // The control keeps its size, and the bottom margin is measured to its lower edge: client height
  // 600, margin 10 and control height 30 give y = 560.
  ui::place(dialog, control, m.left, c.bottom - m.bottom - s.cy, s.cx, s.cy);
}

void RESIZE_R_D(HWND dialog, HWND control, const ui::Margins& m) {
  const RECT c = ui::client_of(dialog);
  const SIZE s = ui::size_of(control);
  ui::place(dialog, control, c.right - m.right - s.cx, c.bottom - m.bottom - s.cy, s.cx, s.cy);
}

void RESIZE_R(HWND dialog, HWND control, const ui::Margins& m) {
  const RECT c = ui::client_of(dialog);
  const SIZE s = ui::size_of(control);
  // At the client width the control would lie wholly outside; place() brings it back to the
  // right border.
  ui::place(dialog, control, c.right, c.bottom - m.bottom - s.cy, s.cx, s.cy);
}

namespace {

std::string item_text(const xb::Value& v) {
  if (v.is_text()) return v.text();
  if (v.is_number()) return xb::alltrim(xb::str(v));
  return "";
}

}  // namespace

xb::Value LOAD_COMBO(xb::ObjectRef owner, HWND dialog, int control, const std::string& table,
                     const std::string& display_field, const std::string& value_field,
                     const xb::Value& selected, const std::string& filter_field,
                     const xb::Value& filter_value, const std::string& company) {
  const HWND combo = GetDlgItem(dialog, control);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  data::ScopedTable t(USE(owner, table, table));
  const std::string key = data::company_key(company);
  std::vector<xb::Value> values;  // in the table's order; an item's data is its index here
  bool numeric = false;
  // The loop ends at the first row of another company, so the order in use must keep a company's
  // rows together and begin its keys with the company key.
  t->Seek(xb::Value(key), true);
  for (; !t->Eof() && t->FieldGet("NEGOCIO").text() == key; t->Skip()) {
    if (!filter_field.empty() && !xb::equal(t->FieldGet(filter_field), filter_value)) continue;
    const xb::Value value = t->FieldGet(value_field);
    numeric = value.is_number();
    // A sorted combo returns the place where it put the item, which need not be the row's turn in
    // the table; the item data keeps the link to values.
    const auto at = SendMessageA(combo, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(item_text(t->FieldGet(display_field)).c_str()));
    // CB_ERR and CB_ERRSPACE are negative. Such a row gets no value either, so the indexes stay
    // matched.
    if (at < 0) continue;
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(values.size()));
    values.push_back(value);
  }
  // Without any row the type is taken from the field where the loop stopped; at the end of the
  // file a field still gives an empty value of its type.
  if (values.empty()) numeric = t->FieldGet(value_field).is_number();
  const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  auto list = std::make_shared<xb::Array>();
  int selection = -1;
  for (int i = 0; i < count; ++i) {
    // Read only after all items are in, when positions are final. Rows B and A with values 2 and 1
    // show as A, B in a sorted combo, and the list becomes 1, 2.
    const auto row = std::size_t(SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0));
    const xb::Value& value = values.at(row);
    list->push_back(value);
    // The first match wins; a nil value matches nothing, and -1 then clears the selection.
    if (selection < 0 && !selected.is_nil() && xb::exact_equal(value, selected)) selection = i;
  }
  list->emplace_back(std::string(numeric ? "N" : "C"));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(selection), 0);
  return xb::Value(list);
}

// The list must be the array LOAD_COMBO returned for this combo, since row numbers index it
// directly.
xb::Value COD_COMBO(HWND dialog, int control, const xb::Value& list) {
  const auto& items = *list.array();
  const bool numeric = !items.empty() && items.back().is_text() && items.back().text() == "N";
  const auto at = SendMessageA(GetDlgItem(dialog, control), CB_GETCURSEL, 0, 0);
  // The added 1 keeps the type mark out of reach: three values and the mark make 4 items, so rows
  // 0 to 2 pass. No selection is -1 and gives the empty answer of the mark's type.
  if (at < 0 || std::size_t(at) + 1 >= items.size()) {
    return numeric ? xb::Value(-1) : xb::Value("");
  }
  return items[std::size_t(at)];
}

namespace ui {
namespace {

// Moves the table to its first row whose key expression equals the value; false when none.
bool seek_key(const TableRef& table, const xb::Value& value, const std::string& key_expression) {
  // Compiled once and evaluated on each row in turn. The scan goes from the top without a seek, so
  // its cost grows with the table; on success the table stays on the row found, where the callers
  // read their fields.
  const xb::Expression key = data::compile_on(table, key_expression);
  for (table->GoTop(); !table->Eof(); table->Skip()) {
    if (xb::equal(key.evaluate(), value)) return true;
  }
  return false;
}

std::string comparable(const std::string& text) { return xb::upper(xb::alltrim(text)); }

}  // namespace
}  // namespace ui

int SEEK_COD_COMBO(xb::ObjectRef owner, HWND dialog, const xb::Value& value,
                   const std::string& key_expression, const std::string& display_field,
                   const std::string& table, int control) {
  const HWND combo = GetDlgItem(dialog, control);
  data::ScopedTable t(USE(owner, table));
  if (!ui::seek_key(t, value, key_expression)) {
    // An unknown value leaves the selection and returns it, whereas a value whose text is not in
    // the combo returns -1.
    return int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  }
  // Items are matched by their text, trimmed and in upper case, so padding blanks and letter case
  // do not matter.
  const std::string wanted = ui::comparable(item_text(t->FieldGet(display_field)));
  const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto text = ui::CBGETLBTEXT(dialog, control, i);
    if (text && ui::comparable(*text) == wanted) {
      SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
      return i;
    }
  }
  return -1;
}

xb::Value SEEK_DESCRIP_COMBO(xb::ObjectRef, const xb::Value& value,
                             const std::string& result_expression,
                             const std::string& key_expression, const std::string& table) {
  data::ScopedTable t(USE(nullptr, table));
  // Not found is the number -1 even where the result expression would give a text.
  if (!ui::seek_key(t, value, key_expression)) return xb::Value(-1);
  return data::compile_on(t, result_expression).evaluate();
}
