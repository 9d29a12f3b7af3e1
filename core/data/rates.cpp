/*
 * Looks up the exchange rate between two currencies in an open rate table, falling back to the row
 * of the opposite pair. find_rate does the search and returns the stored value, whether the pair
 * was reversed, and the row's date. The public lookups differ in what they make of that: CAMBIO_*
 * invert a reversed rate, XCAMBIO_* negate it, CFECHA_ACT takes the date. Equal currencies are
 * answered before the table is touched.
 */
#include "core/data/rates.h"

#include <optional>

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

struct FoundRate {
  double stored = 0;
  bool reversed = false;
  xb::Date fecha;
};

// The newest row of the pair not after the date, as stored.
std::optional<FoundRate> find_rate(std::string_view company, const TableRef& rates,
                                   std::string_view a, std::string_view b, xb::Date date,
                                   int column) {
  const auto col = rate_column(column);
  if (!col || !rates) return std::nullopt;
  const KeepArea keep_area;
  dbf::Table& t = rates->table();
  const KeepOrder keep_order(t, "T_CAMB2");
  // Column 1 is the field without a digit; column 3 reads CAMBIO3.
  const std::string field = *col == 1 ? "CAMBIO" : "CAMBIO" + std::to_string(*col);
  std::optional<FoundRate> found;
  const auto lookup = [&](std::string_view from, std::string_view to, bool reversed) {
    const std::string key = rate_seek_key(company, from, to, date);
    // When the pair has no row old enough, the soft seek runs on to a following key or to eof, so
    // both outcomes are tested below.
    t.seek(xb::Value(key), true);
    if (t.eof()) return false;
    // The row must be of the pair: company (15) and the two currencies.
    if (!key_starts_with(t, std::string_view(key).substr(0, 19))) return false;
    found = FoundRate{field_number(t, field), reversed, t.get("FECHA").date_or({})};
    return true;
  };
  // The direct pair wins whenever it has a row, even one storing 0; the reversed pair is tried
  // only when no direct row is found.
  if (!lookup(b, a, false)) lookup(a, b, true);
  return found;
}

bool same_currency(std::string_view a, std::string_view b) { return xb::alltrim(a) == xb::alltrim(b); }

}  // namespace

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
  // Later dates give smaller numbers. With rows of the 10th and the 12th and a search for the
  // 11th, the row of the 12th sorts one below the key and that of the 10th one above it, so the
  // seek lands on the 10th.
  return data::company_key(company) + xb::padr(from, 2) + xb::padr(to, 2) +
         xb::str(xb::days_between(F_LIMITE(), date), 14, 0);
}

}  // namespace data

double CAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view a,
                   std::string_view b, xb::Date date, int column) {
  if (data::same_currency(a, b)) return 1;
  const auto r = data::find_rate(company, rates, a, b, date, column);
  if (!r) return 0;
  // A stored 4000 found under the reversed pair becomes 1 / 4000 = 0.00025.
  return r->reversed ? data::effective_rate(-r->stored) : r->stored;
}

double CAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                  std::string_view b, double daily_increment, int extra_days, int column) {
  if (data::same_currency(a, b)) return 1;
  const xb::Date today = XDATE();
  const auto r = data::find_rate(company, rates, a, b, today, column);
  if (!r) return 0;
  double rate = r->stored;
  if (daily_increment != 0 && rate != 0) {
    // The increment goes onto the stored rate before any inversion: 4000 stored 3 days ago,
    // extra_days 1 and an increment of 2 give 4000 + 4 * 2 = 4008, or 1 / 4008 when reversed.
    rate += (xb::days_between(today, r->fecha) + extra_days) * daily_increment;
  }
  return r->reversed ? data::effective_rate(-rate) : rate;
}

double XCAMBIO_SPEC(std::string_view company, const TableRef& rates, std::string_view a,
                    std::string_view b, xb::Date date, int column) {
  if (data::same_currency(a, b)) return 1;
  const auto r = data::find_rate(company, rates, a, b, date, column);
  if (!r) return 0;
  return r->reversed ? -r->stored : r->stored;
}

double XCAMBIO_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                   std::string_view b, int column) {
  return XCAMBIO_SPEC(company, rates, a, b, XDATE(), column);
}

xb::Date CFECHA_ACT(std::string_view company, const TableRef& rates, std::string_view a,
                    std::string_view b) {
  const xb::Date today = XDATE();
  if (data::same_currency(a, b)) return today;
  const auto r = data::find_rate(company, rates, a, b, today, 1);
  return r ? r->fecha : xb::Date();
}
