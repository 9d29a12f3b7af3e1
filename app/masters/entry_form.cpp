/*
 * Gives entry windows their shared behaviour: bank, account, typist and currency fields with their
 * combos, a grid of counterpart lines over a work table, and care of the focus and the parent
 * window. open_work must come before make_lines, and both before configure_grid, which uses the
 * work table and the lines object. Combo choices are decoded through the entry vectors held here;
 * choosing a bank reloads the account vector. Closing and restoring the focus go through messages
 * posted to the window itself, which common_message handles.
 */
#include "app/masters/entry_form.h"

#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/data/serials.h"
#include "core/ui/app.h"
#include "core/ui/msgbox.h"
#include "core/ui/subclass.h"
#include "core/ui/wait.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kBalancePicture[] = "999,999,999.99";
constexpr char kTotalPicture[] = "9,999,999,999.99";

// Bank and account are fixed 15-character parts of the CUEN_LIB key, so a short bank code must be
// padded for the account to start at the right place.
std::string pad15(std::string_view s) { return xb::padr(s, 15); }

}  // namespace

EntryForm::EntryForm(HWND parent, std::string company) : parent_(parent), company_(std::move(company)) {}

// Clears the pointer handed to the F12 subclassing, so that it no longer names a destroyed form.
EntryForm::~EntryForm() { *keys_alive_ = nullptr; }

// The form holds a single action: a later call replaces it for fields caught earlier as well.
void EntryForm::catch_f12(std::initializer_list<int> fields, std::function<void()> action) {
  f12_ = std::move(action);
  for (int id : fields) ui::subclass(item(id), keys_alive_, {WM_KEYDOWN}, &EntryForm::f12_keys);
}

LRESULT EntryForm::f12_keys(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_KEYDOWN && w == VK_F12 && f12_) {
    f12_();
    // The key is consumed here; other messages go on to the control's former procedure.
    return 0;
  }
  return ui::pass_on(nIndex, h, msg, w, l);
}

// The lines object sees each message first. True means the message was handled and the caller
// should do nothing more with it.
bool EntryForm::common_message(UINT msg) {
  if (lines_ && lines_->message(msg)) return true;
  if (msg == kMsgCloseEntry) {
    // configure_grid set this flag to hold back Esc, so it is lifted before the dialog is ended.
    _Set_lNoCancel(false);
    ENDDIALOG();
    return true;
  }
  if (msg == kMsgFocusBack) {
    if (focus_back_ && IsWindow(focus_back_)) SetFocus(focus_back_);
    // The target serves once; while it is set, set_focus takes it that a restore is still pending.
    focus_back_ = nullptr;
    return true;
  }
  return false;
}

void EntryForm::checking_lines(bool on) {
  if (!on) {
    close_wait(checking_);
    return;
  }
  // Noted before the wait window exists, as the last choice for close_wait when the focus has left
  // the form.
  focus_before_wait_ = GetFocus();
  wanted_focus_ = nullptr;
  checking_ = std::make_unique<ui::WAIT>();
  if (ui::frame() && IsWindow(ui::frame()->hwnd) && checking_->NEW()) {
    checking_->PUT_TEXT("Un momento por favor...");
  } else {
    // Without a usable frame or wait window the check runs with none shown, and close_wait then
    // returns at once.
    checking_.reset();
  }
}

void EntryForm::close_wait(std::unique_ptr<ui::WAIT>& wait) {
  if (!wait) return;
  // The wait window takes the activation: the focus goes back into the form, where a refusal
  // put it while the wait stood, or where it was before.
  const HWND focus = GetFocus();
  const HWND back = wanted_focus_                                           ? wanted_focus_
                    : focus && (focus == hwnd || IsChild(hwnd, focus)) ? focus
                                                                            : focus_before_wait_;
  // Cleared so that a later wait does not send the focus to this one's field.
  wanted_focus_ = nullptr;
  wait->STOP();
  wait.reset();
  // Set again once the activation the closing wait gives back has been handled, unless the
  // form has put it elsewhere by then.
  if (back && IsWindow(back)) {
    SetFocus(back);
    focus_back_ = back;
    PostMessageA(hwnd, kMsgFocusBack, 0, 0);
  }
}

// Redirects a pending restore too; otherwise the message already posted would pull the focus back
// to the earlier field.
void EntryForm::set_focus(HWND field) {
  SetFocus(field);
  if (focus_back_) focus_back_ = field;
}

// For a refusal raised while the wait window stands: the field is remembered so that close_wait
// prefers it to the other candidates.
void EntryForm::focus_after_wait(HWND field) {
  set_focus(field);
  wanted_focus_ = field;
}

std::string EntryForm::company_key() const { return data::company_key(company_); }

void EntryForm::open_work(int blank) {
  work_ = Use("TMP_AS1.DBF", "", false);
  append_blank_lines(work_->table(), blank);
}

void EntryForm::bind_grid(const char* dialog) { masters::bind_grid(*this, grid_, kGrid, work_, dialog); }


void EntryForm::make_lines(CounterpartOptions options) {
  lines_ = std::make_unique<CounterpartGrid>(*this, grid_, work_, company_, std::move(options));
  lines_->MONTARCOLUMNAS();
}

void EntryForm::configure_grid() {
  ui::ADD2BROWSE::BrowMarksArgs args;
  args.no_marks = true;
  args.no_search = true;
  BROWMARKS(grid_, work_->table(), args);
  lines_->attach();
  // Esc asks first.
  _Set_lNoCancel(true);
  const std::string key = company_key();
  banks_ = combo_entries("ENTIDA", "ENTIDA", key, "NOMBRE", "CODIGO");
  fill_combo(item(kBankCombo), banks_);
  typists_ = combo_entries("HECHOPOR", "HECHOPOR", key, "NOMBRE", "CODIGO");
  fill_combo(item(kTypistCombo), typists_);
  currencies_ = combo_entries("MONEDAS", "MONEDAS", key, "DESCRIP", "CODIGO");
  fill_combo(item(kCurrency), currencies_);
  // The limit matches the 15 characters that pad15 gives each key part.
  for (int id : {kBank, kAccount}) SendMessageA(item(id), EM_LIMITTEXT, 15, 0);
  SendMessageA(item(kTypist), EM_LIMITTEXT, 2, 0);
}

// An id other than these four combos gives "", as does a combo with nothing selected. The account
// list stays empty until bank_chosen has loaded it.
std::string EntryForm::chosen(int combo) const {
  const std::vector<ComboEntry>* entries = combo == kBankCombo      ? &banks_
                                           : combo == kAccountCombo ? &accounts_
                                           : combo == kTypistCombo  ? &typists_
                                           : combo == kCurrency     ? &currencies_
                                                                    : nullptr;
  return entries ? combo_code(item(combo), *entries) : "";
}

// The account's row names its series in the field given by the caller. The result is "" when bank
// or account is not chosen, the row is not found or it names no series.
std::string EntryForm::next_of_account_series(const char* series_field) {
  const std::string bank = chosen(kBankCombo);
  const std::string account = chosen(kAccountCombo);
  if (bank.empty() || account.empty()) return "";
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  if (!accounts->table().seek(xb::Value(company_key() + pad15(bank) + pad15(account)))) return "";
  const std::string series = xb::rtrim(accounts->table().get(series_field).text_or(""));
  return series.empty() ? "" : xb::alltrim(GET_CURRENTSERIAL(nullptr, company_, series));
}

// Works from the bank's edit field, not the combo, so it serves typed codes as well. An unknown
// bank leaves the bank combo unselected.
void EntryForm::bank_chosen() {
  const std::string bank = xb::alltrim(item_text(hwnd, kBank));
  select_combo_code(item(kBankCombo), banks_, bank);
  accounts_ = combo_entries("CUEN_LIB", "CUEN_LIB", company_key() + pad15(bank), "DESCRIP", "CUENTA");
  fill_combo(item(kAccountCombo), accounts_);
}

// Needs the account list of the current bank, so bank_chosen comes first. When the account is
// blank or not found it returns false, with balance, currency and grid left as they were.
bool EntryForm::show_account(bool editable) {
  const std::string bank = xb::alltrim(item_text(hwnd, kBank));
  const std::string account = xb::alltrim(item_text(hwnd, kAccount));
  select_combo_code(item(kAccountCombo), accounts_, account);
  data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  dbf::Table& a = accounts->table();
  if (account.empty() || !a.seek(xb::Value(company_key() + pad15(bank) + pad15(account)))) return false;
  set_item_text(hwnd, kBalance, shown_amount(a.get("SALDO").number_or(0), kBalancePicture));
  select_combo_code(item(kCurrency), currencies_, xb::rtrim(a.get("MONEDA").text_or("")));
  // DETALLE "S" decides whether the account takes counterpart lines: the grid is enabled for such
  // an account, and then only if the form is editable.
  const bool detail = xb::rtrim(a.get("DETALLE").text_or("")) == "S";
  grid_.VLShow(detail ? 5 : 0);
  EnableWindow(grid_.hWnd(), detail && editable);
  return true;
}

// Reads the grid's own style bit. IsWindowVisible would also ask for visible parents and so answer
// false while the form itself is not yet shown.
bool EntryForm::grid_shown() const { return (GetWindowLongPtrA(grid_.hWnd(), GWL_STYLE) & WS_VISIBLE) != 0; }

// With the grid hidden both totals show as zero, whatever lines the work table still holds.
void EntryForm::show_totals() {
  const std::string currency = chosen(kCurrency);
  const bool shown = grid_shown();
  set_item_text(hwnd, kDebit, shown_amount(shown ? lines_->debit(currency) : 0, kTotalPicture));
  set_item_text(hwnd, kCredit, shown_amount(shown ? lines_->credit(currency) : 0, kTotalPicture));
}

bool EntryForm::shared_combo_chosen(int id) {
  const auto copy = [&](int edit) { set_item_text(hwnd, edit, chosen(id)); };
  switch (id) {
    case kBankCombo:
      // The edit field must be set first because bank_chosen reads it. The account is then
      // emptied, since it belonged to the previous bank.
      copy(kBank);
      bank_chosen();
      set_item_text(hwnd, kAccount, "");
      return true;
    case kAccountCombo:
      copy(kAccount);
      return true;
    case kTypistCombo:
      copy(kTypist);
      return true;
    default:
      return false;
  }
}

// Totals are cleared along with the rows because the lines object keeps them apart from the table;
// the grid is redrawn last, from the new rows.
void EntryForm::clear_lines(int blank) {
  dbf::Table& w = work_->table();
  w.zap();
  append_blank_lines(w, blank);
  lines_->clear_totals();
  grid_.set_cell_column(1);
  grid_.REFRESHALL();
}

void EntryForm::leave(const char* question) {
  // Posted instead of closing directly, so the handler that asked the question can return before
  // the dialog ends.
  if (ui::XMESSAGE_BOX(hwnd, question, "Advertencia", MB_OKCANCEL | MB_ICONWARNING) == IDOK)
    PostMessageA(hwnd, kMsgCloseEntry, 0, 0);
}

void EntryForm::hold_parent() {
  if (!parent_) return;
  parent_held_ = true;
  EnableWindow(parent_, FALSE);
}

void EntryForm::release_parent() {
  // Acts only after hold_parent has disabled the parent, and clearing the mark keeps a second call
  // from posting another refresh.
  if (!parent_held_) return;
  parent_held_ = false;
  EnableWindow(parent_, TRUE);
  PostMessageA(parent_, kMsgListRefresh, 0, 0);
}

}  // namespace masters
