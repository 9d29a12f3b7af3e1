/*
 * Lists a company's number series one module at a time and edits them. A click on a module node
 * stores the module's code and narrows the grid's scope to the company key followed by that code.
 * Adding and modifying share one dialog, whose controls travel as a Form to SAVE, and SAVE stamps
 * the stored module on the row it writes.
 */
#include "app/masters/series.h"

#include "app/masters/edit_dialog.h"
#include "core/data/company.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kDialog[] = "MANT_SERIAL";
constexpr char kEditDialog[] = "EDIT_SERIAL";
// No entry of kModules has this code, so the grid's first scope belongs to none of the modules
// until one is clicked.
constexpr char kNoModule[] = "---";

struct Module {
  const char* text;
  const char* code;
};
// The code is text, leading zero included: it is the node's cargo, the end of the scope key and
// the value stored in MODULO, so changing one here cuts the grid off from rows already stored
// under it.
constexpr Module kModules[] = {
    {"Contabilidad", "00"}, {"Inventario  ", "01"}, {"Facturación ", "02"}, {"Cuentas por Cobrar", "03"},
    {"Cheques ", "04"},     {"Cuentas por Pagar", "05"}, {"Planillas ", "06"}, {"Entida ", "07"},
    {"Activos Fijos", "08"}, {"Hotelería   ", "09"}, {"Punto Ventas", "10"},
};

ListLayout series_list(MANT_SER* self) {
  ListLayout l;
  l.dialog = kDialog;
  l.table = "SERIALES";
  l.order = "SERIAL3";
  // The grid keeps order SERIAL3, the module's scope: no column sorts it by another.
  l.columns = {{"Código", "CODIGO", std::string(15, 'X'), ""},
               {"Descripción", "DESCRIP", std::string(40, 'X'), ""},
               {"Prefijo", "PREFIJO", std::string(10, 'X'), ""},
               {"Último", "NUMERO", "99,999,999", ""},
               {"Límite", "NUMERO2", "99,999,999", ""},
               {"Mutuo", "MUTUO", "XX", ""}};
  l.menu_context = MANT_SER::kContext;
  l.entries = {{"ADD_MANT_SER", [self] { self->ADD_MANT_SER(); }},
               {"MOD_MANT_SER", [self] { self->MOD_MANT_SER(); }},
               {"DEL_MANT_SER", [self] { self->DEL_MANT_SER(); }}};
  return l;
}

// A number as the dialog shows it: 1250 is first set 15 characters wide without decimals, then
// trimmed to "1250"; zero gives "0", not a blank.
std::string number_text(const xb::Value& v) { return xb::alltrim(xb::str(v.number(), 15, 0)); }

}  // namespace

MANT_SER::MANT_SER(std::string company) : MasterList(std::move(company), series_list(this)) {}

MANT_SER::~MANT_SER() = default;

void MANT_SER::BindControls() {
  MasterList::BindControls();
  tree_ = std::make_unique<ui::TREEVIEW>(this, kTree);
  Add(tree_.get());
  tree_->_TREE_NAME("Módulos");
  tree_->S_CARGO = true;
  tree_->MULTIPLE = false;
  tree_->L_BTNBLK = [this](ui::TREEVIEW&, const ui::TreeNode& node, bool) {
    // The root has no parent, so a click on it leaves the chosen module and the grid as they are.
    if (node && node->GetParent()) choose_module(node->TreeItem().Getcargo().text_or(""));
  };
}

void MANT_SER::load_tree() {
  tree_->GetRoot()->Kill();
  for (const Module& m : kModules) {
    ui::NewItem item;
    item.cText = m.text;
    item.xCargo = xb::Value(std::string(m.code));
    tree_->GetRoot()->AddLastChild(item);
  }
  // ToggleOpened turns the state around, so it is called only on a closed root; on an open one it
  // would hide the modules.
  if (!tree_->GetRoot()->IsOpened()) tree_->GetRoot()->ToggleOpened();
  tree_->REFRESH();
}

void MANT_SER::CONFIGBROW() {
  MasterList::CONFIGBROW();
  SetWindowTextA(hwnd, "Definición de Seriales");
  load_tree();
  const std::string key = data::company_key(company()) + kNoModule;
  SET_SCOPE(xb::Value(key), xb::Value(key), true);
}

void MANT_SER::choose_module(const std::string& module) {
  module_ = module;
  // The same key is the top and the bottom of the scope: for module "03" only this company's "03"
  // series remain.
  const std::string key = data::company_key(company()) + module;
  SET_SCOPE(xb::Value(key), xb::Value(key), true);
}

// Leaves the grid's table on `recno`. Text loses its trailing blanks and numbers become trimmed
// text, the form in which SAVE compares NUMERO.
MANT_SER::Form MANT_SER::form_of(std::uint32_t recno) {
  dbf::Table& t = rows();
  t.go_to(recno);
  Form f;
  f.codigo = xb::rtrim(t.get("CODIGO").text_or(""));
  f.descrip = xb::rtrim(t.get("DESCRIP").text_or(""));
  f.prefijo = xb::rtrim(t.get("PREFIJO").text_or(""));
  f.posfijo = xb::rtrim(t.get("POSFIJO").text_or(""));
  f.indent = number_text(t.get("INDENT"));
  f.numero = number_text(t.get("NUMERO"));
  f.numero2 = number_text(t.get("NUMERO2"));
  f.mutuo = xb::rtrim(t.get("MUTUO").text_or(""));
  f.left = t.get("JUSTIFICA").number() != 0;
  f.numero_shown = f.numero;
  return f;
}

bool MANT_SER::SAVE(const Form& form, std::uint32_t recno) {
  if (!filled(form.codigo, form.descrip)) return false;
  const bool saved = save_row(recno, [&](dbf::Table& t) {
    t.put("CODIGO", xb::Value(xb::upper(xb::alltrim(form.codigo))));
    t.put("DESCRIP", xb::Value(form.descrip));
    t.put("PREFIJO", xb::Value(form.prefijo));
    t.put("POSFIJO", xb::Value(form.posfijo));
    t.put("INDENT", xb::val(form.indent));
    t.put("JUSTIFICA", xb::Value(form.left ? 1.0 : 0.0));
    // Shown "120" and still "120" leaves NUMERO alone, even if the row has meanwhile reached 125;
    // "200" typed over it is written. A new series has no shown number, so its NUMERO is always
    // written.
    if (!form.numero_shown || xb::alltrim(form.numero) != *form.numero_shown) t.put("NUMERO", xb::val(form.numero));
    t.put("NUMERO2", xb::val(form.numero2));
    t.put("MUTUO", xb::Value(form.mutuo));
    t.put("MODULO", xb::Value(module_));
  });
  return saved;
}

bool MANT_SER::edit(std::uint32_t recno) {
  // Read once, before the dialog opens, and empty for a new series; both handlers below work from
  // it.
  const std::optional<Form> shown = recno ? std::optional(form_of(recno)) : std::nullopt;
  return run_edit_dialog(kEditDialog, {
      [&](HWND h) {
        // A new series starts with the right button checked; SAVE then stores 0 in JUSTIFICA.
        set_item_checked(h, kRight, !shown || !shown->left);
        set_item_checked(h, kLeft, shown && shown->left);
        if (!shown) return;
        const std::pair<int, const std::string*> texts[] = {
            {kCode, &shown->codigo},  {kDescription, &shown->descrip}, {kPrefix, &shown->prefijo},
            {kSuffix, &shown->posfijo}, {kWidth, &shown->indent},      {kNumber, &shown->numero},
            {kLast, &shown->numero2},  {kSet, &shown->mutuo}};
        for (const auto& [id, text] : texts) set_item_text(h, id, *text);
      },
      [&](HWND h) {
        Form f;
        f.codigo = item_text(h, kCode);
        f.descrip = item_text(h, kDescription);
        f.prefijo = item_text(h, kPrefix);
        f.posfijo = item_text(h, kSuffix);
        f.indent = item_text(h, kWidth);
        f.numero = item_text(h, kNumber);
        f.numero2 = item_text(h, kLast);
        f.mutuo = item_text(h, kSet);
        f.left = item_checked(h, kLeft);
        // This number comes from the row as first read, not from the control, which by now holds
        // what the user typed; SAVE needs both to see a change.
        if (shown) f.numero_shown = shown->numero;
        return SAVE(f, recno);
      }});
}

void MANT_SER::ADD_MANT_SER() { edit(0); }

void MANT_SER::MOD_MANT_SER() {
  // Record number 0 means a new series to edit and SAVE, so modifying needs a current row.
  if (has_current()) edit(rows().recno());
}

void MANT_SER::DEL_MANT_SER() { delete_current("Desea borrar el Serial?"); }

MANT_SER* open_MANT_SER(HWND, const std::string& company) { return open_window<MANT_SER>(kDialog, company); }

}  // namespace masters
