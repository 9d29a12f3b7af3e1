// The posting-date check against the accounting period, as rules and on the demo company's tables.

#include "core/data/periods.h"

#include <gtest/gtest.h>

#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using PeriodsTest = data_test::DataSetTest;

xb::Date d(int y, int m, int day) { return xb::make_date(y, m, day); }

TEST_F(PeriodsTest, PostingDateCheck) {
  using data::PostingDateCheck;
  // Year and month are compared together: December 2025 is closed against March 2026 although 12
  // is greater than 3. The mayoriza flag blocks dates inside the current month, while 1 April
  // passes with it set.
  const data::AccountingPeriod march{2026, 3};
  struct Case {
    xb::Date date;
    data::AccountingPeriod period;
    bool mayoriza;
    PostingDateCheck check;
  } cases[] = {
      {xb::make_date(2026, 3, 15), march, false, PostingDateCheck::Ok},
      {xb::make_date(2026, 3, 15), march, true, PostingDateCheck::BeingPosted},
      {xb::make_date(2026, 2, 28), march, false, PostingDateCheck::Closed},
      {xb::make_date(2025, 12, 31), march, false, PostingDateCheck::Closed},
      {xb::make_date(2026, 4, 1), march, true, PostingDateCheck::Ok},
      {xb::make_date(2027, 1, 1), march, false, PostingDateCheck::Ok},
      {xb::Date(), march, false, PostingDateCheck::InvalidDate},
      {xb::make_date(2001, 1, 1), data::AccountingPeriod{}, false, PostingDateCheck::Ok},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::check_posting_date(c.date, c.period, c.mayoriza), c.check)
        << xb::dtos(c.date);
  }
  // A default period closes nothing, so even a date in 2001 is open.
  EXPECT_TRUE(data::date_in_open_period(xb::make_date(2001, 1, 1), {}));
  EXPECT_FALSE(data::date_in_open_period(xb::make_date(2026, 2, 1), march));
}

TEST_F(PeriodsTest, Messages) {
  // Each number is right-aligned in ten columns, and a bare carriage return parts the lines. The
  // text must match to the character.
  const auto closed = data::posting_date_message(data::PostingDateCheck::Closed,
                                                 xb::make_date(2026, 2, 10), {2026, 3});
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->title, "Error 1");
  EXPECT_EQ(closed->text,
            "La Fecha de la Operación contablemente se encuentra cerrada\r"
            "Periodo Contable Actual Mes:         3 Año:      2026\r"
            "Periodo Operación Mes:         2 Año:      2026");
  const auto invalid =
      data::posting_date_message(data::PostingDateCheck::InvalidDate, xb::Date(), {2026, 3});
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->text, "La fecha digitada es inválida");
  EXPECT_EQ(invalid->title, "Error");
  // Ok yields no message at all, which is why the results above are tested before they are
  // dereferenced.
  EXPECT_FALSE(data::posting_date_message(data::PostingDateCheck::Ok, xb::Date(), {}));
}

TEST_F(PeriodsTest, PostingDateAgainstTheCompanysPeriod) {
  // The static guard keeps the two rows from being added again if the body runs twice in one
  // process.
  static bool added = false;
  if (!added) {
    data_test::add_row("SALDOS", {{"NEGOCIO", xb::Value("PRUEBA")}, {"ANO", xb::Value(2026)},
                       {"MES", xb::Value(5)}});
    data_test::add_row("SALDOS", {{"NEGOCIO", xb::Value("PRUEBA")}, {"ANO", xb::Value(2026)},
                       {"MES", xb::Value(6)}});
    added = true;
  }
  // CHECK_MAYORIZAR takes no company argument; this global names the company whose rows it uses.
  XU_COMP = "PRUEBA";
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, xb::Date()));
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "La fecha digitada es inválida");

  // With May and June on file the later month is the current period: 10 June passes, 31 May is
  // refused. Accepted dates add no message, so the count stays at 1.
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2027, 1, 1)));
  EXPECT_EQ(messages_->messages().size(), 1u);
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, d(2026, 5, 31)));
  ASSERT_EQ(messages_->messages().size(), 2u);
  EXPECT_EQ(messages_->messages()[1].title, "Error 1");
  EXPECT_NE(messages_->messages()[1].text.find("Periodo Contable Actual Mes:         6"),
            std::string::npos);
  EXPECT_FALSE(CHECK_CONTA(nullptr, "PRUEBA", d(2025, 12, 31)));
  // No balance row is added for this company, and without a period any date as old as 2000 is
  // accepted.
  EXPECT_TRUE(CHECK_CONTA(nullptr, "SIN_SALDOS", d(2000, 1, 1)));

  // Added only now, so that the checks above ran before the posting flag was set. With it, 10 June
  // turns from accepted to refused, while 1 July, in a later month, still passes.
  data_test::add_row("NEGOCIOS", {{"CODIGO", xb::Value("PRUEBA")}, {"MAYORIZA", xb::Value(1)}});
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));  // the period is being posted
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 7, 1)));
  TableRef n = data::open_company("PRUEBA");
  ASSERT_TRUE(n);
  // The record is locked before the write and released after it, and the table is closed before
  // the next check. Clearing the flag opens June again.
  LOCK_FOR_MODIFY(n);
  n->FieldPut("MAYORIZA", xb::Value(0));
  UNLOCK_FOR_MODIFY(n);
  KILLTABLA(n);
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));
}

}  // namespace
