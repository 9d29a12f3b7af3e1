#include "core/ui/grid/cell_edit.h"

#include <memory>
#include <optional>

#include "core/framework/masked_edit.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/subclass.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/typed_text.h"

namespace ui {

namespace grid {

namespace {

// The record lock of one write, released with the scope.
class RecordLock {
 public:
  RecordLock(dbf::Table& t, std::uint32_t recno) : t_(t), recno_(recno), taken_(!t.is_locked(recno) && t.rlock(recno)) {}
  ~RecordLock() {
    if (taken_) t_.unlock(recno_);
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  bool held() const { return t_.is_locked(recno_); }

 private:
  dbf::Table& t_;
  std::uint32_t recno_;
  bool taken_;
};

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
  RecordLock lock(table, recno);
  if (!lock.held()) return CellWrite::Refused;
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
  bool replace_first = false;  // the first typed key replaces the whole text
  std::string text;
  std::int32_t proc(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_KEYDOWN && w == VK_RETURN) {
      char buf[256] = {};
      GetWindowTextA(edit, buf, sizeof buf);
      text = buf;
      accepted = true;
      done = true;
      return 0;
    }
    if (msg == WM_KEYDOWN && w == VK_ESCAPE) {
      done = true;
      return 0;
    }
    if (msg == WM_CHAR && (w == '\r' || w == 27)) return 0;
    if (msg == WM_KEYDOWN && (w == VK_LEFT || w == VK_RIGHT || w == VK_HOME || w == VK_END || w == VK_BACK || w == VK_DELETE)) {
      replace_first = false;
    }
    if (msg == WM_CHAR && w >= 32 && replace_first) {
      replace_first = false;
      // Past the masked edit, which would lay an empty text out again; it reads the control's
      // text before it takes the key.
      SendMessageA(h, EM_SETSEL, 0, -1);
      SendMessageA(h, EM_REPLACESEL, FALSE, LPARAM(""));
    }
    return pass_on(index, h, msg, w, l);
  }
};

bool starts_edit(WPARAM key) { return key == 32 || key == 13 || key == 1 || (key >= 48 && key <= 111); }

}  // namespace

bool Editcell::Editar(dbf::Table& table, KX_BROWSE& grid, UINT nMsg, WPARAM nKey, LPARAM) {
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
  const xb::Value value = table.get(c.field);
  const std::string picture = grid::cell_edit_picture(c.picture);
  const std::string start = value.is_text() ? value.text() : xb::transform(value, picture);

  MapWindowPoints(grid.hWnd(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  HWND previous = GetFocus();
  auto box = std::make_shared<EditBox>();
  auto alive = std::make_shared<EditBox*>(box.get());
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  box->popup = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE, cell.left, cell.top - 1,
                               cell.right - cell.left, cell.bottom - cell.top + 1, grid.dialog(), nullptr, inst, nullptr);
  if (!box->popup) return false;
  box->edit = CreateWindowExA(0, "EDIT", start.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL |
                                  (grid::is_right_aligned(c.type) ? ES_RIGHT : ES_LEFT),
                              3, 0, cell.right - cell.left - 4, cell.bottom - cell.top + 1, box->popup, nullptr, inst, nullptr);
  if (grid.font()) SendMessageA(box->edit, WM_SETFONT, WPARAM(grid.font()), FALSE);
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
  // Any key but Enter starts an empty box with that key typed.
  box->replace_first = nKey != VK_RETURN;
  if (nKey != VK_RETURN) {
    char typed = char(nKey);
    if (nKey >= VK_NUMPAD0 && nKey <= VK_NUMPAD9) typed = char('0' + (nKey - VK_NUMPAD0));
    if (typed >= 32 && typed < 127) PostMessageA(box->edit, WM_CHAR, WPARAM(static_cast<unsigned char>(typed)), 0);
  }
  if (on_open) on_open(box->edit);
  MSG m;
  while (!box->done && GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  *alive = nullptr;
  edit_ = nullptr;
  DestroyWindow(box->popup);
  if (previous && IsWindow(previous)) SetFocus(previous);
  if (!box->accepted) return false;
  const bool written = grid::write_cell_text(table, recno, c.field, box->text, c.picture) == grid::CellWrite::Written;
  if (written) grid.navigator().refresh_record(recno);
  return written;
}

}  // namespace ui
