// Rate lookups and the posting-date check on the demo company's tables.

#include <gtest/gtest.h>

#include "core/data/locks.h"
#include "core/data/lookups.h"
#include "core/data/session.h"
#include "core/data/date_time.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using data_test::DataSetTest;

// Shorthand for the many dates in the case tables; the arguments run year, month, day.
xb::Date d(int y, int m, int day) { return xb::make_date(y, m, day); }

// Appends one row and closes the table again, so the caller never holds an area or a lock on it.
// The new record is written between ADD_NEW_REC and UNLOCK_NEW_REC; fields that are not listed are
// left as the append made them. Nothing removes the row afterwards.
void add_row(const char* table, std::initializer_list<std::pair<const char*, xb::Value>> fields) {
  TableRef t = USE(nullptr, table);
  ADD_NEW_REC(t);
  for (const auto& [name, value] : fields) t->FieldPut(name, value);
  UNLOCK_NEW_REC(t);
  KILLTABLA(t);
}

// The demo company holds 02->01 from 02/01/2026 (505) and from 01/12/2026 (510).
TEST_F(DataSetTest, RateLookups) {
  // The flag lasts as long as the process, so running the test again does not append a second copy
  // of the row.
  static bool added = false;
  if (!added) {
    // The dates of this row cover 1 June 2026, the date asked for the pair 03 and 01. The row is
    // therefore found, and the expected 0 comes from its zero rate, which must not be inverted.
    add_row("T_CAMBIO", {{"NEGOCIO", xb::Value("DEMO")}, {"MONEDA1", xb::Value("03")},
                         {"MONEDA2", xb::Value("01")}, {"FECHA", xb::Value(d(2026, 1, 1))},
                         {"LIMITE", xb::Value(d(2090, 1, 1))}, {"CAMBIO", xb::Value(0.0)}});
    added = true;
  }
  TableRef rates = USE(nullptr, "T_CAMBIO");
  // Both lookups must leave the caller's work area selected; this is compared again after the
  // loop.
  const int caller = rates->Area;
  // The two expected values differ just for the reversed pair. CAMBIO_SPEC inverts the rate,
  // 1/505, while XCAMBIO_SPEC returns it as stored with a minus sign, -505, so its caller can tell
  // the direction. A rate that cannot be found is 0 in both.
  struct Case {
    const char *a, *b;
    xb::Date date;
    int column;
    double cambio, xcambio;
  } cases[] = {
      {"01", "02", d(2026, 6, 1), 1, 505, 505},               // direct
      {"01", "02", d(2026, 12, 5), 1, 510, 510},              // the newer row
      {"01", "02", d(2026, 12, 5), 2, 508, 508},              // another column
      {"01", "02", d(2026, 1, 1), 1, 0, 0},                   // before the first row
      {"02", "01", d(2026, 6, 1), 1, 1.0 / 505, -505},        // reversed pair
      {"01", "01", d(2026, 6, 1), 1, 1, 1},                   // same currency
      {"01", "04", d(2026, 6, 1), 1, 0, 0},                   // missing
      {"03", "01", d(2026, 6, 1), 1, 0, 0},                   // reversed row stored as 0
      {"01", "02", d(2026, 6, 1), 7, 0, 0},                   // no such column
  };
  // One open table serves all the cases, so no result may depend on the record where an earlier
  // lookup stopped.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CAMBIO_SPEC("DEMO", rates, c.a, c.b, c.date, c.column), c.cambio)
        << c.a << "<-" << c.b << " " << xb::dtos(c.date) << " col " << c.column;
    EXPECT_DOUBLE_EQ(XCAMBIO_SPEC("DEMO", rates, c.a, c.b, c.date, c.column), c.xcambio)
        << c.a << "<-" << c.b << " " << xb::dtos(c.date);
  }
  EXPECT_EQ(data::workspace().current_area(), caller);
  KILLTABLA(rates);
}

// The newest SALDOS row of a company sets its current period. Dates in that month or later are
// accepted and earlier ones are refused.
TEST_F(DataSetTest, PostingDateAgainstTheAccountingPeriod) {
  static bool added = false;
  if (!added) {
    // May has a row too, yet 31 May is refused below: June is the later period and is the one that
    // counts.
    add_row("SALDOS", {{"NEGOCIO", xb::Value("PRUEBA")}, {"ANO", xb::Value(2026)},
                       {"MES", xb::Value(5)}});
    add_row("SALDOS", {{"NEGOCIO", xb::Value("PRUEBA")}, {"ANO", xb::Value(2026)},
                       {"MES", xb::Value(6)}});
    added = true;
  }
  // CHECK_MAYORIZAR takes no company argument and works on this global, unlike CHECK_CONTA, which
  // is given its company.
  XU_COMP = "PRUEBA";
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, xb::Date()));
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "La fecha digitada es inválida");

  // An accepted date adds no message, so the count stays at the one left by the empty date.
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2027, 1, 1)));
  EXPECT_EQ(messages_->messages().size(), 1u);
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, d(2026, 5, 31)));
  ASSERT_EQ(messages_->messages().size(), 2u);
  EXPECT_EQ(messages_->messages()[1].title, "Error 1");
  // The month is right-aligned in a padded number, so the run of blanks is part of the expected
  // text.
  EXPECT_NE(messages_->messages()[1].text.find("Periodo Contable Actual Mes:         6"),
            std::string::npos);
  EXPECT_FALSE(CHECK_CONTA(nullptr, "PRUEBA", d(2025, 12, 31)));
  // With no SALDOS rows there is no period to compare with, and even a date in 2000 passes.
  EXPECT_TRUE(CHECK_CONTA(nullptr, "SIN_SALDOS", d(2000, 1, 1)));

  // MAYORIZA set to 1 blocks the current month, June, but July stays open.
  add_row("NEGOCIOS", {{"CODIGO", xb::Value("PRUEBA")}, {"MAYORIZA", xb::Value(1)}});
  EXPECT_FALSE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));  // the period is being posted
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 7, 1)));
  // The table comes back positioned on the company's record, which is why the field is written
  // without a seek. The record has to be locked around the write.
  TableRef n = data::open_company("PRUEBA");
  ASSERT_TRUE(n);
  LOCK_FOR_MODIFY(n);
  n->FieldPut("MAYORIZA", xb::Value(0));
  UNLOCK_FOR_MODIFY(n);
  KILLTABLA(n);
  EXPECT_TRUE(CHECK_MAYORIZAR(nullptr, d(2026, 6, 10)));
}

}  // namespace

namespace {

TEST_F(DataSetTest, CompanyRecordAndCurrencyHelpers) {
  const auto demo = data::read_company("DEMO");
  ASSERT_TRUE(demo);
  EXPECT_EQ(xb::alltrim(demo->moneda_con), "01");
  EXPECT_EQ(demo->doble_mon, 1);
  EXPECT_EQ(xb::alltrim(demo->a_partidas), "2026");
  // An unknown company gives an empty optional instead of a blank record.
  EXPECT_FALSE(data::read_company("NADIE"));

  TableRef currencies = USE(nullptr, "MONEDAS", "MONEDAS");
  EXPECT_EQ(xb::alltrim(SIMBOLO(currencies, "01", "DEMO")), "¢");
  // Compared without trimming: an unknown currency gives a truly empty string, not blanks.
  EXPECT_EQ(SIMBOLO(currencies, "99", "DEMO"), "");
  KILLTABLA(currencies);

  TableRef rates = USE(nullptr, "T_CAMBIO");
  EXPECT_EQ(CFECHA_ACT("DEMO", rates, "01", "01"), XDATE());
  // The answer depends on the day the test runs. Before the first rate there is none and the date
  // is empty; later it may be today at most.
  const xb::Date in_force = CFECHA_ACT("DEMO", rates, "01", "02");
  EXPECT_TRUE(in_force.empty() || in_force <= XDATE());
  EXPECT_TRUE(CFECHA_ACT("DEMO", rates, "01", "07").empty());
  KILLTABLA(rates);

  EXPECT_FALSE(CHECK_IN_CIERRE(nullptr, "DEMO"));
  EXPECT_FALSE(CHECK_IN_MAYORIZAR(nullptr, "DEMO"));
  EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(DataSetTest, CashBoxClosedElsewhereClearsTheOpenBox) {
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = "01";
  XH_CAJAS.kind = 1;
  EXPECT_TRUE(CAJA_ABIERTA());  // no toolbar: the session's record answers

  add_row("VCAJAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("Z9")},
                     {"ESTADO", xb::Value("C")}});
  // A toolbar with no behaviour. Its mere presence makes CAJA_ABIERTA look at the VCAJAS row
  // instead of trusting the session's record.
  struct Toolbar : xb::Object {
    std::string class_name() const override { return "TOOLBAR"; }
  };
  XTBARSELF = std::make_shared<Toolbar>();
  XU_COMP = "DEMO";
  XH_CAJAS.box_code = "Z9";
  // Declared before the notice that captures it by reference, so the counter outlives the
  // callback.
  int notices = 0;
  data::ScopedCashBoxClosedNotice notice([&] { ++notices; });
  EXPECT_FALSE(CAJA_ABIERTA());
  EXPECT_EQ(notices, 1);
  // The whole record goes back to its defaults, not just the open flag.
  EXPECT_EQ(XH_CAJAS, OpenCashBox{});
}

}  // namespace

namespace {

TEST_F(DataSetTest, CurrencyNamesOfTheInventorySettings) {
  XU_COMP = "DEMO";
  static bool added = false;
  if (!added) {
    // Currency 01 exists and gives a name; 77 is in no currency row, so its name must come back
    // empty.
    add_row("F_INV", {{"NEGOCIO", xb::Value("DEMO")}, {"M_LOCAL", xb::Value("01")},
                      {"M_IMPORTA", xb::Value("77")}});
    added = true;
  }
  EXPECT_EQ(xb::alltrim(M_LOCAL_D(nullptr)), "Colones");
  EXPECT_EQ(M_IMP_D(nullptr), "");  // no such currency
  // A company with no F_INV row also gives an empty name, without an error.
  XU_COMP = "NADIE";
  EXPECT_EQ(M_LOCAL_D(nullptr), "");
}

TEST_F(DataSetTest, TestTransSaysTheTableIsLocked) {
  TEST_TRANS(nullptr);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "Archivo TEST Bloqueado!");
  // The failed attempt must leave no entry behind in XFILES_AREA.
  EXPECT_TRUE(XFILES_AREA.empty());
}

}  // namespace
