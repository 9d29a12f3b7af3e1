#pragma once
// "Anulación de Depósito" (ANUL_DEP): the void window of one reservation deposit, opened over the
// deposit browse. It shows the deposit as the view window does (concept, date, currency,
// number, guest, amount, stay, comment), asks for the void date (the server's date to begin
// with) and the cashier, and on OK voids it through DepositVoid: a refusal keeps the window open
// with nothing written, a void closes it. The owner is disabled while it is open and enabled and
// brought to the top when it closes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_void.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/wdiag.h"

namespace deposits {

inline constexpr char kVoidDialog[] = "ANUL_DEP";

class ANUL_DEP : public ui::WDIAG {
 public:
  enum Control : int {
    kConcept = 501, kDate = 502, kNumber = 503, kName = 504, kAmount = 505, kCurrency = 507,
    kArrival = 508, kDeparture = 509, kComment = 510, kVoidDate = 511, kCashierCombo = 603
  };

  // `row`: the ENC_HLIB record voided; `ini_file` holds the station rights (KORVANEL.INI).
  ANUL_DEP(HWND owner, std::string company, std::uint32_t row, std::string ini_file = "KORVANEL.INI");

  // OK: the void on the date and by the cashier shown; whether it was done (the window closed).
  bool VOID_DEPOSIT();
  DepositVoid& voider() { return *void_; }

  std::string NEGOCIO;
  std::uint32_t N_REC = 0;

 protected:
  void ABRIRBASES() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  int OK(int = 0) override;

 private:
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  void set(int id, const std::string& text) { masters::set_item_text(hwnd, id, text); }
  void show_deposit();

  HWND owner_;
  std::string ini_file_;
  std::unique_ptr<DepositVoid> void_;
  TableRef enc_hlib_, con_hlib_;
  std::vector<masters::ComboEntry> cashiers_;
};

// Opens the void window of the deposit at `row` over `owner`; null when it did not open.
ANUL_DEP* open_ANUL_DEP(HWND owner, const std::string& company, std::uint32_t row,
                        const std::string& ini_file = "KORVANEL.INI");

}  // namespace deposits
