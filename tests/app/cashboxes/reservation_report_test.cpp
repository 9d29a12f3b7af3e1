// The reservation box's closing report RS_CIERR: the prepayment report with the annex of the
// reservations created, the detailed report with the applications, the receivables and the annex
// of invoices, printed on "PDF" and read back; the window's options and its openers.

#include "app/cashboxes/reservation_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/cashboxes/cash_box_windows.h"
#include "app/cashboxes/prepayment_report.h"
#include "core/print/printer.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::after_label;
using cashbox_test::day;
using cashbox_test::Words;
using cashboxes::RS_CIERR;

// The title bar text by which the opener test finds a report window, since open_closing_report and
// PRELIMINAR hand back no pointer to it.
constexpr char kCaption[] = "Cierre de Caja de Reservaciones";

// A click on the window's button, as the mouse gives it.
void click(HWND window, int id) { SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }

// Reservation box 05, its session from the 2nd at 08:00 to the 3rd at 18:00, and the concept
// of its advances (a credit).
class ReservationReportTest : public cashbox_test::ReportTest {
 protected:
  // The base SetUp makes the demo folder these rows go into, so a fatal failure or a skip there
  // has to end this one before the first add.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportTest::SetUp());
    if (IsSkipped()) return;
    // The record number is kept so that the box window can later be moved to this very row.
    box_ = add("ENC_RCAJ", {{"CODIGO", xb::Value("05")}, {"DESCRIP", xb::Value("Reservas Centro")},
                            {"ESTADO", xb::Value("A")}});
    // C1 is the code that both open_session (AGENTE) and report() (cashier) refer to, so the three
    // must change together.
    add("DIGITA", {{"CODIGO", xb::Value("C1")}, {"NOMBRE", xb::Value("Ana Cajera")}});
    // Deposits under this concept print with a minus sign: amounts of 100 and 40 come out as
    // -100.00 and -40.00, and the concept's total as -140.00.
    add("CON_RLIB", {{"CONCEPTO", xb::Value("AN")}, {"DESCRIP", xb::Value("Anticipo")}, {"TIPO", xb::Value(0)}});
  }

  // Adds a deposit of box 05. One date fills both FECHA and F_CREACION, and the void mark follows
  // from the void date: an empty date leaves ANULADO blank. Each deposit carries reservation R-1,
  // which is why the expected lines read "Anticipo suite R-1" and also "Anticipo cena R-1".
  static void deposit(const char* number, xb::Date created, const char* time, double amount, const char* currency,
                      const char* comment, xb::Date voided = {}, const char* void_time = "") {
    add("ENC_RLIB", {{"MOVIMIENTO", xb::Value(number)},   {"CONCEPTO", xb::Value("AN")},
                     {"CAJA", xb::Value("05")},           {"FECHA", xb::Value(created)},
                     {"F_CREACION", xb::Value(created)},  {"H_CREACION", xb::Value(time)},
                     {"MONTO", xb::Value(amount)},        {"MONEDA", xb::Value(currency)},
                     {"NUM_DEP", xb::Value("D-" + std::string(number))}, {"COMENTARIO", xb::Value(comment)},
                     {"COD_RES", xb::Value("R-1")},      {"ANULADO", xb::Value(voided.empty() ? "" : "1")},
                     {"F_ANULADO", xb::Value(voided)},   {"H_ANULADO", xb::Value(void_time)}});
  }
  // One detail row of a reservation; the discount is a percentage, so {3, 95, 10} is 285 less
  // 28.50, or 256.50.
  struct Line {
    double quantity, price, discount;
  };
  // Adds a reservation's header and one DET_RDC row per line, tied together by CODIGO. The
  // customer's name is built from the code ("Cliente R-5"), which gives the tests a text to search
  // for that appears on a page only when the reservation itself is listed with its customer.
  static void reservation(const char* code, xb::Date created, const char* time, const char* description,
                          const char* currency, const std::vector<Line>& lines, const char* invoice = "",
                          const char* voided = "", const char* box = "05") {
    add("ENC_RDC", {{"CODIGO", xb::Value(code)},         {"CAJA", xb::Value(box)},
                    {"F_CREACION", xb::Value(created)},  {"H_CREACION", xb::Value(time)},
                    {"DESCRIP", xb::Value(description)}, {"MONEDA", xb::Value(currency)},
                    {"NUM_FACT", xb::Value(invoice)},    {"NOM_CLIENT", xb::Value(std::string("Cliente ") + code)},
                    {"ANULADO", xb::Value(voided)}});
    for (const Line& l : lines)
      add("DET_RDC", {{"CODIGO", xb::Value(code)}, {"CANTIDAD", xb::Value(l.quantity)},
                      {"PRECIO", xb::Value(l.price)}, {"DESCUENTO", xb::Value(l.discount)}});
  }
  // Applies part of a deposit (movement) to a reservation. The payment, when given, is the
  // MOVIMIENTO of a DET_MOVE row, through which the report reaches the document paid; without one
  // the line prints just the reservation and the amount.
  static void application(const char* reservation, const char* movement, double amount, const char* payment = "") {
    add("DET_RDC8", {{"CODIGO", xb::Value(reservation)}, {"MOVIMIENTO", xb::Value(movement)},
                     {"MONTO", xb::Value(amount)}, {"ABONO", xb::Value(payment)}});
  }

  // The settings of a closed session of box 05. The end is exact to the second, so the tests place
  // rows at 18:00:01 on the 3rd to fall just outside it.
  static cashboxes::ReservationReport report(bool detailed, bool detail = true) {
    cashboxes::ReservationReport r;
    r.company = cashbox_test::kCompany;
    r.box = "05";
    r.period = cashboxes::report_period(day(2), "08:00:00", day(3), "18:00:00");
    r.cashier = "C1";
    r.detailed = detailed;
    r.detail = detail;
    return r;
  }
  // The rows were added through the same workspace, so its tables are closed first and the report
  // starts with none left open.
  static std::string printed(const cashboxes::ReservationReport& r) {
    data::workspace().close_all();
    return printtest::printed_text([&](prn::PrinterFunction& p) { return cashboxes::print_reservation_closing(p, r); });
  }
  std::uint32_t box_ = 0;  // box 05's record
  // A session of box 05 from the 2nd at 08:00, still open.
  static std::uint32_t open_session() {
    // No closing date or time is given, which is what makes the session open: the report window
    // then shows today at 23:59:59 as its end. The record number returned is what the openers take
    // to find the session.
    return add("DET_RCAJ", {{"CAJA", xb::Value("05")}, {"FECHA_INI", xb::Value(day(2))},
                            {"HORA_INI", xb::Value("08:00:00")}, {"AGENTE", xb::Value("C1")}});
  }
};

TEST_F(ReservationReportTest, AReservationsTotalRoundsEachLine) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    double total;
  };
  // The last case guards against binary fractions: 2.675 is stored slightly below its decimal
  // value, so a plain rounding to cents would give 2.67.
  const Case cases[] = {
      {"none", {}, 0},
      {"a discount", {{3, 95, 10}}, 256.5},
      // 0.125 twice (the quantity keeps three decimals, the price two): 0.13 + 0.13, where the
      // unrounded sum gives 0.25.
      {"halves of a cent", {{0.125, 1, 0}, {0.125, 1, 0}}, 0.26},
      {"2.675 rounds up", {{2.675, 1, 0}}, 2.68},
  };
  // Each case gets a reservation code of its own (T-1, T-2 and so on), so the lines of earlier
  // cases do not add to its total.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = "T-" + std::to_string(++n);
    reservation(code.c_str(), day(2), "09:00:00", "Prueba", "01", c.lines);
    data::workspace().close_all();
    // Both sides are compared as whole cents, 256.5 as 25650, so that a tiny floating-point
    // difference does not fail the test while a wrong cent (25 against 26) does.
    EXPECT_EQ(std::llround(cashboxes::reservation_total(cashbox_test::kCompany, code) * 100), std::llround(c.total * 100));
  }
}

TEST_F(ReservationReportTest, ThePrepaymentReportAddsTheReservationsCreatedOnAPageOfTheirOwn) {
  deposit("M1", day(2), "09:00:00", 100, "02", "Anticipo suite");
  // Created on the 2nd at 10:00 and voided on the 3rd at 12:00, both inside the session, so it
  // must appear neither among the deposits nor under the heading for voided ones.
  deposit("M2", day(2), "10:00:00", 70, "02", "ANULADA-MISMA", day(3), "12:00:00");
  // The total is 0.13 + 0.13 + 18.00 (2 x 10 less 10 percent) = 18.26; rounding only the sum would
  // give 18.25. The description is longer than its column: "Suite presidencial con vi" is exactly
  // 25 characters.
  reservation("R-1", day(2), "10:00:00", "Suite presidencial con vista al mar", "02",
              {{0.125, 1, 0}, {0.125, 1, 0}, {2, 10, 10}});
  reservation("R-2", day(3), "09:00:00", "Cena", "01", {{12, 8500, 0}});
  // Inside the period but of box 06, so only the box can keep it out.
  reservation("R-3", day(2), "11:00:00", "Otra caja", "01", {{1, 5, 0}}, "", "", "06");
  // One second past the end of the period, so only the time can keep it out.
  reservation("R-4", day(3), "18:00:01", "Tarde", "01", {{1, 5, 0}});
  const std::string text = printed(report(false));
  SCOPED_TRACE(text);
  const std::vector<std::string> pages = printtest::pages_of(text);
  // Fatal on purpose, as pages[1] is read below.
  ASSERT_EQ(pages.size(), 2u);
  cashbox_test::expect_squeezed_in_order(pages[0], {"CIERRE DE CAJA PRE-PAGOS", "AN: Anticipo", "Anticipo suite R-1",
                                                    "***Total Anticipo", "***Gran Total",
                                                    cashboxes::kVoidedOutsideHeading, "Revisado por:"});
  EXPECT_EQ(text.find("ANULADA-MISMA"), std::string::npos) << "created and voided in the session";
  const std::string& annex = pages[1];
  // Together with the search in pages[1] this shows that the annex starts on a new page.
  EXPECT_EQ(pages[0].find(cashboxes::kCreatedReservationsAnnex), std::string::npos);
  cashbox_test::expect_squeezed_in_order(annex, {cashboxes::kCreatedReservationsAnnex, "Fecha", "Hora", "Reserva",
                                                 "Comentario", "M", "Monto", "R-1", "R-2"});
  // The description cut to 25 characters, the total rounded line by line.
  EXPECT_EQ(cashbox_test::line_of(annex, xb::dtoc(day(2))),
            (Words{xb::dtoc(day(2)), "10:00:00", "R-1", "Suite", "presidencial", "con", "vi", "$", "18.26"}));
  // 12 x 8,500 = 102,000. The line is found by its date, which works because R-2 is the only
  // reservation listed for the 3rd.
  EXPECT_EQ(cashbox_test::line_of(annex, xb::dtoc(day(3))).back(), "102,000.00");
  EXPECT_EQ(annex.find("R-3"), std::string::npos) << "another box's";
  EXPECT_EQ(annex.find("R-4"), std::string::npos) << "after the end";
}

TEST_F(ReservationReportTest, TheDetailedReportShowsApplicationsReceivablesAndInvoices) {
  // Two deposits in dollars; the first applied to two reservations, one payment of it known.
  deposit("M1", day(2), "09:00:00", 100, "02", "Anticipo suite");
  // Has no application, so its line is followed directly by its amount; with M1 it makes the total
  // of -140.00.
  deposit("M3", day(2), "09:30:00", 40, "02", "Anticipo cena");
  deposit("M2", day(2), "10:00:00", 70, "02", "ANULADA-MISMA", day(3), "12:00:00");
  // The payment that the first application names: through AB-7 the report gets from R-1 to
  // document FR-77 and prints "R-1 FR-77 60.00".
  add("DET_MOVE", {{"MOVIMIENTO", xb::Value("AB-7")}, {"DOCUMENTO", xb::Value("FR-77")}, {"ABONO", xb::Value(60.0)}});
  application("R-1", "M1", 60, "AB-7");
  // With the 60 above this uses up the 100 of M1. It names no payment, so it prints as "R-2 40.00"
  // with no document.
  application("R-2", "M1", 40);
  // 100,000 in colones, paid 60 dollars at 510 on the 2nd = 30,600; owes 69,400.
  reservation("R-1", day(2), "10:00:00", "Suite", "01", {{1, 100000, 0}}, "FR-1");
  // 40 dollars, paid in full.
  reservation("R-2", day(2), "11:00:00", "Cena", "02", {{1, 40, 0}}, "FR-2");
  // invoiced and voided; R-6 without an invoice; R-7 of another box.
  reservation("R-5", day(2), "12:00:00", "Nula", "01", {{1, 500, 0}}, "FR-5", "1");
  reservation("R-6", day(2), "13:00:00", "Sin factura", "01", {{1, 700, 0}});
  reservation("R-7", day(2), "14:00:00", "Otra caja", "01", {{1, 900, 0}}, "FR-7", "", "06");
  // Hides the fixture's own document(), which sets no amount, currency, void mark or customer, all
  // of which the invoice annex needs here.
  const auto document = [](const char* number, xb::Date date, const char* time, const char* kind, double amount,
                           const char* currency, const char* voided = "", const char* box = "05") {
    add("DOCUMENT", {{"DOCUMENTO", xb::Value(number)}, {"CAJA", xb::Value(box)},       {"FECHA", xb::Value(date)},
                     {"HORA", xb::Value(time)},        {"TIPO_DOC", xb::Value(kind)},  {"MONTO", xb::Value(amount)},
                     {"MONEDA", xb::Value(currency)},  {"ANULADO", xb::Value(voided)},
                     {"NOM_CLIENT", xb::Value(std::string("Cliente de ") + number)}});
  };
  // The number equals the NUM_FACT of R-1, which is how the annex can print the reservation beside
  // its invoice. Type "3" is the kind the annex lists.
  document("FR-1", day(2), "10:05:00", "3", 100000, "01");
  document("FR-2", day(2), "11:05:00", "3", 40, "02");
  document("FV-1", day(2), "11:10:00", "1", 999, "01");        // a sales point's invoice
  document("FR-5", day(2), "12:05:00", "3", 500, "01", "1");   // voided
  document("FR-9", day(3), "18:00:01", "3", 333, "01");        // after the end
  const std::string text = printed(report(true));
  SCOPED_TRACE(text);
  const std::vector<std::string> pages = printtest::pages_of(text);
  ASSERT_EQ(pages.size(), 2u);
  // Fixes the order of the page: each deposit with its amount, then its applications, the
  // concept's total, the receivables, the grand total and the voided deposits. R-1 is the only
  // receivable, shown with its balance of -69,400.00 and its full amount.
  cashbox_test::expect_squeezed_in_order(
      pages[0], {"CIERRE DE CAJA", "Caja: 05 Reservas Centro", "Cierre Final", "AN: Anticipo", "Anticipo suite R-1",
                 "-100.00", "R-1 FR-77 60.00", "R-2 40.00", "Anticipo cena R-1", "-40.00", "***Total Anticipo $ -140.00",
                 cashboxes::kReceivablesHeading, "Fecha", "Hora", "Reserva", "Factura", "Referencia", "Saldo", "Monto",
                 "R-1 FR-1 Cliente R-1 -69,400.00 100,000.00", "***Total Cuenta por Cobrar ¢ -69,400.00",
                 "***Gran Total $ -140.00", cashboxes::kVoidedOutsideHeading, "***Gran Total Nulo", "Revisado por:"});
  EXPECT_EQ(text.find("ANULADA-MISMA"), std::string::npos);
  // The search is for customer names because the codes alone prove nothing: R-2 rightly stands on
  // this page as an application of M1, though it owes nothing (40 - 40 = 0).
  for (const char* left_out : {"Cliente R-2", "Cliente R-5", "Cliente R-6", "Cliente R-7"}) {
    SCOPED_TRACE(left_out);
    EXPECT_EQ(pages[0].find(left_out), std::string::npos);
  }
  const std::string& annex = pages[1];
  cashbox_test::expect_squeezed_in_order(annex, {cashboxes::kCreatedInvoicesAnnex, "FR-1", "Cliente de FR-1", "R-1",
                                                 "100,000.00", "FR-2", "Cliente de FR-2", "R-2", "$ 40.00"});
  // Each one fails a single condition: FV-1 the document type, FR-5 the void mark, FR-9 the end of
  // the period.
  for (const char* left_out : {"FV-1", "FR-5", "FR-9"}) {
    SCOPED_TRACE(left_out);
    EXPECT_EQ(annex.find(left_out), std::string::npos);
  }
  // The annex totals each currency separately and converts nothing; the 999, 500 and 333 of the
  // documents left out would show up in the colones figure.
  cashbox_test::expect_squeezed_in_order(annex, {"***Gran Total ¢ 100,000.00", "$ 40.00"});
}

// With no DOCUMENT rows the annex disappears, heading and page together, while the receivables
// total still prints, as 0.00 without a currency sign. after_label gives an empty list when the
// label is missing, so a dropped total line fails as well.
TEST_F(ReservationReportTest, WithoutInvoicesTheDetailedReportHasNoAnnex) {
  deposit("M1", day(2), "09:00:00", 100, "02", "Anticipo suite");
  const std::string text = printed(report(true));
  EXPECT_EQ(printtest::pages_of(text).size(), 1u) << text;
  EXPECT_EQ(text.find(cashboxes::kCreatedInvoicesAnnex), std::string::npos);
  EXPECT_EQ(after_label(text, "***Total Cuenta por Cobrar"), (Words{"0.00"}));
}

TEST_F(ReservationReportTest, TheWindowsOptionsFollowTheChosenReport) {
  const std::uint32_t at = open_session();
  data::workspace().close_all();
  const HWND parent = frame_.hwnd;
  RS_CIERR* w = cashboxes::open_RS_CIERR(parent, cashbox_test::kCompany, "05", at);
  ASSERT_NE(w, nullptr);
  // Copied out of the window object because the checks at the end use the handle after the window
  // has closed.
  const HWND h = w->hwnd;
  EXPECT_FALSE(IsWindowEnabled(parent)) << "the parent waits for the report";
  cashbox_test::expect_open_session_shown(h, "05", "Reservas Centro");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, RS_CIERR::kCurrency)));
  // CB_GETLBTEXT takes no buffer size, so the array must be longer than any entry it may copy. It
  // starts zeroed: with nothing selected it stays empty and the comparison fails.
  char shown[32] = {};
  SendDlgItemMessageA(h, RS_CIERR::kCurrency, CB_GETLBTEXT,
                      WPARAM(SendDlgItemMessageA(h, RS_CIERR::kCurrency, CB_GETCURSEL, 0, 0)), LPARAM(shown));
  EXPECT_STREQ(shown, "Ninguna");
  EXPECT_EQ(IsDlgButtonChecked(h, RS_CIERR::kPrepayment), BST_CHECKED);
  // Reads both check boxes afresh at each call, so one helper serves the opening state and every
  // step.
  const auto options = [&] {
    std::vector<bool> state;
    for (int id : {int(RS_CIERR::kDetail), int(RS_CIERR::kTicket)}) {
      state.push_back(IsWindowEnabled(GetDlgItem(h, id)) != FALSE);
      state.push_back(IsDlgButtonChecked(h, id) == BST_CHECKED);
    }
    return state;
  };
  // enabled, checked of 1001, then of 1002
  EXPECT_EQ(options(), (std::vector<bool>{true, false, true, false}));
  struct Step {
    const char* name;
    int radio;
    std::vector<bool> after;
  };
  // The order matters: the window opens on the prepayment report, so the first step sees the
  // options go from enabled to disabled, and the second sees them come back.
  const Step steps[] = {
      {"detailed: cleared and disabled", RS_CIERR::kDetailed, {false, false, false, false}},
      {"prepayment: cleared and enabled", RS_CIERR::kPrepayment, {true, false, true, false}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // Both boxes are ticked by hand before the click, otherwise an already empty box would pass as
    // cleared. CheckDlgButton also works on a disabled control and sends no click to the window.
    CheckDlgButton(h, RS_CIERR::kDetail, BST_CHECKED);
    CheckDlgButton(h, RS_CIERR::kTicket, BST_CHECKED);
    click(h, s.radio);
    EXPECT_EQ(options(), s.after);
  }
  // A cancelled printer dialog leaves the window open; a print closes it.
  click(h, RS_CIERR::kDetailed);
  {
    // The inner block ends this hand before printed_from_window sets up its own for a dialog of
    // the same title.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    printtest::press(h, RS_CIERR::kPrint);
    // Shows that the printer dialog did come up; without it, the window still being open would
    // prove nothing about cancelling.
    EXPECT_TRUE(hand.acted);
    EXPECT_TRUE(IsWindow(h));
  }
  const std::string text = cashbox_test::printed_from_window(h, RS_CIERR::kPrint);
  // The session is still open, so the heading says "Preliminar" where the closed period of the
  // detailed test prints "Cierre Final". The receivables heading shows that the radio button
  // chosen before the cancelled print still decides the report.
  EXPECT_NE(text.find("Preliminar"), std::string::npos) << text;
  EXPECT_NE(text.find(cashboxes::kReceivablesHeading), std::string::npos) << "the detailed report: " << text;
  // The closing may need messages to be handled, so the test pumps them until the handle is no
  // longer a window.
  EXPECT_TRUE(testsupport::pump_until([&] { return !IsWindow(h); }));
  EXPECT_TRUE(IsWindowEnabled(parent));
}

TEST_F(ReservationReportTest, TheBoxWindowsPreliminaryPrintOpensTheReport) {
  const std::uint32_t at = open_session();
  data::workspace().close_all();
  // The entry point the box windows call at a closing.
  EXPECT_TRUE(cashboxes::open_closing_report(frame_.hwnd, cashboxes::BoxKind::Reservations, cashbox_test::kCompany,
                                             "05", at));
  const HWND first = testsupport::find_shown_window(kCaption);
  ASSERT_NE(first, nullptr);
  DestroyWindow(first);
  // The first report must be gone before the second is opened, since both have the same caption
  // and the later search could find the old one.
  ASSERT_TRUE(testsupport::pump_until([&] { return testsupport::find_shown_window(kCaption) == nullptr; }));
  // The reservation box window's preliminary print, on the open box.
  cashboxes::RCAJAS2* boxes = cashboxes::open_RCAJAS2(cashbox_test::kCompany, folder_->str() + "KORVANEL.INI");
  ASSERT_NE(boxes, nullptr);
  boxes->rows().go_to(box_);
  // Checked before printing, because PRELIMINAR takes no box as an argument and works from the
  // window's current row.
  ASSERT_EQ(boxes->current_box(), "05");
  boxes->PRELIMINAR();
  const HWND h = testsupport::find_shown_window(kCaption);
  ASSERT_NE(h, nullptr);
  // The open session's end of day, which shows that the report was opened for the session added
  // above.
  EXPECT_EQ(wb::window_text(GetDlgItem(h, RS_CIERR::kEndTime)), "23:59:59");
  EXPECT_FALSE(IsWindowEnabled(boxes->hwnd)) << "the box window waits for its report";
}

// The window as a picture to look at after a run.
TEST_F(ReservationReportTest, PictureOfTheWindow) {
  const std::uint32_t at = open_session();
  data::workspace().close_all();
  RS_CIERR* w = cashboxes::open_RS_CIERR(frame_.hwnd, cashbox_test::kCompany, "05", at);
  ASSERT_NE(w, nullptr);
  SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  // RDW_UPDATENOW paints before the call returns, so the picture is not taken of a window still
  // waiting for its paint message.
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "RS_CIERRE.bmp";
  // Fatal, because file_size throws when the file does not exist.
  ASSERT_TRUE(testsupport::write_window_picture(w->hwnd, file));
  // A bitmap's headers take only some dozens of bytes, so a size above 1000 means that pixel data
  // was written too.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
