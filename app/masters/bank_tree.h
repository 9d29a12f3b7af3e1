#pragma once
// "Mantenimiento de Entida y Cuentas." (MANT_BAN): the company's banks and their accounts as a
// two-level tree; banks edited in "Datos del Banco", accounts in "Información de la Cuenta
// Bancaria" with "Archivo Electrónico". The saves and deletions are those of banks.h.

#include <memory>
#include <string>

#include "app/masters/banks.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace masters {

class MANT_BAN : public ui::WDIAG {
 public:
  enum Control : int { kTree = 905 };
  // "Datos del Banco".
  enum BankControl : int { kBankCode = 501, kBankName = 502, kBankPlan = 503, kBankSequence = 504, kBankOfficer = 505 };
  // "Información de la Cuenta Bancaria".
  enum AccountControl : int {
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

  explicit MANT_BAN(std::string company);
  ~MANT_BAN() override;

  ui::TREEVIEW& tree() { return *tree_; }
  // The tree's "Agregar...", "Modificar..." and "Borrar..." on a node.
  void add_on(const ui::TreeNode& node);
  void modify(const ui::TreeNode& node);
  void remove(const ui::TreeNode& node);

 protected:
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  void load_tree();
  // The dialogs on a node (a blank one just inserted, or an existing one); whether saved.
  bool edit_bank(const ui::TreeNode& node);
  bool edit_account(const ui::TreeNode& node, const std::string& bank);
  std::string company_;
  std::unique_ptr<ui::TREEVIEW> tree_;
};

// "&Servicios Adicionales > Mantenimiento de Entida y Cuentas".
MANT_BAN* open_MANT_BAN(HWND parent, const std::string& company);

}  // namespace masters
