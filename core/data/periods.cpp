/*
 * Decides whether a document date may still be posted by comparing its year and month with the
 * company's current accounting period. current_period reads that period from SALDOS,
 * check_posting_date turns the date, the period and the state of the posting run into a verdict,
 * and posting_date_message words it. CHECK_MAYORIZAR runs this chain and shows the message;
 * CHECK_CONTA only answers yes or no.
 */
#include "core/data/periods.h"

#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"

#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace data {

namespace {

std::string number_text(int n) { return xb::str(xb::Value(n)); }

}  // namespace

// The day plays no part. With the period at 3/2024, dates in 12/2023 and 2/2024 give false, while
// 3/2024 and 1/2025 give true: later months count as open.
bool date_in_open_period(xb::Date date, AccountingPeriod period) {
  const int y = xb::year(date), m = xb::month(date);
  return !(y < period.year || (y == period.year && m < period.month));
}

// A running posting blocks the period's own month only; a date in a later month stays Ok
// meanwhile.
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

AccountingPeriod current_period(std::string_view company) {
  ScopedTable s(USE(nullptr, "SALDOS", "SALDOS"));
  dbf::Table& t = s->table();
  AccountingPeriod p;
  // The company's last row: soft seek past its keys and step back.
  t.seek(xb::Value(data::company_key(company) + "\xFF"), true);
  // At eof no key follows the company's, so the table's last row is the candidate; otherwise it is
  // the row before the one found. Either may belong to another company, hence the NEGOCIO
  // comparison before the period is taken.
  if (t.eof()) t.go_bottom(); else t.skip(-1);
  if (!t.eof() && !t.bof() && field_text(t, "NEGOCIO") == data::company_key(company)) {
    p.year = int(field_number(t, "ANO"));
    p.month = int(field_number(t, "MES"));
  }
  s.close();
  return p;
}

}  // namespace data

bool CHECK_MAYORIZAR(xb::ObjectRef, xb::Date date) {
  if (date.empty()) {
    data::show_message(*data::posting_date_message(data::PostingDateCheck::InvalidDate, date, {}));
    return false;
  }
  const data::AccountingPeriod period = data::current_period(XU_COMP);
  const bool same = xb::year(date) == period.year && xb::month(date) == period.month;
  // The posting run is looked up only for the current month, the one case whose verdict depends on
  // it.
  const bool running = same && data::company_posting_run(XU_COMP);
  const auto check = data::check_posting_date(date, period, running);
  if (const auto m = data::posting_date_message(check, date, period)) {
    data::show_message(*m);
    return false;
  }
  return true;
}

bool CHECK_CONTA(xb::ObjectRef, std::string_view company, xb::Date date) {
  return data::date_in_open_period(date, data::current_period(company));
}
