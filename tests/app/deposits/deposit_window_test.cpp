// The deposit window as a window: the concept's currency and rates, a room line taken from the
// picker's answer, the deposit saved by OK and the window ready for the next one, and a picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_window.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"

namespace {

using deposits::DEP_HOT;
using testsupport::Row;
using testsupport::table_rows;

class DepositWindowTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    HWND frame = XAPPHANDLE;
    std::vector<std::string> tables = deposit_test::deposit_tables();
    tables.push_back("CLIENTES");
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    deposit_test::open_box_session(*folder_);
    XAPPHANDLE = frame;
    // The station's right is read from the workstation's settings file: this folder's.
    ini_ = deposit_test::station_ini(*folder_, true);
    // No receipt: its printer dialog would wait for a hand.
    testsupport::set_rows_field("CON_HLIB", "CONCEPTO", "DB", "IMP_COMP", xb::Value(0));
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  DEP_HOT* open() {
    form_ = deposits::open_DEP_HOT(frame_.hwnd, "DEMO", 0, ini_);
    window_ = form_ ? form_->hwnd : nullptr;
    drain();
    return form_;
  }
  HWND item(int id) const { return GetDlgItem(window_, id); }
  std::string text(int id) const { return xb::rtrim(wb::window_text(item(id))); }
  void type(int id, const std::string& s) {
    SetWindowTextA(item(id), s.c_str());
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(item(id)));
  }
  void choose(int combo, const std::string& shown) {
    const LRESULT at = SendMessageA(item(combo), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(shown.c_str()));
    ASSERT_GE(at, 0) << shown;
    SendMessageA(item(combo), CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), LPARAM(item(combo)));
  }
  void fill() {
    choose(DEP_HOT::kConceptCombo, "Depósito de reservación en banco");
    form_->xRecNo = 1;  // R-1001, room 101, Mora Ana
    SendMessageA(window_, deposits::kMsgRoomLineChosen, 1, 0);
    type(DEP_HOT::kNumber, "TR-9001");
    type(DEP_HOT::kAmount, "153,000.00");
    type(DEP_HOT::kComment, "Transferencia");
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  std::unique_ptr<data::MessageRecorder> messages_;
  DEP_HOT* form_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(DepositWindowTest, ConceptSetsTheCurrencyRatesAndLines) {
  ASSERT_NE(open(), nullptr);
  choose(DEP_HOT::kConceptCombo, "Depósito de reservación en banco");
  EXPECT_EQ(text(DEP_HOT::kConcept), "DB");
  EXPECT_EQ(text(DEP_HOT::kCurrency), "01") << "the bank account's currency";
  EXPECT_FALSE(IsWindowEnabled(item(DEP_HOT::kCurrencyCombo)));
  EXPECT_EQ(text(DEP_HOT::kAccountingRate), "1.00");
  EXPECT_EQ(text(DEP_HOT::kReservationRate), "510.00") << "colones per reservation dollar";
  ASSERT_EQ(form_->lines().size(), 1u);
  EXPECT_EQ(xb::alltrim(form_->lines()[0].cuenta_con), "20102");
  choose(DEP_HOT::kConceptCombo, "Depósito de reservación en caja");
  EXPECT_EQ(text(DEP_HOT::kCurrency), "02") << "the concept's own currency";
  EXPECT_TRUE(IsWindowEnabled(item(DEP_HOT::kCurrencyCombo)));
  EXPECT_EQ(text(DEP_HOT::kReservationRate), "1.00");
  EXPECT_EQ(text(DEP_HOT::kAccountingRate), "510.00");
}

TEST_F(DepositWindowTest, RoomLineChosenFillsTheGuestAndTheReservation) {
  ASSERT_NE(open(), nullptr);
  form_->xRecNo = 1;
  SendMessageA(window_, deposits::kMsgRoomLineChosen, 1, 0);
  EXPECT_EQ(text(DEP_HOT::kSurname), "Mora");
  EXPECT_EQ(text(DEP_HOT::kName), "Ana");
  EXPECT_EQ(text(DEP_HOT::kArrival), xb::dtoc(deposit_test::dec(22)));
  EXPECT_EQ(text(DEP_HOT::kDeparture), xb::dtoc(deposit_test::dec(25)));
  EXPECT_EQ(text(DEP_HOT::kReservation), "R-1001");
  EXPECT_EQ(text(DEP_HOT::kAgency), "Viajes del Sol");
  EXPECT_EQ(text(DEP_HOT::kClient), "Viajes del Sol S.A. (crédito)");
  EXPECT_EQ(xb::alltrim(text(DEP_HOT::kReservationTotal)), "300.00");
  ASSERT_EQ(form_->split().size(), 1u);
  EXPECT_EQ(GetFocus(), item(DEP_HOT::kNumber));
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(DEP_HOT::kRemoveReservation, BN_CLICKED),
               LPARAM(item(DEP_HOT::kRemoveReservation)));
  EXPECT_TRUE(form_->split().empty());
  EXPECT_EQ(text(DEP_HOT::kReservation), "");
  EXPECT_EQ(text(DEP_HOT::kSurname), "");
}

TEST_F(DepositWindowTest, OkSavesTheDepositAndClearsTheForm) {
  ASSERT_NE(open(), nullptr);
  fill();
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(IDOK)));
  drain();
  ASSERT_TRUE(messages_->messages().empty()) << messages_->messages().front().text;
  EXPECT_EQ(table_rows("ENC_HLIB", {"NUM_DEP", "MONTO", "NOMBRE", "SALDO", "COD_RES"}),
            (std::vector<Row>{{"TR-9001", "153000", "Mora Ana", "0", "R-1001"}}));
  EXPECT_EQ(table_rows("ENC_LIB", {"MOV_HOTEL"}).back(), (Row{"00000001"}));
  EXPECT_EQ(text(DEP_HOT::kNumber), "");
  EXPECT_EQ(text(DEP_HOT::kReservation), "");
  EXPECT_TRUE(IsWindow(window_)) << "the window stays for the next deposit";
}

// The window on a filled deposit, written as a picture to look at after a run.
TEST_F(DepositWindowTest, PictureOfTheWindow) {
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NE(open(), nullptr);
  fill();
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "DEP_HOT.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(window_, file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
