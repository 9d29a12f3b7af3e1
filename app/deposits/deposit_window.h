#pragma once
// "Depósito de Reservación" (DEP_HOT): the reservation deposit window. The concept chosen in its
// combo or by its code sets the currency, the rates and the default lines; a room line chosen in
// the reservation picker (its answer, message 1054 with the row in xRecNo) fills the guest, the
// stay and the split; OK saves through DepositPosting and prints the receipt of a concept that
// asks for one after the save was committed. The window stays open for the next deposit and keeps
// the rates used per currency.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_receipt.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/pickers.h"
#include "core/ui/button_binding.h"
#include "core/ui/wdiag.h"

namespace deposits {

class RoomLinePicker;
class DEP_HOT2;
class DEP_HOT3;

inline constexpr char kDepositDialog[] = "DEP_HOT";
// The room-line pickers' answer: wParam 1 chosen (the row in xRecNo), 0 closed without one.
inline constexpr UINT kMsgRoomLineChosen = 1054;
inline constexpr char kNoCredit[] = "No tiene Crédito...";

class DEP_HOT : public ui::WDIAG, public IMP_DEP, public masters::PickerParent {
 public:
  enum Control : int {
    kConcept = 501, kDate = 502, kNumber = 503, kName = 504, kAmount = 505, kReservationRate = 507,
    kArrival = 508, kDeparture = 509, kComment = 510, kAccountingRate = 511, kSurname = 512,
    kCurrency = 513, kReservation = 514, kAgency = 515, kClient = 516, kReservationTotal = 517,
    kConceptCombo = 601, kCurrencyCombo = 602, kCashierCombo = 603,
    kLines = 201, kSplit = 202, kRemoveReservation = 203, kPicker = 204
  };

  // `ini_file`: the workstation's settings with the station rights (KORVANEL.INI).
  DEP_HOT(HWND owner, std::string company, int xTipo = 0, std::string ini_file = "KORVANEL.INI");

  // OK: the deposit saved; its number, or nothing after the message that stopped it.
  std::optional<std::string> PROCESAR();
  // The concept of the combo (or of the code typed) taken: currency, rates and lines.
  void concept_chosen();
  // The room line in xRecNo taken as the picker's choice.
  void room_line_chosen();
  // Enter (and OK) on the control with the focus: the focus moves on along the form, 204 opens
  // the reservation picker, and past the last rate the deposit is saved.
  void B_ENTER();
  // 204: the reservation picker (DEP_HOT5), the window disabled until it answers.
  void open_picker();
  // The reservation picker while it is open.
  RoomLinePicker* room_picker() const { return picker_hwnd_ && IsWindow(picker_hwnd_) ? picker_ : nullptr; }
  // 201, and lines that do not add up: the line editor (DEP_HOT2), the window disabled while
  // it is open.
  void open_lines();
  // The line editor while it is open.
  DEP_HOT2* lines_editor() const {
    return lines_editor_hwnd_ && IsWindow(lines_editor_hwnd_) ? lines_editor_ : nullptr;
  }
  // 202: the split editor (DEP_HOT3) after the one-row rule, the window disabled while it is
  // open.
  void open_split();
  DEP_HOT3* split_editor() const {
    return split_editor_hwnd_ && IsWindow(split_editor_hwnd_) ? split_editor_ : nullptr;
  }
  // The split editor's rows taken; `picked`: the one room line its picker added, shown as if
  // chosen in the reservation picker.
  void take_split(std::vector<SplitRow> rows, std::optional<std::uint32_t> picked);
  // 203: the split rows of the reservation in 514 removed and the reservation's fields emptied.
  void remove_reservation();
  // The deposit as the window shows it.
  DepositDocument document();
  const std::vector<SplitRow>& split() const { return split_; }
  std::vector<DepositLine>& lines() { return lines_; }
  DepositPosting& posting() { return *posting_; }

  // PickerParent: the room-line pickers write the chosen line's record (xRecNo).
  HWND picker_window() const override { return hwnd; }
  void picked(const std::string& property, const std::optional<std::string>& code) override;

  std::string NEGOCIO;
  int xTipo = 0;
  std::uint32_t xRecNo = 0;

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void CONFIGBROW() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  // OK saves and keeps the window open for the next deposit.
  int OK(int = 0) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  void set(int id, const std::string& text) { masters::set_item_text(hwnd, id, text); }
  void enable(int id, bool on) { EnableWindow(item(id), on ? TRUE : FALSE); }
  void show_rates();
  // The guest, stay and reservation of the room line in xRecNo shown; `new_split`: the split
  // becomes that line alone.
  void show_room_line(bool new_split);
  void amount_left();
  // Where Enter goes from `from`; 0: the deposit is saved; -1: not a control of the walk.
  int enter_target(int from);
  // Whether the bank-book concept chosen reads its rate (CONCEPT5.LEE_CAMBIO), and the
  // currency the rates are looked at in (the account's or the one chosen).
  bool bank_concept() ;
  bool reads_rate();
  std::string company_key() const;

  HWND owner_;
  std::string ini_file_;
  std::unique_ptr<DepositPosting> posting_;
  std::vector<masters::ComboEntry> concepts_, currencies_, cashiers_;
  std::vector<DepositLine> lines_;
  std::vector<SplitRow> split_;
  std::optional<ui::WPushButton> remove_, picker_button_, lines_button_, split_button_;
  DEP_HOT3* split_editor_ = nullptr;
  HWND split_editor_hwnd_ = nullptr;
  DEP_HOT2* lines_editor_ = nullptr;
  HWND lines_editor_hwnd_ = nullptr;
  RoomLinePicker* picker_ = nullptr;
  HWND picker_hwnd_ = nullptr;
};

// Opens the deposit window of the company over `owner`; null when it did not open.
DEP_HOT* open_DEP_HOT(HWND owner, const std::string& company, int xTipo = 0,
                      const std::string& ini_file = "KORVANEL.INI");

}  // namespace deposits
