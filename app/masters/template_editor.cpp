#include "app/masters/template_editor.h"

#include <cctype>

#include "app/masters/entry_fields.h"
#include "app/masters/tree_pickers.h"
#include "core/data/company.h"
#include "core/data/messages.h"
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
constexpr char kUnknownAccount[] = "Este Código no se encuentra.";

std::string trimmed(const xb::Value& v) { return xb::alltrim(v.text_or("")); }

int typed_count(HWND dialog, int id) { return int(typed_amount(item_text(dialog, id))); }

}  // namespace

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
      w.put("D_MONEDA", xb::Value(currency_description(company_, l.moneda)));
      w.put("T_CAMBIO", xb::Value(l.t_cambio));
      w.put("NUM_REC", xb::Value(double(l.num_rec)));
    }
    w.commit();
    w.unlock_all();
  }
  append_blank_lines(w, kBlankLines);
}

void C_LIB_AU::BindControls() {
  bind_grid(*this, grid_, kGrid, work_, kDialog);
  ui::bind_button(*this, accept_, IDOK, &C_LIB_AU::B_ENTER);
  ui::bind_button(*this, leave_, IDCANCEL, [this] { ENDDIALOG(); });
}

void C_LIB_AU::MONTARCOLUMNAS() {
  const std::optional<data::CompanyRecord> c = data::read_company(company_);
  lee_com_ = c && c->lee_com == 1;
  dbf::Table& t = work();
  fields_.clear();
  const auto column = [&](const char* title, const char* field, const std::string& picture,
                          std::optional<int> align = std::nullopt) { fields_.add(grid_, t, title, field, picture, align); };
  // The company's account picture; a company without one sees the account as it is.
  const std::string picture = c ? xb::rtrim(c->formato) : "";
  column("Cuenta", "CUENTA", picture.empty() ? std::string(15, 'X') : picture);
  column("Descripción", "DESCRIP", std::string(30, 'X'));
  column("Débito", "DEBITO", kSharePicture, ui::kAlignRight);
  column("Crédito", "CREDITO", kSharePicture, ui::kAlignRight);
  column("Documento", "DOCUMENTO", std::string(15, 'X'));
  column("Comentario", "COMENTARIO", std::string(30, 'X'));
  column(" M.", "MONEDA", "XX");
  column("Moneda", "D_MONEDA", std::string(15, 'X'));
  column("T.C", "T_CAMBIO", kRatePicture, ui::kAlignRight);
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
  grid_._Set_Col_Resize(true);
}

void C_LIB_AU::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work(), args);
  grid_.key_Block = [this, before = std::move(grid_.key_Block)](UINT msg, WPARAM k, LPARAM l) {
    return grid_key(msg, k, l) || (before && before(msg, k, l));
  };
  grid_.Double_Block = [this](std::uint32_t, int) { grid_enter(); };

  const std::string key = data::company_key(company_);
  concepts_ = combo_entries("CONCEPT5", "CONCEPT5", key, "DESCRIP", "CONCEPTO");
  fill_combo(item(kConcept), concepts_);
  banks_ = combo_entries("ENTIDA", "ENTIDA", key, "NOMBRE", "CODIGO");
  fill_combo(item(kBank), banks_);
  SendMessageA(item(kCode), EM_LIMITTEXT, 8, 0);
  SendMessageA(item(kDescription), EM_LIMITTEXT, 40, 0);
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
  bank_chosen();
  select_combo_code(item(kAccount), accounts_, h->cuenta);
  set_item_checked(hwnd, kPerFecha, h->per_fecha);
  set_item_checked(hwnd, kPerTCam, h->per_t_cam);
  set_item_checked(hwnd, kPerDocum, h->per_docum);
  set_item_checked(hwnd, kPerComent, h->per_coment);
  set_item_text(hwnd, kMinDoc, std::to_string(h->min_doc));
  set_item_text(hwnd, kMinCom, std::to_string(h->min_com));
  EnableWindow(item(kCode), FALSE);
}

void C_LIB_AU::bank_chosen() {
  accounts_ = combo_entries("CUEN_LIB", "CUEN_LIB", data::company_key(company_) + xb::padr(chosen(kBank), 15),
                            "DESCRIP", "CUENTA");
  fill_combo(item(kAccount), accounts_);
}

std::string C_LIB_AU::chosen(int combo) const {
  const std::vector<ComboEntry>& entries = combo == kConcept ? concepts_ : combo == kBank ? banks_ : accounts_;
  return combo_code(item(combo), entries);
}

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
  if (f && (f == grid_.hWnd() || IsChild(grid_.hWnd(), f))) {
    grid_enter();
    return;
  }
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

// --- the lines' grid

std::string C_LIB_AU::cell(const std::string& field) {
  work().go_to(grid_.current_record());
  return trimmed(work().get(field));
}

void C_LIB_AU::put(const std::string& field, const xb::Value& v) {
  put_field(work(), grid_.current_record(), field, v);
}

void C_LIB_AU::take_account(const std::string& account, const std::string& descrip) {
  put("CUENTA", xb::Value(account));
  put("DESCRIP", xb::Value(descrip));
  // The line is shown in the bank account's currency; the save writes that of the moment.
  const auto [code, name] = account_currency();
  put("MONEDA", xb::Value(code));
  put("D_MONEDA", xb::Value(name));
}

void C_LIB_AU::keep_a_line_after() {
  dbf::Table& t = work();
  const std::uint32_t rec = grid_.current_record();
  t.go_to(rec);
  t.skip(1);
  const bool last = t.eof();
  t.go_to(rec);
  if (!last) return;
  append_blank_lines(t, 1);
  t.go_to(rec);
  grid_.REFRESHALL();
}

void C_LIB_AU::after_edit(const std::string& field) {
  if (field == "CUENTA") {
    const std::string account = cell("CUENTA");
    if (account.empty()) {
      put("DESCRIP", xb::Value(std::string()));
      grid_.REFRESHALL();
      return;
    }
    const std::optional<std::string> descrip = account_description(company_, account);
    if (!descrip) {
      data::show_message({kUnknownAccount, "Informe", data::MessageIcon::Information});
      put("CUENTA", xb::Value(std::string()));
      put("DESCRIP", xb::Value(std::string()));
      grid_.REFRESHALL();
      return;
    }
    take_account(account, *descrip);
    keep_a_line_after();
    grid_.REFRESHALL();
    fields_.move_right(grid_, 2);
    return;
  }
  grid_.REFRESHALL();
  if (field == "DEBITO" || field == "DOCUMENTO" || (lee_com_ && (field == "CREDITO" || field == "COMENTARIO")))
    fields_.move_right(grid_, 1);
  else
    GridFields::next_row(grid_);
}

bool C_LIB_AU::edit_cell(UINT msg, WPARAM k, LPARAM l) {
  const std::string field = field_at(grid_.Col_Pos);
  work().go_to(grid_.current_record());
  if (!editcell_.Editar(work(), grid_, msg, k, l)) return false;
  after_edit(field);
  return true;
}

void C_LIB_AU::grid_enter() {
  if (grid_.current_record() == 0) return;
  const std::string field = field_at(grid_.Col_Pos);
  if (field.empty() || field == "DESCRIP") return;
  if (field == "CUENTA" && cell("CUENTA").empty()) {
    // One picker at a time: the grid waits, disabled, for its answer.
    if (picker_open_) return;
    picker_open_ = true;
    EnableWindow(grid_.hWnd(), FALSE);
    open_account_picker(*this, company_);
    return;
  }
  edit_cell(WM_KEYDOWN, VK_RETURN, 0);
}

void C_LIB_AU::insert_line() {
  insert_blank_line(work(), grid_.current_record());
  grid_.REFRESHALL();
}

void C_LIB_AU::delete_line() {
  const std::uint32_t rec = grid_.current_record();
  if (rec == 0) return;
  delete_work_line(work(), rec);
  grid_.REFRESHALL();
}

bool C_LIB_AU::grid_key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN || grid_.current_record() == 0) return false;
  if (k == VK_RETURN) {
    grid_enter();
    return true;
  }
  if (k == VK_INSERT) {
    insert_line();
    return true;
  }
  if (k == VK_DELETE) {
    delete_line();
    return true;
  }
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  if (!typed || !std::isalnum(static_cast<unsigned char>(*typed))) return false;
  const std::string field = field_at(grid_.Col_Pos);
  if (field.empty() || field == "DESCRIP") return false;
  edit_cell(msg, k, l);
  return true;
}

void C_LIB_AU::picked(const std::string& property, const std::optional<std::string>& code) {
  answers_[property] = code;
}

void C_LIB_AU::picker_answered(UINT msg) {
  picker_open_ = false;
  EnableWindow(grid_.hWnd(), TRUE);
  if (msg != kMsgAccountPicked) return;
  const auto it = answers_.find("S_CUENTA");
  const std::string account = it == answers_.end() || !it->second ? "" : xb::alltrim(*it->second);
  answers_.erase("S_CUENTA");
  const std::optional<std::string> descrip = account_description(company_, account);
  if (!descrip) return;
  take_account(account, *descrip);
  keep_a_line_after();
  grid_.REFRESHALL();
  fields_.move_right(grid_, 2);
  SetFocus(grid_.hWnd());
}

std::optional<LRESULT> C_LIB_AU::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgAccountPicked || msg == kMsgAccountPickerClosed) {
    picker_answered(msg);
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  if (id == kBank && code == CBN_SELCHANGE) {
    bank_chosen();
    return 0;
  }
  return std::nullopt;
}

void C_LIB_AU::ONNCDESTROY() {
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
