/*
 * Lets a user enter account lines in a grid over a work table, typing an account or choosing it in
 * a picker. attach puts key in front of the grid's own key handler; from there enter and edit_cell
 * change a cell and after_edit checks the result. The picker's answer comes in two steps, stored
 * by picked and used by message. A known account ends in take_account either way, which fills the
 * line, sees to the blank line and moves on. The table's position is shared state, so the grid's
 * current record is sought before a cell is read or edited.
 */
#include "app/masters/account_line_grid.h"

#include <cctype>

#include "app/masters/entry_fields.h"
#include "app/masters/movement_templates.h"
#include "app/masters/tree_pickers.h"
#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wbrowse.h"
#include "platform/xbase/text.h"

namespace masters {

AccountLineGrid::AccountLineGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                                 AccountLineOptions options)
    : host_(host), grid_(grid), work_(std::move(work)), company_(std::move(company)), options_(std::move(options)) {}

void AccountLineGrid::MONTARCOLUMNAS() {
  const std::optional<data::CompanyRecord> c = data::read_company(company_);
  // The company's account picture; a company without one sees the account as it is.
  const std::string mask = c ? xb::rtrim(c->formato) : "";
  dbf::Table& t = table();
  fields_.clear();
  fields_.add(grid_, t, "Cuenta", options_.account, mask.empty() ? std::string(15, 'X') : mask);
  fields_.add(grid_, t, "Descripción", "DESCRIP", std::string(30, 'X'));
  for (const AccountLineColumn& column : options_.columns)
    fields_.add(grid_, t, column.title, column.field, column.picture, column.align);
  grid_.CONFIGURE();
  grid_._Set_Col_Change(false);
  grid_._Set_Col_Resize(true);
}

void AccountLineGrid::attach() {
  // The earlier handler is moved into the new one before key_Block is replaced, and sees only the
  // keys that key returns false for.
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
  put_field(table(), grid_.current_record(), field, v);
}

void AccountLineGrid::keep_a_blank_line() {
  dbf::Table& t = table();
  if (!options_.blank_after_last) {
    keep_blank_line(t, options_.account);
    return;
  }
  const std::uint32_t rec = grid_.current_record();
  // Steps one record on to see whether this is the last: on record 5 of 5 the skip reaches the end
  // and a blank line is added, on record 3 of 5 nothing is. The position goes back to the line in
  // both cases.
  t.go_to(rec);
  t.skip(1);
  const bool last = t.eof();
  t.go_to(rec);
  if (!last) return;
  append_blank_lines(t, 1);
  t.go_to(rec);
}

void AccountLineGrid::take_account(const std::string& account, const std::string& descrip) {
  put(options_.account, xb::Value(account));
  put("DESCRIP", xb::Value(descrip));
  // Runs after account and description are stored, so the callback can read them from the line.
  if (options_.account_taken) options_.account_taken();
  keep_a_blank_line();
  grid_.REFRESHALL();
  // Two columns on, from the account past its description.
  fields_.move_right(grid_, 2);
}

void AccountLineGrid::after_edit(const std::string& field) {
  if (field == options_.account) {
    const std::string account = cell(options_.account);
    if (account.empty()) {
      put("DESCRIP", xb::Value(std::string()));
      grid_.REFRESHALL();
      return;
    }
    const std::optional<std::string> descrip = account_description(company_, account);
    // An unknown account is cleared with its description and the fields of zeroed_with_account; an
    // emptied cell, above, clears only the description.
    if (!descrip) {
      data::show_message({kUnknownAccount, "Informe", data::MessageIcon::Information});
      put(options_.account, xb::Value(std::string()));
      put("DESCRIP", xb::Value(std::string()));
      for (const std::string& f : options_.zeroed_with_account) put(f, xb::Value(0.0));
      grid_.REFRESHALL();
      return;
    }
    take_account(account, *descrip);
    return;
  }
  grid_.REFRESHALL();
  if (options_.right_after && options_.right_after(field))
    fields_.move_right(grid_, 1);
  else
    GridFields::next_row(grid_);
}

bool AccountLineGrid::edit_cell(UINT msg, WPARAM k, LPARAM l) {
  // Read before the edit, so that after_edit gets the edited field even if the column changes
  // meanwhile.
  const std::string field = field_at(grid_.Col_Pos);
  table().go_to(grid_.current_record());
  if (!editcell_.Editar(table(), grid_, msg, k, l)) return false;
  after_edit(field);
  return true;
}

void AccountLineGrid::enter() {
  if (grid_.current_record() == 0) return;
  const std::string field = field_at(grid_.Col_Pos);
  if (field.empty() || field == "DESCRIP") return;
  if (field == options_.account && cell(options_.account).empty()) {
    // One picker at a time: the grid waits, disabled, for its answer.
    if (picker_open_) return;
    picker_open_ = true;
    EnableWindow(grid_.hWnd(), FALSE);
    // A picker that did not open sends no answer: the grid is given back at once.
    if (!open_account_picker(*this, company_)) {
      picker_open_ = false;
      EnableWindow(grid_.hWnd(), TRUE);
    }
    return;
  }
  edit_cell(WM_KEYDOWN, VK_RETURN, 0);
}

bool AccountLineGrid::key(UINT msg, WPARAM k, LPARAM l) {
  if (msg != WM_KEYDOWN || grid_.current_record() == 0) return false;
  if (k == VK_RETURN) {
    enter();
    return true;
  }
  if (k == VK_INSERT) {
    insert_blank_line(table(), grid_.current_record());
    grid_.REFRESHALL();
    return true;
  }
  if (k == VK_DELETE) {
    delete_work_line(table(), grid_.current_record());
    // With blank_after_last the deletion adds no line; one comes when an account is next taken on
    // the last line.
    if (!options_.blank_after_last) keep_a_blank_line();
    grid_.REFRESHALL();
    return true;
  }
  const std::optional<char> typed = ui::search_char(k, l, (GetKeyState(VK_NUMLOCK) & 1) != 0);
  // The cast matters for accented letters: std::isalnum is undefined for a negative char.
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
  if (msg != kMsgAccountPicked && msg != kMsgAccountPickerClosed) return false;
  picker_open_ = false;
  EnableWindow(grid_.hWnd(), TRUE);
  if (msg != kMsgAccountPicked) return true;
  const auto it = answers_.find("S_CUENTA");
  const std::string account = it == answers_.end() || !it->second ? "" : xb::alltrim(*it->second);
  // Dropped once read, so that a later message cannot take the same answer again; account is
  // already a copy.
  answers_.erase("S_CUENTA");
  const std::optional<std::string> descrip = account_description(company_, account);
  // Without a description the line stays as it was, with no message, unlike an account typed by
  // hand.
  if (!descrip) return true;
  take_account(account, *descrip);
  SetFocus(grid_.hWnd());
  return true;
}

}  // namespace masters
