// The closing reports' period, and the casino's report printed on "PDF" and read back: the
// funds, the cash counted, the sections summing the box's movements in the casino's two
// currencies, and the shortage or surplus.

#include "app/cashboxes/closing_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cashboxes/front_desk_report.h"
#include "core/print/printer.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/front_desk_fixture.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::after_label;
using cashbox_test::line_of;
using cashbox_test::day;
using cashbox_test::Words;

// report_period gets the session's start and its stored end. The empty end time is what marks a
// session as open: the report then runs to 23:59:59 and is preliminary, even when an end date is
// given. Only an empty date is replaced by today.
TEST(ClosingReportsPeriodTest, AnOpenSessionRunsToTodayAtTheDaysEnd) {
  const xb::Date today = xb::today();
  struct Case {
    const char* name;
    xb::Date end_date;
    const char* end_time;
    xb::Date expected_end;
    const char* expected_time;
    bool preliminary;
  };
  const Case cases[] = {
      {"closed", day(3), "18:30:00", day(3), "18:30:00", false},
      {"open", {}, "", today, "23:59:59", true},
      {"open with a date", day(4), "", day(4), "23:59:59", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cashboxes::ReportPeriod p = cashboxes::report_period(day(2), "08:00:00", c.end_date, c.end_time);
    EXPECT_EQ(p.end_date, c.expected_end);
    EXPECT_EQ(p.end_time, c.expected_time);
    EXPECT_EQ(p.preliminary, c.preliminary);
  }
  // Both ends lie in the period; date and time compare as one key.
  const cashboxes::ReportPeriod p = cashboxes::report_period(day(2), "08:00:00", day(3), "18:30:00");
  struct At {
    xb::Date date;
    const char* time;
    bool in;
  };
  // Day 2 at 23:00 and day 3 at 01:00 are the telling cases. Taken by the clock alone, 23:00 is
  // later than the 18:30 end and 01:00 is earlier than the 08:00 start, yet both lie inside. Both
  // boundary seconds count as in, and one second beyond either is out.
  for (const At& a : {At{day(2), "07:59:59", false}, At{day(2), "08:00:00", true}, At{day(2), "23:00:00", true},
                      At{day(3), "01:00:00", true}, At{day(3), "18:30:00", true}, At{day(3), "18:30:01", false},
                      At{day(1), "20:00:00", false}}) {
    SCOPED_TRACE(xb::dtoc(a.date) + " " + a.time);
    EXPECT_EQ(p.holds(a.date, a.time), a.in);
  }
}

// Seeds the tables that define the report's layout; each test then adds its own session, counts
// and movements. A section in REP_CAJ owns items in REP_CJ2 through PADRE, and an item owns group
// and type pairs in REP_CJ3 the same way. A movement lands on an item when its GRUPO and CONCEPTO
// match such a pair, so group 1 with type 01 goes to Fichas in section S1.
class ClosingReportsTest : public cashbox_test::ReportTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function, so without this wrapper
    // the rows below would be added to a fixture that is not ready.
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    // A skip also returns only from the function that raised it, so it has to be tested here
    // before any table is written.
    if (IsSkipped()) return;
    // Two sections: takings counted as they are, and the replenishments the box pays out.
    add("REP_CAJ", {{"CODIGO", xb::Value("S1")}, {"DESCRIP", xb::Value("Ingresos")}, {"AFECTA", xb::Value(0)}});
    // AFECTA 1 sets this section apart from S1: its total is expected again, with the sign turned,
    // as TOTAL A REPONER, while the takings of S1 stay out of that figure.
    add("REP_CAJ", {{"CODIGO", xb::Value("S2")}, {"DESCRIP", xb::Value("Reposiciones")}, {"AFECTA", xb::Value(1)}});
    add("REP_CJ2", {{"PADRE", xb::Value("S1")}, {"CODIGO", xb::Value("I1")}, {"DESCRIP", xb::Value("Fichas")}});
    add("REP_CJ2", {{"PADRE", xb::Value("S2")}, {"CODIGO", xb::Value("I2")}, {"DESCRIP", xb::Value("Pagos")}});
    add("REP_CJ3", {{"PADRE", xb::Value("I1")}, {"GRUPO", xb::Value("1")}, {"TIPO_MOV", xb::Value("01")}});
    add("REP_CJ3", {{"PADRE", xb::Value("I2")}, {"GRUPO", xb::Value("2")}, {"TIPO_MOV", xb::Value("02")}});
    add("T_MV_CAJ", {{"GRUPO", xb::Value("1")}, {"CODIGO", xb::Value("01")}, {"TIPO", xb::Value(0)}});
    // TIPO 1 goes with the movements expected to print negative: 30 paid out shows as -30.00,
    // where type 01 with TIPO 0 keeps its sign.
    add("T_MV_CAJ", {{"GRUPO", xb::Value("2")}, {"CODIGO", xb::Value("02")}, {"TIPO", xb::Value(1)}});
  }

  // A session of casino box C1 from the 2nd at 08:00, ended on the 3rd at 18:00 unless open.
  static std::uint32_t session(double fondo1, double fondo2, double inicio1, double inicio2, bool open = false) {
    cashbox_test::Fields f{{"CAJA", xb::Value("C1")},        {"FECHA_INI", xb::Value(day(2))},
                           {"HORA_INI", xb::Value("08:00:00")}, {"FONDO_M1", xb::Value(fondo1)},
                           {"FONDO_M2", xb::Value(fondo2)},   {"INICIO_M1", xb::Value(inicio1)},
                           {"INICIO_M2", xb::Value(inicio2)}};
    // An open session leaves both end fields out of the row altogether; the report has to take
    // their absence as still open.
    if (!open) {
      f.push_back({"FECHA_FIN", xb::Value(day(3))});
      f.push_back({"HORA_FIN", xb::Value("18:00:00")});
    }
    // The number returned by add identifies the session row, and the tests hand it on to the
    // report as the session to print.
    return add("DET_CCAJ", f);
  }
  // A state of 1 stands for a finished count and 0 for one not finished. The two totals are in the
  // box's first and second currency.
  static void count(xb::Date date, const char* time, double m1, double m2, int state = 1) {
    add("ENC_CTO", {{"CAJA", xb::Value("C1")}, {"ESTADO", xb::Value(state)}, {"FECHA", xb::Value(date)},
                    {"HORA", xb::Value(time)}, {"TOTAL_M1", xb::Value(m1)}, {"TOTAL_M2", xb::Value(m2)}});
  }
  // A filled voided date sets ANULADO to S and stores the moment of voiding, since the report
  // decides by that moment, not by the mark alone. The default empty date gives a valid movement.
  static void movement(const char* type, const char* group, xb::Date date, const char* time, double amount,
                       const char* currency, xb::Date voided = {}, const char* void_time = "", const char* box = "C1") {
    add("E_CAJCAS", {{"CAJA", xb::Value(box)}, {"CONCEPTO", xb::Value(type)}, {"GRUPO", xb::Value(group)},
                     {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)}, {"MONTO", xb::Value(amount)},
                     {"MONEDA", xb::Value(currency)}, {"ANULADO", xb::Value(voided.empty() ? "" : "S")},
                     {"F_ANULADO", xb::Value(voided)}, {"H_ANULADO", xb::Value(void_time)}});
  }
  // Closes the tables left open by the test's own writes before printing, so call it after the
  // last row is added. The session number must come from the same run of adds.
  static std::string printed(std::uint32_t at) {
    data::workspace().close_all();
    return printtest::printed_text(
        [&](prn::PrinterFunction& p) { return cashboxes::print_casino_closing(p, cashbox_test::kCompany, at); });
  }
};

TEST_F(ClosingReportsTest, TheCasinoReportSumsTheSessionsMovementsPerCurrency) {
  // The stored names and the printed labels cross over: FONDO_M1, 1,000 here, prints as SALDO
  // INICIAL CAJA, and INICIO_M1, 1,200, as FONDO INICIAL CAJA. The two differ in the first
  // currency so that a swap would show.
  const std::uint32_t at = session(1000, 50, 1200, 50);
  count(day(2), "07:00:00", 999, 999);      // before the session
  count(day(2), "20:00:00", 100, 5);        // an earlier count of the session
  count(day(3), "17:00:00", 150, 10);       // its last count
  count(day(3), "17:30:00", 888, 888, 0);   // a count not finished
  count(day(3), "19:00:00", 777, 777);      // after the closing
  // Of the movements below, Fichas keeps 100 and 7 in colones, giving 2 entries and 107.00, and 20
  // in dollars, giving 1 entry. Each of the others breaks one condition and has an amount that
  // would visibly spoil the sum.
  movement("01", "1", day(2), "09:00:00", 100, "01");
  movement("01", "1", day(3), "10:00:00", 20, "02");
  movement("01", "1", day(2), "11:00:00", 40, "01", day(3), "12:00:00");  // voided in the session
  movement("01", "1", day(2), "12:00:00", 7, "01", day(4), "09:00:00");   // voided after it: counts
  movement("01", "1", day(2), "07:59:59", 500, "01");                     // before the opening
  movement("01", "1", day(3), "18:00:01", 500, "01");                     // after the closing
  // A movement in a third currency is left out of both columns; it is not converted into either.
  movement("01", "1", day(2), "13:00:00", 300, "03");                     // another currency
  movement("01", "1", day(2), "14:00:00", 300, "01", {}, "", "C2");       // another box
  movement("02", "2", day(2), "15:00:00", 30, "01");                      // paid out: minus
  const std::string text = printed(at);
  SCOPED_TRACE(text);
  EXPECT_NE(text.find("Reporte de Cierre de Caja de Casino"), std::string::npos);
  EXPECT_NE(text.find("Periodo: " + xb::dtoc(day(2)) + " 08:00:00 al " + xb::dtoc(day(3)) + " 18:00:00"), std::string::npos);
  cashbox_test::expect_squeezed_in_order(text, {"Item", "Colones", "Dólares"});
  struct Line {
    const char* label;
    Words figures;
  };
  // In colones: saldo 1,000 plus counted 150 makes TOTAL 1,150, and 30 to replace makes TOTAL
  // GENERAL 1,180. The fund of 1,200 less 1,180 leaves 20.00, so a shortage is positive. In
  // dollars, 50 less 60 gives -10.00, a surplus. The adjusted line adds that difference to the
  // amount to replace: 30 + 20 = 50.00 and 0 - 10 = -10.00. The takings of 107.00 enter none of
  // these totals.
  const Line lines[] = {
      {"FONDO INICIAL CAJA", {"1,200.00", "50.00"}},
      {"SALDO INICIAL CAJA", {"1,000.00", "50.00"}},
      {"EFECTIVO CONTADO", {"150.00", "10.00"}},
      {"TOTAL", {"1,150.00", "60.00"}},
      {"Fichas", {"2", "107.00", "1", "20.00"}},
      {"Total Ingresos", {"107.00", "20.00"}},
      {"Pagos", {"1", "-30.00", "0", "0.00"}},
      {"Total Reposiciones", {"-30.00", "0.00"}},
      {"TOTAL A REPONER", {"30.00", "0.00"}},
      {"TOTAL GENERAL", {"1,180.00", "60.00"}},
      {"FALTANTE/SOBRANTE", {"20.00", "-10.00"}},
      {"TOTAL A REPONER CON AJUSTE", {"50.00", "-10.00"}},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.label);
    EXPECT_EQ(after_label(text, std::string(l.label) + " "), l.figures);
  }
  // The loop above looks up each label by itself and says nothing of position; this checks that
  // items print between their section's heading and its total.
  printtest::expect_in_order(text, {"FONDO INICIAL CAJA", "SALDO INICIAL CAJA", "EFECTIVO CONTADO", "TOTAL",
                                    "Ingresos", "Fichas", "Total Ingresos", "Reposiciones", "Pagos",
                                    "Total Reposiciones", "TOTAL A REPONER", "TOTAL GENERAL", "FALTANTE/SOBRANTE",
                                    "TOTAL A REPONER CON AJUSTE"});
}

TEST_F(ClosingReportsTest, ABalancedCasinoSessionHasNoShortage) {
  // Saldo 900 + counted 70 + 30 to replace = 1,000, the initial fund: FALTANTE/SOBRANTE 0.
  const std::uint32_t at = session(900, 0, 1000, 0);
  count(day(3), "17:00:00", 70, 0);
  movement("02", "2", day(2), "15:00:00", 30, "01");
  const std::string text = printed(at);
  SCOPED_TRACE(text);
  EXPECT_EQ(after_label(text, "TOTAL GENERAL "), (Words{"1,000.00", "0.00"}));
  EXPECT_EQ(after_label(text, "FALTANTE/SOBRANTE "), (Words{"0.00", "0.00"}));
  // With no difference to add, the adjusted amount must equal the plain one in both currencies.
  EXPECT_EQ(after_label(text, "TOTAL A REPONER CON AJUSTE "), after_label(text, "TOTAL A REPONER "));
}

TEST_F(ClosingReportsTest, AnOpenCasinoSessionTakesItsFirstCountAndRunsToToday) {
  struct Case {
    const char* name;
    xb::Date count_date;
    Words counted;
  };
  // Both counts have the same figures and hour and differ only in the day, so the opening on day 2
  // at 08:00 alone decides between 40.00 and zero.
  const Case cases[] = {
      {"a count since the opening", day(2), {"40.00", "4.00"}},
      {"a count older than the opening", day(1), {"0.00", "0.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data::workspace().close_all();
    // Removes the session and the count of the previous pass. Otherwise the day 2 count would
    // still be there when the second case expects zero.
    for (const char* table : {"DET_CCAJ", "ENC_CTO"}) {
      data::ScopedTable rows(USE(nullptr, table));
      for (rows->table().go_top(); !rows->table().eof(); rows->table().skip(1)) {
        // A record must be locked before it can be deleted in a shared xBase table; the locks are
        // released together after the loop.
        ASSERT_TRUE(rows->table().rlock());
        rows->table().delete_record();
      }
      rows->table().unlock_all();
    }
    // The session is added anew in each pass, so its number must be taken again here as well.
    const std::uint32_t at = session(100, 0, 100, 0, true);
    count(c.count_date, "09:00:00", 40, 4);
    const std::string text = printed(at);
    EXPECT_NE(text.find("al " + xb::dtoc(xb::today()) + " 23:59:59"), std::string::npos) << text;
    EXPECT_EQ(after_label(text, "EFECTIVO CONTADO "), c.counted) << text;
  }
}

TEST_F(ClosingReportsTest, AClosedCasinoBoxPrintsItsSessionThroughTheEntryPoint) {
  const std::uint32_t at = session(10, 0, 10, 0);
  data::workspace().close_all();
  // The list of printed files has to be taken before the call, as it is what the new PDF is told
  // apart from.
  const auto before = testsupport::printed_files();
  // For a casino box the entry point prints at once; no window or dialog is handled here, unlike
  // the front-desk kind below.
  EXPECT_TRUE(cashboxes::open_closing_report(frame_.hwnd, cashboxes::BoxKind::Casino, cashbox_test::kCompany, "C1", at));
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  EXPECT_NE(testsupport::pdf_text(pdf).find("FALTANTE/SOBRANTE"), std::string::npos);
  // Record numbers start at 1 in xBase tables, so 0 names no session and the call must report
  // failure.
  EXPECT_FALSE(cashboxes::open_closing_report(frame_.hwnd, cashboxes::BoxKind::Casino, cashbox_test::kCompany, "C1", 0));
}

using ClosingReportsFrontDeskTest = cashbox_test::FrontDeskFixture;

TEST_F(ClosingReportsFrontDeskTest, CashTransactionsInDetailAndSummaryWithTheTotalCollected) {
  const std::string colon = cashbox_test::utf8("¢");  // the accounting currency's symbol
  struct Case {
    const char* name;
    bool detail;
    std::string currency;
    Words total_cash, grand, collected;
  };
  // Cash of 80.00, with the refund of 20.00 already taken off, and card payments of 50.00 make the
  // grand total of 130.00. The collected total equals the cash alone. Detail and summary must
  // agree on all three.
  const Case cases[] = {
      {"detail", true, "", {colon, "80.00"}, {colon, "130.00"}, {colon, "80.00"}},
      {"summary", false, "", {colon, "80.00"}, {colon, "130.00"}, {colon, "80.00"}},
      // A currency without a rate: converted with 1, no currency column.
      {"in euros", true, "03", {"80.00"}, {"130.00"}, {"80.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cashboxes::FrontDeskReport r = report();
    r.detail = c.detail;
    r.currency = c.currency;
    const std::string text = printed(r);
    SCOPED_TRACE(text);
    cashbox_test::expect_squeezed_in_order(
        text, {"CIERRE DE CAJA", "Caja: 07", "Entre: " + xb::dtoc(day(2)) + " 08:00:00 y " + xb::dtoc(day(3)) + " 18:00:00",
               "Cierre Final", "Caja: 07 Recepcion Principal", "Cajero: Ana Cajera"});
    EXPECT_EQ(text.find("HAB"), std::string::npos) << "a charge is no cash";
    EXPECT_EQ(text.find("999"), std::string::npos) << "another box's line";
    EXPECT_EQ(text.find("777"), std::string::npos) << "a line after the closing";
    if (c.detail) {
      cashbox_test::expect_squeezed_in_order(text, {"EFE: Efectivo", "REC-1", "DEV-1", "***Total Efectivo",
                                                    "TAR: Tarjeta", "VOU-1", "***Total Tarjeta"});
      const Words refund = line_of(text, xb::dtoc(day(3)));
      // Guards the back() below, which is undefined on an empty list.
      ASSERT_FALSE(refund.empty());
      EXPECT_EQ(refund.back(), "-20.00") << "a debit prints negative";
      EXPECT_EQ(after_label(text, "***Total Efectivo"), c.total_cash);
    } else {
      // The summary drops the single vouchers and puts each total on the payment method's own
      // line, hence the different label from the detailed form.
      EXPECT_EQ(text.find("REC-1"), std::string::npos);
      EXPECT_EQ(after_label(text, "EFE: Efectivo"), c.total_cash);
      EXPECT_EQ(after_label(text, "TAR: Tarjeta"), (Words{colon, "50.00"}));
    }
    EXPECT_EQ(after_label(text, "***Gran Total:"), c.grand);
    EXPECT_EQ(after_label(text, "***Gran Total Recaudado:"), c.collected);
    EXPECT_NE(text.find("Revisado por:"), std::string::npos);
  }
}

// Uses the same seeded lines as the closed session above. The line with 777, absent there because
// it falls after the closing, must appear here.
TEST_F(ClosingReportsFrontDeskTest, APreliminaryReportRunsToTodayAtTheDaysEnd) {
  const std::string text = printed(report(false));
  cashbox_test::expect_squeezed_in_order(
      text, {"Entre: " + xb::dtoc(day(2)) + " 08:00:00 y " + xb::dtoc(xb::today()) + " 23:59:59", "Preliminar"});
  EXPECT_EQ(text.find("Cierre Final"), std::string::npos);
  EXPECT_NE(text.find("777"), std::string::npos) << "the line after the 3rd at 18:00 lies in the open session";
}

TEST_F(ClosingReportsFrontDeskTest, TheWindowShowsTheSessionAndClosesAfterItsPrint) {
  // The row has no end date or time, so the session is open and its print further down must say
  // Preliminar.
  const std::uint32_t at = add("DET_HCAJ", {{"CAJA", xb::Value("07")}, {"FECHA_INI", xb::Value(day(2))},
                                            {"HORA_INI", xb::Value("08:00:00")}, {"AGENTE", xb::Value("C1")}});
  data::workspace().close_all();
  const HWND parent = frame_.hwnd;
  // Closed without a print: the parent is enabled again.
  {
    cashboxes::HP_CIERRE* shown = cashboxes::open_HP_CIERRE(parent, cashbox_test::kCompany, "07", at);
    ASSERT_NE(shown, nullptr);
    // The handle is copied first, because the checks after the window has closed must not go
    // through the window object.
    const HWND h = shown->hwnd;
    EXPECT_FALSE(IsWindowEnabled(parent));
    printtest::press(h, cashboxes::HP_CIERRE::kExit);
    EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
    EXPECT_TRUE(IsWindowEnabled(parent));
  }
  data::workspace().close_all();
  cashboxes::HP_CIERRE* w = cashboxes::open_HP_CIERRE(parent, cashbox_test::kCompany, "07", at);
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_FALSE(IsWindowEnabled(parent)) << "the parent waits for the report";
  cashbox_test::expect_open_session_shown(h, "07", "Recepcion Principal");
  char first[32] = {};
  // CB_GETLBTEXT takes no buffer size, so the array must be large enough for the selected entry
  // and its terminating null.
  SendDlgItemMessageA(h, cashboxes::HP_CIERRE::kCurrency, CB_GETLBTEXT,
                      WPARAM(SendDlgItemMessageA(h, cashboxes::HP_CIERRE::kCurrency, CB_GETCURSEL, 0, 0)), LPARAM(first));
  EXPECT_STREQ(first, "Ninguna");
  {
    // The handler must exist before Print is pressed, since the printer dialog holds up that call
    // until someone answers it. The block ends this handler's life before the next one, for the
    // same dialog title, is set up.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    printtest::press(h, cashboxes::HP_CIERRE::kPrint);
    EXPECT_TRUE(hand.acted);
    EXPECT_TRUE(IsWindow(h)) << "a cancelled dialog leaves the window open";
  }
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  const auto before = testsupport::printed_files();
  printtest::press(h, cashboxes::HP_CIERRE::kPrint);
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty());
  EXPECT_NE(testsupport::pdf_text(pdf).find("Preliminar"), std::string::npos);
  // A completed print closes the window by itself, with no press of Exit, and must enable the
  // parent again just as leaving without a print does.
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  EXPECT_TRUE(IsWindowEnabled(parent));
  // The entry point the box windows call opens it for a front-desk box of T_CONTROL 0.
  data::workspace().close_all();
  EXPECT_TRUE(cashboxes::open_closing_report(parent, cashboxes::BoxKind::FrontDesk, cashbox_test::kCompany, "07", at));
}

}  // namespace
