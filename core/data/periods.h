#pragma once
// The company's accounting period and whether a document date falls into a closed one.

#include <optional>
#include <string_view>

#include "core/data/messages.h"
#include "platform/xbase/value.h"

namespace data {

// A company's current accounting period (its last balances row); {0, 0} when it has none.
struct AccountingPeriod {
  int year = 0;
  int month = 0;
};

// False when the date lies before the period (an earlier year, or the same year and an earlier
// month).
bool date_in_open_period(xb::Date date, AccountingPeriod period);

enum class PostingDateCheck { Ok, InvalidDate, Closed, BeingPosted };

// The check of a posting's date: an empty date is invalid; a date of the current period is
// refused while the company's ledger posting run works (`mayoriza`); an earlier period is closed.
PostingDateCheck check_posting_date(xb::Date date, AccountingPeriod period, bool mayoriza);

// The message that refuses the date (nothing for Ok).
std::optional<Message> posting_date_message(PostingDateCheck check, xb::Date date,
                                            AccountingPeriod period);

// The company's current accounting period: its last SALDOS row; {0, 0} without one.
AccountingPeriod current_period(std::string_view company);

}  // namespace data

// The posting windows' check of a date against the owner company's (XU_COMP) accounting
// period: shows its message and answers false to stop the posting.
bool CHECK_MAYORIZAR(xb::ObjectRef owner, xb::Date date);
// False when the date lies before the company's current accounting period.
bool CHECK_CONTA(xb::ObjectRef owner, std::string_view company, xb::Date date);
