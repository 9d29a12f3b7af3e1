// The void window as a window: the deposit shown as stored, the void date offered, the void
// done by OK with the window closed and its owner enabled again, and every refusal keeping the
// window open with nothing written.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_void.h"
#include "app/deposits/deposit_void_window.h"
#include "core/data/date_time.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_window_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using deposits::ANUL_DEP;
using testsupport::Row;
using testsupport::table_rows;

// Drives the void window with real window messages and checks its controls, its owner and the
// tables. SetUp() makes a plain window to stand for the browse; open() puts the void window over
// it and remembers its handle for text() and click_ok(). Both windows are handed to keep(), so the
// base destroys them at the end if they still exist. A test saves a deposit, opens its record,
// sets a void date and clicks OK, then reads messages with said(), which also empties the record
// for the next check.
class DepositVoidWindowTest : public deposit_test::DepositFrameTest {
 protected:
  void SetUp() override {
    // The base goes first: it prepares the demo company and ini_, which open() needs.
    DepositFrameTest::SetUp();
    // The browse the void window is opened from.
    owner_ = CreateWindowExA(0, "STATIC", "Depósitos", WS_POPUP | WS_VISIBLE, 0, 0, 80, 40, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    keep(owner_);
  }
  ANUL_DEP* open(std::uint32_t row) {
    ANUL_DEP* w = deposits::open_ANUL_DEP(owner_, "DEMO", row, ini_);
    // A window that was not opened leaves window_ null, and keep() ignores a null handle; tests
    // assert on the returned pointer before going on.
    window_ = w ? w->hwnd : nullptr;
    keep(window_);
    return w;
  }
  std::string text(int id) const { return text_of(window_, id); }
  void click_ok() {
    // Sent, not posted, so the OK handler has returned before drain() deals with whatever it left
    // in the queue.
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(window_, IDOK)));
    drain();
  }

  HWND owner_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(DepositVoidWindowTest, ShowsTheDepositAndVoidsItOnOk) {
  const std::uint32_t row = save(deposit_test::bank_deposit());
  ASSERT_NE(open(row), nullptr);
  EXPECT_EQ(wb::window_text(window_), "Anulación de Depósito");
  EXPECT_EQ(text(ANUL_DEP::kConcept), "DB : Depósito de reservación en banco");
  EXPECT_EQ(text(ANUL_DEP::kDate), xb::dtoc(dec(18)));
  EXPECT_EQ(text(ANUL_DEP::kNumber), "TR-7788");
  EXPECT_EQ(text(ANUL_DEP::kName), "Mora Ana");
  // text() trims only on the right, so the padding in front of the amount is removed here.
  EXPECT_EQ(xb::alltrim(text(ANUL_DEP::kAmount)), "153,000.00");
  EXPECT_EQ(text(ANUL_DEP::kArrival), xb::dtoc(dec(22)));
  EXPECT_EQ(text(ANUL_DEP::kDeparture), xb::dtoc(dec(25)));
  EXPECT_EQ(text(ANUL_DEP::kComment), "Prepago reserva R-1001");
  EXPECT_FALSE(text(ANUL_DEP::kCurrency).empty());
  EXPECT_EQ(text(ANUL_DEP::kVoidDate), xb::dtoc(XDATE())) << "the server's date to begin with";
  // CB_GETCURSEL gives -1 when nothing is selected, so this asks that a cashier be chosen from the
  // start.
  EXPECT_GE(SendMessageA(GetDlgItem(window_, ANUL_DEP::kCashierCombo), CB_GETCURSEL, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(owner_)) << "the browse waits for the void window";

  // Replaces the offered date, so that the outcome does not depend on what XDATE() returns.
  SetWindowTextA(GetDlgItem(window_, ANUL_DEP::kVoidDate), xb::dtoc(dec(20)).c_str());
  click_ok();
  EXPECT_EQ(said(), std::vector<std::string>{});
  // Messages are pumped while waiting, since the window may close only after the click has been
  // handled.
  EXPECT_TRUE(pump_until([&] { return !IsWindow(window_); }));
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(table_rows("ENC_HLIB", {"NUM_DEP", "ANULADO", "F_ANULADO"}),
            (std::vector<Row>{{"TR-7788", "1", "20261220"}}));
  EXPECT_TRUE(table_rows("DET_RES8", {"MOVIMIENTO"}).empty()) << "the applications go with the void";
  EXPECT_EQ(table_rows("ENC_LIB", {"DESCRIP"}).back(), (Row{"Anulación Dep: TR-7788"}));
}

TEST_F(DepositVoidWindowTest, RefusalsKeepTheWindowOpenAndWriteNothing) {
  struct Case {
    const char* name;
    xb::Date fecha;
    std::function<void()> prepare;
    std::string message;
  };
  // 2027-12-01 keeps the active month, December, so the year alone is wrong, and 2026-11-30 is
  // wrong in the month alone. Cases with nothing to prepare hold an empty lambda, because prepare
  // is called without a test.
  const Case cases[] = {
      {"before the deposit", dec(17), [] {}, deposits::kVoidBeforeDeposit},
      {"out of the period", xb::make_date(2025, 12, 20), [] {}, deposits::kOutOfPeriod},
      {"out of the active month", xb::make_date(2026, 11, 30), [] {}, deposits::kOutOfMonth},
      {"out of the active year", xb::make_date(2027, 12, 1), [] {}, deposits::kOutOfYear},
      {"room checked in", dec(20),
       [] { testsupport::set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(1)); },
       "El déposito se encuentra asociado a una habitación Checked-In\r\n# Reserva :R-1001\r\nHabitacion :101"},
      {"room checked out", dec(20),
       [] { testsupport::set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(2)); },
       "El déposito se encuentra asociado a una habitación Checked-Out\r\n# Reserva :R-1001\r\nHabitacion :101"},
  };
  // One deposit serves all the cases, which works because a refused void leaves it unchanged.
  const std::uint32_t row = save(deposit_test::bank_deposit());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the room state a previous case may have set; otherwise a checked-in room would carry
    // over into the next case.
    testsupport::set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(0));
    c.prepare();
    // The window must open even with the room already checked in or out; the refusal is expected
    // at OK.
    ASSERT_NE(open(row), nullptr);
    // Taken with the window already open, so the comparison covers the click on OK and nothing
    // earlier.
    const auto before = deposit_test::everything();
    SetWindowTextA(GetDlgItem(window_, ANUL_DEP::kVoidDate), xb::dtoc(c.fecha).c_str());
    click_ok();
    // Exactly one message is expected, and reading it clears the record for the next case.
    EXPECT_EQ(said(), std::vector<std::string>{c.message});
    EXPECT_TRUE(IsWindow(window_)) << "the window stays for another date";
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_EQ(deposit_test::everything(), before);
    // Closes the window without a void; the owner must be enabled again on this path too, before
    // the next case opens another.
    DestroyWindow(window_);
    drain();
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
}

// The void window on a bank-book deposit, written as a picture to look at after a run.
TEST_F(DepositVoidWindowTest, PictureOfTheVoidWindow) {
  // The inner save runs first and gives the record to open; the picture needs a live window, hence
  // the assertion.
  ASSERT_NE(open(save(deposit_test::bank_deposit())), nullptr);
  write_picture(window_, "ANUL_DEP");
}

}  // namespace
