/*
 * Creates a ledger-account link with its split over cost centres, and runs the dialog in which
 * that link is typed. Opening the dialog fills a work table with one row per centre; the grid
 * shows the slice of one analysis code, and percentages typed there stay in the table when another
 * code is chosen. Saving gathers the controls and the whole table into a NewLink, and SAVE_LIGA
 * takes its number, tests it and writes header and shares together. The parent window is disabled
 * once the dialog is set up and enabled again when it is destroyed.
 */
#include "app/masters/account_links.h"

#include <cctype>
#include <utility>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "app/masters/tree_pickers.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/serials.h"
#include "core/data/transactions.h"
#include "core/ui/grid/wbrowse.h"
#include "core/ui/button_binding.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kLinkTaken[] = "Este Código de Liga ya existe...";

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// The company's series of link codes (F_INV.SER_LIGAS).
std::string link_series(const std::string& company) {
  data::ScopedTable settings(USE(nullptr, "F_INV", "F_INV"));
  // A company without a row in F_INV gives an empty series name, which goes on to the serial
  // functions as it is.
  return settings->table().seek(xb::Value(data::company_key(company))) ? text(settings->table(), "SER_LIGAS") : "";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> analysis_codes(const std::string& company) {
  std::vector<std::pair<std::string, std::string>> codes;
  data::ScopedTable opened(USE(nullptr, "C_ANALIZA"));
  dbf::Table& t = opened->table();
  // USE names no order here, so the table is read from top to end and each row compared. NEGOCIO
  // is not trimmed first, so it has to equal company_key's form character for character.
  for (t.go_top(); !t.eof(); t.skip(1))
    if (t.get("NEGOCIO").text_or("") == data::company_key(company)) codes.emplace_back(text(t, "CODIGO"), text(t, "DESCRIP"));
  return codes;
}

std::vector<LinkShare> company_centres(const std::string& company) {
  std::vector<LinkShare> shares;
  data::ScopedTable centres(USE(nullptr, "CENTROS", "CENTROS"));
  dbf::Table& t = centres->table();
  for (const auto& [code, descrip] : analysis_codes(company)) {
    (void)descrip;
    // One walk per analysis code keeps the result grouped: code A with centres 1 and 2 and code B
    // with centre 3 give A/1, A/2, B/3. A code without centres adds nothing.
    data::walk_key_prefix(t, padded_key(t, {{"NEGOCIO", company}, {"C_ANALIZA", code}}), [&] {
      shares.push_back({text(t, "C_ANALIZA"), text(t, "CODIGO"), text(t, "DESCRIP"), 0});
      return true;
    });
  }
  return shares;
}

namespace {

// The link and its share rows written, inside the save's transaction.
void write_link(const std::string& company, const std::string& code, const NewLink& link, const TableRef& links) {
  {
    dbf::Table& t = links->table();
    // The inner braces end this guard's life before the share rows are begun.
    const data::NewRecord row(links);
    t.put("NEGOCIO", xb::Value(company));
    t.put("FORMATO_CC", xb::Value(link.picture));
    t.put("CODIGO", xb::Value(code));
    t.put("DESCRIP", xb::Value(link.descrip));
    t.put("CUENTA", xb::Value(link.cuenta));
    t.put("MODULO", xb::Value(link.module));
    t.put("TIPO", xb::Value(link.debit ? 1.0 : 0.0));
  }
  data::ScopedTable shares(USE(nullptr, "DET_LIGA", "DET_LIGA"));
  dbf::Table& d = shares->table();
  for (const LinkShare& s : link.shares) {
    const std::vector<FieldCode> key = {
        {"NEGOCIO", company}, {"LIGA", code}, {"C_ANALIZA", s.analysis}, {"CODIGO", s.centre}};
    // SAVE_LIGA tested the code against LIGAS alone, so DET_LIGA may already hold a share under
    // it. Such a row gets the new percentage under a lock instead of a second row with the same
    // key.
    if (d.seek(xb::Value(padded_key(d, key)))) {
      const data::RecordLock lock(shares);
      d.put("PORCENT", xb::Value(s.percent));
      continue;
    }
    const data::NewRecord row(shares);
    for (const FieldCode& f : key) d.put(f.field, xb::Value(f.code));
    d.put("PORCENT", xb::Value(s.percent));
  }
  // The link's rows of centres gone from CENTROS.
  data::ScopedTable centres(USE(nullptr, "CENTROS", "CENTROS"));
  dbf::Table& c = centres->table();
  // Record numbers are collected first and the rows deleted in a second loop, so the walk over d
  // is not disturbed by deletions from the index it follows.
  std::vector<std::uint32_t> vanished;
  data::walk_key_prefix(d, padded_key(d, {{"NEGOCIO", company}, {"LIGA", code}}), [&] {
    // The fields are joined untrimmed, because their padding is part of the key sought in CENTROS.
    const std::string centre = d.get("NEGOCIO").text_or("") + d.get("C_ANALIZA").text_or("") + d.get("CODIGO").text_or("");
    if (!c.seek(xb::Value(centre))) vanished.push_back(d.recno());
    return true;
  });
  for (std::uint32_t recno : vanished) {
    d.go_to(recno);
    const data::RecordLock lock(shares);
    d.delete_record();
  }
}

}  // namespace

std::optional<std::string> SAVE_LIGA(const std::string& company, const NewLink& link) {
  // Taken before anything is tested: a refused save has used its number up.
  const std::string code = xb::alltrim(GET_NXSERIAL(nullptr, company, link_series(company)));
  data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
  // Tested before the transaction begins, so a refusal has nothing to undo.
  if (code_taken(links->table(), "LIGA4", {{"NEGOCIO", company}, {"CODIGO", code}})) {
    error_box(kLinkTaken);
    return std::nullopt;
  }
  // The series number was taken before this point, so a rollback takes back the link and its
  // shares but leaves the number used.
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  try {
    write_link(company, code, link, links);
  } catch (const xb::Break&) {
    // A row held elsewhere: the link and the rows written so far go back with the rest.
    transaction.rollback();
    return std::nullopt;
  }
  if (!transaction.commit()) return std::nullopt;
  return code;
}

namespace {

constexpr char kSharePicture[] = "999.99";
constexpr char kWorkOrder[] = "ANALIZA";

std::string trimmed(const xb::Value& v) { return xb::alltrim(v.text_or("")); }

}  // namespace

// codes_ is read through the member company_, as the parameter has been moved from by then. This
// depends on company_ being declared before codes_ in the class.
E_LIGA::E_LIGA(LinkParent& parent, std::string company, std::string module)
    : parent_(parent), parent_window_(parent.link_window()), company_(std::move(company)),
      module_(std::move(module)), codes_(analysis_codes(company_)) {}

E_LIGA::~E_LIGA() = default;

void E_LIGA::ABRIRBASES() {
  work_ = Use("TMP_LIGA.DBF", "", false);
  dbf::Table& w = work_->table();
  for (const LinkShare& s : company_centres(company_)) {
    w.append_blank();
    w.put("C_ANALIZA", xb::Value(s.analysis));
    w.put("CODIGO", xb::Value(s.centre));
    w.put("DESCRIP", xb::Value(s.descrip));
    w.put("PORCENT", xb::Value(s.percent));
  }
  w.commit();
  // The rows are committed and their locks released before the tag is built over them.
  w.unlock_all();
  // The grid is scoped to one analysis code at a time.
  w.create_tag(kWorkOrder, "C_ANALIZA+CODIGO");
  w.set_order(kWorkOrder);
  w.go_top();
}

void E_LIGA::BindControls() {
  bind_grid(*this, grid_, kGrid, work_, "E_LIGA");
  ui::bind_button(*this, accept_, IDOK, &E_LIGA::B_ENTER);
  ui::bind_button(*this, cancel_, IDCANCEL, [this] { ENDDIALOG(); });
}

void E_LIGA::MONTARCOLUMNAS() {
  dbf::Table& t = work();
  // Cleared so that building the columns again does not list them twice; grid_key relies on
  // fields_ matching the grid's column positions.
  fields_.clear();
  const auto column = [&](const char* title, const char* field, const std::string& picture,
                          std::optional<int> align = std::nullopt) { fields_.add(grid_, t, title, field, picture, align); };
  column("Cód.", "CODIGO", std::string(12, '!'));
  column("Descripción", "DESCRIP", std::string(30, 'X'));
  column("%", "PORCENT", kSharePicture, ui::kAlignRight);
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
  grid_._Set_Col_Resize(true);
}

void E_LIGA::CONFIGBROW() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  // Padding to four characters keeps codes apart: "A1" becomes "A1  " and so cannot match the rows
  // of "A12 ". With no codes at all, four 0xFF characters stand in, a key above ordinary text, so
  // the grid starts empty.
  args.first_key = xb::Value(codes_.empty() ? std::string(4, '\xff') : xb::padr(codes_.front().first, 4));
  BROWMARKS(grid_, work(), args);
  // The handler in place after BROWMARKS is moved into the lambda and still gets the keys that
  // grid_key declines, so this has to stay below that call.
  grid_.key_Block = [this, before = std::move(grid_.key_Block)](UINT msg, WPARAM k, LPARAM l) {
    return grid_key(msg, k, l) || (before && before(msg, k, l));
  };
  // This is a preview that takes no number. SAVE_LIGA draws its own with GET_NXSERIAL, so the
  // saved code can differ if the series moved on meanwhile.
  set_item_text(hwnd, kCode, xb::alltrim(GET_CURRENTSERIAL(nullptr, company_, link_series(company_))));
  set_item_checked(hwnd, kDebit, true);
  HWND combo = item(kAnalysis);
  // show_analysis uses the combo's selection as an index into codes_, so the entries have to keep
  // this order.
  for (const auto& [code, descrip] : codes_)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((code + " " + descrip).c_str()));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  show_analysis();
  if (parent_window_) EnableWindow(parent_window_, FALSE);
  SetFocus(item(kDescription));
}

void E_LIGA::show_analysis() {
  const LRESULT chosen = SendMessageA(item(kAnalysis), CB_GETCURSEL, 0, 0);
  // With no selection CB_GETCURSEL gives CB_ERR, which is negative; that case and an index past
  // the list both fall back to the key that shows no rows.
  const std::string key = chosen < 0 || std::size_t(chosen) >= codes_.size()
                              ? std::string(4, '\xff')
                              : xb::padr(codes_[std::size_t(chosen)].first, 4);
  SET_SCOPE(xb::Value(key), xb::Value(), true);
  grid_.GOTOP();
}

// Starts the cell editor for a letter or digit typed on the percentage column of an existing row.
// Returning false hands the key to the earlier handler.
bool E_LIGA::grid_key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN || grid_.current_record() == 0 || field_at(grid_.Col_Pos) != "PORCENT") return false;
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  if (!typed || !std::isalnum(static_cast<unsigned char>(*typed))) return false;
  // The editor works on the table's current record, so the table is first put on the row the grid
  // shows.
  work().go_to(grid_.current_record());
  if (editcell_.Editar(work(), grid_, msg, k, l)) grid_.REFRESHALL();
  // The key counts as taken even when the edit changed nothing.
  return true;
}

std::vector<LinkShare> E_LIGA::shares() {
  std::vector<LinkShare> out;
  dbf::Table& w = work();
  // Goes by record number instead of the scoped order, so centres of analysis codes not on display
  // are saved too. Afterwards the work table stands on its last record.
  for (std::uint32_t r = 1; r <= w.record_count(); ++r) {
    w.go_to(r);
    out.push_back({trimmed(w.get("C_ANALIZA")), trimmed(w.get("CODIGO")), xb::rtrim(w.get("DESCRIP").text_or("")),
                   w.get("PORCENT").number_or(0)});
  }
  return out;
}

std::optional<std::string> E_LIGA::SAVE() {
  NewLink link;
  link.descrip = item_text(hwnd, kDescription);
  link.cuenta = item_text(hwnd, kAccount);
  link.picture = item_text(hwnd, kPicture);
  link.debit = item_checked(hwnd, kDebit);
  link.module = module_;
  link.shares = shares();
  const std::optional<std::string> code = SAVE_LIGA(company_, link);
  // On a refusal the typed values and shares remain in place and the user can try again; the next
  // attempt takes another number.
  if (!code) return std::nullopt;
  if (parent_window_ && IsWindow(parent_window_)) {
    // The parent is given the code first, so it already holds it when kLinkCreated arrives.
    parent_.link_created(*code);
    SendMessageA(parent_window_, kLinkCreated, 1, 0);
  }
  ENDDIALOG();
  return code;
}

// The focus decides what happens: description and account have their own step, and from anywhere
// else, the button itself included, the link is saved.
void E_LIGA::B_ENTER() {
  const HWND f = GetFocus();
  if (f == item(kDescription)) {
    SetFocus(item(kAccount));
    return;
  }
  if (f == item(kAccount)) {
    if (!item_text(hwnd, kAccount).empty()) {
      SetFocus(item(kDebit));
      return;
    }
    // The flag stops a second picker from being opened while one is still to answer; HandleMessage
    // clears it.
    if (picker_open_) return;
    picker_open_ = true;
    EnableWindow(hwnd, FALSE);
    open_account_picker(*this, company_);
    return;
  }
  SAVE();
}

void E_LIGA::picked(const std::string& property, const std::optional<std::string>& code) {
  // The code is just kept here; it reaches the account field when the picker's message is handled.
  if (property == "S_CUENTA") account_picked_ = code;
}

std::optional<LRESULT> E_LIGA::HandleMessage(UINT msg, WPARAM w, LPARAM) {
  if (msg == kMsgAccountPicked || msg == kMsgAccountPickerClosed) {
    picker_open_ = false;
    EnableWindow(hwnd, TRUE);
    // A picker closed without a choice leaves the account text and the focus alone, but the editor
    // is enabled again either way.
    if (msg == kMsgAccountPicked && account_picked_) {
      set_item_text(hwnd, kAccount, xb::alltrim(*account_picked_));
      account_picked_.reset();
      SetFocus(item(kDebit));
    }
    return 0;
  }
  if (msg != WM_COMMAND) return std::nullopt;
  const int id = LOWORD(w), code = HIWORD(w);
  if (id == kAnalysis && code == CBN_SELCHANGE) {
    show_analysis();
    return 0;
  }
  return std::nullopt;
}

void E_LIGA::ONNCDESTROY() {
  // The parent enabled again and on top.
  if (parent_window_ && IsWindow(parent_window_)) {
    // Undoes the disabling done in CONFIGBROW, whether the editor was saved or cancelled.
    EnableWindow(parent_window_, TRUE);
    BringWindowToTop(parent_window_);
  }
  WDIAG::ONNCDESTROY();
}

E_LIGA* open_E_LIGA(LinkParent& parent, const std::string& company, const std::string& module) {
  return ui::open_kept_window<E_LIGA>("E_LIGA", {}, parent, company, module);
}

}  // namespace masters
