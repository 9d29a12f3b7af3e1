#pragma once
// The check of one accounting link before it is used: the link in LIGAS and its ledger account
// in CUENTAS.

#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace data {

// What CHECK_LIGA found.
struct LinkCheck {
  bool ok = false;
  std::string description;      // the link's DESCRIP; "" when the link is missing
  std::string missing_account;  // the link's CUENTA when that account is missing, else ""
};

}  // namespace data

// Checks the company's link (LIGAS, order LIGA4) and its account (CUENTAS, order CUENTAS); a
// missing link or account is reported with its "Error" message.
data::LinkCheck CHECK_LIGA(xb::ObjectRef owner, std::string_view company, std::string_view link);
