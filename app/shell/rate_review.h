#pragma once
// The reminder at login that a company's exchange rates are due for review.

#include <optional>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "platform/win32/windows.h"
#include "platform/xbase/value.h"

namespace shell {

// The reminder at login and the toolbar's after a company switch differ only in this.
struct RateReviewOptions {
  // CANT_MON 0 means today (the switch's reminder) instead of no check at all (the login's).
  bool zero_means_today = false;
  UINT icon = 0;  // the message box's icon (MB_ICON...)
};

// The date before which a rate counts as stale, from the company's row of NEGOCIOS (CHECK_MON,
// CANT_MON): CANT_MON days before `today` when CHECK_MON is 1, else CANT_MON months before it
// (a day the earlier month lacks becomes its last day); none when CANT_MON is below 0, or 0
// unless `zero_means_today`.
std::optional<xb::Date> OBT_DIA_F(const TableRef& negocios, xb::Date today,
                                  bool zero_means_today = false);

// One line per currency of the company whose rate in force towards the accounting currency is
// missing or older than the limit date; none when NEGOCIOS has no CHECK_MON.
std::vector<std::string> rate_review_lines(const std::string& company,
                                           const RateReviewOptions& options = {});

// Shows the lines above in one message ("Atención"), when there are any.
void CHECK_CAMBIO(HWND owner, const std::string& company, const RateReviewOptions& options = {});

}  // namespace shell
