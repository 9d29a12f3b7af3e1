#pragma once
// Whether a document date falls into a closed accounting period.

#include <optional>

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

}  // namespace data
