#pragma once
// The ledger-account lines of the deposit windows: the concept editor's default lines
// (percentages, TMP_HLI1) and the deposit's accounting lines (amounts, TMP_HLI2), each a debit
// and a credit after the account. A refused account zeroes both, the debit's Enter moves on to
// the credit, and a blank line is kept after the last (also after a Del).

#include <string>

#include "app/masters/account_line_grid.h"

namespace deposits {

struct AccountLineColumns {
  std::string account;             // the account's field (CUENTA, CUENTA_CON)
  std::string debit, credit;       // the two amount fields
  std::string debit_title, credit_title;
  std::string amount_picture;
};

masters::AccountLineOptions account_line_options(const AccountLineColumns& columns);

}  // namespace deposits
