#include "core/data/rates.h"

#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

double effective_rate(double signed_rate) {
  if (signed_rate == 0) return 0;
  return signed_rate < 0 ? 1.0 / -signed_rate : signed_rate;
}

std::optional<int> rate_column(int column) {
  if (column == 0) return 1;
  if (column < 1 || column > 5) return std::nullopt;
  return column;
}

std::string rate_seek_key(std::string_view company, std::string_view from, std::string_view to,
                          xb::Date date) {
  return xb::padr(company, 15) + xb::padr(from, 2) + xb::padr(to, 2) +
         xb::str(xb::days_between(F_LIMITE(), date), 14, 0);
}

}  // namespace data
