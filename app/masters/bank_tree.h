#pragma once
// "Mantenimiento de Entida y Cuentas." (MANT_BAN): the company's banks and their accounts as a
// two-level tree; banks edited in the modal "Datos del Banco", accounts in the window
// "Información de la Cuenta Bancaria" (E_CUENTA) with its modal "Archivo Electrónico", during
// which the tree window stays disabled. The saves and deletions are those of banks.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/masters/banks.h"
#include "app/masters/edit_dialog.h"
#include "core/ui/controls.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace masters {

class MANT_BAN : public ui::WDIAG {
 public:
  enum Control : int { kTree = 905 };
  // "Datos del Banco".
  enum BankControl : int { kBankCode = 501, kBankName = 502, kBankPlan = 503, kBankSequence = 504, kBankOfficer = 505 };

  explicit MANT_BAN(std::string company);
  ~MANT_BAN() override;

  ui::TREEVIEW& tree() { return *tree_; }
  // The tree's "Agregar...", "Modificar..." and "Borrar..." on a node.
  void add_on(const ui::TreeNode& node);
  void modify(const ui::TreeNode& node);
  void remove(const ui::TreeNode& node);

  // The account window this window opened, while it is open.
  HWND account_window() const { return IsWindow(account_window_) ? account_window_ : nullptr; }

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  // kMsgAccountClosed: the item updated or the blank one gone, and this window usable again.
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void load_tree();
  // "Datos del Banco" on a node (a blank one just inserted, or an existing one); whether saved.
  bool edit_bank(const ui::TreeNode& node);
  // Opens the account window on `item` (mode of E_CUENTA) over this window, disabled until it
  // closes.
  void open_account_window(const ui::TreeNode& item, int mode, std::uint32_t account, std::uint32_t bank);
  void account_closed(int result, std::uint32_t recno);
  std::string company_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  // The item the open account window edits (a blank one while it adds).
  ui::TreeNode account_item_;
  HWND account_window_ = nullptr;
};

// What the account window sends its owner when it closes, however it closes: wParam the
// result (AccountResult), lParam the account's record number.
inline constexpr UINT kMsgAccountClosed = 1034;
enum AccountResult : int { kNothingDone = 0, kAccountAdded = 1, kAccountChanged = 2, kAddCancelled = 3 };

// "Información de la Cuenta Bancaria" (E_CUENTA), a window of its own: mode kAddAccount adds an
// account to the bank, kEditAccount changes the account. "Aceptar" saves and closes (a refused
// entry keeps it open with what was typed); "Cancelar" and the close box close it unsaved.
class E_CUENTA : public ui::WDIAG {
 public:
  enum Mode : int { kAddAccount = 1, kEditAccount = 2 };
  enum Control : int {
    kAccountCode = 501, kAccountName = 502, kBalance = 503, kOverdraft = 504, kAccountNumber = 505,
    kCurrency = 601, kIssuedSerial = 602, kPendingSerial = 603, kBookSerial = 604, kPendingBookSerial = 605,
    kReconciliationSerial = 606, kPrinter = 607, kCreditLink = 608, kDebitLink = 609, kCreditLink2 = 610,
    kDebitLink2 = 611, kGroup = 612, kDetail = 1001, kNoCheque = 1002, kDouble = 1003, kVoucher = 1004,
    kPayment = 201,
  };
  // "Archivo Electrónico".
  enum PaymentControl : int {
    kAuthorised = 1001, kNoFormat = 201, kPrefix = 501, kBcrCurrency = 505, kPlan = 503, kSequence = 504, kBusiness = 506,
  };

  struct Args {
    int mode = kAddAccount;
    std::uint32_t account = 0;  // kEditAccount: the CUEN_LIB record
    std::uint32_t bank = 0;     // the ENTIDA record of the account's bank
    std::string company;
    HWND owner = nullptr;       // told kMsgAccountClosed
  };
  explicit E_CUENTA(Args args);

  // "Aceptar": the account saved and the window closed; refused, it stays open.
  bool SAVE();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  struct Combo {
    int id;
    std::vector<ComboEntry> list;
    std::optional<std::string> AccountForm::*value;
  };
  Args args_;
  std::string bank_;
  AccountForm shown_;
  PaymentFile payment_;
  std::vector<Combo> combos_;
  int result_ = kNothingDone;
  std::uint32_t saved_ = 0;
  std::optional<ui::WPushButton> accept_, cancel_, payment_button_;
};

// Opens the account window; null when it did not open.
E_CUENTA* open_E_CUENTA(const E_CUENTA::Args& args);

// "&Servicios Adicionales > Mantenimiento de Entida y Cuentas".
MANT_BAN* open_MANT_BAN(HWND parent, const std::string& company);

}  // namespace masters
