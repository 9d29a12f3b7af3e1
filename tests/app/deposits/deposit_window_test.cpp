// The deposit window as a window: the concept's currency and rates, a room line taken from the
// picker's answer, the deposit saved by OK and the window ready for the next one, and a picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_lines_window.h"
#include "app/deposits/deposit_split_window.h"
#include "app/deposits/deposit_window.h"
#include "app/deposits/room_line_pickers.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "tests/app/deposits/deposit_window_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using deposits::DEP_HOT;
using testsupport::Row;
using testsupport::table_rows;

class DepositWindowTest : public deposit_test::DepositFrameTest {
 protected:
  DEP_HOT* open() {
    form_ = deposits::open_DEP_HOT(frame_.hwnd, "DEMO", 0, ini_);
    window_ = form_ ? form_->hwnd : nullptr;
    keep(window_);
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

  // "Aceptar" clicked: the click puts the focus on the button.
  void click_ok() {
    SetFocus(item(IDOK));
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(IDOK)));
    drain();
  }
  // Enter on the control: the dialog manager's IDOK with the focus on it.
  void enter(int id) {
    SetFocus(item(id));
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(item(IDOK)));
    drain();
  }
  int focused_id() const {
    for (HWND h = GetFocus(); h; h = GetParent(h))
      if (GetParent(h) == window_) return GetDlgCtrlID(h);
    return 0;
  }
  // The first cell and the record of every row a grid shows.
  static std::vector<std::pair<std::string, std::uint32_t>> shown_rows(HWND list) {
    std::vector<std::pair<std::string, std::uint32_t>> rows;
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::string line(std::size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
      SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line.data()));
      const ui::grid::RowText row = ui::grid::parse_row_text(line.c_str());
      if (row.recno == 0 || row.cells.empty()) continue;
      rows.emplace_back(xb::rtrim(row.cells[0].text), row.recno);
    }
    return rows;
  }

  DEP_HOT* form_ = nullptr;
  HWND window_ = nullptr;
};

// Enter walks the form as the concept and the currency rules say; past the last rate it saves
// (the empty form is refused with a message).
TEST_F(DepositWindowTest, EnterMovesAlongTheForm) {
  constexpr int kSaved = 0;
  struct Case {
    const char* concept_name;
    int from, to;
  } const cases[] = {
      {"Depósito de reservación en banco", DEP_HOT::kConceptCombo, DEP_HOT::kNumber},
      {"Depósito de reservación en banco", DEP_HOT::kDate, DEP_HOT::kConcept},
      {"Depósito de reservación en banco", DEP_HOT::kConcept, DEP_HOT::kPicker},  // reservations first
      {"Depósito de reservación en banco", DEP_HOT::kNumber, DEP_HOT::kSurname},
      {"Depósito de reservación en banco", DEP_HOT::kSurname, DEP_HOT::kName},
      {"Depósito de reservación en banco", DEP_HOT::kName, DEP_HOT::kAmount},
      {"Depósito de reservación en banco", DEP_HOT::kAmount, DEP_HOT::kArrival},  // no currency to type
      {"Depósito de reservación en banco", DEP_HOT::kArrival, DEP_HOT::kDeparture},
      {"Depósito de reservación en banco", DEP_HOT::kDeparture, DEP_HOT::kComment},
      // The account is in the accounting currency: no accounting rate to type.
      {"Depósito de reservación en banco", DEP_HOT::kComment, DEP_HOT::kReservationRate},
      {"Depósito de reservación en banco", DEP_HOT::kReservationRate, kSaved},
      {"Depósito de reservación en caja", DEP_HOT::kCurrencyCombo, DEP_HOT::kArrival},
      {"Depósito de reservación en caja", DEP_HOT::kAmount, DEP_HOT::kCurrency},
      {"Depósito de reservación en caja", DEP_HOT::kCurrency, DEP_HOT::kArrival},
      {"Depósito de reservación en caja", DEP_HOT::kComment, DEP_HOT::kAccountingRate},
      // Dollars are the reservation currency: no reservation rate to type.
      {"Depósito de reservación en caja", DEP_HOT::kAccountingRate, kSaved},
  };
  ASSERT_NE(open(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.concept_name) + ", from " + std::to_string(c.from));
    choose(DEP_HOT::kConceptCombo, c.concept_name);
    said();
    enter(c.from);
    if (c.to == kSaved) {
      EXPECT_EQ(said(), (std::vector<std::string>{"Debe definir un Monto mayor a Cero"}));
    } else {
      EXPECT_EQ(focused_id(), c.to);
      EXPECT_TRUE(said().empty());
    }
  }
  EXPECT_TRUE(table_rows("ENC_HLIB", {"MOVIMIENTO"}).empty());
}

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
  click_ok();
  ASSERT_TRUE(messages_->messages().empty()) << messages_->messages().front().text;
  EXPECT_EQ(table_rows("ENC_HLIB", {"NUM_DEP", "MONTO", "NOMBRE", "SALDO", "COD_RES"}),
            (std::vector<Row>{{"TR-9001", "153000", "Mora Ana", "0", "R-1001"}}));
  EXPECT_EQ(table_rows("ENC_LIB", {"MOV_HOTEL"}).back(), (Row{"00000001"}));
  EXPECT_EQ(text(DEP_HOT::kNumber), "");
  EXPECT_EQ(text(DEP_HOT::kReservation), "");
  EXPECT_TRUE(IsWindow(window_)) << "the window stays for the next deposit";
}

// Enter on 204 opens the reservation picker over the pending room lines only (the checked-in
// guest is not offered), the window disabled meanwhile; a choice fills the guest and the split,
// "Salir" leaves the form as it was.
TEST_F(DepositWindowTest, ReservationPickerOffersThePendingRoomLines) {
  struct Case {
    const char* name;
    bool choose;
    std::string surname;  // what 512 shows after
  } const cases[] = {{"second row chosen", true, "Vargas"}, {"Salir", false, ""}};
  ASSERT_NE(open(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enter(DEP_HOT::kPicker);
    deposits::RoomLinePicker* picker = form_->room_picker();
    ASSERT_NE(picker, nullptr);
    const HWND h = picker->hwnd;
    EXPECT_EQ(wb::window_text(h), "Reservas Pendientes");
    EXPECT_FALSE(IsWindowEnabled(window_));
    EXPECT_EQ(shown_rows(picker->grid().hWnd()),
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Mora Ana", 1}, {"Vargas Luis", 2}}));
    if (c.choose) {
      picker->grid().GOTOP();
      picker->grid().SKIP(1);
      SendMessageA(picker->grid().hWnd(), WM_KEYDOWN, VK_RETURN, 0);
    } else {
      SendMessageA(GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0);
    }
    ASSERT_TRUE(pump_until([&] { return !IsWindow(h); }));
    ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(window_) != FALSE; }));
    drain();
    EXPECT_EQ(text(DEP_HOT::kSurname), c.surname);
    if (c.choose) {
      EXPECT_EQ(form_->xRecNo, 2u);
      EXPECT_EQ(text(DEP_HOT::kReservation), "R-1002");
      ASSERT_EQ(form_->split().size(), 1u);
      EXPECT_EQ(xb::alltrim(form_->split()[0].cod_res), "R-1002");
      EXPECT_EQ(focused_id(), DEP_HOT::kNumber);
      SendMessageA(window_, WM_COMMAND, MAKEWPARAM(DEP_HOT::kRemoveReservation, BN_CLICKED),
                   LPARAM(item(DEP_HOT::kRemoveReservation)));
    }
  }
}

// A station that keeps its reservations elsewhere: the concept code leads to the number.
TEST_F(DepositWindowTest, EnterFromTheConceptCodeWithoutReservationsFirst) {
  testsupport::set_rows_field("F_HOTEL3", "NEGOCIO", "DEMO", "RES_PREPAG", xb::Value(0));
  ASSERT_NE(open(), nullptr);
  choose(DEP_HOT::kConceptCombo, "Depósito de reservación en banco");
  enter(DEP_HOT::kConcept);
  EXPECT_EQ(focused_id(), DEP_HOT::kNumber);
}

// 201 opens the line editor over the deposit's lines, the window disabled meanwhile (a second
// click opens no second editor); OK hands the lines edited back.
TEST_F(DepositWindowTest, LineEditorEditsTheDepositsLines) {
  ASSERT_NE(open(), nullptr);
  choose(DEP_HOT::kConceptCombo, "Depósito de reservación en banco");
  type(DEP_HOT::kAmount, "153,000.00");
  const auto click = [&](int id) {
    SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(item(id)));
    drain();
  };
  click(DEP_HOT::kLines);
  deposits::DEP_HOT2* editor = form_->lines_editor();
  ASSERT_NE(editor, nullptr);
  const HWND h = editor->hwnd;
  EXPECT_EQ(wb::window_text(h), "Contabilidad del Depósito");
  EXPECT_FALSE(IsWindowEnabled(window_));
  click(DEP_HOT::kLines);
  EXPECT_EQ(form_->lines_editor(), editor);
  EXPECT_EQ(work_column(*editor, "CUENTA_CON"), (std::vector<std::string>{"20102", ""}));
  EXPECT_EQ(work_column(*editor, "CREDITO"), (std::vector<std::string>{"153000", "0"}));
  type_in_line(*editor, 2, "CUENTA_CON", "10101");
  type_in_line(*editor, 2, "DEBITO", "1000");
  type_in_line(*editor, 3, "CUENTA_CON", "99");
  EXPECT_EQ(said(), std::vector<std::string>{masters::kUnknownAccount});
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(h, IDOK)));
  ASSERT_TRUE(pump_until([&] { return !IsWindow(h); }));
  drain();
  EXPECT_TRUE(IsWindowEnabled(window_));
  ASSERT_EQ(form_->lines().size(), 2u);
  EXPECT_EQ(xb::alltrim(form_->lines()[1].cuenta_con), "10101");
  EXPECT_EQ(form_->lines()[1].debito, 1000);
  EXPECT_FALSE(form_->lines()[1].descrip.empty());
}

// 202 opens the split editor in the reservation currency after the one-row rule; its picker adds
// a second room line with its reservation's total and refuses one already there; an amount typed
// and a row deleted change what is left to split; closing hands the rows back, and the one line
// the picker added is shown in the deposit window as if chosen there.
TEST_F(DepositWindowTest, SplitEditorDistributesTheDeposit) {
  ASSERT_NE(open(), nullptr);
  choose(DEP_HOT::kConceptCombo, "Depósito de reservación en caja");  // dollars, the reservations' own
  form_->xRecNo = 1;  // R-1001, 300.00
  SendMessageA(window_, deposits::kMsgRoomLineChosen, 1, 0);
  drain();
  type(DEP_HOT::kAmount, "1,000.00");
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(DEP_HOT::kSplit, BN_CLICKED), LPARAM(item(DEP_HOT::kSplit)));
  drain();
  deposits::DEP_HOT3* split = form_->split_editor();
  ASSERT_NE(split, nullptr);
  const HWND h = split->hwnd;
  const auto shown = [&](int id) { return xb::alltrim(text_of(h, id)); };
  EXPECT_EQ(wb::window_text(h), "Distribución en Reservaciones");
  EXPECT_FALSE(IsWindowEnabled(window_));
  EXPECT_EQ(shown(deposits::DEP_HOT3::kAmount), "1,000.00");
  EXPECT_EQ(shown(deposits::DEP_HOT3::kUnsplit), "0.00") << "one row takes the whole deposit";
  EXPECT_EQ(shown(deposits::DEP_HOT3::kSymbol), "$");
  EXPECT_EQ(work_column(*split, "COD_RES"), (std::vector<std::string>{"R-1001", ""}));

  const auto pick = [&](std::uint32_t row, std::uint32_t picker_row) {
    split->work().go_to(row);
    split->grid().show_current_first();
    split->grid().set_cell_column(split->position_of("COD_RES"));
    SendMessageA(split->grid().hWnd(), WM_KEYDOWN, VK_RETURN, 1);
    drain();
    deposits::RoomLinePicker* picker = split->room_picker();
    ASSERT_NE(picker, nullptr);
    const HWND p = picker->hwnd;
    EXPECT_EQ(shown_rows(picker->grid().hWnd()),
              (std::vector<std::pair<std::string, std::uint32_t>>{{"Mora Ana", 1}, {"Vargas Luis", 2}}));
    picker->grid().GOTOP();
    if (picker_row > 1) picker->grid().SKIP(int(picker_row) - 1);
    SendMessageA(GetDlgItem(p, masters::kSelectButton), BM_CLICK, 0, 0);
    ASSERT_TRUE(pump_until([&] { return !IsWindow(p); }));
    drain();
  };
  pick(2, 2);
  EXPECT_EQ(work_column(*split, "COD_RES"), (std::vector<std::string>{"R-1001", "R-1002", ""}));
  EXPECT_EQ(work_column(*split, "MONTO"), (std::vector<std::string>{"1000", "500", "0"})) << "the reservation's total";
  EXPECT_EQ(shown(deposits::DEP_HOT3::kUnsplit), "-500.00");
  EXPECT_TRUE(said().empty());
  pick(3, 1);
  EXPECT_EQ(said(), std::vector<std::string>{deposits::kGuestIncluded});
  EXPECT_EQ(work_column(*split, "COD_RES"), (std::vector<std::string>{"R-1001", "R-1002", ""}));

  split->work().go_to(2);
  split->grid().show_current_first();
  masters_test::type_in_cell(split->grid(), split->editcell(), split->position_of("MONTO"), "250");
  drain();
  EXPECT_EQ(shown(deposits::DEP_HOT3::kUnsplit), "-250.00");
  key_on_line(*split, 1, VK_DELETE);
  EXPECT_EQ(shown(deposits::DEP_HOT3::kUnsplit), "750.00");

  SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(h, IDOK)));
  ASSERT_TRUE(pump_until([&] { return !IsWindow(h); }));
  drain();
  EXPECT_TRUE(IsWindowEnabled(window_));
  ASSERT_EQ(form_->split().size(), 1u);
  EXPECT_EQ(xb::alltrim(form_->split()[0].cod_res), "R-1002");
  EXPECT_EQ(form_->split()[0].monto, 250);
  EXPECT_EQ(text(DEP_HOT::kReservation), "R-1002");
  EXPECT_EQ(text(DEP_HOT::kSurname), "Vargas");
}

// The window on a filled deposit, written as a picture to look at after a run.
TEST_F(DepositWindowTest, PictureOfTheWindow) {
  ASSERT_NE(open(), nullptr);
  fill();
  write_picture(window_, "DEP_HOT");
}

}  // namespace
