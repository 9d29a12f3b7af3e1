// The sales-point registers' window as a window: its boxes and, after a double click, the box's
// sessions; the box dialog with its refusal and its fields; a box deleted with its sessions; a
// session added by hand; and the session's period handed to each report button.

#include "app/cashboxes/register_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/data/date_time.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/app/cashboxes/report_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using cashbox_test::kCompany;
using cashboxes::BoxKind;
using cashboxes::V_CAJA2;
using Rows = std::vector<std::vector<std::string>>;

class RegisterWindowsTest : public cashbox_test::CashBoxTest {
 protected:
  std::vector<std::string> tables() const override {
    // The box tables and those of the reports its buttons open.
    std::vector<std::string> t = cashbox_test::report_tables();
    for (const char* name : {"BODEGAS", "CLIENTES", "ENC_PREC"}) t.push_back(name);
    return t;
  }
  void SetUp() override {
    CashBoxTest::SetUp();
    first_ = add_box(BoxKind::SalesPoint, "01", "Restaurante");
    second_ = add_box(BoxKind::SalesPoint, "02", "Bar");
    add_session("01", xb::make_date(2026, 12, 1), "08:00:00", xb::make_date(2026, 12, 1), "22:00:00");
    add_session("01", xb::make_date(2026, 12, 2), "08:00:00", {}, "");
    add_session("02", xb::make_date(2026, 12, 2), "09:00:00", {}, "");
    testsupport::add_row("BODEGAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("B1")},
                                     {"DESCRIP", xb::Value("Bodega Cocina")}});
  }
  static void add_session(const std::string& box, xb::Date start, const std::string& start_time, xb::Date end,
                          const std::string& end_time) {
    testsupport::add_row("DET_VCAJ", {{"NEGOCIO", xb::Value(kCompany)}, {"CAJA", xb::Value(box)},
                                      {"FECHA_INI", xb::Value(start)}, {"HORA_INI", xb::Value(start_time)},
                                      {"FECHA_FIN", xb::Value(end)}, {"HORA_FIN", xb::Value(end_time)}});
  }
  V_CAJA2* open() {
    V_CAJA2* w = cashboxes::open_V_CAJA2(kCompany);
    EXPECT_NE(w, nullptr);
    drain();
    return w;
  }
  // The double click on the box at `recno`, as the grid reports it.
  static void double_click(V_CAJA2& w, std::uint32_t recno) {
    w.rows().go_to(recno);
    w.grid().show_current();
    w.grid().Double_Block(recno, 1);
    drain();
  }
  // Runs `action`, which shows the dialog `caption`; `fill` fills it before each "Aceptar" up to
  // `tries` times (it stays open after a refusal), then it is cancelled.
  static bool through_dialog(const char* caption, const std::function<void()>& action,
                             const std::function<void(HWND, int)>& fill, int tries = 1) {
    bool shown = false;
    int sent = 0;
    testsupport::ModalScript script([&] {
      // A dialog of this thread: a button of the window may carry the same text.
      HWND h = FindWindowA("#32770", caption);
      if (!h || !IsWindowVisible(h) || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return false;
      shown = true;
      if (sent == tries) {
        SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      fill(h, sent++);
      SendMessageA(h, WM_COMMAND, IDOK, 0);
      return !IsWindow(h);
    });
    action();
    return shown;
  }

  std::uint32_t first_ = 0, second_ = 0;
};

TEST_F(RegisterWindowsTest, DoubleClickedBoxShowsItsSessionsUntilTheListMoves) {
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
  V_CAJA2* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(cashbox_test::grid_rows(w->grid().hWnd()), (Rows{{"01", "Restaurante"}, {"02", "Bar"}}));
  HWND sessions = w->sessions().hWnd();
  EXPECT_FALSE(IsWindowEnabled(sessions));
  EXPECT_FALSE(IsWindowVisible(sessions));

  double_click(*w, first_);
  EXPECT_TRUE(IsWindowEnabled(sessions));
  EXPECT_TRUE(IsWindowVisible(sessions));
  const Rows shown = cashbox_test::grid_rows(sessions);
  ASSERT_EQ(shown.size(), 2u) << "only the box's own sessions";
  EXPECT_EQ(shown[0][1], "08:00:00");
  picture(w->hwnd, "V_CAJA2");

  // Another box in the list: the sessions go again.
  w->grid().DOWN();
  drain();
  EXPECT_FALSE(w->sessions_shown());
  EXPECT_FALSE(IsWindowEnabled(sessions));
  EXPECT_FALSE(IsWindowVisible(sessions));
}

TEST_F(RegisterWindowsTest, ReportButtonsGetTheChosenSessionsPeriod) {
  std::vector<std::pair<int, cashboxes::SessionRange>> opened;
  auto record = [&](int button) {
    return [&opened, button](HWND, const cashboxes::SessionRange& r) { opened.push_back({button, r}); };
  };
  cashboxes::SessionReports& reports = cashboxes::session_reports();
  const cashboxes::SessionReports saved = reports;
  reports = {record(V_CAJA2::kClosingReport), record(V_CAJA2::kTaxReport), record(V_CAJA2::kInvoiceList),
             record(V_CAJA2::kDiscountList)};
  V_CAJA2* w = open();
  ASSERT_NE(w, nullptr);
  // No session chosen.
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(V_CAJA2::kTaxReport, BN_CLICKED),
               LPARAM(GetDlgItem(w->hwnd, V_CAJA2::kTaxReport)));
  EXPECT_EQ(last_message().text, "Falta marcar el Cierre de Caja");
  EXPECT_EQ(last_message().title, " Error");
  EXPECT_TRUE(opened.empty());

  struct Case {
    const char* name;
    int button;
    int row;  // of the box's sessions, from 1: the open one first (the list is by end date)
    int start_day;
    xb::Date end_date;
    const char* end_time;
  } const cases[] = {
      {"closing report of a closed session", V_CAJA2::kClosingReport, 2, 1, xb::make_date(2026, 12, 1), "22:00:00"},
      {"tax report of an open session: up to today", V_CAJA2::kTaxReport, 1, 2, XDATE(), "23:59:59"},
      {"invoice list", V_CAJA2::kInvoiceList, 2, 1, xb::make_date(2026, 12, 1), "22:00:00"},
      {"invoices with discounts", V_CAJA2::kDiscountList, 1, 2, XDATE(), "23:59:59"},
  };
  double_click(*w, first_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    w->sessions().GOTOP();
    for (int i = 1; i < c.row; ++i) w->sessions().DOWN();
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), LPARAM(GetDlgItem(w->hwnd, c.button)));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, c.button);
    const cashboxes::SessionRange& r = opened[0].second;
    EXPECT_EQ(r.box, "01");
    EXPECT_EQ(r.start_date, xb::make_date(2026, 12, c.start_day));
    EXPECT_EQ(r.start_time, "08:00:00");
    EXPECT_EQ(r.end_date, c.end_date);
    EXPECT_EQ(r.end_time, c.end_time);
    EXPECT_EQ(r.session, w->sessions().current_record());
  }
  reports = saved;
}

// As built, the buttons open the tax report and the invoice lists over the chosen session.
TEST_F(RegisterWindowsTest, ReportButtonsOpenTheSessionsLists) {
  V_CAJA2* w = open();
  ASSERT_NE(w, nullptr);
  double_click(*w, first_);
  w->sessions().GOTOP();
  w->sessions().DOWN();  // the closed session
  const std::pair<int, const char*> cases[] = {{V_CAJA2::kTaxReport, "Reporte Impuestos Restaurante"},
                                               {V_CAJA2::kInvoiceList, "Lista de Facturas"},
                                               {V_CAJA2::kDiscountList, "Facturas con Descuentos"}};
  for (const auto& [button, caption] : cases) {
    SCOPED_TRACE(caption);
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(w->hwnd, button)));
    // Shown with the session's period, which a session's report shows and keeps fixed.
    HWND report = nullptr;
    ASSERT_TRUE(testsupport::pump_until([&] {
      report = testsupport::find_shown_window(caption);
      return report && !IsWindowEnabled(GetDlgItem(report, 501));
    }));
    SendMessageA(report, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(report, IDCANCEL)));
    ASSERT_TRUE(testsupport::pump_until([&] { return !IsWindow(report); }));
  }
}

TEST_F(RegisterWindowsTest, BoxDialogRefusesATakenCodeThenWritesTheBox) {
  V_CAJA2* w = open();
  ASSERT_NE(w, nullptr);
  const bool shown = through_dialog(
      "Caja de Punto de Venta", [&] { w->ADD_CAJA(); },
      [](HWND h, int attempt) {
        SetDlgItemTextA(h, V_CAJA2::kCode, attempt == 0 ? "01" : "03");
        SetDlgItemTextA(h, V_CAJA2::kDescription, "Terraza");
        testsupport::type_into(GetDlgItem(h, V_CAJA2::kPassword), "terra");
        SetDlgItemTextA(h, V_CAJA2::kFirstLabel, "Gracias por su visita");
        CheckRadioButton(h, V_CAJA2::kClosedState, V_CAJA2::kOpenState, V_CAJA2::kOpenState);
        SendDlgItemMessageA(h, 601, CB_SETCURSEL, 0, 0);
        CheckDlgButton(h, V_CAJA2::kFirstSwitch, BST_CHECKED);
        CheckDlgButton(h, V_CAJA2::kFirstSwitch + 8, BST_CHECKED);
        if (attempt == 1) dialog_picture(h, "AGR_VCAJA");
      },
      2);
  ASSERT_TRUE(shown);
  EXPECT_EQ(message_texts(), std::vector<std::string>{"Código de Caja ya definido..."});
  data::workspace().close_all();
  const auto rows = testsupport::table_rows(
      "VCAJAS", {"CODIGO", "DESCRIP", "ROTULO2", "ESTADO", "DEF_BODEGA", "POS", "LEE_CAMBIO", "REST_BOD", "PASSWORD"});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].end() - 1),
            (std::vector<std::string>{"03", "Terraza", "Gracias por su visita", "A", "B1", "1", "1", "0"}));
  EXPECT_EQ(rows[2].back(), xb::rtrim(cashbox_test::stored("TERRA"))) << "kept scrambled, never as typed";
  EXPECT_EQ(cashbox_test::grid_rows(w->grid().hWnd()).size(), 3u);
}

TEST_F(RegisterWindowsTest, DeletedBoxTakesItsSessionsAndASessionIsAddedByHand) {
  V_CAJA2* w = open();
  ASSERT_NE(w, nullptr);
  // A session added by hand to the bar's box starts at the server's date and time.
  double_click(*w, second_);
  ASSERT_TRUE(through_dialog("Cierre Manual de Caja", [&] { w->ADD_DETALLE(); }, [](HWND h, int) {
    EXPECT_EQ(wb::window_text(GetDlgItem(h, V_CAJA2::kBoxName)), "Bar");
    EXPECT_EQ(wb::window_text(GetDlgItem(h, V_CAJA2::kStartDate)), xb::dtoc(XDATE()));
    SetDlgItemTextA(h, V_CAJA2::kStartTime, "10:30:00");
  }));
  EXPECT_EQ(cashbox_test::grid_rows(w->sessions().hWnd()).size(), 2u);

  // The restaurant's box goes with its two sessions.
  w->rows().go_to(first_);
  w->grid().show_current();
  boxes_.clear();
  w->DEL_CAJA();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Desea borrar la Caja?");
  EXPECT_EQ(cashbox_test::grid_rows(w->grid().hWnd()), (Rows{{"02", "Bar"}}));
  data::workspace().close_all();
  std::vector<std::string> boxes_of_sessions;
  for (const auto& row : testsupport::table_rows("DET_VCAJ", {"CAJA", "HORA_INI"})) boxes_of_sessions.push_back(row[0] + " " + row[1]);
  EXPECT_EQ(boxes_of_sessions, (std::vector<std::string>{"02 09:00:00", "02 10:30:00"}));
}

}  // namespace
