/*
 * Runs four small code tables through one list window and one edit dialog shape, each described by
 * a CodeMasterSpec built here. The constructor ties the spec's entry names to ADD, MOD and DEL.
 * ADD and MOD both go through edit, which shows the dialog and hands its texts to SAVE, with row
 * number 0 standing for a new row. SAVE checks the code before it writes and passes on the spec's
 * recode when there is one. Texts travel in the order of the spec's fields, so the code has to
 * come first.
 */
#include "app/masters/code_master.h"

#include "app/masters/cascades.h"
#include "app/masters/edit_dialog.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

// Pairs names with actions by position (add, modify, delete) and stops at the shorter of the two
// lists. It runs while the base class is still being built, so self may only be stored in the
// lambdas, not used here.
ListLayout with_entries(CodeMaster* self, const CodeMasterSpec& spec) {
  ListLayout l = spec.list;
  const std::function<void()> actions[] = {[self] { self->ADD(); }, [self] { self->MOD(); },
                                           [self] { self->DEL(); }};
  for (std::size_t i = 0; i < spec.entries.size() && i < std::size(actions); ++i)
    l.entries.push_back({spec.entries[i], actions[i]});
  return l;
}

CodeMasterSpec typists() {
  CodeMasterSpec s;
  s.list = {"MONEDA", "HECHOPOR", "HECHOPOR", "Definición de digitadores",
            {{"Código", "CODIGO", "!!", "HECHOPOR"}, {"Nombre", "NOMBRE", std::string(40, '!'), ""}},
            IDOK, HECHOPOR::kContext, {}};
  s.entries = {"ADD_HECHOPOR", "MOD_HECHOPOR", "DEL_HECHOPOR"};
  s.edit_dialog = "MODIHECHOPOR";
  s.fields = {{500, "CODIGO", true}, {501, "NOMBRE"}, {502, "ABREVIA"}};
  s.taken = "Código ya definido...";
  s.recode = typist_recode;
  s.delete_question = "Desea borrar el ítem?";
  return s;
}

CodeMasterSpec flows() {
  CodeMasterSpec s;
  s.list = {"FLUJOS", "FLUJOS", "FLUJOS", "Flujos de Caja",
            {{"Código", "CODIGO", "XXXX", "FLUJOS"}, {"Descripción", "DESCRIP", std::string(40, 'X'), "FLUJOS2"}},
            IDCANCEL, FLUJOS::kContext, {}};
  s.entries = {"ADD_FLUJO", "MOD_FLUJO", "DEL_FLUJO"};
  s.edit_dialog = "AGREGAR_FLUJOS";
  s.fields = {{500, "CODIGO", true}, {501, "DESCRIP"}};
  s.taken = "Código de Flujo ya definido...";
  s.recode = flow_recode;
  s.delete_question = "Desea borrar el Código de Flujo?";
  return s;
}

CodeMasterSpec account_groups() {
  CodeMasterSpec s;
  s.list = {"D_GR_CUB", "GR_C_LIB", "GR_C_LIB", "Definición de Grupos de Cuentas Bancarias",
            {{"Código", "CODIGO", "XXXX", "GR_C_LIB"}, {"Descripción", "DESCRIP", std::string(40, 'X'), ""},
             {"Abreviatura", "ABREVIA", "XXXXXXXX", ""}},
            IDOK, D_GR_CUB::kContext, {}};
  s.entries = {"ADD_G_CUB", "MOD_G_CUB", "DEL_G_CUB"};
  s.edit_dialog = "M_GR_CUB";
  s.fields = {{501, "CODIGO", true}, {503, "DESCRIP"}, {502, "ABREVIA"}};
  s.taken = "El Código ya existe";
  s.delete_question = "¿Desea borrar el Item seleccionado?";
  return s;
}

CodeMasterSpec concept_groups() {
  // Starts from the account groups and keeps their duplicate message, delete question and empty
  // recode, so a change to those there changes this master too.
  CodeMasterSpec s = account_groups();
  s.list.dialog = "D_GR_COB";
  s.list.table = s.list.order = "GR_CONC5";
  s.list.title = "Definición de Grupos de Conceptos Bancarios";
  s.list.columns = {{"Código", "CODIGO", "XXXX", "GR_CONC5"}, {"Descripción", "DESCRIP", std::string(40, 'X'), ""}};
  s.list.menu_context = D_GR_COB::kContext;
  s.entries = {"ADD_G_COB", "MOD_G_COB", "DEL_G_COB"};
  s.edit_dialog = "M_GR_COB";
  // Here 502 is the description and 503 the abbreviation, the reverse of the account groups'
  // dialog, so the field list cannot be inherited.
  s.fields = {{501, "CODIGO", true}, {502, "DESCRIP"}, {503, "ABREVIA"}};
  return s;
}

}  // namespace

// The base is built before spec_, so with_entries reads spec before it is moved from.
CodeMaster::CodeMaster(std::string company, CodeMasterSpec spec)
    : MasterList(std::move(company), with_entries(this, spec)), spec_(std::move(spec)) {}

bool CodeMaster::SAVE(const std::vector<std::string>& texts, std::uint32_t recno) {
  // Guards the indexing below: texts and fields are matched by position.
  if (texts.size() != spec_.fields.size()) return false;
  // A typed " ab " is checked as "AB". The loop below stores that same form only because the code
  // field is marked upper, so a new spec has to mark its code too.
  const std::string code = xb::upper(xb::alltrim(texts[0]));
  const std::string& code_field = spec_.fields[0].field;
  if (!filled(code, texts.size() > 1 ? texts[1] : code) || !free_code(code_field, code, recno, spec_.taken))
    return false;
  Recode recode;
  // Without a recode in the spec this stays empty. A wrapper round an empty function would look
  // usable and throw std::bad_function_call when called.
  if (spec_.recode)
    recode = [&](const std::string& from, const std::string& to) { return spec_.recode(company(), from, to); };
  return save_row(
      recno,
      [&](dbf::Table& t) {
        for (std::size_t i = 0; i < spec_.fields.size(); ++i) {
          const std::string text = xb::alltrim(texts[i]);
          t.put(spec_.fields[i].field, xb::Value(spec_.fields[i].upper ? xb::upper(text) : text));
        }
      },
      code_field, code, recode);
}

bool CodeMaster::edit(std::uint32_t recno) {
  return run_edit_dialog(spec_.edit_dialog, {
      [&](HWND h) {
        if (!recno) return;
        dbf::Table& t = rows();
        t.go_to(recno);
        // Loads by the spec's field order, the same order in which the accept step below reads the
        // controls back.
        for (const FormField& f : spec_.fields) set_item_text(h, f.control, xb::alltrim(t.get(f.field).text_or("")));
      },
      [&](HWND h) {
        std::vector<std::string> texts;
        for (const FormField& f : spec_.fields) texts.push_back(item_text(h, f.control));
        return SAVE(texts, recno);
      }});
}

void CodeMaster::ADD() { edit(0); }

void CodeMaster::MOD() {
  // The row number is taken before the dialog opens, and SAVE gets that same number back.
  if (has_current()) edit(rows().recno());
}

void CodeMaster::DEL() { delete_current(spec_.delete_question); }

HECHOPOR::HECHOPOR(std::string company) : CodeMaster(std::move(company), typists()) {}
FLUJOS::FLUJOS(std::string company) : CodeMaster(std::move(company), flows()) {}
D_GR_CUB::D_GR_CUB(std::string company) : CodeMaster(std::move(company), account_groups()) {}
D_GR_COB::D_GR_COB(std::string company) : CodeMaster(std::move(company), concept_groups()) {}

// The dialog name repeats the one in the spec's list, so the two have to change together.
HECHOPOR* open_HECHOPOR(HWND, const std::string& company) { return open_window<HECHOPOR>("MONEDA", company); }
FLUJOS* open_FLUJOS(HWND, const std::string& company) { return open_window<FLUJOS>("FLUJOS", company); }
D_GR_CUB* open_D_GR_CUB(HWND, const std::string& company) { return open_window<D_GR_CUB>("D_GR_CUB", company); }
D_GR_COB* open_D_GR_COB(HWND, const std::string& company) { return open_window<D_GR_COB>("D_GR_COB", company); }

}  // namespace masters
