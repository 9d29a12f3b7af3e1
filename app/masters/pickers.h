#pragma once
// The lookup pickers of the entry forms: small modeless windows that a form opens with itself
// as parent to choose a code. Each opens its own tables and shows the company's rows; a choice
// is written where the parent reads it (PickerParent::picked, under the property's name) and
// the picker's messages are posted to the parent's window; every way of closing reports too.
//
// Also here, callable without a window: the account levels the account pickers keep (NIVEL,
// SEARCH_N1, SEARCH_N2) and the refusal of an account that cannot be chosen.

#include <optional>
#include <string>
#include <vector>

#include "app/masters/master_list.h"

namespace masters {

// The form that opened a picker.
class PickerParent {
 public:
  virtual ~PickerParent() = default;
  // The window the picker's messages are posted to, disabled while a picker says so.
  virtual HWND picker_window() const = 0;
  // The picker writes a code under the property's name (S_CUENTA, S_FLUJO, XEJE...); none
  // stands for NIL.
  virtual void picked(const std::string& property, const std::optional<std::string>& code) = 0;
};

struct PickerPost {
  UINT message = 0;
  WPARAM w = 0;
  LPARAM l = 0;
};

// What a picker tells its parent.
struct PickerReport {
  std::string property;                   // where the code is written
  std::string code_field;                 // the field of the chosen row that is written
  std::optional<std::string> at_opening;  // written when the picker opens
  bool nil_without_choice = false;        // NIL written when it closes without a choice
  std::vector<PickerPost> on_choice;      // posted after a choice
  std::vector<PickerPost> without_choice; // posted when it closes without one
  std::vector<PickerPost> on_close;       // posted whenever it closes, after those
  bool disable_parent = false;            // the parent disabled while the picker is open
};

inline constexpr int kSelectButton = 1;  // "Seleccionar"

// What every picker tells its parent, whatever it shows: the window that owns one calls
// opened() once it shows, choose() on a choice and closed() when its window goes.
class PickerReporter {
 public:
  PickerReporter(PickerParent& parent, PickerReport report);
  void opened();
  // The code written and the choice's messages posted; false when a choice was made already.
  bool choose(const std::string& code);
  void closed();
  bool chosen() const { return chosen_; }
  PickerParent& parent() const { return parent_; }

 private:
  void post(const std::vector<PickerPost>& posts) const;
  PickerParent& parent_;
  PickerReport report_;
  bool chosen_ = false;
};

// A picker over a grid of one table: "Seleccionar" (1) or a double click on a row chooses the
// current row, the list's close button (2) closes without a choice.
class Picker : public MasterList {
 public:
  Picker(PickerParent& parent, std::string company, ListLayout layout, PickerReport report);

  // "Seleccionar": the current row's code written and the picker closed; nothing on no row.
  void SELECT();
  bool chosen() const { return reporter_.chosen(); }

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  PickerReporter& reporter() { return reporter_; }
  // The chosen row's code, "" for none (derived pickers may refuse a row with a message).
  virtual std::optional<std::string> current_code();

 private:
  std::string code_field_;
  PickerReporter reporter_;
  std::unique_ptr<ui::WPushButton> select_;
};

// "Centros de Costos " over DET_CC: S_CUENTA blank at opening, the cost centre on a choice;
// 1055 whenever it closes.
Picker* open_VIEW_CC(PickerParent& parent, const std::string& company);
// "Flujos de Caja" over FLUJOS: S_FLUJO the code and 1045 after a choice; NIL and 1046 otherwise.
Picker* open_VIEW_FLUJO(PickerParent& parent, const std::string& company);
// "Ejes Permitidos": the axes allowed for the item in the year; XEJE the axis and `message`
// (0, 0) after a choice, nothing otherwise.
Picker* open_VIEW_EJES(PickerParent& parent, const std::string& company, const std::string& item, int year,
                       UINT message);

inline constexpr UINT kMsgAccountPicked = 1044;
inline constexpr UINT kMsgAccountPickerClosed = 1034;
inline constexpr UINT kMsgCostCentrePicked = 1055;
inline constexpr UINT kMsgFlowPicked = 1045;
inline constexpr UINT kMsgFlowNotPicked = 1046;

// --- account levels
// Whether the company's accounts need their levels recomputed: an account with NIVEL 0 or,
// with `search_fields`, a level-2 or level-3 account whose SEARCH_N1 and SEARCH_N2 are blank.
bool levels_needed(const std::string& company, bool search_fields);
// Recomputes every account of the company: NIVEL is 1 + the ancestors found following POINTER
// through existing accounts (a walk stops at an account already met, so a loop in the chart
// ends); with `search_fields` SEARCH_N1 is the top ancestor and SEARCH_N2 the second-level one
// on the path (blank when there is none). Each changed account is rewritten under its lock;
// `progress` hears each account.
void update_levels(const std::string& company, bool search_fields,
                   const std::function<void(const std::string& account)>& progress = {});

// Why an account of the grid picker cannot be chosen ("" when it can): blocked, or with
// sub-accounts.
std::string account_refusal(const std::string& company, const std::string& account);

}  // namespace masters
