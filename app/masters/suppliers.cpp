/*
 * Keeps the supplier master: a list, an edit window, the change of a supplier's code in the
 * documents that hold it, and a printed report. The edit window gathers its controls into a Form
 * and hands it to PROVEE::SAVE, which settles the code, refuses one already taken and writes the
 * row. A changed code, whether it comes from SAVE, RECODE or BATCH, goes through supplier_recode,
 * whose steps run in one transaction with the supplier's own row. The field tables at the top
 * drive loading, showing, reading and saving alike, so the form follows them.
 */
#include "app/masters/suppliers.h"

#include <utility>

#include "app/masters/account_links.h"
#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/serials.h"
#include "core/data/transactions.h"
#include "core/print/setup.h"
#include "core/ui/app.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/ui/wait.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace masters {

namespace {

constexpr char kDialog[] = "PROVEE";
constexpr char kEditDialog[] = "MODIPROVEE";
constexpr char kRecodeDialog[] = "RECOD_PROVEE";
constexpr char kReportDialog[] = "REP_PROV";
// The two trailing blanks belong to the key: walked as a prefix, a bare "01" would also take in
// longer codes that begin with it.
constexpr char kInventoryLinks[] = "01  ";
constexpr std::size_t kCodeWidth = 15;

// The edit fields of the form, with the numbers' pictures.
struct TextField {
  int control;
  const char* field;
  const char* picture = nullptr;  // a number, shown with it and read with VAL
};
// form_of, the edit window and SAVE all loop over this table, so an entry added here is loaded,
// shown, read back and stored; it needs its control in the dialog. A picture makes the field
// numeric: PLAZO, MAX_PAGO and MONTO_AUT are stored as numbers, the others as text.
constexpr TextField kTextFields[] = {
    {500, "CODIGO"},    {501, "NOMBRE"},    {502, "DIRECCION"}, {503, "APARTADO"},
    {507, "SOCIAL"},    {506, "JURIDICA"},  {504, "TELEFONO"},  {510, "TELEFONO2"},
    {505, "FAX"},       {518, "EMAIL"},     {509, "PAIS"},      {508, "PROVINCIA"},
    {520, "ESTADO"},    {512, "PLAZO", "9999"}, {511, "TIPO_PROD"}, {513, "CUENTA"},
    {519, "MAX_PAGO", "999,999,999,999.99"}, {514, "NUM_REFER"}, {516, "REF_ESTADO"},
    {517, "REF_PERSO"}, {522, "ID_BENEF"},  {521, "MONTO_AUT", "999,999,999,999.99"},
};

struct CheckField {
  int control;
  const char* field;
};
// Stored as the numbers 1 and 0; on reading, only 1 counts as checked.
constexpr CheckField kCheckFields[] = {{1001, "LEE_NOM"}, {1002, "EDIT_CLASE"}, {1003, "INACTIVO"}, {1004, "REQ_AUT"}};

// The combos with fixed entries, a blank code for "Ninguna".
struct FixedCombo {
  int control;
  const char* field;
  std::vector<ComboEntry> entries;
};
// Built on the first call and shared from then on. The field names must be among those form_of
// loads into `choice`, because the edit window looks them up with at(), which throws on a missing
// one.
const std::vector<FixedCombo>& fixed_combos() {
  static const std::vector<FixedCombo> combos = {
      {PROVEE::kTransaction, "COD_TRANSA",
       {{"Cheques", "073"}, {"Book to Book", "072"}, {"Otros Entida", "071"}, {"Ninguna", ""}}},
      {PROVEE::kAccountKind, "TIP_CUENTA", {{"Cuenta Corriente", "01"}, {"Cuenta de Ahorro", "02"}, {"Ninguna", ""}}},
      {PROVEE::kIdKind, "TIPO_CED",
       {{"Persona Física", "01"}, {"Persona Jurídica", "02"}, {"Extranjero", "03"}, {"Ninguna", ""}}},
      {PROVEE::kBankKind, "TIP_BNC", {{"BNCR-SFB", "1"}, {"Cuenta Cliente", "2"}, {"Ninguna", ""}}},
  };
  return combos;
}

// The caption of a fixed combo's code, "" when no entry has it or it is blank.
std::string caption_of(const std::string& field, const std::string& code) {
  // The field has to match as well as the code: "01" is "Cuenta Corriente" in TIP_CUENTA but
  // "Persona Física" in TIPO_CED. The code's padding is trimmed first, and the blank entry is
  // passed over, so "Ninguna" prints as nothing.
  for (const FixedCombo& c : fixed_combos())
    if (c.field == field)
      for (const ComboEntry& e : c.entries)
        if (!e.code.empty() && e.code == xb::rtrim(code)) return e.text;
  return "";
}

ListLayout layout(PROVEE* self) {
  ListLayout l;
  l.dialog = kDialog;
  l.table = "PROVEE";
  l.order = "PROVEE";
  l.title = "Definición de Proveedores";
  const std::string text40(40, 'X');
  // Only code and name carry an order of their own; the other columns leave it empty.
  l.columns = {{"Código", "CODIGO", std::string(15, '!'), "PROVEE"},
               {"Nombre", "NOMBRE", text40, "PROVEE2"},
               {"Céd. Jurídica", "JURIDICA", "", ""},
               {"Teléfono", "TELEFONO", "", ""},
               {"Fax", "FAX", "", ""},
               {"Plazo", "PLAZO", "9999", ""},
               {"Cuenta E.", "CUENTA", "", ""},
               {"Ref. Pers.", "REF_PERSO", "", ""},
               {"Num. Ref.", "NUM_REFER", "", ""},
               {"Nombre Arc", "NOMBRE_ARC", "", ""},
               {"Ref. Estado", "REF_ESTADO", "", ""},
               {"Cod. Trans", "COD_TRANSA", "", ""},
               {"Tipo Cuenta", "TIP_CUENTA", "", ""},
               {"Max. Pago", "MAX_PAGO", "999,999,999,999.99", ""},
               {"eMail", "EMAIL", "", ""},
               {"País", "PAIS", "", ""},
               {"Ciudad", "CIUDAD", "", ""},
               {"Zipcode", "ZIPCODE", "", ""},
               {"Productos", "TIPO_PROD", "", ""},
               {"F. Creación", "F_CREACION", "", ""},
               {"H. Creación", "H_CREACION", "", ""},
               {"Info Creación", "INFO_CREA", "", ""},
               {"F. Modifica", "F_MODIFICA", "", ""},
               {"H. Modifica", "H_MODIFICA", "", ""},
               {"Info Modificación", "INFO_MODIF", "", ""}};
  l.close_button = IDCANCEL;
  l.menu_context = PROVEE::kContext;
  l.entries = {{"ADD_PROVEE", [self] { self->ADD_PROVEE(); }},     {"MOD_PROVEE", [self] { self->MOD_PROVEE(); }},
               {"DEL_PROVEE", [self] { self->DEL_PROVEE(); }},     {"IMPRIMIR", [self] { self->IMPRIMIR(); }},
               {"RECOD_PROVEE", [self] { self->RECOD_PROVEE(); }}, {"RECOD_BATCH", [self] { self->RECOD_BATCH(); }}};
  return l;
}

// The company's rows of a table in `order` (none: every row of the table) as combo entries.
std::vector<ComboEntry> entries_of(const std::string& table, const std::string& order, const std::string& key,
                                   const std::string& company) {
  std::vector<ComboEntry> entries;
  data::ScopedTable opened(USE(nullptr, table, order));
  dbf::Table& t = opened->table();
  // The entries are copied out as strings, so they outlast the table opened here. Answering true
  // keeps the key walk going.
  const auto take = [&] {
    entries.push_back({xb::rtrim(t.get("DESCRIP").text_or("")), xb::rtrim(t.get("CODIGO").text_or(""))});
    return true;
  };
  // With an order, `key` alone picks the rows and `company` is not looked at; without one it is
  // the reverse, and each row's NEGOCIO is compared with the company key.
  if (!order.empty()) {
    data::walk_key_prefix(t, key, take);
    return entries;
  }
  for (t.go_top(); !t.eof(); t.skip(1))
    if (t.get("NEGOCIO").text_or("") == data::company_key(company)) take();
  return entries;
}

std::vector<ComboEntry> inventory_links(const std::string& company) {
  return entries_of("LIGAS", "LIGA3", data::company_key(company) + kInventoryLinks, company);
}

// The user stamp of the creation and change fields, from the session's clock.
std::string user_stamp() {
  return data::user_and_computer() + " " + xb::dtoc(XDATE()) + " " + XTIME();
}

// Trimmed, then filled to the whole width of the code, so that a seek for "12" cannot stop at
// "123".
std::string padded_code(const std::string& code) { return xb::padr(xb::alltrim(code), kCodeWidth); }

}  // namespace

std::vector<RecodeStep> supplier_recode(const std::string& company, const std::string& old_code,
                                        const std::string& new_code) {
  struct Holder {
    const char* table;
    const char* order;  // "" scanned
    const char* field;
    const char* progress;
  };
  // One entry for each table and field that holds a supplier's code. F_PLAN and H_F_PLA have three
  // such fields and so three steps each; only the first carries a progress line, since the other
  // two go over the same table.
  static constexpr Holder kHolders[] = {
      {"ENC_INV", "ENC_INV11", "PROVEEDOR", "Recodificando Movimientos de Inventario..."},
      {"ENC_CXP", "ENC_CXP32", "PROVEEDOR", "Recodificando Cuentas x Pagar..."},
      {"ENC_PMVE", "ENC_PMV6", "PROVEEDOR", "Recodificando Abonos CXP..."},
      {"ENC_CHEQ", "ENC_CHE7", "PROVEEDOR", "Recodificando Cheques..."},
      {"CONCEPT9", "", "PROVEEDOR", "Recodificando Conceptos..."},
      {"CONCEPTR", "", "PROVEEDOR", "Recodificando Conceptos (2)..."},
      {"CONC_COM", "", "PROVEEDOR", "Recodificando Conceptos Compras..."},
      {"DEF_ART", "DEF_ART", "PROVEE_NEG", "Recodificando Definición Artículos..."},
      {"ENC_ACT", "ENC_ACT10", "PROVEEDOR", "Recodificando Activos..."},
      {"ENC_COM", "ENC_COM8", "PROVEEDOR", "Recodificando Compras..."},
      {"ENC_CXP2", "ENC_CXP13", "PROVEEDOR", "Recodificando Cuentas x Pagar (2)..."},
      {"ENC_DIFE", "ENC_DIFE10", "PROVEEDOR", "Recodificando Activos (2)..."},
      {"ENC_PPMV", "ENC_PMV2", "PROVEEDOR", "Recodificando Pagos CXP (2)..."},
      {"F_PLAN", "", "PROVEE_C_E", "Recodificando Planillas..."},
      {"F_PLAN", "", "PROVEE_C_I", ""},
      {"F_PLAN", "", "PROVEE_C_T", ""},
      {"H_F_PLA", "", "PROVEE_C_E", "Recodificando Planillas (2)..."},
      {"H_F_PLA", "", "PROVEE_C_I", ""},
      {"H_F_PLA", "", "PROVEE_C_T", ""},
      {"GASTOS_I", "GASTOS_I2", "PROVEEDOR", "Recodificando Gastos Directos..."},
      {"PENC_CHE", "PENC_CHE5", "PROVEEDOR", "Recodificando Cheques Pendientes..."},
      {"PENC_CXP", "PENC_CXP4", "PROVEEDOR", "Recodificando Cuentas x Pagar Pendientes..."},
      {"PENC_PMV", "PENC_PMV2", "PROVEEDOR", "Recodificando Abonos CxP Pendientes..."},
      {"XENC_AC", "XENC_AC10", "PROVEEDOR", "Recodificando Activos (3)..."},
      {"XENC_CHE", "PENC_CHE5", "PROVEEDOR", "Recodificando Cheques Regulares..."},
      {"XENC_DIF", "XENC_DIF10", "PROVEEDOR", "Recodificando Activos (4)..."},
      {"F_FAC", "F_FAC", "FAC_PROV", "Recodificando F_FAC..."},
      {"D_COMPC", "D_COMPC7", "COD_PROVEE", "Detalle Sol. Compras..."},
  };
  const std::string from = xb::alltrim(old_code), to = xb::alltrim(new_code);
  std::vector<RecodeStep> steps;
  for (const Holder& h : kHolders) {
    RecodeStep s;
    s.table = h.table;
    s.order = h.order;
    // The company always leads the key. For ENC_CXP the code joins it, so the scan touches only
    // that supplier's rows; for CONCEPT9 the code goes to `match`, and every row of the table is
    // walked and tested. DEF_ART and F_FAC have an order, but it is sought by the company alone.
    s.key = {{"NEGOCIO", company}};
    // A table sought by the code has it in its key; the others match it in the row.
    const bool sought = !s.order.empty() && s.table != "DEF_ART" && s.table != "F_FAC";
    (sought ? s.key : s.match).push_back({h.field, from});
    // The field written is the one the row was found by, so a row already changed no longer
    // answers to the old code.
    s.write = {{h.field, to}};
    s.progress = h.progress;
    steps.push_back(std::move(s));
  }
  return steps;
}

// The step that carries a supplier's name into the purchase documents, which keep their own copy
// of it in NOM_PROV. It has no `match`, so each document of the supplier is rewritten, whether its
// name differs or not.
RecodeStep supplier_rename(const std::string& company, const std::string& code, const std::string& name) {
  RecodeStep s;
  s.table = "ENC_COM";
  s.order = "ENC_COM3";
  s.key = {{"NEGOCIO", company}, {"PROVEEDOR", xb::alltrim(code)}};
  s.write = {{"NOM_PROV", xb::upper(xb::alltrim(name))}};
  return s;
}

PROVEE::PROVEE(std::string company) : MasterList(std::move(company), layout(this)) {}

// No value means that codes are typed by hand; a value is the series that gives them. Callers test
// only whether there is one.
std::optional<std::string> PROVEE::code_series() {
  data::ScopedTable settings(USE(nullptr, "F_PAGAR", "F_PAGAR"));
  dbf::Table& t = settings->table();
  // The seek comes first in the test: without a settings row for the company, LEE_SER_PR would be
  // read from a row that is not its own.
  if (!t.seek(xb::Value(data::company_key(company()))) || t.get("LEE_SER_PR").number() != 1) return std::nullopt;
  return xb::rtrim(t.get("SERIAL_PRO").text_or(""));
}

// Moves the list's table to `recno` and fills an entry for every field the edit window later asks
// for with at().
PROVEE::Form PROVEE::form_of(std::uint32_t recno) {
  dbf::Table& t = rows();
  t.go_to(recno);
  Form f;
  // A number is shown through its picture: 1500 in MAX_PAGO becomes "1,500.00" once trimmed. SAVE
  // takes the commas out again.
  for (const TextField& tf : kTextFields)
    f.text[tf.field] = tf.picture ? xb::alltrim(xb::transform(t.get(tf.field), tf.picture))
                                  : xb::rtrim(t.get(tf.field).text_or(""));
  for (const CheckField& c : kCheckFields) f.check[c.field] = t.get(c.field).number() == 1;
  for (const char* field : {"ASIENTO1", "CLAS_CXP", "COD_TRANSA", "TIP_CUENTA", "TIPO_CED", "TIP_BNC"})
    f.choice[field] = xb::rtrim(t.get(field).text_or(""));
  return f;
}

// Settles the code first, then tests it against the company's other suppliers, and only then
// writes. A new row goes through save_row; an existing one through RUN_RECODE, so that the row and
// the documents that repeat its code or name change together or not at all. False leaves the edit
// window open.
bool PROVEE::SAVE(const Form& form, std::uint32_t recno) {
  // A field missing from the form counts as blank, and a missing check as not checked; both are
  // then written that way, so a caller must fill in every field it wants kept.
  const auto text = [&](const std::string& field) {
    const auto it = form.text.find(field);
    return it == form.text.end() ? std::string() : xb::alltrim(it->second);
  };
  const auto checked = [&](const std::string& field) {
    const auto it = form.check.find(field);
    return it != form.check.end() && it->second;
  };
  std::string code = xb::upper(text("CODIGO"));
  const std::optional<std::string> series = code_series();
  // The number is drawn from the series only now, at saving; what the edit window showed until
  // then was just the current one.
  if (recno == 0 && series) code = xb::alltrim(GET_NXSERIAL(nullptr, company(), *series));
  // Under a series an existing supplier keeps its stored code whatever the form holds, so the
  // comparison further down finds no change and no document is recoded.
  if (recno != 0 && series) {
    rows().go_to(recno);
    code = xb::alltrim(rows().get("CODIGO").text_or(""));
  }
  // `recno` excludes the supplier's own row, which holds the code when it was not changed; for a
  // new one it is 0 and excludes nothing.
  if (code_taken(rows(), "PROVEE", {{"NEGOCIO", company()}, {"CODIGO", code}}, recno)) {
    error_box(recno ? "Código de PROVEEDOR Ya definido..." : "Código de Proveedor ya definido: " + padded_code(code));
    return false;
  }
  const std::string name = xb::upper(text("NOMBRE"));
  // Shared by adding and rewriting, so a new row gets the modification stamp along with its
  // creation stamp.
  const auto write = [&](dbf::Table& t) {
    for (const TextField& tf : kTextFields) {
      const std::string value = tf.field == std::string("CODIGO") ? code
                                : tf.field == std::string("NOMBRE") ? name
                                                                    : text(tf.field);
      // The commas go before VAL reads the text, because it stops at the first character that is
      // not part of a number: "1,500.00" would give 1 instead of 1500.
      t.put(tf.field, tf.picture ? xb::val(xb::strtran(value, ",", "")) : xb::Value(value));
    }
    // Only combos with a chosen entry are in `choice`; the field of any other keeps what the row
    // holds.
    for (const auto& [field, chosen] : form.choice) t.put(field, xb::Value(chosen));
    for (const CheckField& c : kCheckFields) t.put(c.field, xb::Value(checked(c.field) ? 1.0 : 0.0));
    // Has to come after the loop over the text fields, which has just written the amount typed.
    if (!checked("REQ_AUT")) t.put("MONTO_AUT", xb::Value(0.0));
    t.put("CAMBIADO", xb::Value(1.0));
    t.put("F_MODIFICA", xb::Value(XDATE()));
    t.put("H_MODIFICA", xb::Value(XTIME()));
    t.put("INFO_MODIF", xb::Value(user_stamp()));
  };
  if (recno == 0) {
    return save_row(0, [&](dbf::Table& t) {
      t.put("F_CREACION", xb::Value(XDATE()));
      t.put("H_CREACION", xb::Value(XTIME()));
      t.put("INFO_CREA", xb::Value(user_stamp()));
      write(t);
    });
  }
  dbf::Table& t = rows();
  t.go_to(recno);
  // Read before the run starts, because the master write replaces CODIGO and the steps need the
  // old code to find the documents.
  const std::string old_code = xb::alltrim(t.get("CODIGO").text_or(""));
  RecodeRun run;
  // Goes back to the row itself, so it does not depend on where the table was left, and holds the
  // record lock while the fields are written.
  run.master = [&] {
    t.go_to(recno);
    const data::RecordLock lock(table());
    write(t);
  };
  bool kept = false;
  // The stored code is compared as it stands and the typed one in capitals, so a stored "ab1"
  // saved as "AB1" counts as a change and is recoded in the documents too.
  if (old_code != code) {
    run.steps = supplier_recode(company(), old_code, code);
    kept = run_under_wait(std::move(run));
  } else {
    // With the code unchanged only the copied name has to follow, a single step that runs without
    // the wait window.
    run.steps = {supplier_rename(company(), code, name)};
    kept = RUN_RECODE(run);
  }
  // Done whether the run was kept or undone, so that the grid shows what the table now holds.
  refresh(recno);
  return kept;
}

E_PROVE* PROVEE::edit(std::uint32_t recno) {
  return ui::open_kept_window<E_PROVE>(kEditDialog, {}, *this, recno);
}

E_PROVE* PROVEE::ADD_PROVEE() { return edit(0); }

E_PROVE* PROVEE::MOD_PROVEE() { return has_current() ? edit(rows().recno()) : nullptr; }

// The series is read here for the window's own use, to lock and fill the code box; SAVE asks for
// it again. The weak link to the list lets the window notice when the list has gone.
E_PROVE::E_PROVE(PROVEE& list, std::uint32_t recno)
    : list_(list), list_alive_(list.self()), recno_(recno), series_(list.code_series()) {}

E_PROVE::~E_PROVE() = default;

// Pairs each combo with its field and a copy of its entries as they stand at the call, so links_
// and payables_ must be loaded before it is used. Filling, selecting and reading back rely on the
// same entries in the same sequence.
std::vector<E_PROVE::Combo> E_PROVE::combos() const {
  std::vector<Combo> all = {{PROVEE::kLink, "ASIENTO1", links_}, {PROVEE::kPayables, "CLAS_CXP", payables_}};
  for (const FixedCombo& c : fixed_combos()) all.push_back({c.control, c.field, c.entries});
  return all;
}

// Run at the opening and again after a link is created; links_ and the control must change
// together, since a choice is turned back into a code by way of the entries.
void E_PROVE::fill_links() {
  links_ = inventory_links(list_.company());
  fill_combo(GetDlgItem(hwnd, PROVEE::kLink), links_);
}

// The entries come before the values, because a code can only be selected in a combo that is
// already filled. The list is disabled last and stays so until ONNCDESTROY enables it.
void E_PROVE::CONFIGBROW() {
  fill_links();
  payables_ = entries_of("CLAS_CXP", "", "", list_.company());
  for (const Combo& c : combos()) fill_combo(GetDlgItem(hwnd, c.control), c.entries);
  if (series_) {
    EnableWindow(GetDlgItem(hwnd, PROVEE::kCode), FALSE);
    // A preview for a new supplier: this reads the current serial, while SAVE draws the next one,
    // which is why form() blanks it.
    if (!recno_) set_item_text(hwnd, PROVEE::kCode, xb::alltrim(GET_CURRENTSERIAL(nullptr, list_.company(), *series_)));
  }
  if (recno_) {
    const PROVEE::Form shown = list_.form_of(recno_);
    for (const TextField& tf : kTextFields) set_item_text(hwnd, tf.control, shown.text.at(tf.field));
    for (const CheckField& c : kCheckFields) set_item_checked(hwnd, c.control, shown.check.at(c.field));
    for (const Combo& c : combos()) select_combo_code(GetDlgItem(hwnd, c.control), c.entries, shown.choice.at(c.field));
  }
  EnableWindow(list_.hwnd, FALSE);
}

PROVEE::Form E_PROVE::form() const {
  PROVEE::Form f;
  for (const TextField& tf : kTextFields) f.text[tf.field] = item_text(hwnd, tf.control);
  for (const CheckField& c : kCheckFields) f.check[c.field] = item_checked(hwnd, c.control);
  // A combo with nothing chosen is left out rather than given as a blank, so SAVE does not wipe
  // its field. "Ninguna" is a choice, and it does write a blank.
  for (const Combo& c : combos())
    if (const auto chosen = chosen_code(GetDlgItem(hwnd, c.control), c.entries)) f.choice[c.field] = *chosen;
  // The box holds the previewed serial here, not a code that anyone typed.
  if (series_ && !recno_) f.text["CODIGO"] = "";
  return f;
}

// A refused or undone save keeps the window open with everything typed, so the user can correct it
// and try again.
bool E_PROVE::PROCESAR() {
  if (!list_.SAVE(form(), recno_)) return false;
  ENDDIALOG();
  return true;
}

// The pointer is handed out only while its window still exists; after the editor is closed the
// answer is null, although link_editor_ keeps its old value.
E_LIGA* E_PROVE::link_editor() const { return IsWindow(link_editor_window_) ? link_editor_ : nullptr; }

std::optional<LRESULT> E_PROVE::HandleMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == kLinkCreated) {
    // The new link is not among the old entries, so they are read again before its code is
    // selected. Selections in the other combos stay untouched.
    fill_links();
    select_combo_code(GetDlgItem(hwnd, PROVEE::kLink), links_, cLiga);
    return 0;
  }
  return std::nullopt;
}

void E_PROVE::BindControls() {
  ui::bind_button(*this, accept_, IDOK, &E_PROVE::PROCESAR);
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { ENDDIALOG(); });
  ui::bind_button(*this, create_link_, PROVEE::kCreateLink, [this] {
    link_editor_ = open_E_LIGA(*this, list_.company(), kInventoryLinks);
    // The handle is kept beside the pointer so that link_editor() can test for the window without
    // touching the object.
    link_editor_window_ = link_editor_ ? link_editor_->hwnd : nullptr;
  });
}

void E_PROVE::ONNCDESTROY() {
  // The list may have been closed first, so list_ is touched only once the weak link shows it is
  // still there. Without this the list would stay disabled after the editor closes.
  if (!list_alive_.expired() && *list_alive_.lock() && IsWindow(list_.hwnd)) EnableWindow(list_.hwnd, TRUE);
  WDIAG::ONNCDESTROY();
}

void PROVEE::DEL_PROVEE() { delete_current("Desea borrar el Proveedor?"); }

// Gives a supplier a new code, in its own row and in the documents. A blank code and one held by
// another row of the company are refused with a message before anything is written; false is also
// the answer when the run was undone.
bool PROVEE::RECODE(std::uint32_t recno, const std::string& current, const std::string& typed) {
  const std::string from = xb::alltrim(current), to = xb::alltrim(typed);
  if (to.empty()) {
    error_box("Código de Proveedor nuevo no válido...");
    return false;
  }
  // Onto another supplier's code the two would merge into one in every document.
  if (code_taken(rows(), "PROVEE", {{"NEGOCIO", company()}, {"CODIGO", to}}, recno)) {
    error_box("Código de PROVEEDOR Ya definido...");
    return false;
  }
  RecodeRun run;
  // Runs before the steps and inside their transaction, so a document that stays locked elsewhere
  // also takes this change back.
  run.master = [&] {
    rows().go_to(recno);
    const data::RecordLock lock(table());
    rows().put("CODIGO", xb::Value(to));
  };
  run.steps = supplier_recode(company(), from, to);
  const bool kept = run_under_wait(std::move(run));
  refresh(recno);
  return kept;
}

void PROVEE::RECOD_PROVEE() {
  if (!has_current()) return;
  // Row and code are taken before the dialog opens, so the recode applies to the supplier that was
  // current then.
  const std::uint32_t recno = rows().recno();
  const std::string code = xb::alltrim(rows().get("CODIGO").text_or(""));
  run_edit_dialog(kRecodeDialog, {[&](HWND h) { set_item_text(h, kCurrentCode, code); },
                                  [&](HWND h) {
                                    const std::string typed = item_text(h, kNewCode);
                                    if (xb::alltrim(typed).empty()) {
                                      error_box("Código de Proveedor nuevo no válido...");
                                      return false;
                                    }
                                    return RECODE(recno, item_text(h, kCurrentCode), typed);
                                  }});
}

// Recodes the suppliers listed in RECOD_PB, from VIEJO to NUEVO, and answers how many were done.
// Each pair has its own transaction: one that is undone is not counted and leaves the earlier ones
// in place.
int PROVEE::BATCH() {
  data::ScopedTable list(USE(nullptr, "RECOD_PB", "", false));
  data::ScopedTable suppliers(USE(nullptr, "PROVEE", "PROVEE"));
  dbf::Table& l = list->table();
  dbf::Table& s = suppliers->table();
  ui::WAIT wait;
  // The wait window appears only when the application has a live main window; without one the
  // batch runs the same, just silently.
  const bool shown = ui::frame() && IsWindow(ui::frame()->hwnd) && wait.NEW();
  if (shown) wait.PUT_TEXT("Un momento por favor...");
  int recoded = 0;
  for (l.go_top(); !l.eof(); l.skip(1)) {
    const std::string from = xb::alltrim(l.get("VIEJO").text_or(""));
    const std::string to = xb::alltrim(l.get("NUEVO").text_or(""));
    // The seek is made anew for each pair, so pairs can follow on: after A1 to B1, a later pair B1
    // to C1 finds the supplier just recoded. An old code that no supplier has is skipped.
    if (!s.seek(xb::Value(data::company_key(company()) + padded_code(from)))) continue;
    if (shown)
      wait.PUT_TEXT(std::nullopt, "Proveedor: " + xb::rtrim(s.get("CODIGO").text_or("")) + " " +
                                      xb::rtrim(s.get("NOMBRE").text_or("")) + " ->" + to);
    // A blank old or new code, or one that would not change, is passed over without counting.
    if (from.empty() || to.empty() || from == to) continue;
    // Noted because writing CODIGO moves the row within the order the table was sought by; the
    // master write goes to it by number.
    const std::uint32_t row = s.recno();
    RecodeRun run;
    run.master = [&] {
      s.go_to(row);
      const data::RecordLock lock(suppliers);
      s.put("CODIGO", xb::Value(to));
    };
    run.steps = supplier_recode(company(), from, to);
    run.progress = [&](const std::string& line) {
      if (shown) wait.PUT_TEXT(std::nullopt, std::nullopt, line);
    };
    if (RUN_RECODE(run)) ++recoded;
  }
  if (shown) wait.STOP();
  refresh();
  return recoded;
}

void PROVEE::RECOD_BATCH() {
  if (ui::XMESSAGE_BOX(hwnd, "Desea recodificar los Proveedores según RECOD_PB?", "Advertencia",
                       MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  BATCH();
}

namespace {

// The heading of the report, at the start and after each page break.
void report_heading(prn::PrinterFunction& p, int format) {
  p.LETRAN();
  p.HEADER();
  p.BEGIN_HEADER();
  p.LETRAPPB();
  // Fixed once, so that every heading lands on the same line even if printing moves PRow.
  const double row = p.PRow + 2;
  using prn::Align;
  struct Heading {
    double column;
    const char* text;
    Align align = Align::Left;
  };
  // The columns here and in the second set must stay equal to those PRINT gives its cells, or
  // headings and values drift apart.
  static const std::vector<Heading> first = {{0, "Código"},        {15, "Nombre"},  {56, "Dirección"},
                                             {97, "Apartado"},     {128, "Razon Social"}, {158, "Telefono"},
                                             {175, "Fax"},         {191, "Jurídica"}};
  static const std::vector<Heading> second = {
      {0, "Código"},           {15, "Nombre"},           {66, "# Cuenta"},
      {97, "    Monto Max.", Align::Right}, {112, "# Referencia"}, {133, "Ref. Est. Cuenta"},
      {150, "Ref. Personalizada"}, {171, "Cod. Transacción"}, {190, "Tipo Cuenta"}};
  for (const Heading& h : format == 2 ? second : first) p.PRINTOUT(row, h.column, xb::Value(std::string(h.text)), "", h.align);
  p.SUBRAYA(p.PRow + 1, 0, 207);
  p.END_HEADER();
  p.LETRAP();
}

}  // namespace

// Prints the company's suppliers by name or by code, in one of two column sets, to a printer
// already set up. The caller chooses the options; a document that cannot be started prints
// nothing.
void PROVEE::PRINT(prn::PrinterFunction& p, const ReportOptions& options) {
  static const char* const kFilters[] = {"Filtro: Todos", "Filtro: Activos", "Filtro: Inactivos"};
  p.ORIENTACION(2);
  p._TITLE1("REPORTE DE PROVEEDORES");
  p._TITLE2(kFilters[options.filter >= 0 && options.filter <= 2 ? options.filter : 0]);
  if (!p.START_DOC("Reporte de Proveedores")) return;
  const auto heading = [&](prn::PrinterFunction& printer) { report_heading(printer, options.format); };
  heading(p);
  data::ScopedTable suppliers(USE(nullptr, "PROVEE", options.by_name ? "PROVEE2" : "PROVEE1"));
  dbf::Table& t = suppliers->table();
  data::walk_key_prefix(t, data::company_key(company()), [&] {
    const bool inactive = t.get("INACTIVO").number() == 1;
    // True here means go on with the next supplier; the row is left out before any line is used
    // for it.
    if ((options.filter == 1 && inactive) || (options.filter == 2 && !inactive)) return true;
    const auto text = [&](const char* field) { return xb::rtrim(t.get(field).text_or("")); };
    p.LETRAPP();
    // Taken once for the whole line, so that its cells share a row.
    const double row = p.PRow + 1;
    p.PRINTOUT(row, 0, xb::Value(text("CODIGO")));
    if (options.format == 2) {
      p.PRINTOUT(row, 15, xb::Value(p.CUT(text("NOMBRE"), 50)));
      p.PRINTOUT(row, 66, xb::Value(p.CUT(text("CUENTA"), 30)));
      p.PRINTOUT(row, 97, t.get("MAX_PAGO"), "999,999,999.99", prn::Align::Right);
      p.PRINTOUT(row, 112, xb::Value(p.CUT(text("NUM_REFER"), 20)));
      p.PRINTOUT(row, 133, xb::Value(p.CUT(text("REF_ESTADO"), 16)));
      p.PRINTOUT(row, 150, xb::Value(p.CUT(text("REF_PERSO"), 20)));
      p.PRINTOUT(row, 171, xb::Value(caption_of("COD_TRANSA", text("COD_TRANSA"))));
      p.PRINTOUT(row, 190, xb::Value(caption_of("TIP_CUENTA", text("TIP_CUENTA"))));
    } else {
      struct Cell {
        double column;
        const char* field;
        double width;
      };
      static constexpr Cell kCells[] = {{15, "NOMBRE", 40},   {56, "DIRECCION", 40}, {97, "APARTADO", 30},
                                        {128, "SOCIAL", 28},  {158, "TELEFONO", 15}, {175, "FAX", 15},
                                        {191, "JURIDICA", 16}};
      // Each text is cut to end before the next column: NOMBRE starts at 15 and takes 40
      // characters, up to 54, and DIRECCION starts at 56.
      for (const Cell& c : kCells) p.PRINTOUT(row, c.column, xb::Value(p.CUT(text(c.field), c.width)));
    }
    // The heading goes along so that a new page can begin with it. After that CANPRINT decides
    // whether the walk continues, and RESETPRINT follows in either case.
    p.NEXT_PAGE(heading);
    return p.CANPRINT();
  });
  p.RESETPRINT();
}

void PROVEE::REP_PROV(const ReportOptions& options) {
  prn::PrinterFunction printer(hwnd);
  if (!prn::SETUPPRINTER(printer, 1, true)) return;
  PRINT(printer, options);
}

void PROVEE::IMPRIMIR() {
  run_edit_dialog(kReportDialog, {[](HWND h) {
                                    // The starting choice: first column set, by code, no filter.
                                    // These are the buttons whose opposites are tested below.
                                    for (int id : {201, 203, 205}) set_item_checked(h, id, true);
                                  },
                                  [this](HWND h) {
                                    ReportOptions o;
                                    o.format = item_checked(h, 202) ? 2 : 1;
                                    o.by_name = item_checked(h, 204);
                                    // With neither 206 nor 207 checked the filter is 0, which
                                    // prints active and inactive suppliers together.
                                    o.filter = item_checked(h, 206) ? 1 : item_checked(h, 207) ? 2 : 0;
                                    REP_PROV(o);
                                    return true;
                                  }});
}

PROVEE* open_PROVEE(HWND, const std::string& company) { return open_window<PROVEE>(kDialog, company); }

}  // namespace masters
