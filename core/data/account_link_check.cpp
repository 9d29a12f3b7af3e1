/*
 * Looks up an accounting link in two steps: the link by company key and code, then the ledger
 * account that the link names, under the same company key. The first failed step shows its message
 * and returns with ok still false, so ok is true only when both records exist.
 */
#include "core/data/account_link_check.h"

#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

data::LinkCheck CHECK_LIGA(xb::ObjectRef owner, std::string_view company, std::string_view link) {
  const std::string key = data::company_key(company);
  data::LinkCheck check;
  // Declared before both tables and therefore destroyed after them, on the early returns too.
  data::KeepArea keep;
  data::ScopedTable links(USE(owner, "LIGAS", "LIGA4"));
  // The link code is padded to 15 characters behind the company key, so a short code is sought at
  // full width.
  if (!links->Seek(xb::Value(key + xb::padr(link, 15)))) {
    data::show_message({"La Liga Contable " + std::string(link) +
                            " no está definida en la Tabla de Ligas Contables",
                        "Error", data::MessageIcon::Stop});
    return check;
  }
  // Read before the account is checked, so a caller gets the description even when the account is
  // missing.
  check.description = links->FieldGet("DESCRIP").text();
  const std::string account = links->FieldGet("CUENTA").text();
  data::ScopedTable accounts(USE(owner, "CUENTAS", "CUENTAS"));
  if (!accounts->Seek(xb::Value(key + account))) {
    check.missing_account = account;
    data::show_message({"La Cuenta Contable (" + account + ") asociada a la liga contable\r" +
                            check.description + " no está definida en el catálogo de cuentas",
                        "Error", data::MessageIcon::Stop});
    return check;
  }
  check.ok = true;
  return check;
}
