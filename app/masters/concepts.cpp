/*
 * Edits two things a company keeps for its bank book: the list of concepts, and one settings row
 * naming the concepts used for issuing, voiding, deposit and transfer. In CONCEPT5 an edit loads
 * the row into the dialog, reads the controls back into a Form and gives it to SAVE, which checks
 * the code first and then writes. DEF_MOV fills its combos in BindControls, which has to come
 * before CONFIGBROW selects the stored codes in them. It keeps each code edit and its combo in
 * step, and saves from the combos.
 */
#include "app/masters/concepts.h"

#include "app/masters/cascades.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kListDialog[] = "MONEDA";
constexpr char kEditDialog[] = "EDIT_CONCEPT5";
constexpr char kSettingsDialog[] = "DEF_MOV";

// The check boxes of the concept dialog and their fields.
struct Flag {
  int control;
  const char* field;
  bool CONCEPT5::Form::*value;
};
// One row per check box drives three loops: loading the dialog, reading it back and writing the
// table. A new flag needs a row here besides its control and its Form member.
constexpr Flag kFlags[] = {
    {CONCEPT5::kShow, "SHOW", &CONCEPT5::Form::show},
    {CONCEPT5::kPrint, "IMP_MOV", &CONCEPT5::Form::imp_mov},
    {CONCEPT5::kReadDocument, "LEE_DOC", &CONCEPT5::Form::lee_doc},
    {CONCEPT5::kCheckDocument, "CHECK_DOC", &CONCEPT5::Form::check_doc},
    {CONCEPT5::kReadRate, "LEE_CAMBIO", &CONCEPT5::Form::lee_cambio},
    {CONCEPT5::kReadDate, "LEE_FECHA", &CONCEPT5::Form::lee_fecha},
};

ListLayout concept_list(CONCEPT5* self) {
  ListLayout l;
  l.dialog = kListDialog;
  l.table = l.order = "CONCEPT5";
  l.title = "Definición de Conceptos";
  l.columns = {{"Código", "CONCEPTO", "!!", "CONCEPT5"}, {"DESCRIP", "DESCRIP", std::string(40, '!'), ""}};
  l.menu_context = CONCEPT5::kContext;
  l.entries = {{"ADD_CONCEPT5", [self] { self->ADD_CONCEPT5(); }},
               {"MOD_CONCEPT5", [self] { self->MOD_CONCEPT5(); }},
               {"DEL_CONCEPT5", [self] { self->DEL_CONCEPT5(); }}};
  return l;
}

// Ten wide without decimals, then trimmed: 3.0 gives "3". CONFIGBROW relies on this form to match
// a stored rate with the combo codes "1" to "5".
std::string number_text(const xb::Value& v) { return xb::alltrim(xb::str(v.number(), 10, 0)); }

}  // namespace

CONCEPT5::CONCEPT5(std::string company) : MasterList(std::move(company), concept_list(this)) {}

bool CONCEPT5::SAVE(const Form& form, std::uint32_t recno) {
  const std::string code = xb::upper(xb::alltrim(form.concepto));
  if (!filled(code, form.descrip) || !free_code("CONCEPTO", code, recno, "Código de concepto ya definido..."))
    return false;
  return save_row(
      recno,
      [&](dbf::Table& t) {
        // Has to come before the form.tipo line below, which overrides it. On a changed row with
        // no choice made, TIPO keeps its stored value.
        if (recno == 0) t.put("TIPO", xb::Value(0.0));  // a withdrawal unless "Debito" is chosen
        t.put("CONCEPTO", xb::Value(code));
        t.put("DESCRIP", xb::Value(form.descrip));
        t.put("ABREVIA", xb::Value(xb::alltrim(form.abrevia)));
        for (const Flag& f : kFlags) t.put(f.field, xb::Value(form.*f.value ? 1.0 : 0.0));
        t.put("R_INICIO", xb::val(form.r_inicio));
        t.put("R_FINAL", xb::val(form.r_final));
        // With no group selected the stored one stays as it is rather than being blanked.
        if (form.group) t.put("COD_GR_COB", xb::Value(*form.group));
        if (form.tipo) t.put("TIPO", xb::Value(double(*form.tipo)));
      },
      "CONCEPTO", code, [&](const std::string& from, const std::string& to) { return concept_recode(company(), from, to); });
}

// Both callbacks hold the groups list by reference: one fills the combo from it, the other
// translates the selection back to a code with it. It has to stay alive and unchanged while the
// dialog is up.
bool CONCEPT5::edit(std::uint32_t recno) {
  // A new concept gets its group by a later change: the list stays empty when adding.
  const std::vector<ComboEntry> groups =
      recno ? combo_entries("GR_CONC5", "GR_CONC5", data::company_key(company()), "DESCRIP", "CODIGO") : std::vector<ComboEntry>{};
  return run_edit_dialog(kEditDialog, {
      [&](HWND h) {
        fill_combo(GetDlgItem(h, kGroup), groups);
        if (!recno) return;
        dbf::Table& t = rows();
        t.go_to(recno);
        set_item_text(h, kCode, xb::rtrim(t.get("CONCEPTO").text_or("")));
        set_item_text(h, kDescription, xb::rtrim(t.get("DESCRIP").text_or("")));
        set_item_text(h, kAbbreviation, xb::alltrim(t.get("ABREVIA").text_or("")));
        for (const Flag& f : kFlags) set_item_checked(h, f.control, t.get(f.field).number() != 0);
        // Only 1 counts as debit; any other stored value, 0 included, shows as credit.
        const bool debit = t.get("TIPO").number() == 1;
        set_item_checked(h, kDebit, debit);
        set_item_checked(h, kCredit, !debit);
        set_item_text(h, kFrom, number_text(t.get("R_INICIO")));
        set_item_text(h, kTo, number_text(t.get("R_FINAL")));
        select_combo_code(GetDlgItem(h, kGroup), groups, t.get("COD_GR_COB").text_or(""));
      },
      [&](HWND h) {
        Form f;
        f.concepto = item_text(h, kCode);
        f.descrip = item_text(h, kDescription);
        f.abrevia = item_text(h, kAbbreviation);
        for (const Flag& flag : kFlags) f.*flag.value = item_checked(h, flag.control);
        // Debit is read last, so it wins if both are checked. With neither checked tipo stays
        // empty and SAVE decides.
        if (item_checked(h, kCredit)) f.tipo = 0;
        if (item_checked(h, kDebit)) f.tipo = 1;
        f.r_inicio = item_text(h, kFrom);
        f.r_final = item_text(h, kTo);
        const std::string group = combo_code(GetDlgItem(h, kGroup), groups);
        // An empty code means no selection. It has to stay an empty optional, or SAVE would write
        // a blank group over the stored one.
        if (!group.empty()) f.group = group;
        return SAVE(f, recno);
      }});
}

void CONCEPT5::ADD_CONCEPT5() { edit(0); }

void CONCEPT5::MOD_CONCEPT5() {
  if (has_current()) edit(rows().recno());
}

void CONCEPT5::DEL_CONCEPT5() { delete_current("Desea borrar el Concepto?"); }

DEF_MOV::DEF_MOV(std::string company) : company_(std::move(company)) {
  // The codes are the texts "1" to "5" so that the rate combo works like the concept combos; SAVE
  // turns the chosen one back into a number.
  for (int n = 1; n <= 5; ++n) rates_.push_back({"Tipo Cambio " + std::to_string(n), std::to_string(n)});
}

void DEF_MOV::ABRIRBASES() {
  concepts_ = Use("CONCEPT5", "CONCEPT5");
  settings_ = Use("F_CHEQUE", "F_CHEQUE");
}

void DEF_MOV::BindControls() {
  entries_ = combo_entries("CONCEPT5", "CONCEPT5", data::company_key(company_), "DESCRIP", "CONCEPTO");
  // The four combos share entries_, which later also translates a selection back to its code.
  for (int combo : {kIssue, kVoid, kDeposit, kTransfer}) fill_combo(item(combo), entries_);
  fill_combo(item(kRate), rates_);
  SendMessageA(item(kIssueCode), EM_LIMITTEXT, 2, 0);
  SendMessageA(item(kVoidCode), EM_LIMITTEXT, 2, 0);
}

void DEF_MOV::CONFIGBROW() {
  dbf::Table& t = settings_->table();
  // A company without a row leaves the controls as they are; SAVE will then append one.
  if (t.seek(xb::Value(data::company_key(company_)))) {
    const std::pair<int, const char*> pairs[] = {
        {kIssueCode, "LIB_BANCO"}, {kVoidCode, "ANULAR"}, {kDepositCode, "DEPOSITO"}, {kTransferCode, "TRANSFER"}};
    for (const auto& [edit, field] : pairs) {
      const std::string code = xb::rtrim(t.get(field).text_or(""));
      set_item_text(hwnd, edit, code);
      // Each combo's id lies 100 above that of its edit, so 503 leads to 603. The enum values have
      // to keep that distance.
      select_combo_code(item(edit + (kIssue - kIssueCode)), entries_, code);
    }
    const bool issued = t.get("TIPO_LEYE").number() == 1;
    set_item_checked(hwnd, kIssuedLegend, issued);
    set_item_checked(hwnd, kPayeeLegend, !issued);
    select_combo_code(item(kRate), rates_, number_text(t.get("T_CAMBIO")));
    set_item_checked(hwnd, kActiveMonth, t.get("OBLIGA_MES").number() != 0);
    set_item_text(hwnd, kMonth, number_text(t.get("MES")));
  }
  SetFocus(item(kIssueCode));
}

void DEF_MOV::code_entered(int edit) {
  // A typed "a" is looked up as "A ", in upper case and padded to two characters.
  const std::string code = xb::padr(xb::upper(item_text(hwnd, edit)), 2);
  select_combo_code(item(edit + (kIssue - kIssueCode)), entries_, code);
  if (edit == kIssueCode) SetFocus(item(kVoidCode));
}

void DEF_MOV::SAVE() {
  dbf::Table& t = settings_->table();
  // Shared by both branches below, so a changed row and a new one get the same fields. It must run
  // while the record lock or the new record is held.
  const auto write = [&] {
    const std::pair<int, const char*> pairs[] = {
        {kIssue, "LIB_BANCO"}, {kVoid, "ANULAR"}, {kDeposit, "DEPOSITO"}, {kTransfer, "TRANSFER"}};
    for (const auto& [combo, field] : pairs) {
      // The combo decides what is stored, not the edit beside it; code_entered is what carries a
      // typed code into the combo. With nothing selected the stored code is kept.
      const std::string code = combo_code(item(combo), entries_);
      if (!code.empty()) t.put(field, xb::Value(code));
    }
    t.put("TIPO_LEYE", xb::Value(item_checked(hwnd, kIssuedLegend) ? 1.0 : 0.0));
    t.put("OBLIGA_MES", xb::Value(item_checked(hwnd, kActiveMonth) ? 1.0 : 0.0));
    t.put("MES", xb::val(item_text(hwnd, kMonth)));
    const std::string rate = combo_code(item(kRate), rates_);
    if (!rate.empty()) t.put("T_CAMBIO", xb::val(rate));
  };
  if (t.seek(xb::Value(data::company_key(company_)))) {
    const data::RecordLock lock(settings_);
    write();
  } else {
    const data::NewRecord row(settings_);
    // Set only for a new row: write() leaves it out, and the seek above needs it to find the row
    // next time.
    t.put("NEGOCIO", xb::Value(company_));
    write();
  }
}

std::optional<LRESULT> DEF_MOV::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w);
  // The rate combo, 605, falls outside the range because it has no code edit. A choice in 602
  // writes its code into 502.
  if (HIWORD(w) == CBN_SELCHANGE && id >= kIssue && id <= kTransfer) {
    set_item_text(hwnd, id - (kIssue - kIssueCode), combo_code(item(id), entries_));
    return 0;
  }
  if (id == IDOK) {
    // Enter reaches a dialog as IDOK. With the focus in a code edit it only looks the code up and
    // keeps the window open. A click on the button has moved the focus there, so the loop finds
    // nothing and the row is saved.
    for (int edit : {kIssueCode, kVoidCode, kDepositCode, kTransferCode})
      if (GetFocus() == item(edit)) {
        code_entered(edit);
        return 0;
      }
    SAVE();
    TERMINAR();
    return 0;
  }
  if (id == IDCANCEL) {
    TERMINAR();
    return 0;
  }
  return std::nullopt;
}


CONCEPT5* open_CONCEPT5(HWND, const std::string& company) { return open_window<CONCEPT5>(kListDialog, company); }
DEF_MOV* open_DEF_MOV(HWND, const std::string& company) { return open_window<DEF_MOV>(kSettingsDialog, company); }

}  // namespace masters
