#pragma once
// The counterpart-line grid of the entry forms (cheques, bank-book movements, automatic
// movements, reclassification): ledger-account lines over a work table of the TMP_AS1 layout,
// edited in their cells. Enter or a double click on a cell opens the picker of an empty code
// or edits the cell; a typed key starts the in-cell editor; every entered value is checked
// (blocked, unknown or parent accounts, a debit beside a credit, fixed or unknown flows, budget
// items, axes and cost centres) and refused values are cleared with their message. Del deletes
// a line, Ins appends one; the debit and credit totals are kept per currency of the lines.
//
// The forms differ in a few points, given by CounterpartOptions.

#include <cstdint>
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

inline constexpr UINT kMsgItemPicked = 2040;
inline constexpr UINT kMsgAxisPicked = 2041;

// A line's currency: its code, description and rate.
struct LineCurrency {
  std::string code, descrip;
  double rate = 1;
};

struct CounterpartOptions {
  bool read_only = false;             // a stored document looked at
  bool allow_subaccounts = false;     // typed accounts with sub-accounts accepted (CANUSESUBS)
  bool totals = true;                 // debit and credit totals per currency
  bool axes = true;                   // the axis column and its checks
  bool insert_key = true;             // Ins appends a blank line
  bool item_picker = true;            // Enter on an empty budget item opens its picker
  bool clear_unknown_item = true;     // an unknown budget item is cleared (else only said)
  bool check_cost_centre = true;      // an entered cost centre is looked up
  bool clear_cost_centre_with_account = true;  // a refused account clears the cost centre too
  // After a credit typed: the next row unless the company uses budget items (cheques), or
  // unless it uses budget items or flows (bank-book movements).
  bool credit_typed_checks_flows = false;
  // After Enter on a credit: one column right when the company uses axes, comments or cost
  // centres (cheques), or cost centres or budget items (bank-book movements).
  bool credit_enter_by_centres_and_items = false;
  // The currency and rate a chosen account's line takes (the form's current currency).
  std::function<LineCurrency()> currency;
  // F12 in the grid; none: the key is not taken.
  std::function<void()> f12;
  // The budget year of the item and axis pickers.
  std::function<int()> year;
  // The totals changed.
  std::function<void()> totals_changed;
  // A row became current: the descriptions of its cost centre and of its budget item ("" for
  // none or unknown).
  std::function<void(const std::string& cost_centre, const std::string& item)> row_shown;
};

class CounterpartGrid : public PickerParent {
 public:
  // `work` holds the lines (natural order); `grid` shows them on `host`.
  CounterpartGrid(ui::WDIAG& host, ui::WBLISTBOX& grid, TableRef work, std::string company,
                  CounterpartOptions options);
  ~CounterpartGrid() override;
  CounterpartGrid(const CounterpartGrid&) = delete;
  CounterpartGrid& operator=(const CounterpartGrid&) = delete;

  // The columns by the company's flags (called from the host's MONTARCOLUMNAS).
  void MONTARCOLUMNAS();
  // The grid's keys and double clicks (called from the host's CONFIGBROW, after BROWMARKS).
  void attach();
  // The host's window messages of the pickers' answers; true when taken.
  bool message(UINT msg);

  // Enter or a double click on the current cell.
  void enter();
  // A key on the grid (Del, Ins, F12, a letter or digit); true when taken.
  bool key(UINT msg, WPARAM key, LPARAM l);
  // The in-cell editor (tests type into it through on_open).
  ui::Editcell& editcell() { return editcell_; }

  // The field of a column (a position from 1); "" past the columns.
  std::string field_at(int position) const;
  int position_of(const std::string& field) const;

  // The totals of a currency.
  double debit(const std::string& currency) const;
  double credit(const std::string& currency) const;
  // Every line's amounts added again (after a load).
  void recount();
  // The descriptions of the current row's cost centre and budget item handed to row_shown.
  void show_row();
  void clear_totals();
  // The account picker this grid opened, while it is open; closed (as the form closes).
  HWND account_picker() const { return account_picker_open_ && IsWindow(account_picker_) ? account_picker_ : nullptr; }
  void close_account_picker();

  // PickerParent
  HWND picker_window() const override;
  void picked(const std::string& property, const std::optional<std::string>& code) override;

 private:
  struct Amounts {
    double debito = 0, credito = 0;
  };
  dbf::Table& table();
  std::string cell(const std::string& field);
  void put(const std::string& field, const xb::Value& v);
  // The current line's amounts taken off, and later added to, the totals of its currency.
  Amounts line_amounts();
  void take_off(const std::string& currency, const Amounts& a);
  void add(const std::string& currency, const Amounts& a);
  // The checks of an entered value in `field`; `typed` when it came from a typed key.
  void after_edit(const std::string& field, bool typed, const Amounts& before, const std::string& currency_before);
  // The account of the current line looked up; false (after the message, the line cleared)
  // when refused.
  bool check_account(bool typed);
  void take_account(const std::string& account, bool set_flow);
  void clear_line();
  void move_right(int columns);
  void next_row();
  void refresh();
  bool edit_cell(UINT msg, WPARAM key, LPARAM l);

  ui::WDIAG& host_;
  ui::WBLISTBOX& grid_;
  TableRef work_;
  std::string company_;
  CounterpartOptions options_;
  GridFields fields_;
  std::map<std::string, Amounts> totals_;
  std::map<std::string, std::optional<std::string>> answers_;
  bool account_picker_open_ = false;
  HWND account_picker_ = nullptr;
  ui::Editcell editcell_;
};

}  // namespace masters
