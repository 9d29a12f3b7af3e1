/*
 * Keeps the whole edit in a private work table until it is saved. ABRIRBASES copies the stored
 * lines there and builds the line grid over them, the grid changes the rows in place, and SAVE
 * gathers the header's controls and the rows and hands both to SAVE_LIB_AU. MONTARCOLUMNAS and
 * CONFIGBROW use the grid object, so ABRIRBASES must run before them. The combo entries stay in
 * members because a chosen code is found through them, and the account entries must be reloaded
 * whenever the bank changes.
 */
#include "app/masters/template_editor.h"

#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kDialog[] = "C_LIB_AU";
constexpr char kSharePicture[] = "9,999.999999";
constexpr char kRatePicture[] = "99,999.999999999";

std::string trimmed(const xb::Value& v) { return xb::alltrim(v.text_or("")); }

// The conversion to int cuts a fraction off instead of rounding it: 2.9 becomes 2.
int typed_count(HWND dialog, int id) { return int(typed_amount(item_text(dialog, id))); }

}  // namespace

// The code is trimmed because is_new() tests it for emptiness: a code of blanks alone counts as a
// new template. The weak handle is taken while the list surely exists, so that closing can tell
// whether it still does.
C_LIB_AU::C_LIB_AU(DEF_LIB* list, std::string company, std::string code)
    : list_(list), company_(std::move(company)), code_(xb::alltrim(code)) {
  if (list_) list_alive_ = list_->self();
}

C_LIB_AU::~C_LIB_AU() = default;

void C_LIB_AU::ABRIRBASES() {
  work_ = Use("T_LIB_AU.DBF", "", false);
  dbf::Table& w = work_->table();
  if (!is_new()) {
    for (const TemplateLine& l : template_lines(company_, code_)) {
      w.append_blank();
      w.put("NEGOCIO", xb::Value(company_));
      w.put("CODIGO", xb::Value(code_));
      w.put("CUENTA", xb::Value(l.cuenta));
      w.put("DESCRIP", xb::Value(l.descrip));
      w.put("DEBITO", xb::Value(l.debito));
      w.put("CREDITO", xb::Value(l.credito));
      w.put("DOCUMENTO", xb::Value(l.documento));
      w.put("COMENTARIO", xb::Value(l.comentario));
      w.put("MONEDA", xb::Value(l.moneda));
      // The description is looked up for display only; lines() does not read it back.
      w.put("D_MONEDA", xb::Value(currency_description(company_, l.moneda)));
      w.put("T_CAMBIO", xb::Value(l.t_cambio));
      // The number of the stored row travels with the line, so the save can tell which row it came
      // from. Lines without one are read back by lines() as 0.
      w.put("NUM_REC", xb::Value(double(l.num_rec)));
    }
    w.commit();
    w.unlock_all();
  }
  append_blank_lines(w, kBlankLines);
  line_grid_ = std::make_unique<AccountLineGrid>(*this, grid_, work_, company_, line_options());
}

AccountLineOptions C_LIB_AU::line_options() {
  AccountLineOptions o;
  o.columns = {{"Débito", "DEBITO", kSharePicture, ui::kAlignRight},
               {"Crédito", "CREDITO", kSharePicture, ui::kAlignRight},
               {"Documento", "DOCUMENTO", std::string(15, 'X'), std::nullopt},
               {"Comentario", "COMENTARIO", std::string(30, 'X'), std::nullopt},
               {" M.", "MONEDA", "XX", std::nullopt},
               {"Moneda", "D_MONEDA", std::string(15, 'X'), std::nullopt},
               {"T.C", "T_CAMBIO", kRatePicture, ui::kAlignRight}};
  // The lines start with their blank ones: one more only past the last.
  o.blank_after_last = true;
  // The flag lee_com_ is read when the callback runs, not when it is made: these options are built
  // in ABRIRBASES, before MONTARCOLUMNAS sets it. With the flag off, CREDITO and COMENTARIO give
  // false.
  o.right_after = [this](const std::string& field) {
    return field == "DEBITO" || field == "DOCUMENTO" || (lee_com_ && (field == "CREDITO" || field == "COMENTARIO"));
  };
  // The line is shown in the bank account's currency; the save writes that of the moment.
  o.account_taken = [this] {
    // Without a chosen account both texts are empty, so the line's currency cells are cleared.
    const auto [code, name] = account_currency();
    line_grid_->put("MONEDA", xb::Value(code));
    line_grid_->put("D_MONEDA", xb::Value(name));
  };
  return o;
}

void C_LIB_AU::BindControls() {
  bind_grid(*this, grid_, kGrid, work_, kDialog);
  // IDOK arrives for the Enter key as well as for a click, so the button is bound to B_ENTER,
  // which decides by the focus, and not straight to SAVE.
  ui::bind_button(*this, accept_, IDOK, &C_LIB_AU::B_ENTER);
  ui::bind_button(*this, leave_, IDCANCEL, [this] { ENDDIALOG(); });
}

void C_LIB_AU::MONTARCOLUMNAS() {
  const std::optional<data::CompanyRecord> c = data::read_company(company_);
  lee_com_ = c && c->lee_com == 1;
  line_grid_->MONTARCOLUMNAS();
}

void C_LIB_AU::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work(), args);
  line_grid_->attach();

  const std::string key = data::company_key(company_);
  concepts_ = combo_entries("CONCEPT5", "CONCEPT5", key, "DESCRIP", "CONCEPTO");
  fill_combo(item(kConcept), concepts_);
  banks_ = combo_entries("ENTIDA", "ENTIDA", key, "NOMBRE", "CODIGO");
  fill_combo(item(kBank), banks_);
  SendMessageA(item(kCode), EM_LIMITTEXT, 8, 0);
  SendMessageA(item(kDescription), EM_LIMITTEXT, 40, 0);
  // The header comes after the combos are filled, since its codes are selected among their
  // entries.
  if (!is_new()) fill_header();
  if (list_) EnableWindow(list_->hwnd, FALSE);
  SetFocus(item(is_new() ? kCode : kDescription));
}

void C_LIB_AU::fill_header() {
  const std::optional<TemplateHeader> h = template_header(company_, code_);
  if (!h) return;
  set_item_text(hwnd, kCode, h->codigo);
  set_item_text(hwnd, kDescription, h->descrip);
  select_combo_code(item(kConcept), concepts_, h->concepto);
  select_combo_code(item(kBank), banks_, h->banco);
  // Selecting an entry from code sends no CBN_SELCHANGE, so the bank's accounts must be loaded
  // here before the account can be selected.
  bank_chosen();
  select_combo_code(item(kAccount), accounts_, h->cuenta);
  set_item_checked(hwnd, kPerFecha, h->per_fecha);
  set_item_checked(hwnd, kPerTCam, h->per_t_cam);
  set_item_checked(hwnd, kPerDocum, h->per_docum);
  set_item_checked(hwnd, kPerComent, h->per_coment);
  set_item_text(hwnd, kMinDoc, std::to_string(h->min_doc));
  set_item_text(hwnd, kMinCom, std::to_string(h->min_com));
  // The code identifies the stored template and cannot be changed; header() still reads it from
  // the disabled field.
  EnableWindow(item(kCode), FALSE);
}

// The bank code is padded to its 15 places in the key, so bank "12" does not bring in the accounts
// of "123".
void C_LIB_AU::bank_chosen() {
  accounts_ = combo_entries("CUEN_LIB", "CUEN_LIB", data::company_key(company_) + xb::padr(chosen(kBank), 15),
                            "DESCRIP", "CUENTA");
  fill_combo(item(kAccount), accounts_);
}

std::string C_LIB_AU::chosen(int combo) const {
  const std::vector<ComboEntry>& entries = combo == kConcept ? concepts_ : combo == kBank ? banks_ : accounts_;
  return combo_code(item(combo), entries);
}

// Both texts are empty when the bank or the account is not chosen, or when the pair is not found
// in CUEN_LIB.
std::pair<std::string, std::string> C_LIB_AU::account_currency() const {
  const std::string bank = chosen(kBank), account = chosen(kAccount);
  if (bank.empty() || account.empty()) return {};
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& a = accounts->table();
  if (!a.seek(xb::Value(data::company_key(company_) + xb::padr(bank, 15) + xb::padr(account, 15)))) return {};
  const std::string code = trimmed(a.get("MONEDA"));
  return {code, currency_description(company_, code)};
}

TemplateHeader C_LIB_AU::header() const {
  TemplateHeader h;
  h.codigo = item_text(hwnd, kCode);
  h.descrip = item_text(hwnd, kDescription);
  h.concepto = chosen(kConcept);
  h.banco = chosen(kBank);
  h.cuenta = chosen(kAccount);
  h.per_fecha = item_checked(hwnd, kPerFecha);
  h.per_t_cam = item_checked(hwnd, kPerTCam);
  h.per_docum = item_checked(hwnd, kPerDocum);
  h.per_coment = item_checked(hwnd, kPerComent);
  h.min_doc = typed_count(hwnd, kMinDoc);
  h.min_com = typed_count(hwnd, kMinCom);
  return h;
}

// Walks the rows by record number and leaves the table on the last one. Blank and deleted rows are
// returned too, the latter flagged so their stored rows can be removed. Currency and rate are not
// read back.
std::vector<TemplateLine> C_LIB_AU::lines() {
  std::vector<TemplateLine> out;
  dbf::Table& w = work();
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    TemplateLine l;
    l.cuenta = trimmed(w.get("CUENTA"));
    l.descrip = xb::rtrim(w.get("DESCRIP").text_or(""));
    l.debito = w.get("DEBITO").number_or(0);
    l.credito = w.get("CREDITO").number_or(0);
    l.documento = xb::rtrim(w.get("DOCUMENTO").text_or(""));
    l.comentario = xb::rtrim(w.get("COMENTARIO").text_or(""));
    l.num_rec = std::uint32_t(w.get("NUM_REC").number_or(0));
    l.deleted = w.deleted();
    out.push_back(std::move(l));
  }
  return out;
}

bool C_LIB_AU::SAVE() {
  if (!SAVE_LIB_AU(company_, is_new(), header(), lines())) return false;
  ENDDIALOG();
  return true;
}

void C_LIB_AU::B_ENTER() {
  const HWND f = GetFocus();
  // The in-cell editor is a child window of the grid, so a focus inside it also counts as the
  // grid's.
  if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
    line_grid_->enter();
    return;
  }
  // Each pair is the field left and the field entered: Enter in the code goes to the description.
  // The bank has no pair, so Enter there saves, as it does from the account, the check boxes or
  // the button.
  static constexpr int kWalk[][2] = {{kCode, kDescription}, {kDescription, kMinDoc}, {kMinDoc, kMinCom},
                                     {kMinCom, kConcept},   {kConcept, kBank}};
  for (const auto& [from, to] : kWalk) {
    if (f && (f == item(from) || IsChild(item(from), f))) {
      SetFocus(item(to));
      return;
    }
  }
  SAVE();
}

std::optional<LRESULT> C_LIB_AU::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  // The grid sees messages first; the null test covers those that arrive before ABRIRBASES has
  // built it.
  if (line_grid_ && line_grid_->message(msg)) return 0;
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  if (id == kBank && code == CBN_SELCHANGE) {
    bank_chosen();
    return 0;
  }
  return std::nullopt;
}

void C_LIB_AU::ONNCDESTROY() {
  // The list may have been destroyed while the editor was open, so the weak handle and the pointer
  // it holds are tested before the list is touched.
  if (list_ && !list_alive_.expired() && *list_alive_.lock()) {
    EnableWindow(list_->hwnd, TRUE);
    list_->refresh();
  }
  WDIAG::ONNCDESTROY();
}

C_LIB_AU* open_C_LIB_AU(DEF_LIB* list, const std::string& company, const std::string& code) {
  return ui::open_kept_window<C_LIB_AU>(kDialog, {}, list, company, code);
}

}  // namespace masters
