// The deposit reports: "Listado de Pre-Pagos" with its selection by concept and by date, the
// amounts converted into the chosen currency with their totals, "Ninguna" without conversion or
// totals, the applied-deposit filter with its discrepancies; the daily lists of each kind; the
// prepayments per reservation with their groupings; voids never shown; each printed on "PDF"
// and read back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_reports.h"
#include "app/deposits/deposit_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/app/deposits/deposit_saving.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"

namespace {

using deposit_test::dec;
using deposits::DepositListOptions;

// Three deposits: 153 000 colones (bank, the 18th), 100 dollars (cash, the 18th) and a bank
// deposit of the 19th that was voided.
void save_deposits(const std::string& ini) {
  // The deposit to be voided is a copy of the bank deposit under its own date and document number.
  // Its split is emptied so that it does not apply to R-1001 a second time, which would raise a
  // question on saving.
  deposits::DepositDocument voided = deposit_test::bank_deposit();
  voided.fecha = dec(19);
  voided.num_dep = "NULO-1";
  voided.split.clear();
  ASSERT_NO_FATAL_FAILURE(
      deposit_test::save_documents(ini, {deposit_test::bank_deposit(), deposit_test::cash_deposit(), voided}));
  data::MessageRecorder quiet;
  deposits::DepositVoid voider(ini);
  // ANULAR is given 3 and the voided document is the third one saved, so the list above has to
  // keep its order. The date must be the voided deposit's own, the 19th.
  ASSERT_TRUE(voider.ANULAR(3, dec(19), "01")) << quiet.messages().back().text;
}

// Serves the tests that compare the lists in memory and never print; each test gets a fresh
// company folder with the three deposits.
class DepositReportsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> tables = deposit_test::deposit_tables();
    // Two tables beyond the usual deposit ones: DET_RES1 takes the room charges for the
    // discrepancy test, and ENC_SEG the segment descriptions for the grouping test.
    tables.insert(tables.end(), {"DET_RES1", "ENC_SEG"});
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    deposit_test::open_box_session(*folder_);
    ini_ = deposit_test::station_ini(*folder_, true);
    ASSERT_NO_FATAL_FAILURE(save_deposits(ini_));
  }
  void TearDown() override {
    // The order is needed: tables are closed first because open files would hold the folder, then
    // the session globals are cleared for the next test, and the folder goes last.
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
};

TEST_F(DepositReportsTest, SelectionConvertsTotalsAndLeavesVoidsOut) {
  struct Case {
    const char* name;
    DepositListOptions options;
    std::vector<std::vector<std::string>> groups;  // per group: "number doc amount converted"
    bool totals;
    // Compared only when totals is true, so the 0 in the "Ninguna" case is not checked.
    double gran_total;
  };
  // The figures follow from 510 colones to the dollar: 153000 / 510 = 300, and 100 * 510 = 51000,
  // which with 153000 makes 204000. The void of the 19th lies inside most of the date ranges, so
  // those cases also check that it stays out. Without grouping by concept there is one group, and
  // it is present though empty when no deposit falls in the dates.
  const Case cases[] = {
      {"by concept in dollars", {{"DB", "DC"}, "02", dec(1), dec(31), true},
       {{"00000001 TR-7788 153000.00 300.00"}, {"00500001 EF-01 100.00 100.00"}}, true, 400},
      {"one concept", {{"DC"}, "02", dec(1), dec(31), true}, {{"00500001 EF-01 100.00 100.00"}}, true, 100},
      {"by date in colones", {{"DB", "DC"}, "01", dec(18), dec(19), false},
       {{"00000001 TR-7788 153000.00 153000.00", "00500001 EF-01 100.00 51000.00"}}, true, 204000},
      {"dates without deposits", {{"DB", "DC"}, "01", dec(1), dec(17), false}, {{}}, true, 0},
      {"Ninguna", {{"DB", "DC"}, deposits::kNoCurrency, dec(1), dec(31), true},
       {{"00000001 TR-7788 153000.00 153000.00"}, {"00500001 EF-01 100.00 100.00"}}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const deposits::DepositList list = deposits::list_deposits(c.options);
    std::vector<std::vector<std::string>> groups;
    for (const auto& g : list.groups) {
      std::vector<std::string> rows;
      for (const auto& r : g.rows) {
        // Each row becomes one string with fixed decimals and no padding, so a failure shows the
        // whole row and doubles are not compared directly.
        rows.push_back(r.movimiento + " " + r.num_dep + " " + xb::alltrim(xb::str(r.monto, 16, 2)) + " " +
                       xb::alltrim(xb::str(r.convertido, 16, 2)));
      }
      groups.push_back(rows);
    }
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(list.totals, c.totals);
    if (c.totals) {
      // Totals are compared in whole cents, which keeps binary rounding of the sums from failing
      // the test.
      EXPECT_EQ(std::llround(list.gran_total * 100), std::llround(c.gran_total * 100));
    }
  }
}

// The same three deposits, on the base fixture that provides printing; they are saved only when
// that fixture did not skip.
class DepositReportsPrintTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(save_deposits(ini_));
  }
};

TEST_F(DepositReportsPrintTest, ListPrintsRowsAndTotalsButNoneWithNinguna) {
  for (const bool none : {false, true}) {
    SCOPED_TRACE(none);
    DepositListOptions o{{"DB", "DC"}, none ? deposits::kNoCurrency : "02", dec(1), dec(31), true};
    // printed_text hands the printer to this function and gives back the text of the result. A
    // document that does not start is reported as false, and RESETPRINT has to end it before there
    // is a file to read.
    const std::string text = printtest::printed_text([&](prn::PrinterFunction& p) {
      if (!p.START_DOC("Listado de Pre-Pagos")) return false;
      p._TITLE1("LISTADO DE PRE-PAGOS");
      p._TITLE2("Del :" + xb::dtoc(o.desde) + " al " + xb::dtoc(o.hasta));
      deposits::print_deposit_list(p, deposits::list_deposits(o), o);
      p.RESETPRINT();
      return true;
    });
    SCOPED_TRACE(text);
    printtest::expect_in_order(text, {"LISTADO DE PRE-PAGOS", "# Mov.", "# de Doc.", "DB", "TR-7788", "Mora Ana",
                                      "DC", "EF-01", "Vargas Luis"});
    EXPECT_EQ(text.find("NULO-1"), std::string::npos) << "a void deposit is never listed";
    // One total for DB and one for DC. With "Ninguna" the amounts stay in different currencies,
    // where a sum would mean nothing.
    EXPECT_EQ(printtest::count_of(text, "Total por Concepto"), none ? 0u : 2u);
    EXPECT_EQ(printtest::count_of(text, "Gran Total"), none ? 0u : 1u);
    if (!none) {
      // The 400.00 is 153 000 colones taken as 300 dollars, plus the 100 dollars in cash.
      EXPECT_NE(text.find("400.00"), std::string::npos);
    }
  }
}

// Two more deposits: IN-01 (bank, the 18th) on R-1003, whose guest arrived on the 18th and is in
// house, and EF-02 (cash, the 19th), a second prepayment of R-1001.
void save_more(const std::string& ini) {
  // Both new deposits start as copies of the fixture's documents, so fields not set here, such as
  // the payer's name, remain those of the originals.
  deposits::DepositDocument in = deposit_test::bank_deposit();
  in.num_dep = "IN-01";
  // 102000 colones are 200 dollars at 510, exactly what the split applies to R-1003, so nothing of
  // this deposit is left unapplied. The credit line has to carry the same amount.
  in.monto = 102000;
  in.lines[0].credito = 102000;
  in.split = {{"R-1003", "DBL", "0001", "Quesada Sofía", 200, 3}};
  deposits::DepositDocument again = deposit_test::cash_deposit();
  again.fecha = dec(19);
  again.num_dep = "EF-02";
  // With the 300 of the first deposit this brings R-1001 to 400 prepaid against a total of 300,
  // which gives the prepayment report its negative pending amount.
  again.split = {{"R-1001", "DBL", "0001", "Mora Ana", 100, 1}};
  // R-1001 has a deposit already: the question is answered OK.
  deposit_test::save_documents(ini, {in, again}, true);
}

// Flattens the groups in order, so that a test can compare which deposits were kept and leave the
// grouping aside.
std::vector<std::string> documents_of(const deposits::DepositList& list) {
  std::vector<std::string> out;
  for (const auto& g : list.groups)
    for (const auto& r : g.rows) out.push_back(r.num_dep);
  return out;
}

// "Solo aplicados": a deposit stays when one of its room lines stands at the end date (the 22nd)
// as asked, and, with discrepancies checked, when that line disagrees with the deposit.
TEST_F(DepositReportsTest, AppliedFilterKeepsStandingAndDisagreeingDeposits) {
  // TR-7788 now names its guest otherwise than the room line; R-1002's room line has a blank
  // more in the name (blanks do not count); EF-01 gives no arrival; R-1001's charges add up to
  // its applications, R-1002's do not.
  testsupport::set_field_where("ENC_HLIB", "NUM_DEP", "TR-7788", "NOMBRE", xb::Value("Mora Solis Ana"));
  testsupport::set_field_where("DET_RES2", "COD_RES", "R-1002", "NOMBRE_C", xb::Value("Vargas  Luis"));
  // The charge of 300 for R-1001 equals what TR-7788 applied to it, while the 500 added for R-1002
  // differs from the 100 of EF-01. That gives the amount check one agreeing and one disagreeing
  // line.
  testsupport::add_row("DET_RES1", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value("R-1001")},
                                    {"COD_HAB", xb::Value("DBL")}, {"PRECIO", xb::Value(300.0)}});
  testsupport::add_row("DET_RES1", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value("R-1002")},
                                    {"COD_HAB", xb::Value("SGL")}, {"PRECIO", xb::Value(500.0)}});
  using deposits::AppliedFilter;
  using deposits::StayCondition;
  // Returns an optional so that the filters can stand in the table beside std::nullopt, which
  // means no filter at all.
  const auto filter = [](StayCondition c, bool name, bool arrival, bool amount) {
    AppliedFilter f;
    f.condition = c;
    f.name = name;
    f.arrival = arrival;
    f.amount = amount;
    return std::optional<AppliedFilter>(f);
  };
  struct Case {
    const char* name;
    std::optional<AppliedFilter> applied;
    std::vector<std::string> documents;
  };
  // At the 22nd R-1001 is in house, entering that day and leaving on the 25th, and R-1002 is still
  // to enter on the 23rd. Each condition therefore picks one deposit, and the discrepancy flags
  // then decide whether it stays. Name, arrival and amount are each tried on a line that agrees
  // and on one that does not.
  const Case cases[] = {
      {"no filter: every deposit but the void", std::nullopt, {"TR-7788", "EF-01"}},
      {"in house at the end date", filter(StayCondition::DepartsAfter, false, false, false), {"TR-7788"}},
      {"arriving after the end date", filter(StayCondition::ArrivesAfter, false, false, false), {"EF-01"}},
      {"another guest name", filter(StayCondition::DepartsAfter, true, false, false), {"TR-7788"}},
      {"the same name but for blanks", filter(StayCondition::ArrivesAfter, true, false, false), {}},
      {"the same arrival", filter(StayCondition::DepartsAfter, false, true, false), {}},
      {"another arrival", filter(StayCondition::ArrivesAfter, false, true, false), {"EF-01"}},
      {"charges as applied", filter(StayCondition::DepartsAfter, false, false, true), {}},
      {"charges not as applied", filter(StayCondition::ArrivesAfter, false, false, true), {"EF-01"}},
      {"neither discrepancy found", filter(StayCondition::DepartsAfter, false, true, true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The end date does double duty here: it closes the date range of the deposits and is the day
    // at which the room lines are judged.
    DepositListOptions o{{"DB", "DC"}, "02", dec(1), dec(22), false};
    o.applied = c.applied;
    EXPECT_EQ(documents_of(deposits::list_deposits(o)), c.documents);
  }
  // A room line that is gone takes its deposit out of the applied list.
  testsupport::set_field_where("DET_RES2", "COD_RES", "R-1002", "CODIGO", xb::Value("0009"));
  // The same options gave EF-01 in the table above, so the empty result comes from the changed
  // room code alone. This stands after the loop because the change would spoil its cases.
  DepositListOptions o{{"DB", "DC"}, "02", dec(1), dec(22), false};
  o.applied = filter(StayCondition::ArrivesAfter, false, false, false);
  EXPECT_TRUE(documents_of(deposits::list_deposits(o)).empty());
}

// The daily lists: the deposits of the day; those of the day applied to a room line that checked
// in on it; the applied ones up to the day whose room line is still to come; in either
// currency, a void never.
TEST_F(DepositReportsTest, DailyListsSelectByKind) {
  // IN-01 gives the checked-in list something to show, and EF-02 puts a deposit that is not void
  // on the 19th.
  ASSERT_NO_FATAL_FAILURE(save_more(ini_));
  using deposits::DayCurrency;
  using deposits::DayListKind;
  struct Case {
    const char* name;
    DayListKind kind;
    int day;
    DayCurrency currency;
    // per row: "document amount unapplied applied" then per room line "reservation prepaid"
    std::vector<std::string> rows;
    double total;
  };
  // The 18th adds up to 153000 + 51000 + 102000 = 306000 colones, or 600 dollars. The pending list
  // up to the 19th is 300 + 100 + 100 = 500: IN-01 is out because its guest has arrived. Up to the
  // 18th EF-02 drops out as well, leaving 400.
  const Case cases[] = {
      {"the day's deposits", DayListKind::Day, 18, DayCurrency::Accounting,
       {"TR-7788 153000 0 153000", "R-1001 153000", "EF-01 51000 0 51000", "R-1002 51000",
        "IN-01 102000 0 102000", "R-1003 102000"},
       306000},
      {"in the reservation currency", DayListKind::Day, 18, DayCurrency::Reservation,
       {"TR-7788 300 0 300", "R-1001 300", "EF-01 100 0 100", "R-1002 100", "IN-01 200 0 200", "R-1003 200"},
       600},
      {"the void of the day left out", DayListKind::Day, 19, DayCurrency::Accounting,
       {"EF-02 51000 0 51000", "R-1001 51000"}, 51000},
      {"a day without deposits", DayListKind::Day, 17, DayCurrency::Accounting, {}, 0},
      {"checked in on the day", DayListKind::CheckedIn, 18, DayCurrency::Accounting,
       {"IN-01 102000 0 102000", "R-1003 102000"}, 102000},
      {"nobody arrives on the day", DayListKind::CheckedIn, 19, DayCurrency::Accounting, {}, 0},
      {"reservations still to come", DayListKind::Pending, 19, DayCurrency::Reservation,
       {"TR-7788 300 0 300", "R-1001 300", "EF-01 100 0 100", "R-1002 100", "EF-02 100 0 100", "R-1001 100"},
       500},
      {"only deposits up to the day", DayListKind::Pending, 18, DayCurrency::Reservation,
       {"TR-7788 300 0 300", "R-1001 300", "EF-01 100 0 100", "R-1002 100"}, 400},
  };
  // No decimals are needed, since the amounts in this table are whole in both currencies.
  const auto n = [](double v) { return xb::alltrim(xb::str(v, 16, 0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deposits::DayListOptions o;
    o.kind = c.kind;
    o.fecha = dec(c.day);
    o.currency = c.currency;
    const deposits::REP_DEP2 report("DEMO", o);
    std::vector<std::string> rows;
    // The room lines are written directly after their deposit, so the comparison also checks that
    // each application hangs on the right deposit.
    for (const auto& r : report.list().rows) {
      rows.push_back(r.num_dep + " " + n(r.monto) + " " + n(r.sin_aplicar) + " " + n(r.aplicado));
      for (const auto& l : r.lines) rows.push_back(l.cod_res + " " + n(l.prepago));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(std::llround(report.list().monto * 100), std::llround(c.total * 100));
  }
}

// Per reservation: its applications between the dates counted as rooms and added up, the last
// date kept; grouped four ways, totals per group.
TEST_F(DepositReportsTest, PrepaidPerReservationGroupsAndCountsRooms) {
  ASSERT_NO_FATAL_FAILURE(save_more(ini_));
  // The agency of all three reservations gets a segment and a classification. The segment heading
  // takes its description from the ENC_SEG row added below, while the source heading shows the
  // code WEB by itself.
  testsupport::set_field_where("AGENCIAS", "CODIGO", "AG01", "E_SEGMENTO", xb::Value("COR"));
  testsupport::set_field_where("AGENCIAS", "CODIGO", "AG01", "CLASIFICA", xb::Value("WEB"));
  testsupport::add_row("ENC_SEG", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("COR")},
                                   {"DESCRIP", xb::Value("Corporativo")}});
  using deposits::PrepaidGrouping;
  struct Case {
    const char* name;
    int from, to;
    PrepaidGrouping grouping;
    // per group: its heading, then "reservation rooms prepaid pending last" per row, then totals
    std::vector<std::string> lines;
  };
  // R-1001 counts two applications, 300 and 100, as two rooms and 400 prepaid; its total of 300
  // leaves -100 pending, and the 19th is its last date. R-1002 has 500 - 100 = 400 pending and
  // R-1003 has 200 - 200 = 0. Together that is 1000, 700 and 300. For the 19th alone just the 100
  // of EF-02 counts, so 200 is pending. Dates without applications give no group at all, unlike
  // the deposit list with its empty one.
  const Case cases[] = {
      {"by arrival", 1, 31, PrepaidGrouping::Arrival,
       {"Fecha de Entrada:  " + xb::dtoc(dec(18)), "R-1003 1 200 0 " + xb::dtoc(dec(18)), "= 200 200 0",
        "Fecha de Entrada:  " + xb::dtoc(dec(22)), "R-1001 2 400 -100 " + xb::dtoc(dec(19)), "= 300 400 -100",
        "Fecha de Entrada:  " + xb::dtoc(dec(23)), "R-1002 1 100 400 " + xb::dtoc(dec(18)), "= 500 100 400"}},
      {"by agency", 1, 31, PrepaidGrouping::Agency,
       {"Agencia:  AG01  Viajes del Sol", "R-1001 2 400 -100 " + xb::dtoc(dec(19)),
        "R-1002 1 100 400 " + xb::dtoc(dec(18)), "R-1003 1 200 0 " + xb::dtoc(dec(18)), "= 1000 700 300"}},
      {"by segment", 1, 31, PrepaidGrouping::Segment,
       {"Segmento:  COR  Corporativo", "R-1001 2 400 -100 " + xb::dtoc(dec(19)),
        "R-1002 1 100 400 " + xb::dtoc(dec(18)), "R-1003 1 200 0 " + xb::dtoc(dec(18)), "= 1000 700 300"}},
      {"by source", 1, 31, PrepaidGrouping::Source,
       {"Source of Business:  WEB", "R-1001 2 400 -100 " + xb::dtoc(dec(19)),
        "R-1002 1 100 400 " + xb::dtoc(dec(18)), "R-1003 1 200 0 " + xb::dtoc(dec(18)), "= 1000 700 300"}},
      {"only the 19th", 19, 19, PrepaidGrouping::Agency,
       {"Agencia:  AG01  Viajes del Sol", "R-1001 1 100 200 " + xb::dtoc(dec(19)), "= 300 100 200"}},
      {"no application in the dates", 1, 17, PrepaidGrouping::Agency, {}},
  };
  const auto n = [](double v) { return xb::alltrim(xb::str(v, 16, 0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deposits::PrepaidOptions o;
    o.desde = dec(c.from);
    o.hasta = dec(c.to);
    o.grouping = c.grouping;
    std::vector<std::string> lines;
    // Headings, rows and totals go into one flat list, with "= " marking the totals, so a single
    // comparison covers the order of the groups as well as their contents.
    for (const auto& g : deposits::prepaid_by_reservation("DEMO", o)) {
      lines.push_back(g.heading);
      for (const auto& r : g.rows) {
        lines.push_back(r.reserva + " " + std::to_string(r.habitaciones) + " " + n(r.prepago) + " " +
                        n(r.pendiente()) + " " + xb::dtoc(r.ultima));
      }
      lines.push_back("= " + n(g.monto_res) + " " + n(g.prepago) + " " + n(g.pendiente));
    }
    EXPECT_EQ(lines, c.lines);
  }
  // A reservation without a total stays listed but out of the group's totals.
  testsupport::set_field_where("ENC_RES", "CODIGO", "R-1003", "TOTAL", xb::Value(0.0));
  // The full range by agency puts all three reservations in one group, so a row left out of the
  // totals still shows in the row count.
  deposits::PrepaidOptions o;
  o.desde = dec(1);
  o.hasta = dec(31);
  o.grouping = PrepaidGrouping::Agency;
  const auto groups = deposits::prepaid_by_reservation("DEMO", o);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rows.size(), 3u);
  // 1000 less the 200 of R-1003 is 800, its total having just been set to zero. Its prepayment of
  // 200 is left out too, so the 700 becomes 500.
  EXPECT_EQ(std::llround(groups[0].monto_res), 800);
  EXPECT_EQ(std::llround(groups[0].prepago), 500);
}

// Prints over the full set of deposits: the three of save_deposits and the two of save_more.
class DepositReportsDailyPrintTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(save_deposits(ini_));
    // Has to come after save_deposits: EF-02 is meant as a second prepayment of R-1001, and the
    // answer given while saving expects the first one to be there.
    ASSERT_NO_FATAL_FAILURE(save_more(ini_));
  }
};

TEST_F(DepositReportsDailyPrintTest, DailyListAndPrepaidReportReadBack) {
  {
    // The currency is not set, so its default applies, and the amounts are expected in colones:
    // 102,000.00 and not 200.00.
    deposits::DayListOptions o;
    o.kind = deposits::DayListKind::CheckedIn;
    o.fecha = dec(18);
    o.booking = true;
    const std::string text = printtest::printed_text([&](prn::PrinterFunction& p) {
      if (!p.START_DOC(deposits::day_list_title(o.kind))) return false;
      deposits::REP_DEP2("DEMO", o).print(p);
      p.RESETPRINT();
      return true;
    });
    SCOPED_TRACE(text);
    // IN-01 is the one deposit listed, so its amount is also the grand total. The name after it is
    // the payer copied from the bank deposit, not the guest of R-1003; the two dates at the end
    // are that stay, from the 18th to the 21st.
    printtest::expect_in_order(text, {"Prepagos en Reservas Checked-In", xb::dtoc(dec(18)), "# Mov.",
                                      "Tot Aplicado", "Booking", "# Reserva", "Prepago", "IN-01", "102,000.00",
                                      "Mora Ana", "BK-5503", "R-1003", xb::dtoc(dec(18)), xb::dtoc(dec(21)),
                                      "Gran Total", "102,000.00"});
    EXPECT_EQ(text.find("TR-7788"), std::string::npos) << "not checked in";
  }
  {
    deposits::PrepaidOptions o;
    o.desde = dec(1);
    o.hasta = dec(31);
    o.grouping = deposits::PrepaidGrouping::Agency;
    o.booking = true;
    const std::string text = printtest::printed_text([&](prn::PrinterFunction& p) {
      // Set before the report begins. Unlike the lists above, this function makes no START_DOC or
      // RESETPRINT call, since print_prepaid_report handles the document and its result is passed
      // on.
      p.ORIENTACION(2);
      return deposits::print_prepaid_report(p, deposits::prepaid_by_reservation("DEMO", o), o);
    });
    SCOPED_TRACE(text);
    // The group heading is built with two blanks around the agency code, but the text read back
    // has one, so the expected string is written with single blanks. The last three figures are
    // the group's totals, checked against the same sums as the list in memory.
    printtest::expect_in_order(text, {"REPORTES PREPAGOS EN RESERVAS PENDIENTES",
                                      xb::dtoc(dec(1)) + " al " + xb::dtoc(dec(31)), "Por Agencia",
                                      "# Reserva", "Pago Pendiente", "Booking", "Agencia: AG01 Viajes del Sol",
                                      "R-1001", "Mora Ana", "AG01", "400.00", "-100.00", "BK-5501", "R-1002",
                                      "R-1003", "1,000.00", "700.00", "300.00"});
  }
}

}  // namespace
