#pragma once
// The ledger-account line grid of the deposit windows: the concept editor's default lines
// (percentages, TMP_HLI1) and the deposit's accounting lines (amounts, TMP_HLI2), edited in
// their cells over a private work table. A typed account is looked up in the company's chart
// ("Este Código no se encuentra." clears the line), Enter on an empty account opens the
// company's account picker (the grid waits, disabled, for its answer), Ins inserts a blank line
// before the current one and Del deletes the current one; a blank line is kept after the last.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/masters/grid_fields.h"
#include "app/masters/pickers.h"
#include "core/data/tables.h"
#include "core/ui/grid/cell_edit.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline constexpr char kUnknownAccount[] = "Este Código no se encuentra.";

struct AccountLineColumns {
  std::string account;             // the account's field (CUENTA, CUENTA_CON)
  std::string debit, credit;       // the two amount fields
  std::string debit_title, credit_title;
  std::string amount_picture;
};

class AccountLineGrid : public masters::PickerParent {
 public:
  AccountLineGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                  AccountLineColumns columns);

  // The columns: the account in the company's mask, its name and the two amounts (called from
  // the host's MONTARCOLUMNAS).
  void MONTARCOLUMNAS();
  // The grid's keys and double clicks (called from the host's CONFIGBROW, after BROWMARKS).
  void attach();
  // The host's window messages of the account picker's answers; true when taken.
  bool message(UINT msg);

  // Enter or a double click on the current cell.
  void enter();
  // A key on the grid (Del, Ins, a letter or digit); true when taken.
  bool key(UINT msg, WPARAM key, LPARAM l);
  ui::Editcell& editcell() { return editcell_; }
  std::string field_at(int position) const { return fields_.field_at(position); }
  int position_of(const std::string& field) const { return fields_.position_of(field); }
  // A blank line appended when no line is empty.
  void keep_a_blank_line();
  // An amount was edited.
  std::function<void()> changed;

  // PickerParent
  HWND picker_window() const override { return host_.hwnd; }
  void picked(const std::string& property, const std::optional<std::string>& code) override;

 private:
  dbf::Table& table() { return work_->table(); }
  std::string cell(const std::string& field);
  void put(const std::string& field, const xb::Value& v);
  void take_account(const std::string& account, const std::string& descrip);
  void after_edit(const std::string& field);
  bool edit_cell(UINT msg, WPARAM key, LPARAM l);

  ui::WDIAG& host_;
  ui::WBLISTBOX& grid_;
  TableRef work_;
  std::string company_;
  AccountLineColumns columns_;
  masters::GridFields fields_;
  ui::Editcell editcell_;
  std::map<std::string, std::optional<std::string>> answers_;
  bool picker_open_ = false;
};

}  // namespace deposits
