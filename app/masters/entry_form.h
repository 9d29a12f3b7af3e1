#pragma once
// The window both entry forms with counterpart lines (cheques, bank-book movements) stand on:
// the controls they share by id (bank, account, rates, amount, typist, description, currency
// and totals, balance, number, the grid), the work table of lines with its grid and editor, the
// bank, account, typist and currency combos, the account's balance, currency and grid shown
// when it is chosen, the totals of the chosen currency, the leave question, and the parent
// that waits, disabled, while a stored document is shown and is told with 10024 when the form
// closes.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/counterpart_grid.h"
#include "app/masters/edit_dialog.h"
#include "core/data/tables.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/wdiag.h"

namespace ui {
class WAIT;
}

namespace masters {

inline constexpr UINT kMsgListRefresh = 10024;
// Closes the form without a question.
inline constexpr UINT kMsgCloseEntry = WM_APP + 47;
// Puts the focus back where a closed wait window left it (posted by close_wait).
inline constexpr UINT kMsgFocusBack = kMsgCloseEntry + 1;

class EntryForm : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  // The controls both forms have, by the same ids.
  static constexpr int kBank = 501;
  static constexpr int kBankCombo = 601;
  static constexpr int kAccount = 502;
  static constexpr int kAccountCombo = 605;
  static constexpr int kRate = 516;
  static constexpr int kRate2 = 517;
  static constexpr int kAmount = 504;
  static constexpr int kTypist = 506;
  static constexpr int kTypistCombo = 607;
  static constexpr int kDescription = 505;
  static constexpr int kCurrency = 603;
  static constexpr int kDebit = 507;
  static constexpr int kCredit = 508;
  static constexpr int kNumber = 511;
  static constexpr int kBalance = 512;
  static constexpr int kCostCentre = 521;
  static constexpr int kItem = 522;
  static constexpr int kGrid = 700;

  ~EntryForm() override;

  CounterpartGrid& lines() { return *lines_; }
  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& work() { return work_->table(); }

 protected:
  EntryForm(HWND parent, std::string company);

  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  std::string company_key() const;
  // ABRIRBASES: the work table of lines with `blank` blank lines.
  void open_work(int blank);
  // BindControls: the grid over the work table, for the dialog `dialog`.
  void bind_grid(const char* dialog);
  // MONTARCOLUMNAS: the line editor with the form's options, its columns laid out.
  void make_lines(CounterpartOptions options);
  // CONFIGBROW's start: the grid without marks or search, the editor on it, Esc left to the
  // form, and the bank, typist and currency combos filled; codes limited to their widths.
  void configure_grid();
  // The code typed in the bank field chosen: its combo, and the bank's accounts in theirs.
  void bank_chosen();
  // The code typed in the account field chosen: its combo, "Saldo:" with its balance, the
  // currency list on its currency, the grid and totals shown when it keeps detail (enabled
  // when `editable`). False when no such account.
  bool show_account(bool editable);
  void show_totals();
  // Whether the grid shows (the account keeps detail).
  bool grid_shown() const;
  // A combo's choice copied into its code field and taken (bank, account, typist); true when
  // `id` is one of them.
  bool shared_combo_chosen(int id);
  // Every line gone and `blank` blank lines in their place, the totals cleared.
  void clear_lines(int blank);
  // The question before leaving; the form closed on OK.
  void leave(const char* question);
  // While a stored document is shown: the parent disabled; `release_parent` enables it again and
  // sends it 10024 (from ONNCDESTROY).
  void hold_parent();
  void release_parent();

  // The number that the series in field `series_field` of the chosen account gives next; ""
  // without an account or a series.
  std::string next_of_account_series(const char* series_field);
  // What the form shows: the chosen codes, "" where none.
  std::string chosen(int combo) const;
  // F12 in each of these fields runs `action` (the form's F12 button).
  void catch_f12(std::initializer_list<int> fields, std::function<void()> action);
  // The messages both forms answer alike: the line editor's pickers, kMsgCloseEntry (the
  // form closed without a question) and kMsgFocusBack. True when taken.
  bool common_message(UINT msg);
  // The wait window "Un momento por favor..." while the posting checks the lines (on, when
  // there is a frame to show it over), and closed again (off).
  void checking_lines(bool on);
  // Closes a wait window of the form; the focus goes back into the form, where a refusal put
  // it while the wait stood (focus_after_wait), or where it was before the wait opened.
  void close_wait(std::unique_ptr<ui::WAIT>& wait);
  // Moves the focus, also where a closed wait window will put it back.
  void set_focus(HWND field);
  // A refusal's field while a wait window may stand: the focus there, and back there when the
  // wait closes.
  void focus_after_wait(HWND field);
  HWND focus_before_wait_ = nullptr;

  HWND parent_;
  std::string company_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<CounterpartGrid> lines_;
  std::vector<ComboEntry> banks_, accounts_, typists_, currencies_;

 private:
  LRESULT f12_keys(std::int32_t nIndex, HWND h, UINT msg, WPARAM w, LPARAM l);
  bool parent_held_ = false;
  HWND wanted_focus_ = nullptr;
  HWND focus_back_ = nullptr;  // where kMsgFocusBack puts the focus after a wait closed
  std::unique_ptr<ui::WAIT> checking_;
  std::function<void()> f12_;
  std::shared_ptr<EntryForm*> keys_alive_ = std::make_shared<EntryForm*>(this);
};

}  // namespace masters
