// The count of a front-desk box on the shared tables: the expected amounts from the box's folio
// lines, the shortage and overage adjustments on the session's one cash folio, the closing with
// and without a count, the interim count's refusals, taxes included in an adjustment, and a
// recording undone whole when its commit fails.

#include "app/cashboxes/box_count.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/data/cash_box.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/app/cashboxes/box_count_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using cashbox_test::kCompany;
using cashboxes::BoxKind;
using cashboxes::CountLine;

class BoxCountTest : public cashbox_test::BoxCountFixture {};

// Searches by currency code, so a caller need not know a currency's place in the list. A missing
// currency fails the test through ADD_FAILURE yet still returns 0; without that failure a check
// for an expected 0 would pass on a line that does not exist.
double expected_of(const std::vector<CountLine>& lines, const std::string& currency) {
  for (const CountLine& l : lines)
    if (l.moneda == currency) return l.expected;
  ADD_FAILURE() << "no currency " << currency;
  return 0;
}

// Runs the table of lines twice: first together, to check the sums per currency, then one by one
// in an emptied DET_FOL, to check whether the line counts and with which sign.
TEST_F(BoxCountTest, ExpectedAmountsCountOnlyTheBoxsCashSinceItsOpening) {
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  struct Line {
    const char* name;
    const char* box;
    const char* transaction;
    xb::Date date;
    const char* time;
    const char* currency;
    double debit, credit;
    // 1 marks the line as an adjustment. Such a line stays out of the expected amount, so a
    // shortage or overage already posted does not move the figure the next count is compared with.
    int ajuste;
    // Whether the line belongs in the expected amount of box "01"; the one-by-one pass turns false
    // into an expected 0.
    bool counts;
  };
  const xb::Date opening = xb::make_date(2026, 12, 10);
  const xb::Date later = xb::make_date(2026, 12, 11);
  // The lines that must stay out carry 1000, far above the others, so one let in by mistake shows
  // at once in the sum. The cases at 08:00:00 and 07:59:59 fix the lower bound: the second of the
  // opening itself is in, the second before it is out.
  const Line lines[] = {
      {"a cash payment after the opening", "01", "EF", opening, "09:00:00", "01", 0, 100, 0, true},
      {"a cash refund", "01", "EF", opening, "10:00:00", "01", 30, 0, 0, true},
      {"a later day, in dollars", "01", "EF", later, "07:00:00", "02", 0, 20, 0, true},
      {"at the opening's very second", "01", "EF", opening, "08:00:00", "01", 0, 5, 0, true},
      {"before the opening, the same day", "01", "EF", opening, "07:59:59", "01", 0, 1000, 0, false},
      {"the day before", "01", "EF", xb::make_date(2026, 12, 9), "23:00:00", "01", 0, 1000, 0, false},
      {"another box", "02", "EF", opening, "09:00:00", "01", 0, 1000, 0, false},
      {"a card", "01", "TJ", opening, "09:00:00", "01", 0, 1000, 0, false},
      {"a transaction exempt from the box", "01", "NC", opening, "09:00:00", "01", 0, 1000, 0, false},
      {"a transaction that asks for no box", "01", "SP", opening, "09:00:00", "01", 0, 1000, 0, false},
      {"an adjustment line", "01", "EF", opening, "09:30:00", "01", 0, 1000, 1, false},
  };
  for (const Line& l : lines)
    add_folio_line(l.box, l.transaction, l.date, l.time, l.currency, l.debit, l.credit, l.ajuste);
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  // One line per currency, the colones first. The other tests rely on this order when they write
  // to count[0] and count[1].
  ASSERT_EQ(count.size(), 2u);
  EXPECT_EQ(count[0].simbolo, "¢");
  cashboxes::LLENAR_INICIAL(*session, count);
  // Credits add and debits subtract: 100 - 30 + 5 = 75. The 20 dollars stay in their own line and
  // are not converted.
  EXPECT_EQ(expected_of(count, "01"), 75);
  EXPECT_EQ(expected_of(count, "02"), 20);
  // Each line alone, so that a failure names it.
  for (const Line& l : lines) {
    SCOPED_TRACE(l.name);
    clear_table("DET_FOL");
    add_folio_line(l.box, l.transaction, l.date, l.time, l.currency, l.debit, l.credit, l.ajuste);
    // The same vector is filled again in each pass, so the filling has to replace the expected
    // amounts of the pass before. If it added to them, the first pass would give 75 + 100 = 175
    // instead of 100.
    cashboxes::LLENAR_INICIAL(*session, count);
    // What the line contributes by itself: a credit of 100 gives 100, a debit of 30 gives -30.
    const double own = l.credit != 0 ? l.credit : -l.debit;
    EXPECT_EQ(expected_of(count, l.currency), l.counts ? own : 0);
  }
}

// Checks the two ends of a session's reckoning: the amounts it starts from, taken from the count
// of the session before, and the moment at which its lines stop counting.
TEST_F(BoxCountTest, ThePreviousClosingSeedsAndTheNextSessionBounds) {
  // The previous session, closed with its count.
  add_session(xb::make_date(2026, 12, 1), "08:00:00", xb::make_date(2026, 12, 2), "20:00:00");
  // The count rows carry the date and time at which the previous session opened, not those of its
  // closing; that pair is what links a count to its session.
  add_count_row("DET_HCA2", "01", 500, xb::make_date(2026, 12, 1), "08:00:00");
  add_count_row("DET_HCA2", "02", 40, xb::make_date(2026, 12, 1), "08:00:00");
  // Another box's count of the same moment stays out.
  add_count_row("DET_HCA2", "01", 9999, xb::make_date(2026, 12, 1), "08:00:00", "02");
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  cashboxes::LLENAR_INICIAL(*session, count);
  // No folio line exists yet, so the expected amounts are just what the previous closing counted.
  EXPECT_EQ(expected_of(count, "01"), 500);
  EXPECT_EQ(expected_of(count, "02"), 40);

  // A session opened after this one (the rows of a box reopened by hand) bounds the lines.
  add_session(xb::make_date(2026, 12, 12), "08:00:00", xb::make_date(2026, 12, 12), "20:00:00");
  // The upper bound is exclusive where the lower one is inclusive: 07:59:59 still belongs to this
  // session, while 08:00:00 is the opening second of the next. A payment at that second is
  // therefore reckoned in one session and not in two.
  add_folio_line("01", "EF", xb::make_date(2026, 12, 12), "07:59:59", "01", 0, 10);
  add_folio_line("01", "EF", xb::make_date(2026, 12, 12), "08:00:00", "01", 0, 1000);
  add_folio_line("01", "EF", xb::make_date(2026, 12, 13), "08:00:00", "01", 0, 1000);
  cashboxes::LLENAR_INICIAL(*session, count);
  // The seed of 500 plus the 10 paid one second before the next opening; either of the two lines
  // of 1000 would make it 1510.
  EXPECT_EQ(expected_of(count, "01"), 510);
}

// Closes a fresh box once per case and follows the result through the tables: the adjustment line,
// the count rows, the folio, the state of the box and its session.
TEST_F(BoxCountTest, ClosingCountPostsEachDifferenceAndClosesTheBox) {
  struct Case {
    const char* name;
    double counted, expected;
    const char* counted_text;
    const char* folio;  // the series goes on from case to case
    std::vector<testsupport::Row> lines;  // COD_TRANS, CAJA, DEBITO, CREDITO, COMENTA, CONSECUT
  };
  // The sign of counted minus expected picks the transaction: 100 - 130 = -30 gives a FAL line
  // with a debit of 30, 160 - 130 = 30 gives a SOB line with a credit of 30, and 0 gives no line.
  // The third case still takes folio number 000073.
  const Case cases[] = {
      {"a shortage", 100, 130, "100", "000071", {{"FAL", "01", "30", "0", "Ajuste por faltante en caja", "0001"}}},
      {"an overage", 160, 130, "160", "000072", {{"SOB", "01", "0", "30", "Ajuste por sobrante en caja", "0001"}}},
      {"counted as expected", 130, 130, "130", "000073", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row lists below are compared whole, so what the case before wrote must be gone. The
    // folio numbering is not set back by this, hence 000071, 000072 and 000073.
    fresh_box();
    const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
    ASSERT_TRUE(session);
    // This login has another box open: the lines carry the counted box all the same.
    XH_CAJAS = OpenCashBox{"Lobby", "Ana Cajera", 1, "09", "", "", 2};
    std::vector<CountLine> count = cashboxes::count_lines(kCompany);
    // The expected amount is set by hand instead of through LLENAR_INICIAL, so no payment is
    // needed and DET_FOL holds nothing but the adjustment.
    count[0].expected = c.expected;
    count[0].counted = c.counted;
    ASSERT_TRUE(cashboxes::record_closing_count(*session, count));
    data::workspace().close_all();
    EXPECT_EQ(testsupport::table_rows("DET_FOL", {"COD_TRANS", "CAJA", "DEBITO", "CREDITO", "COMENTA", "CONSECUT"}),
              c.lines);
    // Both currencies get a count row, the uncounted dollars with 0, and both carry the opening
    // date and time of the session so that the next session can find them as its seed.
    EXPECT_EQ(testsupport::table_rows("DET_HCA2", {"CAJA", "MONEDA", "MONTO", "FECHA_INI", "HORA_INI"}),
              (std::vector<testsupport::Row>{{"01", "01", c.counted_text, "20261210", "08:00:00"},
                                             {"01", "02", "0", "20261210", "08:00:00"}}));
    // The folio of the session exists, whether or not a line went to it.
    EXPECT_EQ(testsupport::table_rows("ENC_FOL", {"ESTADO", "COD_CAJA", "FECHA_CAJA", "HORA_CAJA", "NUMERO"}),
              (std::vector<testsupport::Row>{{"3", "01", "20261210", "08:00:00", c.folio}}));
    EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "C");
    const auto rows = sessions(BoxKind::FrontDesk, "01");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].fecha_fin.empty());
    // The closing stamps the session row with the user who made it.
    EXPECT_EQ(rows[0].ctrl_usr, "SUP");
    // Another box is bound to this login: it stays bound.
    EXPECT_EQ(GET_CAJA_ABIERTA(), "09");
  }
}

// The counted amounts are left untouched here, so the 130 found in DET_HCA2 can only come from the
// expected amount. With a count of 0 the same data would have posted a shortage of 130.
TEST_F(BoxCountTest, ClosingWithoutCountRecordsTheExpectedAndPostsNothing) {
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  add_folio_line("01", "EF", xb::make_date(2026, 12, 10), "09:00:00", "01", 0, 130);
  XH_CAJAS = OpenCashBox{"Recepción", "Ana Cajera", 1, "01", "", "", 2};
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  cashboxes::LLENAR_INICIAL(*session, count);
  // The last argument, false, says that no count was made: the expected amounts are recorded in
  // place of the counted ones and no difference is posted.
  ASSERT_TRUE(cashboxes::record_closing_count(*session, count, false));
  data::workspace().close_all();
  EXPECT_EQ(testsupport::table_rows("DET_HCA2", {"MONEDA", "MONTO"}),
            (std::vector<testsupport::Row>{{"01", "130"}, {"02", "0"}}));
  EXPECT_EQ(testsupport::table_rows("DET_FOL", {"COD_TRANS"}).size(), 1u) << "only the payment";
  EXPECT_EQ(testsupport::table_rows("ENC_FOL", {"NUMERO"}).size(), 1u);
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "C");
  // The bound box closed: the login is released.
  EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  EXPECT_EQ(XH_CAJAS.open, 0);
}

// Two interim counts and the closing go through one session, each leaving a single difference, so
// the numbering of the shared folio can be followed from posting to posting.
TEST_F(BoxCountTest, CountsOfOneSessionShareItsFolio) {
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  count[0].expected = 50;
  count[0].counted = 40;
  const xb::Date day = xb::make_date(2026, 12, 10);
  // 40 - 50 = -10, a shortage with a debit of 10. The expected 50 stays as set by hand, so the
  // next count of 70 gives 70 - 50 = 20, an overage.
  ASSERT_TRUE(cashboxes::record_interim_count(*session, count, day, "09:00:00", day, "12:00:00"));
  count[0].counted = 70;
  ASSERT_TRUE(cashboxes::record_interim_count(*session, count, day, "12:00:00", day, "15:00:00"));
  // The colones now match and post nothing; the difference of the closing lies in the dollars
  // alone, 4 - 10 = -6.
  count[0].counted = 50;
  count[1].expected = 10;
  count[1].counted = 4;
  ASSERT_TRUE(cashboxes::record_closing_count(*session, count));
  data::workspace().close_all();
  // One folio row for three postings. CONSECUT holds the next free number: the lines took 1, 3 and
  // 5, each posting moving it on by two, which leaves 7.
  EXPECT_EQ(testsupport::table_rows("ENC_FOL", {"NUMERO", "CONSECUT"}),
            (std::vector<testsupport::Row>{{"000071", "0007"}}));
  // Each posting leaves one number unused after its line.
  EXPECT_EQ(testsupport::table_rows("DET_FOL", {"NUMERO", "COD_TRANS", "MONEDA", "DEBITO", "CREDITO", "CONSECUT"}),
            (std::vector<testsupport::Row>{{"000071", "FAL", "01", "10", "0", "0001"},
                                           {"000071", "SOB", "01", "0", "20", "0003"},
                                           {"000071", "FAL", "02", "3060", "0", "0005"}}));
  // The dollar line keeps the original 6 in ODEBITO and the rate in T_CAMBIO, while DEBITO holds
  // the converted amount: 6 x 510 = 3060.
  EXPECT_EQ(testsupport::table_rows("DET_FOL", {"ODEBITO", "T_CAMBIO"})[2],
            (testsupport::Row{"6", "510"}));
  // An interim count writes one row with its period here and one row per currency in DET_HCA4,
  // tied to it by the same period.
  EXPECT_EQ(testsupport::table_rows("DET_HCA3", {"FECHA_INI", "HORA_INI", "FECHA_FIN", "HORA_FIN"}),
            (std::vector<testsupport::Row>{{"20261210", "09:00:00", "20261210", "12:00:00"},
                                           {"20261210", "12:00:00", "20261210", "15:00:00"}}));
  EXPECT_EQ(testsupport::table_rows("DET_HCA4", {"MONEDA", "MONTO", "HORA_INI", "HORA_FIN"}),
            (std::vector<testsupport::Row>{{"01", "40", "09:00:00", "12:00:00"},
                                           {"02", "0", "09:00:00", "12:00:00"},
                                           {"01", "70", "12:00:00", "15:00:00"},
                                           {"02", "0", "12:00:00", "15:00:00"}}));
  // Two rows, those of the closing: interim counts stay out of DET_HCA2, the table that seeds the
  // next session.
  EXPECT_EQ(testsupport::table_rows("DET_HCA2", {"MONEDA", "MONTO"}),
            (std::vector<testsupport::Row>{{"01", "50"}, {"02", "4"}}));
}

// The date is compared first, and the time matters just on the opening day itself: 06:00:00 is
// accepted on the day after, although the box opened at 08:00:00. The opening second is a valid
// start.
TEST_F(BoxCountTest, InterimCountRefusesAStartBeforeTheOpening) {
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  struct Case {
    const char* name;
    xb::Date date;
    const char* time;
    const char* refusal;
  } const cases[] = {
      {"the day before", xb::make_date(2026, 12, 9), "23:00:00", cashboxes::kStartDateTooEarly},
      {"the opening day, earlier", xb::make_date(2026, 12, 10), "07:59:59", cashboxes::kStartTimeTooEarly},
      {"the opening itself", xb::make_date(2026, 12, 10), "08:00:00", nullptr},
      {"a later day, earlier hour", xb::make_date(2026, 12, 11), "06:00:00", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* refusal = cashboxes::interim_count_refusal(*session, c.date, c.time);
    // A null pointer means that the start is accepted. Both sides are turned into strings, null
    // into an empty one, because a std::string cannot be built from null and comparing the
    // pointers would compare addresses instead of texts.
    EXPECT_EQ(refusal ? std::string(refusal) : "", c.refusal ? std::string(c.refusal) : "");
  }
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  // The recording applies the same rule itself, so a caller that did not ask for the refusal first
  // still gets false and leaves no row behind.
  EXPECT_FALSE(cashboxes::record_interim_count(*session, count, xb::make_date(2026, 12, 9), "23:00:00",
                                               xb::make_date(2026, 12, 10), "12:00:00"));
  data::workspace().close_all();
  EXPECT_TRUE(testsupport::table_rows("DET_HCA3", {"CAJA"}).empty());
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A");
}

// The difference is a gross amount: the main line gets the gross divided by 1 plus the sum of the
// rates, and each tax is reckoned on that net. For 110 with 10 % this is 110 / 1.10 = 100 and a
// tax of 10.
TEST_F(BoxCountTest, AdjustmentWithTaxesIncludedSplitsItsGross) {
  struct Tax {
    const char* code;
    double percent;
    const char* transaction;
  };
  struct Case {
    const char* name;
    std::vector<Tax> taxes;
    double amount;
    std::vector<testsupport::Row> lines;  // COD_TRANS, COD_TRAN, SI_IMP, DEBITO, GRUPO
    bool exempt = false;                  // the master agency is tax exempt
  };
  const Case cases[] = {
      {"one tax of 10 %", {{"I1", 10, "IVA"}}, 110, {{"FAL", "FAL", "0", "100", "0001"}, {"IVA", "FAL", "1", "10", "0001"}}},
      // 10.18 / 1.23 = 8.28, its taxes 0.83 and 1.08 make 10.19: the cent comes off the last line.
      {"two taxes, a cent of rounding",
       {{"I1", 10, "IVA"}, {"I2", 13, "SRV"}},
       10.18,
       {{"FAL", "FAL", "0", "8.28", "0001"}, {"IVA", "FAL", "1", "0.83", "0001"}, {"SRV", "FAL", "1", "1.07", "0001"}}},
      // The folio is exempt from the tax: no tax line, the whole gross on the main line.
      {"an exempt folio", {{"I1", 10, "IVA"}}, 110, {{"FAL", "FAL", "0", "110", "0001"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_box();
    // Each case brings its own taxes. One left over from the case before would enter the divisor
    // and change the net.
    clear_table("TIPO_IMP");
    clear_table("DET_IMP");
    testsupport::set_rows_field("TRANSACS", "CODIGO", "FAL", "IMP_INCLU", xb::Value(1));
    // Written in both directions, so that the exemption of one case is taken back should another
    // follow it.
    testsupport::set_rows_field("AGENCIAS", "CODIGO", "AG01", "EXENTO", xb::Value(c.exempt ? 1 : 0));
    for (const Tax& t : c.taxes) {
      // A tax needs two rows: TIPO_IMP gives its percentage and the transaction its line is posted
      // under, DET_IMP ties it to FAL.
      testsupport::add_row("TIPO_IMP", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(t.code)},
                                        {"MONTO", xb::Value(t.percent)}, {"COD_TRANS", xb::Value(t.transaction)}});
      testsupport::add_row("DET_IMP", {{"NEGOCIO", xb::Value(kCompany)}, {"COD_TRANS", xb::Value("FAL")},
                                       {"COD_IMP", xb::Value(t.code)}, {"CHECK1", xb::Value(1)}});
    }
    const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
    ASSERT_TRUE(session);
    std::vector<CountLine> count = cashboxes::count_lines(kCompany);
    // The counted amount stays 0, so the whole expected amount becomes the shortage to be split.
    count[0].expected = c.amount;
    ASSERT_TRUE(cashboxes::record_closing_count(*session, count));
    data::workspace().close_all();
    // The tax lines are marked by SI_IMP 1, name the main transaction in COD_TRAN and share its
    // GRUPO, which is how the parts of one adjustment are found together. Their debits add up to
    // the gross: 8.28 + 0.83 + 1.07 = 10.18.
    EXPECT_EQ(testsupport::table_rows("DET_FOL", {"COD_TRANS", "COD_TRAN", "SI_IMP", "DEBITO", "GRUPO"}), c.lines);
    // GRUPO holds the next free group, 0002 after one adjustment however many lines it had. The
    // tax is listed in IMP_1 even on the exempt folio.
    EXPECT_EQ(testsupport::table_rows("ENC_FOL", {"GRUPO", "IMP_1"}), (std::vector<testsupport::Row>{{"0002", "I1"}}));
  }
}

// With SUB_TRAN set, the shortage is posted under the sub-transactions instead of FAL, which
// remains in COD_TRAN alone: 60 % of 30 is 18 and 40 % is 12.
TEST_F(BoxCountTest, AdjustmentWithSubTransactionsSplitsByTheirShares) {
  testsupport::set_rows_field("TRANSACS", "CODIGO", "FAL", "SUB_TRAN", xb::Value(1));
  for (const auto& [code, share] : {std::pair{"F1", 60.0}, std::pair{"F2", 40.0}})
    testsupport::add_row("DET_TRAN", {{"NEGOCIO", xb::Value(kCompany)}, {"COD_TRAN", xb::Value("FAL")},
                                      {"CODIGO", xb::Value(code)}, {"PORCENTAJE", xb::Value(share)}});
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  count[0].expected = 30;
  ASSERT_TRUE(cashboxes::record_closing_count(*session, count));
  data::workspace().close_all();
  EXPECT_EQ(testsupport::table_rows("DET_FOL", {"COD_TRANS", "COD_TRAN", "SI_IMP", "DEBITO", "ODEBITO", "GRUPO",
                                                "CONSECUT", "CAJA"}),
            (std::vector<testsupport::Row>{{"F1", "FAL", "0", "18", "18", "0001", "0001", "01"},
                                           {"F2", "FAL", "0", "12", "12", "0001", "0002", "01"}}));
  // Two lines took the numbers 1 and 2, and the unused number after a posting comes once for the
  // whole adjustment and not per line, so the next is 4. Both lines used up a single group.
  EXPECT_EQ(testsupport::table_rows("ENC_FOL", {"GRUPO", "CONSECUT"}), (std::vector<testsupport::Row>{{"0002", "0004"}}));
}

TEST_F(BoxCountTest, AFailingCommitLeavesNothingOfTheClosing) {
  const auto session = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
  ASSERT_TRUE(session);
  XH_CAJAS = OpenCashBox{"Recepción", "Ana Cajera", 1, "01", "", "", 2};
  std::vector<CountLine> count = cashboxes::count_lines(kCompany);
  count[0].expected = 130;
  count[0].counted = 100;
  // Starts as true so that the check below passes just when the call itself reported the failure.
  bool kept = true;
  {
    // Replaces the commit with one that throws, for this block alone. The error has to be caught
    // inside the recording and come back as false; if it escaped, the test would end here.
    data::ScopedLocalCommit failing(
        [](dbf::Workspace&) { throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error"); });
    kept = cashboxes::record_closing_count(*session, count);
  }
  EXPECT_FALSE(kept);
  data::workspace().close_all();
  // The shortage of 30 would have written to all three of these tables, so empty tables show that
  // the rows were undone and not merely that nothing was due.
  for (const char* table : {"DET_FOL", "DET_HCA2", "ENC_FOL"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(testsupport::table_rows(table, {"NEGOCIO"}).empty());
  }
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A");
  // The session row must agree with the state: still open, without a closing date, so that the
  // closing can be tried again.
  EXPECT_EQ(open_rows(BoxKind::FrontDesk, "01"), 1u);
  EXPECT_EQ(GET_CAJA_ABIERTA(), "01") << "the login stays bound to the box that did not close";
}

}  // namespace
