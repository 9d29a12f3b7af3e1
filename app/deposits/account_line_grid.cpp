/*
 * Edits ledger-account lines inside their grid cells and carries out what follows from each edit.
 * Keys and double clicks arrive through the blocks that attach installs, and lead either to the
 * cell editor or to the account picker. A typed account and a picked one end in the same step,
 * which writes account and name and moves on to the debit. The picker answers in two parts: picked
 * stores the code, and message takes it up when the window message comes. The work table's record
 * pointer is shared state, so the cell helpers set it from the grid's current row before they
 * read.
 */
#include "app/deposits/account_line_grid.h"

#include <cctype>

#include "app/masters/entry_fields.h"
#include "app/masters/movement_templates.h"
#include "app/masters/tree_pickers.h"
#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/text.h"

namespace deposits {

// Host and grid are held by reference and must outlive this object; the work table is held through
// its own TableRef.
AccountLineGrid::AccountLineGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                                 AccountLineColumns columns)
    : host_(host), grid_(grid), work_(std::move(work)), company_(std::move(company)), columns_(std::move(columns)) {}

void AccountLineGrid::MONTARCOLUMNAS() {
  const std::optional<data::CompanyRecord> c = data::read_company(company_);
  // The company's account picture; a company without one sees the account as it is.
  const std::string mask = c ? xb::rtrim(c->formato) : "";
  dbf::Table& t = table();
  fields_.clear();
  // Without a mask the account gets a picture of fifteen X, wide enough to show it unformatted.
  fields_.add(grid_, t, "Cuenta", columns_.account, mask.empty() ? std::string(15, 'X') : mask);
  fields_.add(grid_, t, "Descripción", "DESCRIP", std::string(30, 'X'));
  fields_.add(grid_, t, columns_.debit_title, columns_.debit, columns_.amount_picture, ui::kAlignRight);
  fields_.add(grid_, t, columns_.credit_title, columns_.credit, columns_.amount_picture, ui::kAlignRight);
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
  grid_._Set_Col_Resize(true);
}

void AccountLineGrid::attach() {
  // The handler already on the grid is moved into the new one and asked only when key() declines.
  // Assigning without this chain would lose the keys it serves. An empty former handler counts as
  // not taken.
  grid_.key_Block = [this, before = std::move(grid_.key_Block)](UINT msg, WPARAM k, LPARAM l) {
    return key(msg, k, l) || (before && before(msg, k, l));
  };
  grid_.Double_Block = [this](std::uint32_t, int) { enter(); };
}

std::string AccountLineGrid::cell(const std::string& field) {
  table().go_to(grid_.current_record());
  return xb::alltrim(table().get(field).text_or(""));
}

void AccountLineGrid::put(const std::string& field, const xb::Value& v) {
  masters::put_field(table(), grid_.current_record(), field, v);
}

void AccountLineGrid::keep_a_blank_line() { masters::keep_blank_line(table(), columns_.account); }

// The blank line is added before the refresh so that the repaint includes it. The move of 2 goes
// from the account over the description to the debit, following the column order set in
// MONTARCOLUMNAS.
void AccountLineGrid::take_account(const std::string& account, const std::string& descrip) {
  put(columns_.account, xb::Value(account));
  put("DESCRIP", xb::Value(descrip));
  keep_a_blank_line();
  grid_.REFRESHALL();
  fields_.move_right(grid_, 2);
}

void AccountLineGrid::after_edit(const std::string& field) {
  if (field == columns_.account) {
    const std::string account = cell(columns_.account);
    // Emptying the account clears its name only; the amounts stay as typed.
    if (account.empty()) {
      put("DESCRIP", xb::Value(std::string()));
      grid_.REFRESHALL();
      return;
    }
    const std::optional<std::string> descrip = masters::account_description(company_, account);
    if (!descrip) {
      data::show_message({kUnknownAccount, "Informe", data::MessageIcon::Information});
      put(columns_.account, xb::Value(std::string()));
      put("DESCRIP", xb::Value(std::string()));
      put(columns_.debit, xb::Value(0.0));
      put(columns_.credit, xb::Value(0.0));
      grid_.REFRESHALL();
      return;
    }
    take_account(account, *descrip);
    return;
  }
  grid_.REFRESHALL();
  if (changed) changed();
  if (field == columns_.debit)
    fields_.move_right(grid_, 1);
  else
    masters::GridFields::next_row(grid_);
}

bool AccountLineGrid::edit_cell(UINT msg, WPARAM k, LPARAM l) {
  // Taken before the edit, so that after_edit acts on the column in which the edit began.
  const std::string field = field_at(grid_.Col_Pos);
  table().go_to(grid_.current_record());
  if (!editcell_.Editar(table(), grid_, msg, k, l)) return false;
  after_edit(field);
  return true;
}

void AccountLineGrid::enter() {
  if (grid_.current_record() == 0) return;
  const std::string field = field_at(grid_.Col_Pos);
  // The description is never typed here: it follows from the account.
  if (field.empty() || field == "DESCRIP") return;
  if (field == columns_.account && cell(columns_.account).empty()) {
    // One picker at a time: the grid waits, disabled, for its answer.
    if (picker_open_) return;
    // Set before the picker opens and undone at once if it cannot open. Otherwise message() undoes
    // both the flag and the disabling when the picker answers or closes.
    picker_open_ = true;
    EnableWindow(grid_.hWnd(), FALSE);
    if (!masters::open_account_picker(*this, company_)) {
      picker_open_ = false;
      EnableWindow(grid_.hWnd(), TRUE);
    }
    return;
  }
  // A double click also comes through here, so the cell editor sees it as an Enter key press.
  edit_cell(WM_KEYDOWN, VK_RETURN, 0);
}

bool AccountLineGrid::key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN || grid_.current_record() == 0) return false;
  if (k == VK_RETURN) {
    enter();
    return true;
  }
  if (k == VK_INSERT) {
    masters::insert_blank_line(table(), grid_.current_record());
    grid_.REFRESHALL();
    return true;
  }
  if (k == VK_DELETE) {
    masters::delete_work_line(table(), grid_.current_record());
    // The deleted line may have been the only blank one, so the rule is restored before the
    // repaint.
    keep_a_blank_line();
    grid_.REFRESHALL();
    if (changed) changed();
    return true;
  }
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  // The cast matters for accented letters: as a negative char they would be undefined input for
  // isalnum.
  if (!typed || !std::isalnum(static_cast<unsigned char>(*typed))) return false;
  const std::string field = field_at(grid_.Col_Pos);
  if (field.empty() || field == "DESCRIP") return false;
  edit_cell(msg, k, l);
  return true;
}

void AccountLineGrid::picked(const std::string& property, const std::optional<std::string>& code) {
  answers_[property] = code;
}

bool AccountLineGrid::message(UINT msg) {
  if (msg != masters::kMsgAccountPicked && msg != masters::kMsgAccountPickerClosed) return false;
  picker_open_ = false;
  // Enabled before the SetFocus below, since a disabled window cannot take the focus.
  EnableWindow(grid_.hWnd(), TRUE);
  if (msg != masters::kMsgAccountPicked) return true;
  const auto it = answers_.find("S_CUENTA");
  const std::string account = it == answers_.end() || !it->second ? "" : xb::alltrim(*it->second);
  // Erased once read, so that a later message cannot take up an old answer. A missing or empty
  // answer becomes an empty account.
  answers_.erase("S_CUENTA");
  const std::optional<std::string> descrip = masters::account_description(company_, account);
  if (!descrip) return true;
  take_account(account, *descrip);
  SetFocus(grid_.hWnd());
  return true;
}

}  // namespace deposits
