// The deposit report windows driven by messages: what their controls start with, the checks of
// OK with their messages, what the controls ask of the report, and the reports printed on "PDF"
// after the printer dialog and read back.

#include "app/deposits/deposit_report_windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/app/deposits/deposit_saving.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/win_test.h"

namespace {

using deposit_test::dec;

// Trailing blanks are dropped so that padded field contents compare equal to plain text.
std::string text(HWND dialog, int id) { return xb::rtrim(wb::window_text(GetDlgItem(dialog, id))); }

// Sends the notification of a click without changing the button's state. SendMessage returns after
// the window has handled it, so results can be checked on the next line.
void click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A check box or radio button set as a click leaves it, and its window told.
void check(HWND dialog, int id, bool on = true) {
  // BM_SETCHECK changes the mark but notifies nobody, so the click below is what lets the window
  // enable or disable dependent controls. The state is set first because the handler may read it.
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  click(dialog, id);
}

void choose(HWND dialog, int combo, const std::string& shown) {
  const HWND c = GetDlgItem(dialog, combo);
  // Starting at -1 searches the whole list. Text that is not there gives CB_ERR, which is negative
  // and stops the helper before a wrong selection is made.
  const LRESULT at = SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(shown.c_str()));
  ASSERT_GE(at, 0) << shown;
  // CB_SETCURSEL sends no CBN_SELCHANGE of its own, so the dialog is told of the new choice by the
  // message that follows.
  SendMessageA(c, CB_SETCURSEL, WPARAM(at), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), LPARAM(c));
}

// Opens its windows over two saved deposits, one bank and one cash, and records the messages that
// the windows give.
class DepositReportWindowsTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(
        deposit_test::save_documents(ini_, {deposit_test::bank_deposit(), deposit_test::cash_deposit()}));
  }
  void TearDown() override {
    // The windows were opened on the base fixture's frame, so they are closed and forgotten before
    // the base tears down; otherwise a kept window could reach the next test.
    ui::close_kept_windows();
    ui::forget_closed_windows();
    DepositPrintTest::TearDown();
  }
  // With no message recorded the result is an empty string, so a comparison fails plainly instead
  // of reading back() of an empty vector.
  std::string last_message() const { return messages_.messages().empty() ? "" : messages_.messages().back().text; }
  // The reports that OK prints, one printer dialog each, read back.
  std::vector<std::string> printed_by(HWND window, std::size_t reports) {
    const auto to_pdf = [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    };
    // All hands are ready before the click, because OK goes through its printer dialogs inside
    // SendMessage and click returns only afterwards. They are held by pointer so that growth of
    // the vector does not move them.
    std::vector<std::unique_ptr<printtest::DialogHand>> hands;
    for (std::size_t i = 0; i < reports; ++i) hands.push_back(std::make_unique<printtest::DialogHand>("Impresoras", to_pdf));
    auto before = testsupport::printed_files();
    click(window, IDOK);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < reports; ++i) {
      const auto pdf = testsupport::wait_for_printed(before);
      EXPECT_FALSE(pdf.empty()) << "report " << i;
      // A report that does not arrive ends the wait for the later ones. The result is then shorter
      // than asked, which is why callers assert its size before indexing.
      if (pdf.empty()) break;
      // The PDF just read joins the known files, so the next wait finds the following report and
      // not this one again.
      before.insert(pdf);
      texts.push_back(testsupport::pdf_text(pdf));
    }
    return texts;
  }

  data::MessageRecorder messages_;
};

// "Listado de Pre-Pagos": no currency, no report; the applied filter's controls follow 1002;
// the controls become the report's options; OK prints it.
TEST_F(DepositReportWindowsTest, DepositListWindow) {
  // The test drives the window through its handle and reads the outcome from the object's
  // options(), which ties the controls to what the report is asked.
  deposits::REP_DEP* w = deposits::open_REP_DEP(frame_.hwnd, "DEMO");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_EQ(text(h, deposits::REP_DEP::kStart), xb::dtoc(XDATE()));
  // These five controls belong to the applied filter: disabled at opening, enabled by kApplied,
  // and disabled again once it is unchecked.
  for (int id : {203, 204, 1003, 1004, 1005}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, id))) << id;
  check(h, deposits::REP_DEP::kApplied);
  for (int id : {203, 204, 1003, 1004, 1005}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, id))) << id;
  check(h, deposits::REP_DEP::kApplied, false);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1003)));

  // No hand is waiting here: OK must stop at the currency check, before a printer dialog opens
  // that nobody would answer.
  click(h, IDOK);
  EXPECT_EQ(last_message(), deposits::kNoValidCurrency) << "no currency chosen";

  // One click on kAll selects both concepts, which is why the options below hold DB and DC without
  // either being chosen by itself.
  click(h, deposits::REP_DEP::kAll);
  choose(h, deposits::REP_DEP::kCurrency, "Dólares");
  SetDlgItemTextA(h, deposits::REP_DEP::kStart, xb::dtoc(dec(1)).c_str());
  SetDlgItemTextA(h, deposits::REP_DEP::kEnd, xb::dtoc(dec(22)).c_str());
  check(h, deposits::REP_DEP::kByConcept);
  // The filter was switched off above and has to be on again, or options().applied would have no
  // value.
  check(h, deposits::REP_DEP::kApplied);
  // CheckRadioButton moves the mark without sending a click, so this also shows that options()
  // takes the condition from the controls as they stand.
  CheckRadioButton(h, deposits::REP_DEP::kDepartsAfter, deposits::REP_DEP::kArrivesAfter, deposits::REP_DEP::kArrivesAfter);
  check(h, deposits::REP_DEP::kArrival);
  check(h, deposits::REP_DEP::kBooking);
  const deposits::DepositListOptions o = w->options();
  EXPECT_EQ(o.concepts, (std::vector<std::string>{"DB", "DC"}));
  EXPECT_EQ(xb::alltrim(o.moneda), "02");
  EXPECT_EQ(o.desde, dec(1));
  EXPECT_EQ(o.hasta, dec(22));
  EXPECT_TRUE(o.by_concept && o.booking);
  ASSERT_TRUE(o.applied.has_value());
  EXPECT_EQ(o.applied->condition, deposits::StayCondition::ArrivesAfter);
  EXPECT_TRUE(o.applied->arrival);
  EXPECT_FALSE(o.applied->name || o.applied->amount);

  // EF-01 arrives after the 22nd and gives no arrival of its own; TR-7788's guest is in house.
  const std::vector<std::string> texts = printed_by(h, 1);
  ASSERT_EQ(texts.size(), 1u);
  SCOPED_TRACE(texts[0]);
  // The condition is measured at the end date, the 22nd: R-1002 enters on the 23rd and keeps
  // EF-01, while R-1001 enters on the 22nd and drops TR-7788. With one row of 100.00 left, the
  // concept total and the grand total are both 100.00.
  printtest::expect_in_order(texts[0], {"LISTADO DE PRE-PAGOS", "Del :" + xb::dtoc(dec(1)) + " al " + xb::dtoc(dec(22)),
                                        "Booking", "# Reserva", "DC", "EF-01", "Vargas Luis", "BK-5502", "R-1002",
                                        xb::dtoc(dec(23)), "Total por Concepto", "100.00", "Gran Total", "100.00"});
  EXPECT_EQ(texts[0].find("TR-7788"), std::string::npos);
}

// The daily lists: the day of the hotel's day close and the two currencies by name; each list
// checked prints after its own printer dialog.
TEST_F(DepositReportWindowsTest, DailyListsWindow) {
  deposits::REP_DEP3* w = deposits::open_REP_DEP3(frame_.hwnd, "DEMO");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  EXPECT_EQ(text(h, deposits::REP_DEP3::kDate), xb::dtoc(dec(19)));
  EXPECT_EQ(text(h, deposits::REP_DEP3::kAccounting), "Colones");
  EXPECT_EQ(text(h, deposits::REP_DEP3::kReservation), "Dólares");
  EXPECT_EQ(IsDlgButtonChecked(h, deposits::REP_DEP3::kAccounting), BST_CHECKED);
  // The window opens with no list checked, so there is nothing to print yet.
  EXPECT_TRUE(w->lists().empty());

  // The window proposes the 19th, but both saved deposits are dated the 18th; left alone, the
  // day's list would print no rows.
  SetDlgItemTextA(h, deposits::REP_DEP3::kDate, xb::dtoc(dec(18)).c_str());
  check(h, deposits::REP_DEP3::kDay);
  check(h, deposits::REP_DEP3::kPending);
  // The reservation currency is chosen so that the bank deposit of 153 000 colones prints as
  // 300.00, at the 510 that the fixture's figures imply, and adds up with the 100.00 to 400.00.
  CheckRadioButton(h, deposits::REP_DEP3::kAccounting, deposits::REP_DEP3::kReservation, deposits::REP_DEP3::kReservation);
  const std::vector<deposits::DayListOptions> lists = w->lists();
  // Each checked list gives one entry, the day's list ahead of the pending one. The texts read
  // back below are expected in the same order.
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].kind, deposits::DayListKind::Day);
  EXPECT_EQ(lists[1].kind, deposits::DayListKind::Pending);
  EXPECT_EQ(lists[1].currency, deposits::DayCurrency::Reservation);
  EXPECT_EQ(lists[1].fecha, dec(18));

  // Two lists open two printer dialogs, so two hands are needed; with one, the second dialog would
  // stay open and the click would not return.
  const std::vector<std::string> texts = printed_by(h, 2);
  ASSERT_EQ(texts.size(), 2u);
  // pdftotext gives UTF-8 and one blank between words: the checks keep to plain words.
  printtest::expect_in_order(texts[0], {"Prepagos del D", xb::dtoc(dec(18)), "TR-7788", "300.00",
                                        "EF-01", "100.00", "Gran Total", "400.00"});
  printtest::expect_in_order(texts[1], {"Prepagos en Reservas Pendientes", "TR-7788", "R-1001", "EF-01", "R-1002",
                                        "Gran Total"});
}

// "Prepagos en Reservas Pendientes" needs both dates; its grouping comes from 201 to 204.
TEST_F(DepositReportWindowsTest, PrepaidWindow) {
  deposits::REP_PREP* w = deposits::open_REP_PREP(frame_.hwnd, "DEMO");
  ASSERT_NE(w, nullptr);
  const HWND h = w->hwnd;
  // Both dates are still empty here, and only the start is filled in for the second try.
  click(h, IDOK);
  EXPECT_EQ(last_message(), deposits::kPrepaidNeedsDates);
  SetDlgItemTextA(h, deposits::REP_PREP::kStart, xb::dtoc(dec(1)).c_str());
  click(h, IDOK);
  // The text would be the same as before, so the count is checked instead: two messages show that
  // the second click was refused on its own account.
  EXPECT_EQ(messages_.messages().size(), 2u) << "one date is not enough";
  SetDlgItemTextA(h, deposits::REP_PREP::kEnd, xb::dtoc(dec(31)).c_str());
  struct Case {
    int radio;
    deposits::PrepaidGrouping grouping;
  };
  const Case cases[] = {{deposits::REP_PREP::kByAgency, deposits::PrepaidGrouping::Agency},
                        {deposits::REP_PREP::kBySegment, deposits::PrepaidGrouping::Segment},
                        {deposits::REP_PREP::kBySource, deposits::PrepaidGrouping::Source},
                        {deposits::REP_PREP::kByArrival, deposits::PrepaidGrouping::Arrival}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // The call clears the buttons whose ids run from kByArrival to kBySource and marks one, so the
    // four ids have to stay a continuous range with these two at the ends.
    CheckRadioButton(h, deposits::REP_PREP::kByArrival, deposits::REP_PREP::kBySource, c.radio);
    EXPECT_EQ(w->options().grouping, c.grouping);
  }
  // The loop ended on arrival, so the agency grouping is chosen again for the printed report.
  CheckRadioButton(h, deposits::REP_PREP::kByArrival, deposits::REP_PREP::kBySource, deposits::REP_PREP::kByAgency);
  const std::vector<std::string> texts = printed_by(h, 1);
  ASSERT_EQ(texts.size(), 1u);
  SCOPED_TRACE(texts[0]);
  // The group's totals are reservations of 300 and 500, together 800.00, prepayments of 300 and
  // 100, together 400.00, and the 400.00 still to be paid.
  printtest::expect_in_order(texts[0], {"REPORTES PREPAGOS EN RESERVAS PENDIENTES", "Por Agencia", "Segmento",
                                        "Agencia: AG01 Viajes del Sol", "R-1001", "R-1002", "800.00", "400.00",
                                        "400.00"});
}

}  // namespace
