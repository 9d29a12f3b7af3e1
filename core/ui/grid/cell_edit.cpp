#include "core/ui/grid/cell_edit.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/data/locks.h"
#include "core/framework/gdi.h"
#include "core/framework/masked_edit.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/handles.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/typed_text.h"

namespace ui {

namespace grid {

namespace {

// The kind of value a field of a table holds.
xb::Type field_kind(char type) {
  switch (type) {
    case 'N': case 'F': case 'Y': case 'I': case 'B': return xb::Type::Number;
    case 'D': return xb::Type::Date;
    case 'L': return xb::Type::Logical;
    default: return xb::Type::Text;
  }
}

}  // namespace

CellWrite write_cell_text(dbf::Table& table, std::uint32_t recno, const std::string& field, const std::string& text,
                          const std::string& picture) {
  const int n = table.field_pos(field);
  if (n <= 0 || recno == 0) return CellWrite::Refused;
  const std::optional<xb::Value> value = xb::value_from_text(text, field_kind(table.field(n).type), picture);
  if (!value) return CellWrite::Refused;
  // One attempt: the edit is refused rather than kept waiting on another workstation's lock.
  const data::RecordLock lock(table, recno, data::RecordLock::OneAttempt{});
  if (!lock.ok()) return CellWrite::Refused;
  table.go_to(recno);
  table.put(n, *value);
  table.commit();
  return CellWrite::Written;
}

std::string cell_edit_picture(const std::string& picture) {
  if (picture.empty() || picture.find_first_not_of("9,.") != std::string::npos) return picture;
  return "@K " + picture;
}

}  // namespace grid

namespace {

// The box's state while it is open.
struct EditBox {
  HWND popup = nullptr;
  HWND edit = nullptr;
  bool done = false;
  bool accepted = false;
  std::string text;
  LRESULT proc(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_KEYDOWN && w == VK_RETURN) {
      text = window_text(edit);
      accepted = true;
      done = true;
      return 0;
    }
    if (msg == WM_KEYDOWN && w == VK_ESCAPE) {
      done = true;
      return 0;
    }
    if (msg == WM_CHAR && (w == '\r' || w == 27)) return 0;
    return pass_on(index, h, msg, w, l);
  }
};

constexpr int kBoxAbove = 1;      // the box stands this much above the cell, and is this much taller
constexpr int kEditInset = 3;     // the edit lies this far in from the box's left
constexpr int kEditNarrower = 4;  // and is this much narrower than the cell
constexpr int kRowLine = 1;       // the row's bottom line, below the cell's text area

// Moves the box's edit down so that its text line stands where the grid shows the cell's text:
// centred in the row above its bottom line. An edit draws its line at the top of its formatting
// rectangle, which would leave the text a few pixels higher than the cell's.
void align_text_line(HWND edit, int width, int row_height) {
  const HFONT font = reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0));
  const int line = int(fw::text_extent(edit, font ? font : HFONT(GetStockObject(SYSTEM_FONT)), "W").cy);
  RECT format{};
  SendMessageA(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int line_top = kBoxAbove + (row_height - kRowLine - line) / 2;
  const int y = std::max(0, line_top - int(format.top));
  SetWindowPos(edit, nullptr, kEditInset, y, width, row_height + kBoxAbove - y, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box's template and its edit control.
constexpr char kEditBoxTemplate[] = "EDICION";
constexpr int kEditBoxEdit = 500;

INT_PTR CALLBACK box_proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? FALSE : 0; }

bool starts_edit(WPARAM key) { return key == 32 || key == 13 || key == 1 || (key >= 48 && key <= 111); }

// The scan code in a key message's lParam.
UINT scan_code(LPARAM l) { return UINT((std::uintptr_t(l) >> 16) & 0xFF); }

// The character the key that starts the edit produces, 0 for none. Translating its key-down put
// that character into the queue: it is taken from there, so that the grid does not get it as
// well. A key-down that was not translated (a window that calls with a key of its own) is
// translated here with the keyboard's present state.
unsigned char starting_char(WPARAM key, LPARAM l) {
  MSG m;
  if (PeekMessageA(&m, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD) && scan_code(m.lParam) == scan_code(l)) {
    PeekMessageA(&m, m.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
    return static_cast<unsigned char>(m.wParam);
  }
  BYTE keys[256] = {};
  if (!GetKeyboardState(keys)) return 0;
  // The keypad sends its digit and point keys only while Num Lock is on.
  if (key >= VK_NUMPAD0 && key <= VK_DIVIDE) keys[VK_NUMLOCK] |= 0x01;
  WORD out = 0;
  if (ToAscii(UINT(key), scan_code(l), keys, &out, 0) != 1) return 0;
  return static_cast<unsigned char>(out & 0xFF);
}

}  // namespace

bool Editcell::Editar(dbf::Table& table, KX_BROWSE& grid, UINT nMsg, WPARAM nKey, LPARAM lParam, bool clear) {
  if (nMsg != WM_KEYDOWN || !starts_edit(nKey)) return false;
  const int col = grid.Col_Pos;
  if (col < 1 || col >= int(grid.columns().size())) return false;
  const auto& c = grid.columns()[std::size_t(col - 1)];
  if (c.field.empty() || table.field_pos(c.field) <= 0) return false;
  const std::uint32_t recno = grid.current_record();
  if (recno == 0) return false;
  RECT cell = grid.cell_rect();
  if (cell.right <= cell.left) return false;
  table.go_to(recno);
  xb::Value value = table.get(c.field);
  // "clear": a text starts as blanks of its length.
  if (clear && value.is_text()) value = xb::Value(std::string(value.text().size(), ' '));
  const std::string picture = grid::cell_edit_picture(c.picture);
  const std::string start = value.is_text() ? value.text() : xb::transform(value, picture);

  MapWindowPoints(grid.hWnd(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  HWND previous = GetFocus();
  auto box = std::make_shared<EditBox>();
  auto alive = std::make_shared<EditBox*>(box.get());
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  box->popup = CreateDialogParamA(inst, kEditBoxTemplate, grid.dialog(), box_proc, 0);
  if (!box->popup) return false;
  SetWindowPos(box->popup, HWND_TOP, cell.left, cell.top - kBoxAbove, cell.right - cell.left,
               cell.bottom - cell.top + kBoxAbove, SWP_NOACTIVATE);
  box->edit = GetDlgItem(box->popup, kEditBoxEdit);
  // An amount stands right in the box as in its cell; the template's edit is left-aligned.
  if (box->edit && grid::is_right_aligned(c.type)) {
    DestroyWindow(box->edit);
    box->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_RIGHT, 0, 0, 1, 1, box->popup,
                                reinterpret_cast<HMENU>(INT_PTR(kEditBoxEdit)), inst, nullptr);
  }
  if (!box->edit) {
    DestroyWindow(box->popup);
    return false;
  }
  SetWindowTextA(box->edit, start.c_str());
  ShowWindow(box->popup, SW_SHOWNA);
  if (grid.font()) SendMessageA(box->edit, WM_SETFONT, WPARAM(grid.font()), FALSE);
  align_text_line(box->edit, cell.right - cell.left - kEditNarrower, cell.bottom - cell.top);
  // The masked edit takes no "@K" (it would only log that); the selection below does its part.
  fw::QZ_MASKED masked;
  masked.Init(box->edit, value, c.picture);
  // Enter and Escape end the box before the masked edit sees them.
  subclass(box->edit, alive, {WM_KEYDOWN, WM_CHAR}, &EditBox::proc);
  edit_ = box->edit;
  SetFocus(box->edit);
  // "@K": the whole amount selected, whatever the Insert toggle, so that the masked edit
  // replaces it by the first typed key.
  if (picture != c.picture) SendMessageA(box->edit, EM_SETSEL, 0, -1);
  // Any key but Enter starts an empty box with the character it produces typed. The text is
  // emptied through the masked edit, so that its buffer is emptied too (a number shows 0, which
  // the first digit replaces). The masked edit lays the zero out on a message it posts, with the
  // caret after the decimals; the selection is posted after it, else the digits typed would go
  // into the decimals.
  const unsigned char typed = starting_char(nKey, lParam);
  if (nKey != VK_RETURN) {
    SetWindowTextA(box->edit, "");
    PostMessageA(box->edit, EM_SETSEL, 0, -1);
    if (typed >= 32) PostMessageA(box->edit, WM_CHAR, WPARAM(typed), lParam);
  }
  if (on_open) on_open(box->edit);
  // The box's own loop; a quit while it is open cancels the box and goes on to the program's
  // loop, which ends the program.
  std::optional<WPARAM> quit;
  MSG m;
  while (!box->done) {
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got == 0) quit = m.wParam;
    if (got <= 0) break;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  *alive = nullptr;
  edit_ = nullptr;
  DestroyWindow(box->popup);
  if (previous && IsWindow(previous)) SetFocus(previous);
  if (quit) PostQuitMessage(int(*quit));
  if (!box->accepted) return false;
  const bool written = grid::write_cell_text(table, recno, c.field, box->text, c.picture) == grid::CellWrite::Written;
  if (written) grid.navigator().refresh_record(recno);
  return written;
}

}  // namespace ui
