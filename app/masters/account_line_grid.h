#pragma once
// A grid of ledger-account lines edited in their cells over a private work table: the account
// in the company's mask and its description first, the window's own columns after them. A typed
// account is looked up in the company's chart ("Este Código no se encuentra." clears it), Enter
// on an empty account opens the company's account picker (the grid waits, disabled, for its
// answer), Ins inserts a blank line before the current one and Del deletes the current one. A
// chosen account moves the cursor past its description and keeps a blank line for the next.
//
// The windows differ in a few points, given by AccountLineOptions.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/grid_fields.h"
#include "app/masters/pickers.h"
#include "core/data/tables.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace masters {

inline constexpr char kUnknownAccount[] = "Este Código no se encuentra.";

// A column after the account and its description.
struct AccountLineColumn {
  std::string title, field, picture;
  std::optional<int> align;  // ui::kAlignRight for amounts
};

struct AccountLineOptions {
  std::string account = "CUENTA";          // the account's field (its description is DESCRIP)
  std::vector<AccountLineColumn> columns;  // the columns after the description
  // Amount fields set to 0 with a refused account (which empties the account and its description).
  std::vector<std::string> zeroed_with_account;
  // Where the blank line for the next account comes from: one appended after the current line
  // when it is the last (false: one appended whenever no line has an empty account, after a
  // chosen account and after a Del).
  bool blank_after_last = false;
  // After a cell other than the account was edited: whether the cursor moves one column right
  // (else to the next row's first column); none: the next row.
  std::function<bool(const std::string& field)> right_after;
  // A chosen account was written on the current line: the window's further fields of it.
  std::function<void()> account_taken;
};

class AccountLineGrid : public PickerParent {
 public:
  // `work` holds the lines (natural order); `grid` shows them on `host`.
  AccountLineGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                  AccountLineOptions options);
  AccountLineGrid(const AccountLineGrid&) = delete;
  AccountLineGrid& operator=(const AccountLineGrid&) = delete;

  // The columns (called from the host's MONTARCOLUMNAS).
  void MONTARCOLUMNAS();
  // The grid's keys and double clicks (called from the host's CONFIGBROW, after BROWMARKS).
  void attach();
  // The host's window messages of the account picker's answers; true when taken.
  bool message(UINT msg);

  // Enter or a double click on the current cell.
  void enter();
  // A key on the grid (Del, Ins, a letter or digit); true when taken.
  bool key(UINT msg, WPARAM key, LPARAM l);
  // The in-cell editor (tests type into it through on_open).
  ui::Editcell& editcell() { return editcell_; }
  // The field of a grid column (a position from 1), "" past the columns; and the reverse.
  std::string field_at(int position) const { return fields_.field_at(position); }
  int position_of(const std::string& field) const { return fields_.position_of(field); }
  // A field of the current line set.
  void put(const std::string& field, const xb::Value& v);
  // A blank line kept for the next account (by the options' rule).
  void keep_a_blank_line();

  // PickerParent
  HWND picker_window() const override { return host_.hwnd; }
  void picked(const std::string& property, const std::optional<std::string>& code) override;

 private:
  dbf::Table& table() { return work_->table(); }
  std::string cell(const std::string& field);
  void take_account(const std::string& account, const std::string& descrip);
  void after_edit(const std::string& field);
  bool edit_cell(UINT msg, WPARAM key, LPARAM l);

  ui::WDIAG& host_;
  ui::WBLISTBOX& grid_;
  TableRef work_;
  std::string company_;
  AccountLineOptions options_;
  GridFields fields_;
  ui::Editcell editcell_;
  std::map<std::string, std::optional<std::string>> answers_;
  bool picker_open_ = false;
};

}  // namespace masters
