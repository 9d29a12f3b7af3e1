/*
 * Keeps the list of print formats and the editor that adds or modifies one. The list disables
 * itself and opens the editor with a mode and a record number; the editor turns its controls into
 * a SpecialFormat and hands it back to SAVE_FORMAT, which checks the code and writes the row. Both
 * work on the list's table, so the editor positions it by record number before reading. Destroying
 * the editor enables the list again.
 */
#include "app/cashflow/format_window.h"

#include <algorithm>

#include "app/cashflow/format_fields.h"
#include "app/masters/edit_dialog.h"
#include "core/data/fields.h"
#include "core/ui/button_binding.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/typed_text.h"

namespace cashflow {

namespace {

constexpr char kDialog[] = "F_FLUJO";
constexpr char kEditorDialog[] = "E_FORM_FLUJO";
constexpr char kPositionPicture[] = "999";
constexpr int kCodeWidth = 15;

// Runs while the base class is still being constructed, so self may only be captured here, not
// used; the entries call it later.
masters::ListLayout format_list(F_FLUJO* self) {
  masters::ListLayout l;
  l.dialog = kDialog;
  l.table = "F_FLUJO";
  l.order = "F_FLUJO";
  l.columns = {{"Código", "CODIGO", std::string(kCodeWidth, 'X'), "F_FLUJO"},
               {"Descripción", "DESCRIP", std::string(54, 'X'), ""}};
  l.close_button = IDOK;
  l.menu_context = F_FLUJO::kContext;
  l.entries = {{"ADD_FORMATO", [self] { self->ADD_FORMATO(); }},
               {"MOD_FORMATO", [self] { self->MOD_FORMATO(); }},
               {"DEL_FORMATO", [self] { self->DEL_FORMATO(); }}};
  return l;
}

// Flags are stored as the numbers 1 and 0, not as logical values.
xb::Value flag(bool on) { return xb::Value(on ? 1.0 : 0.0); }

}  // namespace

// --- the list

F_FLUJO::F_FLUJO(std::string company) : MasterList(std::move(company), format_list(this)) {}

F_FLUJO::~F_FLUJO() {
  // The editor holds a reference to this list and must not outlive it. The handle may belong to an
  // editor already closed, hence the IsWindow test.
  if (IsWindow(editor_)) DestroyWindow(editor_);
}

void F_FLUJO::open_editor(int mode) {
  // Record 0 stands for a new row, here and in SAVE_FORMAT.
  const std::uint32_t recno = mode == E_F_FLUJO::kModify ? rows().recno() : 0;
  EnableWindow(hwnd, FALSE);
  const E_F_FLUJO* editor = masters::open_window<E_F_FLUJO>(kEditorDialog, *this, mode, recno);
  editor_ = editor ? editor->hwnd : nullptr;
  // With no editor there is no ONNCDESTROY to enable the list again, so it is done here.
  if (!editor) EnableWindow(hwnd, TRUE);
}

void F_FLUJO::ADD_FORMATO() { open_editor(E_F_FLUJO::kAdd); }

void F_FLUJO::MOD_FORMATO() {
  if (has_current()) open_editor(E_F_FLUJO::kModify);
}

void F_FLUJO::DEL_FORMATO() { delete_current(kDeleteFormat); }

bool F_FLUJO::SAVE_FORMAT(const SpecialFormat& f, std::uint32_t recno) {
  // The code is normalized before the checks, so what is tested is what gets stored: " flu1 "
  // becomes "FLU1".
  const std::string code = xb::upper(xb::alltrim(f.codigo));
  // An empty or taken code returns false before anything is written. The record number goes along
  // so that a modified row can keep its own code.
  if (!filled(code, code) || !free_code("CODIGO", code, recno, kFormatCodeTaken)) return false;
  return save_row(recno, [&](dbf::Table& t) {
    t.put("CODIGO", xb::Value(code));
    t.put("DESCRIP", xb::Value(xb::alltrim(f.descrip)));
    for (int c = 0; c < kFormatColumns; ++c) {
      const FormatColumnFields names = format_column_fields(c);
      const SpecialFormat::Column& col = f.columns[std::size_t(c)];
      t.put(names.shown, flag(col.shown));
      t.put(names.percent, flag(col.percent));
      t.put(names.budget, flag(col.budget));
      t.put(names.budget_percent, flag(col.budget_percent));
      t.put(names.dist, flag(col.dist));
      t.put(names.size, xb::Value(col.size));
    }
    t.put("DESC_POS", xb::Value(f.desc_pos));
    t.put("DESC_SIZE", xb::Value(f.desc_size));
    t.put("COM_POS", xb::Value(f.com_pos));
    t.put("COM_SIZE", xb::Value(f.com_size));
    t.put("SHOW_COM", flag(f.show_com));
    t.put("ORIENT", xb::Value(double(f.orient)));
    t.put("LETRA", xb::Value(double(f.letra)));
  });
}

// --- the editor

E_F_FLUJO::E_F_FLUJO(F_FLUJO& list, int mode, std::uint32_t recno)
    : list_(list), list_hwnd_(list.hwnd), Tipo(mode), recno_(recno) {}

void E_F_FLUJO::BindControls() {
  ui::bind_button(*this, accept_, kAccept, &E_F_FLUJO::SAVE);
  ui::bind_button(*this, cancel_, kCancel, [this] { TERMINAR(); });
}

void E_F_FLUJO::CONFIGBROW() {
  SendDlgItemMessageA(hwnd, kCode, EM_LIMITTEXT, kCodeWidth, 0);
  SendDlgItemMessageA(hwnd, kDescription, EM_LIMITTEXT, 54, 0);
  // Relies on the control numbers from kSize1 to kComSize being consecutive and all being position
  // fields.
  for (int id = kSize1; id <= kComSize; ++id) ONLYNUMBER(GetDlgItem(hwnd, id), kPositionPicture);
  SpecialFormat f;  // a new format: "Vertical" and "Pequeña"
  if (Tipo == kModify && recno_) {
    dbf::Table& t = list_.rows();
    t.go_to(recno_);
    // If the stored format cannot be read, the defaults of f stay and are shown.
    if (auto stored = read_special_format(list_.company(), data::trimmed_field_text(t, "CODIGO"))) f = *stored;
  }
  show(f);
}

void E_F_FLUJO::show(const SpecialFormat& f) {
  masters::set_item_text(hwnd, kCode, f.codigo);
  masters::set_item_text(hwnd, kDescription, f.descrip);
  const auto position = [&](int id, double value) {
    masters::set_item_text(hwnd, id, xb::alltrim(xb::transform(xb::Value(value), kPositionPicture)));
  };
  for (int c = 0; c < kFormatColumns; ++c) {
    const SpecialFormat::Column& col = f.columns[std::size_t(c)];
    // Each block of column controls must be numbered consecutively in column order, because the
    // column index is added to the block's first id. shown_format reads them back the same way.
    masters::set_item_checked(hwnd, kShown1 + c, col.shown);
    masters::set_item_checked(hwnd, kPercent1 + c, col.percent);
    masters::set_item_checked(hwnd, kBudget1 + c, col.budget);
    masters::set_item_checked(hwnd, kBudgetPercent1 + c, col.budget_percent);
    masters::set_item_checked(hwnd, kDist1 + c, col.dist);
    position(kSize1 + c, col.size);
  }
  position(kDescPos, f.desc_pos);
  position(kDescSize, f.desc_size);
  position(kComPos, f.com_pos);
  position(kComSize, f.com_size);
  masters::set_item_checked(hwnd, kShowCom, f.show_com);
  CheckRadioButton(hwnd, kPortrait, kLandscape, f.orient == 1 ? kLandscape : kPortrait);
  // A stored letter size outside 0 to 2 is pulled to the nearest choice, so 5 selects kExtraSmall;
  // the three radio ids must be consecutive.
  CheckRadioButton(hwnd, kSmall, kExtraSmall, kSmall + std::clamp(f.letra, 0, 2));
}

std::optional<SpecialFormat> E_F_FLUJO::shown_format() {
  SpecialFormat f;
  f.codigo = masters::item_text(hwnd, kCode);
  f.descrip = masters::item_text(hwnd, kDescription);
  // Cleared by the first bad position, so only one error box appears however many fields are
  // wrong; the remaining controls are still read, but the result is dropped at the end.
  bool good = true;
  const auto position = [&](int id) {
    const std::string text = masters::item_text(hwnd, id);
    const std::optional<double> n = xb::number_from_text(text, kPositionPicture);
    // Accepts 0 to 999; text that gives no number is refused as well.
    if (good && (!n || *n < 0 || *n > 999)) {
      masters::error_box("Posición inválida: " + xb::alltrim(text));
      good = false;
    }
    return n.value_or(0);
  };
  for (int c = 0; c < kFormatColumns; ++c) {
    SpecialFormat::Column& col = f.columns[std::size_t(c)];
    col.shown = masters::item_checked(hwnd, kShown1 + c);
    col.percent = masters::item_checked(hwnd, kPercent1 + c);
    col.budget = masters::item_checked(hwnd, kBudget1 + c);
    col.budget_percent = masters::item_checked(hwnd, kBudgetPercent1 + c);
    col.dist = masters::item_checked(hwnd, kDist1 + c);
    col.size = position(kSize1 + c);
  }
  f.desc_pos = position(kDescPos);
  f.desc_size = position(kDescSize);
  f.com_pos = position(kComPos);
  f.com_size = position(kComSize);
  f.show_com = masters::item_checked(hwnd, kShowCom);
  f.orient = masters::item_checked(hwnd, kLandscape) ? 1 : 0;
  f.letra = masters::item_checked(hwnd, kExtraSmall) ? 2 : masters::item_checked(hwnd, kVerySmall) ? 1 : 0;
  if (!good) return std::nullopt;
  return f;
}

bool E_F_FLUJO::SAVE() {
  const std::optional<SpecialFormat> f = shown_format();
  // The order matters: the window handle is tested before list_ is touched, as the reference says
  // nothing about whether the list still exists. Any failure returns false and leaves the editor
  // open with what was typed.
  if (!f || !IsWindow(list_hwnd_) || !list_.SAVE_FORMAT(*f, Tipo == kModify ? recno_ : 0)) return false;
  TERMINAR();
  return true;
}

// Runs however the editor is closed, so accepting and cancelling both give the list back.
// list_hwnd_ is read after the base call, so the object must still exist then.
void E_F_FLUJO::ONNCDESTROY() {
  WDIAG::ONNCDESTROY();
  if (!IsWindow(list_hwnd_)) return;
  EnableWindow(list_hwnd_, TRUE);
  BringWindowToTop(list_hwnd_);
}

F_FLUJO* open_F_FLUJO(HWND, const std::string& company) { return masters::open_window<F_FLUJO>(kDialog, company); }

}  // namespace cashflow
