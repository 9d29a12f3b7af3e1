// The count windows of a front-desk box as windows: the three grids of currencies, the counted
// amount typed in its cell with the difference following, button 1 recording the count, the
// question before the count and closing, and a picture of each.

#include "app/cashboxes/box_count_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "app/cashboxes/cash_box_windows.h"
#include "core/data/cash_box.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "core/winbridge/handles.h"
#include "tests/app/cashboxes/box_count_fixture.h"
#include "tests/app/masters/cell_typing.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"

namespace {

using cashbox_test::kCompany;
using cashboxes::BoxCountWindow;
using cashboxes::BoxKind;

using Rows = std::vector<std::vector<std::string>>;

// Gives each test the same start: box "01" opened at 08:00:00, one cash payment of 130 an hour
// later as its expected amount, and the login bound to that box.
class BoxCountWindowsTest : public cashbox_test::BoxCountFixture {
 protected:
  void SetUp() override {
    BoxCountFixture::SetUp();
    session_ = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
    ASSERT_TRUE(session_);
    add_folio_line("01", "EF", xb::make_date(2026, 12, 10), "09:00:00", "01", 0, 130);
    XH_CAJAS = OpenCashBox{"Recepción", "Ana Cajera", 1, "01", "", "", 2};
  }
  // A grid's rows as it shows them: symbol, description, amount.
  static Rows shown(ui::WBLISTBOX& grid) { return cashbox_test::grid_rows(grid.hWnd()); }
  // Moves the focus to the button before sending the command, as a real click does, so that a
  // field being edited loses the focus first. SendMessageA returns after the window has handled
  // the command.
  static void click(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    SetFocus(button);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
  }
  // The counted amount of the grid's row typed into its amount cell.
  static void type_counted(BoxCountWindow& w, int row, const std::string& text) {
    // Rows count from 1: the cursor goes to the top and then down row - 1 times, so row 1 needs no
    // step.
    w.counted().GOTOP();
    for (int i = 1; i < row; ++i) w.counted().DOWN();
    masters_test::type_in_cell(w.counted(), w.editcell(), BoxCountWindow::kAmountColumn, text);
    drain();
  }

  // Empty until SetUp has opened the box; a test that builds a fresh box has to fill it again.
  std::optional<cashboxes::CountSession> session_;
};

// The first half checks how the count window and the window it was opened from depend on each
// other; the second opens the count directly, to have its object at hand, and records a typed
// amount.
TEST_F(BoxCountWindowsTest, InterimCountShowsTheGridsAndRecordsTheTypedCount) {
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  // Button 205 of the front-desk window opens it and disables that window meanwhile.
  cashboxes::CashBoxWindow* boxes = cashboxes::open_HCAJAS2(kCompany, ini_);
  ASSERT_NE(boxes, nullptr);
  drain();
  SendMessageA(boxes->hwnd, WM_COMMAND, MAKEWPARAM(cashboxes::CashBoxWindow::kCount, BN_CLICKED),
               LPARAM(GetDlgItem(boxes->hwnd, cashboxes::CashBoxWindow::kCount)));
  // The command gives back no pointer, so the window is looked for by its title while messages are
  // pumped.
  ASSERT_TRUE(pump_until([] { return testsupport::find_shown_window("Arqueo de Caja") != nullptr; }));
  EXPECT_FALSE(IsWindowEnabled(boxes->hwnd));
  // Destroyed without pressing the record button, so nothing is written and the second half starts
  // from the same data.
  DestroyWindow(testsupport::find_shown_window("Arqueo de Caja"));
  drain();
  EXPECT_TRUE(IsWindowEnabled(boxes->hwnd)) << "enabled again when the count closes";

  BoxCountWindow* w = cashboxes::open_HCAJAS5(boxes->hwnd, kCompany, "01");
  ASSERT_NE(w, nullptr);
  drain();
  // The handle is kept apart because the window closes after recording; from then on w must not be
  // used, while IsWindow can still be asked about the handle.
  HWND window = w->hwnd;
  EXPECT_EQ(shown(w->counted()), (Rows{{"¢", "Colones", "0.00"}, {"$", "Dólares", "0.00"}}));
  EXPECT_EQ(shown(w->expected()), (Rows{{"¢", "Colones", "130.00"}, {"$", "Dólares", "0.00"}}));
  // The difference is counted minus expected: with nothing typed yet it is 0 - 130 = -130.00.
  EXPECT_EQ(shown(w->difference()), (Rows{{"¢", "Colones", "-130.00"}, {"$", "Dólares", "0.00"}}));
  EXPECT_EQ(wb::window_text(GetDlgItem(window, BoxCountWindow::kStartDate)), xb::dtoc(XDATE(true)));

  type_counted(*w, 1, "100");
  EXPECT_EQ(shown(w->counted())[0], (std::vector<std::string>{"¢", "Colones", "100.00"}));
  // The difference follows the typed amount before anything is recorded: 100 - 130 = -30.00.
  EXPECT_EQ(shown(w->difference())[0], (std::vector<std::string>{"¢", "Colones", "-30.00"}));
  EXPECT_EQ(w->counted().current_record(), 2u) << "the cursor moves one row down";
  picture(window, "HCAJAS5");

  click(window, BoxCountWindow::kRecord);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(window); }));
  data::workspace().close_all();
  EXPECT_EQ(testsupport::table_rows("DET_HCA4", {"MONEDA", "MONTO"}),
            (std::vector<testsupport::Row>{{"01", "100"}, {"02", "0"}}));
  // Row 0 is the payment added in SetUp, so the adjustment is row 1.
  EXPECT_EQ(testsupport::table_rows("DET_FOL", {"COD_TRANS", "CAJA", "DEBITO", "COMENTA"})[1],
            (testsupport::Row{"FAL", "01", "30", "Ajuste por faltante en caja"}));
  EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A") << "an interim count closes nothing";
  EXPECT_EQ(GET_CAJA_ABIERTA(), "01");
}

// Covers the two refusals in turn, first the date and then, with the date put right, the time. The
// window has to stay open after both so that the period can be corrected.
TEST_F(BoxCountWindowsTest, InterimCountRefusesAStartBeforeTheOpeningAndStaysOpen) {
  BoxCountWindow* w = cashboxes::open_HCAJAS5(nullptr, kCompany, "01");
  ASSERT_NE(w, nullptr);
  drain();
  // Enter in the period's fields moves on to the next one, from the last to the counted grid.
  const int fields[] = {BoxCountWindow::kStartDate, BoxCountWindow::kStartTime, BoxCountWindow::kEndDate,
                        BoxCountWindow::kEndTime};
  // A dialog reports Enter as IDOK, which is sent here directly. The expected target is id + 1, so
  // the four field identifiers must stay consecutive and in this order; after the end time the
  // focus goes to the counted grid.
  for (int id : fields) {
    SCOPED_TRACE(id);
    SetFocus(GetDlgItem(w->hwnd, id));
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(GetFocus(), id == BoxCountWindow::kEndTime ? w->counted().hWnd() : GetDlgItem(w->hwnd, id + 1));
  }
  EXPECT_TRUE(testsupport::table_rows("DET_HCA3", {"CAJA"}).empty()) << "Enter in a field records nothing";
  SetDlgItemTextA(w->hwnd, BoxCountWindow::kStartDate, xb::dtoc(xb::make_date(2026, 12, 9)).c_str());
  click(w->hwnd, BoxCountWindow::kRecord);
  EXPECT_EQ(last_message().text, cashboxes::kStartDateTooEarly);
  // The date now equals the opening day, which makes the time decisive: 07:59:59 is one second too
  // early.
  SetDlgItemTextA(w->hwnd, BoxCountWindow::kStartDate, xb::dtoc(xb::make_date(2026, 12, 10)).c_str());
  SetDlgItemTextA(w->hwnd, BoxCountWindow::kStartTime, "07:59:59");
  click(w->hwnd, BoxCountWindow::kRecord);
  EXPECT_EQ(last_message().text, cashboxes::kStartTimeTooEarly);
  EXPECT_TRUE(IsWindow(w->hwnd));
  data::workspace().close_all();
  EXPECT_TRUE(testsupport::table_rows("DET_HCA3", {"CAJA"}).empty());
}

// Takes both answers to the question before closing. Cancel closes the box with the expected
// amounts and opens no window; OK opens the window, and the box stays open until the count is
// recorded.
TEST_F(BoxCountWindowsTest, CountAndClosingAsksFirstThenClosesTheBox) {
  struct Case {
    const char* name;
    int answer;             // to "¿Desea realizar arqueo de caja?"
    const char* counted;    // typed in the window when it opens
    std::vector<testsupport::Row> adjustments;  // COD_TRANS, CREDITO
    const char* recorded;   // DET_HCA2.MONTO of the colones
  };
  const Case cases[] = {
      {"no count wanted", IDCANCEL, nullptr, {}, "130"},
      {"an overage counted", IDOK, "160", {{"SOB", "30"}}, "160"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses the box prepared in SetUp and closes it, so the second has to build and
    // open a new one.
    if (c.answer == IDOK) {
      fresh_box();
      session_ = open_session_at(xb::make_date(2026, 12, 10), "08:00:00");
      ASSERT_TRUE(session_);
      add_folio_line("01", "EF", xb::make_date(2026, 12, 10), "09:00:00", "01", 0, 130);
      XH_CAJAS = OpenCashBox{"Recepción", "Ana Cajera", 1, "01", "", "", 2};
    }
    boxes_.clear();
    // Set before the window is opened, because the question is asked during the call to
    // open_HCAJAS4.
    box_answer_ = c.answer;
    // The message list goes on from case to case, unlike boxes_, which was just emptied; the
    // number so far is kept to show that one message was added.
    const std::size_t before = messages_.messages().size();
    BoxCountWindow* w = cashboxes::open_HCAJAS4(frame_.hwnd, kCompany, "01");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, cashboxes::kAskCount);
    EXPECT_EQ(boxes_[0].title, "Advertencia");
    if (c.answer == IDCANCEL) {
      // No window to return: the closing is already finished when the call comes back.
      EXPECT_EQ(w, nullptr);
      ASSERT_EQ(messages_.messages().size(), before + 1);
      EXPECT_EQ(last_message().text, "Fin de Proceso");
    } else {
      ASSERT_NE(w, nullptr);
      drain();
      HWND window = w->hwnd;
      picture(window, "HCAJAS4");
      type_counted(*w, 1, c.counted);
      EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "A") << "nothing is written before button 1";
      click(window, BoxCountWindow::kRecord);
      EXPECT_TRUE(pump_until([&] { return !IsWindow(window); }));
    }
    data::workspace().close_all();
    // Row 0 is the colones: the expected 130 when no count was wanted, the typed 160 otherwise.
    EXPECT_EQ(testsupport::table_rows("DET_HCA2", {"MONEDA", "MONTO"})[0], (testsupport::Row{"01", c.recorded}));
    std::vector<testsupport::Row> adjustments;
    // The payment of the fixture is also in DET_FOL and is left out; what remains is the
    // adjustment, 160 - 130 = 30 as a credit, or nothing.
    for (const auto& row : testsupport::table_rows("DET_FOL", {"COD_TRANS", "CREDITO"}))
      if (row[0] != "EF") adjustments.push_back(row);
    EXPECT_EQ(adjustments, c.adjustments);
    EXPECT_EQ(state_of(BoxKind::FrontDesk, "01"), "C");
    EXPECT_EQ(GET_CAJA_ABIERTA(), "????");
  }
}

}  // namespace
