// The forecast's detail windows opened from the forecast's buttons, driven by messages: the
// agencies' allotment of the current day with an agency's reservations on a double click, the
// guests in house; each holds the forecast disabled while it is open.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/hotel/forecast_detail_windows.h"
#include "app/hotel/forecast_window.h"
#include "app/hotel/show_bloq.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "tests/app/hotel/forecast_fixture.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using forecast_test::dec;
using forecast_test::jan;

class ForecastDetailWindowsTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    hotel_ = std::make_unique<forecast_test::HotelFolder>();
    XAPPHANDLE = frame_.hwnd;
    forecast_test::add_four_stays();
    forecast_test::add_agency("AG1", "Viajes Uno");
    forecast_test::add_agency("AG2", "Viajes Dos");
    forecast_test::add_allotment({"AG1", jan(5), 0, 1, 1, 0, 0, 0, 0, 0});
    forecast_test::add_allotment({"AG2", jan(5), 0, 3, 3, 0, 0, 0, 0, 0});
    forecast_test::add_stay({"R5", "DBL", jan(5), jan(7), 0, 2, 0, 90, 0, "AG1", 1, dec(20)});
    forecast_test::add_stay({"R6", "DBL", jan(4), jan(6), 1, 1, 0, 70, 0, "AG1", 1, dec(20)});
    forecast_test::add_stay({"R7", "DBL", jan(5), jan(6), 0, 1, 0, 70, 0, "AG2", 1, dec(20)});
    ini_ = (hotel_->company().path() / "KORVANEL.INI").string();
    forecast_ = hotel::open_PRO_HAB(frame_.hwnd, "PRO_HAB", "DEMO", ini_);
    drain();
    ASSERT_NE(forecast_, nullptr);
  }
  void TearDown() override {
    ui::close_kept_windows();
    drain();
    data::workspace().close_all();
    hotel_.reset();
    uitest::FrameTest::TearDown();
  }
  static void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }
  void click(HWND w, int id) {
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, id)));
    drain();
  }
  static std::vector<std::string> first_cells(ui::KX_BROWSE& grid, dbf::Table& t, const char* field) {
    std::vector<std::string> out;
    for (int r = 0; r < grid.rows(); ++r) {
      const std::uint32_t rec = grid.navigator().row_recno(r);
      if (!rec) continue;
      t.go_to(rec);
      out.push_back(xb::alltrim(t.get(field).text_or("")));
    }
    return out;
  }

  std::unique_ptr<forecast_test::HotelFolder> hotel_;
  std::string ini_;
  hotel::PRO_HAB* forecast_ = nullptr;
};

TEST_F(ForecastDetailWindowsTest, AgenciesOfTheDayAndTheirReservations) {
  // The grid's first row is the current day, the 5th.
  click(forecast_->hwnd, hotel::PRO_HAB::kAgencies);
  auto* w = dynamic_cast<hotel::PRO_HAB2*>(forecast_->detail_window());
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowEnabled(forecast_->hwnd)) << "the forecast waits";
  EXPECT_EQ(first_cells(w->agencies(), w->agency_rows(), "CODIGO"), (std::vector<std::string>{"AG1", "AG2"}));
  dbf::Table& a = w->agency_rows();
  a.go_top();
  EXPECT_EQ(a.get("USADO").number(), 2);
  EXPECT_EQ(a.get("INCON").number(), -1) << "two nights on an allotment of one";
  EXPECT_FALSE(IsWindowVisible(w->reservations().hWnd())) << "no agency asked for yet";
  // A double click on AG1's row.
  const HWND list = w->agencies().hWnd();
  const int y = w->agencies().row_height() / 2;
  SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, y));
  drain();
  ASSERT_TRUE(IsWindowVisible(w->reservations().hWnd()));
  EXPECT_EQ(first_cells(w->reservations(), w->reservation_rows(), "RESERVA"), (std::vector<std::string>{"R5", "R6"}));
  // Down to AG2: the reservations go.
  SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(list, WM_KEYUP, VK_DOWN, 0);
  drain();
  EXPECT_FALSE(IsWindowVisible(w->reservations().hWnd()));
  click(w->hwnd, IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(forecast_->hwnd)) << "given back when the window closes";
}

TEST_F(ForecastDetailWindowsTest, GuestsInHouseOfTheDay) {
  click(forecast_->hwnd, hotel::PRO_HAB::kInHouse);
  auto* w = dynamic_cast<hotel::PRO_HAB3*>(forecast_->detail_window());
  ASSERT_NE(w, nullptr);
  // On the 5th: R1, R5 and R7 arrive, R4 and R6 are in; R2 leaves that day.
  std::vector<std::string> shown = first_cells(w->guests(), w->rows(), "COD_RES");
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"R1", "R4", "R5", "R6", "R7"}));
  EXPECT_FALSE(IsWindowEnabled(forecast_->hwnd));
  SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
  drain();
  EXPECT_TRUE(IsWindowEnabled(forecast_->hwnd));
}

// The blocked rooms of the 5th: room 101 blocked from the 3rd to the 9th for paint and to the
// 12th for a leak, room 102 from the 4th to its last day; the calendar shows January to March,
// the 6th (two rooms blocked) dark blue, the 7th (overbooked) red, the rest grey-green. A click
// on the 11th shows that day's rooms.
TEST_F(ForecastDetailWindowsTest, BlockedRoomsCalendarAndSegments) {
  using testsupport::add_row;
  add_row("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("BLQ")}, {"BLOQUEADO", xb::Value(1)}});
  add_row("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("LIB")}, {"DISPONIBLE", xb::Value(1)}});
  add_row("ROOMS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("101")}, {"DESCRIP", xb::Value("Vista al mar")}});
  for (int d = 1; d <= 14; ++d) {
    add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("101")}, {"FECHA", xb::Value(jan(d))},
                         {"T_EST_HA", xb::Value(d >= 3 && d <= 12 ? "BLQ" : "LIB")},
                         {"MOTIVO_BLO", xb::Value(d >= 3 && d <= 9 ? "Pintura" : d >= 10 && d <= 12 ? "Fuga" : "")}});
  }
  for (int d = 1; d <= 6; ++d)
    add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("102")}, {"FECHA", xb::Value(jan(d))},
                         {"T_EST_HA", xb::Value(d >= 4 ? "BLQ" : "LIB")}, {"MOTIVO_BLO", xb::Value("Piso")}});
  {
    data::ScopedTable st(USE(nullptr, "STAT_TIP", "STAT_TIP9"));
    ASSERT_TRUE(st->table().seek(xb::Value(xb::padr("DEMO", 15) + "STD " + "    " + xb::dtos(jan(7)))));
    const data::RecordLock lock(st);
    st->table().put("DISPON", xb::Value(-1));
  }
  click(forecast_->hwnd, hotel::PRO_HAB::kBlockedRooms);
  auto* w = dynamic_cast<hotel::SHOW_BLOQ*>(forecast_->detail_window());
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowEnabled(forecast_->hwnd));
  EXPECT_EQ(w->oDate, jan(5)) << "the forecast's current row";
  EXPECT_EQ(w->oDateI[2], xb::make_date(2027, 3, 1));
  // The three months' legends.
  for (const auto& [id, legend] : {std::pair{int(ui::kLegend), "Enero  2027"}, std::pair{int(ui::kLegend2), "Febrero  2027"},
                                   std::pair{int(ui::kLegend3), "Marzo  2027"}}) {
    HWND h = GetDlgItem(w->hwnd, id);
    if (!h) h = GetDlgItem(w->hwnd, int(std::int16_t(id)));
    ASSERT_NE(h, nullptr) << id;
    char text[32] = {};
    GetWindowTextA(h, text, sizeof text);
    EXPECT_STREQ(text, legend) << id;
  }
  // January 2027 starts on a Friday: day d stands in cell 10000 + d + 5.
  const auto cell = [](int d) { return 10000 + d + 5; };
  struct Case {
    int day;
    COLORREF background;
  } cases[] = {{5, hotel::kDayClear}, {6, hotel::kDayBlocked}, {7, hotel::kDayOverbooked}, {31, hotel::kDayClear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(w->cell_colour(cell(c.day)), c.background);
    // What the cell is painted with: the window's answer to the cell's colour message.
    const HWND h = GetDlgItem(w->hwnd, cell(c.day));
    const HDC dc = GetDC(h);
    SendMessageA(w->hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
    EXPECT_EQ(GetBkColor(dc), c.background);
    EXPECT_EQ(GetTextColor(dc), hotel::kDayText);
    ReleaseDC(h, dc);
  }
  EXPECT_FALSE(w->cell_colour(10001)) << "a cell before the 1st shows no day";
  // Another class: its own statistics (none) colour the days.
  const HWND classes = GetDlgItem(w->hwnd, hotel::SHOW_BLOQ::kClass);
  SendMessageA(classes, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("Vacía"));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(hotel::SHOW_BLOQ::kClass, CBN_SELCHANGE), reinterpret_cast<LPARAM>(classes));
  drain();
  EXPECT_EQ(w->cell_colour(cell(6)), hotel::kDayClear);
  SendMessageA(classes, CB_SETCURSEL, 0, 0);
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(hotel::SHOW_BLOQ::kClass, CBN_SELCHANGE), reinterpret_cast<LPARAM>(classes));
  drain();
  EXPECT_EQ(w->cell_colour(cell(6)), hotel::kDayBlocked);
  const auto segments = [&] {
    std::vector<std::string> out;
    dbf::Table& t = w->rows();
    for (t.go_top(); !t.eof(); t.skip(1))
      out.push_back(xb::alltrim(t.get("XCODIGO").text_or("")) + "|" + xb::dtoc(t.get("F_INICIAL").date_or({})) + "-" +
                    xb::dtoc(t.get("F_FINAL").date_or({})) + "|" + xb::alltrim(t.get("MOTIVO").text_or("")));
    return out;
  };
  const auto span = [](int from, int to) { return xb::dtoc(jan(from)) + "-" + xb::dtoc(jan(to)); };
  EXPECT_EQ(segments(), (std::vector<std::string>{"101|" + span(3, 9) + "|Pintura", "|" + span(10, 12) + "|Fuga",
                                                  "102|" + span(4, 6) + "|Piso"}));
  // A click on the 11th.
  RECT r{};
  GetWindowRect(GetDlgItem(w->hwnd, cell(11)), &r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(w->hwnd, &centre);
  SendMessageA(w->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
  drain();
  EXPECT_EQ(w->oDate, jan(11));
  EXPECT_EQ(segments(), (std::vector<std::string>{"101|" + span(3, 9) + "|Pintura", "|" + span(10, 12) + "|Fuga"}));
  // A month on: February to April, the 11th of February chosen, no row of statistics there.
  click(w->hwnd, 1003);
  EXPECT_EQ(w->oDateI[0], xb::make_date(2027, 2, 1));
  // February 2027 starts on a Monday: the 6th stands in cell 10007.
  EXPECT_EQ(w->cell_colour(10007), hotel::kDayClear);
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 900, 700, SWP_SHOWWINDOW);
  click(w->hwnd, 1002);
  drain();
  ASSERT_TRUE(forecast_test::save_picture(w->hwnd, "blocked_rooms"));
  SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
  drain();
  EXPECT_TRUE(IsWindowEnabled(forecast_->hwnd));
}

}  // namespace
