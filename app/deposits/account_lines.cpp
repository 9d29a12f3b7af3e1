/*
 * Describes a debit and credit pair to the shared line grid, so that the deposit windows differ
 * only in the fields, titles and picture they pass in.
 */
#include "app/deposits/account_lines.h"

#include "core/ui/grid/wbrowse.h"

namespace deposits {

masters::AccountLineOptions account_line_options(const AccountLineColumns& columns) {
  masters::AccountLineOptions o;
  o.account = columns.account;
  o.columns = {{columns.debit_title, columns.debit, columns.amount_picture, ui::kAlignRight},
               {columns.credit_title, columns.credit, columns.amount_picture, ui::kAlignRight}};
  o.zeroed_with_account = {columns.debit, columns.credit};
  // The debit's name is copied into the function, because the options live on after the columns
  // argument may be gone.
  o.right_after = [debit = columns.debit](const std::string& field) { return field == debit; };
  return o;
}

}  // namespace deposits
