// The prepayment closing report: which deposit-book movements of a session each list takes, how
// each book signs and converts them, and the report printed on "PDF" and read back, from its
// function and from the front desk's report window of a box of T_CONTROL 1.

#include "app/cashboxes/prepayment_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cashboxes/front_desk_report.h"
#include "core/print/printer.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::after_label;
using cashbox_test::day;
using cashbox_test::Words;
using cashboxes::DepositBook;

// A deposit-book movement as the tests write it.
struct Movement {
  // Key of the row in MOVIMIENTO. write() also derives the deposit number from it, so "M2" is
  // stored with NUM_DEP "D-M2" and a test can search the printed text for either form.
  const char* number;
  const char* concept_code;
  xb::Date created;
  const char* time;
  double amount;
  // An empty date means the movement stands: write() stores ANULADO as "1" only when this date is
  // set, so the flag and the date cannot disagree. A voided movement needs void_time too, since a
  // void is placed in the session to the second.
  xb::Date voided = {};
  const char* void_time = "";
  const char* comment = "";
  const char* currency = "01";
  // Null falls back to box_of(book), so the same movement list can be written to both books; M9
  // sets "09" to fall outside either one.
  const char* box = nullptr;  // the book's box
};

// The session: from the 2nd at 08:00 to the 3rd at 18:00, the front desk's box 07 (T_CONTROL 1)
// and the reservation box 05; both books know an advance (a credit) and a refund (a debit).
class PrepaymentReportTest : public cashbox_test::ReportTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    // A skip raised in the base SetUp returns only from that function, so without this check the
    // rows below would be added to a fixture that was not prepared.
    if (IsSkipped()) return;
    add("ENC_HCAJ", {{"CODIGO", xb::Value("07")}, {"DESCRIP", xb::Value("Recepcion Principal")},
                     {"ESTADO", xb::Value("A")}, {"T_CONTROL", xb::Value(1)}});
    add("ENC_RCAJ", {{"CODIGO", xb::Value("05")}, {"DESCRIP", xb::Value("Reservas Centro")}, {"ESTADO", xb::Value("A")}});
    // The report is given only the code "C1"; this row lets it print "Cajero: Ana Cajera".
    add("DIGITA", {{"CODIGO", xb::Value("C1")}, {"NOMBRE", xb::Value("Ana Cajera")}});
    // The front desk's TIPO 0 is a debit, the reservation box's TIPO 1.
    add("CON_HLIB", {{"CONCEPTO", xb::Value("AN")}, {"DESCRIP", xb::Value("Anticipo")}, {"TIPO", xb::Value(1)}});
    add("CON_HLIB", {{"CONCEPTO", xb::Value("DV")}, {"DESCRIP", xb::Value("Devolucion")}, {"TIPO", xb::Value(0)}});
    // TIPO is reversed against CON_HLIB on purpose: a report that read both books by one rule
    // would swap debit and credit in one of them.
    add("CON_RLIB", {{"CONCEPTO", xb::Value("AN")}, {"DESCRIP", xb::Value("Anticipo")}, {"TIPO", xb::Value(0)}});
    add("CON_RLIB", {{"CONCEPTO", xb::Value("DV")}, {"DESCRIP", xb::Value("Devolucion")}, {"TIPO", xb::Value(1)}});
  }

  static const char* table_of(DepositBook book) { return book == DepositBook::FrontDesk ? "ENC_HLIB" : "ENC_RLIB"; }
  static const char* box_of(DepositBook book) { return book == DepositBook::FrontDesk ? "07" : "05"; }

  // Written with the accounting rate 2 and the reservation R-1.
  static void write(DepositBook book, const Movement& m) {
    // CAMBIO_CON is 2 for both books, which lets the tests tell conversion from its absence: 100
    // becomes 200 at the front desk and stays 100 in the reservation box.
    add(table_of(book), {{"MOVIMIENTO", xb::Value(m.number)},
                         {"CONCEPTO", xb::Value(m.concept_code)},
                         {"CAJA", xb::Value(m.box ? m.box : box_of(book))},
                         {"F_CREACION", xb::Value(m.created)},
                         {"H_CREACION", xb::Value(m.time)},
                         {"MONTO", xb::Value(m.amount)},
                         {"MONEDA", xb::Value(m.currency)},
                         {"CAMBIO_CON", xb::Value(2.0)},
                         {"NUM_DEP", xb::Value(std::string("D-") + m.number)},
                         {"COD_RES", xb::Value("R-1")},
                         {"COMENTARIO", xb::Value(m.comment)},
                         {"ANULADO", xb::Value(m.voided.empty() ? "" : "1")},
                         {"F_ANULADO", xb::Value(m.voided)},
                         {"H_ANULADO", xb::Value(m.void_time)}});
  }

  // Both ends belong to the session: M7 at exactly 08:00:00 and M8 at exactly 18:00:00 are listed,
  // while M6 at 18:00:01 is not.
  static cashboxes::ReportPeriod period() { return cashboxes::report_period(day(2), "08:00:00", day(3), "18:00:00"); }

  // Leaves the ticket flag at its default, the full-width layout; the ticket test sets it on the
  // returned copy.
  static cashboxes::PrepaymentReport report(DepositBook book, bool detail) {
    cashboxes::PrepaymentReport r;
    r.book = book;
    r.company = cashbox_test::kCompany;
    r.box = box_of(book);
    r.period = period();
    r.cashier = "C1";
    r.detail = detail;
    return r;
  }
  static std::string printed(const cashboxes::PrepaymentReport& r) {
    // Closes the work areas first, so the report starts from stored rows and not from a table or
    // record position left by the writes.
    data::workspace().close_all();
    return printtest::printed_text([&](prn::PrinterFunction& p) { return cashboxes::print_prepayment_closing(p, r); });
  }
};

// A movement created in the session is listed unless it was also voided in it. One created earlier
// is listed only if its void falls in the session, and then as voided.
TEST_F(PrepaymentReportTest, EachListTakesWhatTheSessionCreatedOrVoidedButNotBoth) {
  // The rows pair each side of both limits. MA and MB are voided one second after the end: MA was
  // created in the session and so still counts as standing, while MB was created before it and
  // appears in neither list.
  const Movement movements[] = {
      {"M1", "AN", day(2), "09:00:00", 100},
      {"M2", "AN", day(2), "10:00:00", 70, day(3), "12:00:00"},  // created and voided in the session
      {"M3", "AN", day(2), "11:00:00", 50, day(4), "09:00:00"},  // voided after it: it stood in the box
      {"M4", "DV", day(1), "15:00:00", 30, day(2), "13:00:00"},  // created before, voided in it
      {"M5", "DV", day(1), "15:00:00", 30, day(1), "20:00:00"},  // created and voided before it
      {"M6", "AN", day(3), "18:00:01", 10},                      // after the end
      {"M7", "AN", day(2), "08:00:00", 1},                       // at the start
      {"M8", "AN", day(3), "18:00:00", 2},                       // at the end
      {"M9", "AN", day(2), "09:30:00", 40, {}, "", "", "01", "09"},  // another box
      {"MA", "AN", day(2), "12:00:00", 5, day(3), "18:00:01"},   // voided a second after the end
      {"MB", "DV", day(1), "09:00:00", 9, day(3), "18:00:01"},   // voided after the end
  };
  struct Expected {
    const char* number;
    bool voided;
    double debit, credit;  // front desk: times its rate 2
  };
  // Order matters, since the results are compared by index: standing movements by creation date
  // and time, whatever order they were written in, then the voided one.
  const Expected expected[] = {{"M7", false, 0, 1}, {"M1", false, 0, 100}, {"M3", false, 0, 50},
                               {"MA", false, 0, 5}, {"M8", false, 0, 2},   {"M4", true, 30, 0}};
  for (DepositBook book : {DepositBook::FrontDesk, DepositBook::Reservations}) {
    SCOPED_TRACE(table_of(book));
    for (const Movement& m : movements) write(book, m);
    data::workspace().close_all();
    const std::vector<cashboxes::DepositMovement> got =
        cashboxes::deposit_movements(book, cashbox_test::kCompany, box_of(book), period());
    // Must be fatal, because the loop indexes expected by the size of got and the last check reads
    // got[1].
    ASSERT_EQ(got.size(), std::size(expected));
    const double rate = book == DepositBook::FrontDesk ? 2 : 1;
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(expected[i].number);
      EXPECT_EQ(got[i].movement, expected[i].number);
      EXPECT_EQ(got[i].voided, expected[i].voided);
      // The advance is a credit and the refund a debit in both books, by their own TIPO.
      EXPECT_DOUBLE_EQ(got[i].debit, expected[i].debit * rate);
      // For M1 the front desk gives 100 * 2 = 200 and the reservation box 100 * 1 = 100. Both are
      // positive here; the sign is applied only by printed_amount().
      EXPECT_DOUBLE_EQ(got[i].credit, expected[i].credit * rate);
    }
    // The front desk prints a credit positive, the reservation box negative.
    EXPECT_DOUBLE_EQ(cashboxes::printed_amount(book, got[1]), book == DepositBook::FrontDesk ? 200 : -100);
  }
}

TEST_F(PrepaymentReportTest, TheFrontDesksReportListsPerConceptAndThenTheVoidedMovements) {
  write(DepositBook::FrontDesk, {"M1", "AN", day(2), "09:00:00", 100, {}, "", "Pago habitacion 101"});
  write(DepositBook::FrontDesk, {"M3", "AN", day(3), "11:00:00", 50, {}, "", "Pago salon"});
  // The comment is a unique marker, so finding it anywhere in the output proves that this movement
  // was printed.
  write(DepositBook::FrontDesk, {"M2", "AN", day(2), "10:00:00", 70, day(3), "12:00:00", "ANULADA-MISMA"});
  write(DepositBook::FrontDesk, {"M4", "DV", day(1), "15:00:00", 30, day(2), "13:00:00", "Devuelto ayer"});
  struct Case {
    const char* name;
    bool detail;
  };
  // The same rows are printed both ways, so the totals checked after the branch must not depend on
  // the detail flag.
  for (const Case& c : {Case{"detail", true}, Case{"summary", false}}) {
    SCOPED_TRACE(c.name);
    const std::string text = printed(report(DepositBook::FrontDesk, c.detail));
    SCOPED_TRACE(text);
    cashbox_test::expect_squeezed_in_order(
        text, {"CIERRE DE CAJA PRE-PAGOS", "Caja: 07 Recepcion Principal",
               "Entre: " + xb::dtoc(day(2)) + " 08:00:00 y " + xb::dtoc(day(3)) + " 18:00:00", "Cierre Final",
               "Cajero: Ana Cajera"});
    EXPECT_EQ(text.find("ANULADA-MISMA"), std::string::npos) << "created and voided in the session";
    EXPECT_EQ(text.find("D-M2"), std::string::npos);
    if (c.detail) {
      // The reference column joins the comment and the reservation code, as in "Pago salon R-1".
      cashbox_test::expect_squeezed_in_order(
          text, {"Fecha", "Hora", "Mov.", "Depósito", "Referencia", "Monto", "AN: Anticipo", "M1", "D-M1",
                 "Pago habitacion 101 R-1", "M3", "Pago salon R-1", "***Total Anticipo", "***Gran Total",
                 cashboxes::kVoidedOutsideHeading, "DV: Devolucion", "M4", "Devuelto ayer R-1",
                 "***Total Nulo Devolucion", "***Gran Total Nulo", "Revisado por:"});
      EXPECT_EQ(cashbox_test::line_of(text, xb::dtoc(day(2))).back(), "200.00") << "a credit, times its rate";
      // M4 is listed under its creation date, the 1st, although its void on the 2nd is what brings
      // it into the report: 30 * 2 = 60, negated.
      EXPECT_EQ(cashbox_test::line_of(text, xb::dtoc(day(1))).back(), "-60.00") << "a debit prints negative";
      EXPECT_EQ(after_label(text, "***Total Anticipo"), (Words{"300.00"}));
    } else {
      EXPECT_EQ(text.find("Pago salon"), std::string::npos) << "no movement lines";
      // In the summary the concept's heading line carries the total itself: (100 + 50) * 2 = 300.
      EXPECT_EQ(after_label(text, "AN: Anticipo"), (Words{"300.00"}));
    }
    // The voided refund of -60.00 has its own grand total and is not netted here, which would give
    // 240.00.
    EXPECT_EQ(after_label(text, "***Gran Total "), (Words{"300.00"}));
    EXPECT_EQ(after_label(text, "***Total Nulo Devolucion"), (Words{"-60.00"}));
    EXPECT_EQ(after_label(text, "***Gran Total Nulo"), (Words{"-60.00"}));
  }
}

TEST_F(PrepaymentReportTest, TheTicketShowsDateTimeAndAmountUnderItsHeader) {
  write(DepositBook::FrontDesk, {"M1", "AN", day(2), "09:00:00", 100, {}, "", "Pago habitacion 101"});
  cashboxes::PrepaymentReport r = report(DepositBook::FrontDesk, true);
  r.ticket = true;
  const std::string text = printed(r);
  SCOPED_TRACE(text);
  // The period is split over two labels on the ticket. The heading of the voided section is
  // expected even though nothing was voided.
  cashbox_test::expect_squeezed_in_order(
      text, {"CIERRE DE CAJA", "Caja: 07 Recepcion Principal", "Entre: " + xb::dtoc(day(2)) + " 08:00:00",
             "Y: " + xb::dtoc(day(3)) + " 18:00:00", "Cierre Final", "Fecha/Hora", "Monto", "AN: Anticipo",
             "***Total ", "***Gran Total", cashboxes::kVoidedOutsideHeading, "Revisado por:"});
  EXPECT_EQ(cashbox_test::line_of(text, xb::dtoc(day(2))), (Words{xb::dtoc(day(2)), "09:00:00", "200.00"}));
  EXPECT_EQ(text.find("Pago habitacion"), std::string::npos) << "no reference on the ticket";
  EXPECT_EQ(text.find("***Total Anticipo"), std::string::npos) << "the ticket's total has no description";
}

// Amounts of different currencies are never added together: "02" prints under $ and "01" under ¢.
TEST_F(PrepaymentReportTest, TheReservationBoxKeepsItsTotalsPerCurrency) {
  write(DepositBook::Reservations, {"M1", "AN", day(2), "09:00:00", 100, {}, "", "", "02"});
  write(DepositBook::Reservations, {"M3", "AN", day(2), "11:00:00", 50, {}, "", "", "01"});
  write(DepositBook::Reservations, {"M5", "DV", day(2), "12:00:00", 20, {}, "", "", "02"});
  const std::string text = printed(report(DepositBook::Reservations, true));
  SCOPED_TRACE(text);
  // Credits negative, debits positive, nothing converted.
  EXPECT_EQ(after_label(text, "***Total Anticipo"), (Words{"$", "-100.00"}));
  EXPECT_EQ(after_label(text, "***Total Devolucion"), (Words{"$", "20.00"}));
  // Per currency, the grand total is -100 + 20 = -80 in $ and -50 in ¢. The second currency
  // follows without a label, so it is checked by its order in the text.
  cashbox_test::expect_squeezed_in_order(text, {"***Total Anticipo $ -100.00", "¢ -50.00", "***Gran Total $ -80.00",
                                                "¢ -50.00"});
  // With no voided movement the total is a plain zero without a currency sign.
  EXPECT_EQ(after_label(text, "***Gran Total Nulo"), (Words{"0.00"}));
}

TEST_F(PrepaymentReportTest, TheFrontDeskWindowOfABoxOfControl1PrintsThePrepaymentReport) {
  write(DepositBook::FrontDesk, {"M1", "AN", day(2), "09:00:00", 100, {}, "", "Pago habitacion 101"});
  // The session has no end date or time, so it is still open and the report is headed "Preliminar"
  // instead of "Cierre Final". The record number returned tells the window which session to
  // report.
  const std::uint32_t at = add("DET_HCAJ", {{"CAJA", xb::Value("07")}, {"FECHA_INI", xb::Value(day(2))},
                                            {"HORA_INI", xb::Value("08:00:00")}, {"AGENTE", xb::Value("C1")}});
  data::workspace().close_all();
  const HWND parent = frame_.hwnd;
  ASSERT_TRUE(cashboxes::open_closing_report(parent, cashboxes::BoxKind::FrontDesk, cashbox_test::kCompany, "07", at));
  const HWND h = testsupport::find_shown_window("Cierre de Caja de Recepción");
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, cashboxes::HP_CIERRE::kCurrency))) << "no currency to choose";
  const std::string text = cashbox_test::printed_from_window(h, cashboxes::HP_CIERRE::kPrint);
  cashbox_test::expect_squeezed_in_order(text, {"CIERRE DE CAJA PRE-PAGOS", "Preliminar", "AN: Anticipo",
                                                "Pago habitacion 101", "***Gran Total"});
  // The window closes itself after printing, which may need further messages to be handled, hence
  // the pumping before its owner is checked.
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  EXPECT_TRUE(IsWindowEnabled(parent));
}

}  // namespace
