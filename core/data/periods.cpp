#include "core/data/periods.h"

#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"

namespace data {

namespace {

std::string number_text(int n) { return xb::str(xb::Value(n)); }

}  // namespace

bool date_in_open_period(xb::Date date, AccountingPeriod period) {
  const int y = xb::year(date), m = xb::month(date);
  return !(y < period.year || (y == period.year && m < period.month));
}

PostingDateCheck check_posting_date(xb::Date date, AccountingPeriod period, bool mayoriza) {
  if (date.empty()) return PostingDateCheck::InvalidDate;
  const int y = xb::year(date), m = xb::month(date);
  if (y == period.year && m == period.month) {
    return mayoriza ? PostingDateCheck::BeingPosted : PostingDateCheck::Ok;
  }
  return date_in_open_period(date, period) ? PostingDateCheck::Ok : PostingDateCheck::Closed;
}

std::optional<Message> posting_date_message(PostingDateCheck check, xb::Date date,
                                            AccountingPeriod period) {
  switch (check) {
    case PostingDateCheck::Ok: return std::nullopt;
    case PostingDateCheck::InvalidDate:
      return Message{"La fecha digitada es inválida", "Error", MessageIcon::Stop};
    case PostingDateCheck::Closed:
    case PostingDateCheck::BeingPosted: break;
  }
  const std::string text = "La Fecha de la Operación contablemente se encuentra cerrada\r"
                           "Periodo Contable Actual Mes:" + number_text(period.month) +
                           " Año:" + number_text(period.year) + "\r" + "Periodo Operación " +
                           "Mes:" + number_text(xb::month(date)) +
                           " Año:" + number_text(xb::year(date));
  return Message{text, "Error 1", MessageIcon::Stop};
}

}  // namespace data
