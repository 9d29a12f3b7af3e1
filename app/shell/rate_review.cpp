/*
 * Works out from a company's row in NEGOCIOS how old an exchange rate may be, then walks the
 * company's currencies and collects a line for each rate that is missing or older. `CHECK_CAMBIO`
 * shows those lines in one message and stays silent when there are none. Nothing is written to the
 * tables.
 */
#include "app/shell/rate_review.h"

#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/fields.h"
#include "core/data/rates.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"

namespace shell {

std::optional<xb::Date> OBT_DIA_F(const TableRef& negocios, xb::Date today, bool zero_means_today) {
  const int count = int(data::field_number(negocios, "CANT_MON"));
  if (count < 0 || (count == 0 && !zero_means_today)) return std::nullopt;
  if (data::field_number(negocios, "CHECK_MON") == 1) return xb::add_days(today, -count);
  const xb::YearMonthDay ymd = xb::split_date(today);
  // From 31 March 2024 with 4 months, the month becomes -1, then 11 of 2023; November has 30 days,
  // so the result is 30 November 2023.
  int year = ymd.year, month = ymd.month - count;
  while (month < 1) {
    month += 12;
    --year;
  }
  return xb::make_date(year, month, std::min(ymd.day, xb::days_in_month(year, month)));
}

std::vector<std::string> rate_review_lines(const std::string& company,
                                           const RateReviewOptions& options) {
  std::vector<std::string> lines;
  data::ScopedTable negocios(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
  // A table without this column has no review configured, so the check ends before reading it.
  if (negocios->table().field_pos("CHECK_MON") == 0) return lines;
  if (!negocios->Seek(xb::Value(company))) return lines;
  const std::optional<xb::Date> limit = OBT_DIA_F(negocios, XDATE(), options.zero_means_today);
  if (!limit) return lines;
  const std::string accounting = data::field_text(negocios, "MONEDA_CON");

  data::ScopedTable monedas(USE(nullptr, "MONEDAS", "MONEDAS"));
  data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
  std::string accounting_name;
  if (monedas->Seek(xb::Value(data::company_key(company) + accounting)))
    accounting_name = xb::rtrim(data::field_text(monedas, "DESCRIP"));
  const std::string key = data::company_key(company);
  // The search for the accounting currency moved this table, so the walk starts again at the
  // company's first row.
  monedas->Seek(xb::Value(key), true);
  for (; !monedas->Eof() && data::field_text(monedas, "NEGOCIO") == key; monedas->Skip(1)) {
    const xb::Date in_force =
        CFECHA_ACT(company, rates, accounting, data::field_text(monedas, "CODIGO"));
    // A rate dated exactly on the limit still counts as current.
    if (in_force.empty() || in_force < *limit)
      lines.push_back("Debe actualizar la definición de tipos de cambio de " +
                      xb::rtrim(data::field_text(monedas, "DESCRIP")) + " a " + accounting_name);
  }
  return lines;
}

void CHECK_CAMBIO(HWND owner, const std::string& company, const RateReviewOptions& options) {
  const std::vector<std::string> lines = rate_review_lines(company, options);
  if (lines.empty()) return;
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\r") + line;
  ui::XMESSAGE_BOX(owner, text, "Atención", options.icon);
}

}  // namespace shell
