/*
 * Maintains the currency rows of MONEDAS through a list with a modal dialog, and the rate-check
 * fields of a company's row in NEGOCIOS. Adding and modifying both go through edit, which turns a
 * row into a Form, lets run_edit_dialog show it and hands the typed Form to SAVE; a false from
 * SAVE keeps the dialog open. Record number 0 stands for a new row along this whole path. The
 * rate-check window works on the table reference that ABRIRBASES sets, so that must run before
 * CONFIGBROW or SAVE.
 */
#include "app/masters/currencies.h"

#include "app/masters/cascades.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/ui/button_binding.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace masters {

namespace {

constexpr char kDialog[] = "MONEDA";
constexpr char kEditDialog[] = "EDIT_MONEDA";
constexpr char kMinimumPicture[] = "999,999.99";

ListLayout layout(MONEDA* self) {
  ListLayout l;
  l.dialog = kDialog;
  l.table = "MONEDAS";
  l.order = "MONEDAS";
  l.title = "Definición de Monedas";
  l.columns = {{"Código", "CODIGO", "!!", "MONEDAS"}, {"Descrpción", "DESCRIP", std::string(40, '!'), ""}};
  l.menu_context = MONEDA::kContext;
  l.entries = {{"ADD_MONEDA", [self] { self->ADD_MONEDA(); }},
               {"MOD_MONEDA", [self] { self->MOD_MONEDA(); }},
               {"DEL_MONEDA", [self] { self->DEL_MONEDA(); }}};
  return l;
}

}  // namespace

// The company key is the prefix of the MONEDAS order, so other companies' currencies stay out of
// the list.
std::vector<ComboEntry> company_currencies(const std::string& company) {
  return combo_entries("MONEDAS", "MONEDAS", data::company_key(company), "DESCRIP", "CODIGO");
}

// layout(this) runs before the base class is constructed, so it may store the pointer in the menu
// callbacks but must not call through it.
MONEDA::MONEDA(std::string company) : MasterList(std::move(company), layout(this)) {}

// Moves the record pointer of rows() to the row and leaves it there.
MONEDA::Form MONEDA::form_of(std::uint32_t recno) {
  dbf::Table& t = rows();
  t.go_to(recno);
  Form f;
  f.codigo = xb::rtrim(t.get("CODIGO").text_or(""));
  f.descrip = xb::rtrim(t.get("DESCRIP").text_or(""));
  f.simbolo = xb::rtrim(t.get("SIMBOLO").text_or(""));
  f.siglas = xb::alltrim(t.get("SIGLAS").text_or(""));
  // The picture right-aligns and groups the number: 1234.5 becomes "  1,234.50". The dialog trims
  // the blanks and SAVE takes the comma out again.
  f.cambio_min = xb::transform(t.get("CAMBIO_MIN"), kMinimumPicture);
  f.negativo = t.get("NEGATIVO").number() != 0;
  f.equival = xb::rtrim(t.get("EQUIVAL").text_or(""));
  return f;
}

// The code is trimmed and uppercased before the checks, so " us " is tested, stored and recoded as
// "US". A failed check returns before save_row, with nothing written.
bool MONEDA::SAVE(const Form& form, std::uint32_t recno) {
  const std::string code = xb::upper(xb::alltrim(form.codigo));
  if (!filled(code, form.descrip) ||
      !free_code("CODIGO", code, recno, recno ? "Código de MONEDA Ya definido..." : "Código de MONEDA ya definido..."))
    return false;
  return save_row(
      recno,
      [&](dbf::Table& t) {
        t.put("CODIGO", xb::Value(code));
        t.put("DESCRIP", xb::Value(form.descrip));
        t.put("SIMBOLO", xb::Value(form.simbolo));
        t.put("SIGLAS", xb::Value(form.siglas));
        // The separators must go first because val stops at a comma: "1,234.50" would read as 1
        // instead of 1234.5.
        t.put("CAMBIO_MIN", xb::val(xb::strtran(form.cambio_min, ",", "")));
        t.put("NEGATIVO", xb::Value(form.negativo ? 1.0 : 0.0));
        // Without a chosen equivalent the field is not put, so a changed row keeps the EQUIVAL it
        // had.
        if (form.equival && !form.equival->empty()) t.put("EQUIVAL", xb::Value(*form.equival));
      },
      "CODIGO", code, [&](const std::string& from, const std::string& to) { return currency_recode(company(), from, to); });
}

// The row is read before the dialog opens. Both callbacks hold references to these locals, which
// works because the dialog is modal and ends before edit returns.
bool MONEDA::edit(std::uint32_t recno) {
  // One list serves filling and reading: the selection is decoded by its position in this vector.
  const std::vector<ComboEntry> list = company_currencies(company());
  const std::optional<Form> shown = recno ? std::optional(form_of(recno)) : std::nullopt;
  return run_edit_dialog(kEditDialog, {
      [&](HWND h) {
        fill_combo(GetDlgItem(h, kEquivalent), list);
        // A new row gets the combo's entries but no values in the other controls.
        if (!shown) return;
        set_item_text(h, kCode, shown->codigo);
        set_item_text(h, kDescription, shown->descrip);
        set_item_text(h, kSymbol, shown->simbolo);
        set_item_text(h, kLetters, shown->siglas);
        set_item_text(h, kMinimum, xb::alltrim(shown->cambio_min));
        set_item_checked(h, kNegative, shown->negativo);
        select_combo_code(GetDlgItem(h, kEquivalent), list, shown->equival.value_or(""));
      },
      [&](HWND h) {
        Form f;
        f.codigo = xb::upper(item_text(h, kCode));
        f.descrip = item_text(h, kDescription);
        f.simbolo = item_text(h, kSymbol);
        f.siglas = item_text(h, kLetters);
        f.cambio_min = item_text(h, kMinimum);
        f.negativo = item_checked(h, kNegative);
        const std::string equival = combo_code(GetDlgItem(h, kEquivalent), list);
        if (!equival.empty()) f.equival = equival;
        return SAVE(f, recno);
      }});
}

void MONEDA::ADD_MONEDA() { edit(0); }

void MONEDA::MOD_MONEDA() {
  if (has_current()) edit(rows().recno());
}

void MONEDA::DEL_MONEDA() { delete_current("Desea borrar la Moneda?"); }

void NEG_CAMB::ABRIRBASES() { companies_ = Use("NEGOCIOS", "NEGOCIOS"); }

// If the company has no row, the controls stay as the template made them.
void NEG_CAMB::CONFIGBROW() {
  dbf::Table& t = companies_->table();
  if (!t.seek(xb::Value(data::company_key(company_)))) return;
  // 1 means days and any other value means months, so exactly one of the two buttons is checked.
  const bool days = t.get("CHECK_MON").number() == 1;
  set_item_checked(hwnd, kDays, days);
  set_item_checked(hwnd, kMonths, !days);
  set_item_text(hwnd, kRange, xb::alltrim(xb::str(t.get("CANT_MON").number(), 10, 0)));
}

void NEG_CAMB::SAVE() {
  dbf::Table& t = companies_->table();
  // The seek puts the table on the company's row before the lock is taken and the fields are put;
  // without a row nothing is written.
  if (!t.seek(xb::Value(data::company_key(company_)))) return;
  const data::RecordLock lock(companies_);
  t.put("CHECK_MON", xb::Value(item_checked(hwnd, kDays) ? 1.0 : 0.0));
  t.put("CANT_MON", xb::val(item_text(hwnd, kRange)));
}

void NEG_CAMB::BindControls() {
  // The buttons' clicks reach their bindings before the dialog's own OK, which would close the
  // window unsaved.
  ui::bind_button(*this, accept_, IDOK, [this] {
    SAVE();
    TERMINAR();
  });
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { TERMINAR(); });
}


MONEDA* open_MONEDA(HWND, const std::string& company) { return open_window<MONEDA>(kDialog, company); }
NEG_CAMB* open_NEG_CAMB(HWND, const std::string& company) { return open_window<NEG_CAMB>("NEG_CAMB", company); }

}  // namespace masters
