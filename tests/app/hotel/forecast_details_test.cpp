// What the forecast's detail windows show, on the small hotel: the allotment of each agency of a
// day with its overuse and lapsed cut-offs, the agency's reservations, the guests in house, the
// blocked rooms with the stretches of their blocks, the calendar's day colours, and the
// availability by day over whole months with its report printed on "PDF".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hotel/forecast_details.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "tests/app/hotel/forecast_fixture.h"
#include "tests/core/print/print_frame.h"

namespace {

using forecast_test::dec;
using forecast_test::jan;

// A work table's rows, every field as text, in record order.
std::vector<std::string> rows_text(dbf::Table& t, const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip(1)) {
    std::string line;
    for (const std::string& f : fields) line += (line.empty() ? "" : " ") + testsupport::field_text(t, f);
    out.push_back(line);
  }
  return out;
}

class ForecastDetailsTest : public testing::Test {
 protected:
  void SetUp() override {
    hotel_ = std::make_unique<forecast_test::HotelFolder>();
    forecast_test::add_four_stays();
  }
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    hotel_.reset();
  }
  hotel::DetailDay day(int d, const char* type = "", bool cut_off = false) const {
    return {"DEMO", jan(d), type, "STD", cut_off, jan(5)};
  }
  std::unique_ptr<forecast_test::HotelFolder> hotel_;
};

// AG1 uses more than it holds: nothing available and the excess as a negative incongruence.
// AG2's cut-off date (the 4th) has passed: nothing available. AG3 has all its rooms.
TEST_F(ForecastDetailsTest, AllotmentByAgencyWithOveruseAndLapsedCutOff) {
  forecast_test::add_agency("AG1", "Viajes Uno");
  forecast_test::add_agency("AG2", "Viajes Dos");
  forecast_test::add_agency("AG3", "Viajes Tres");
  forecast_test::add_agency("AG4", "Sin allotment");
  forecast_test::add_allotment({"AG1", jan(6), 0, 1, 0, 0, 0, 1, 0, 0});
  forecast_test::add_allotment({"AG2", jan(6), 2, 3, 3, 0, 0, 0, 0, 0});
  forecast_test::add_allotment({"AG3", jan(6), 0, 4, 1, 0, 0, 3, 0, 0});
  forecast_test::add_stay({"R5", "SUI", jan(6), jan(7), 0, 2, 1, 90, 0, "AG1", 1, dec(20)});
  forecast_test::add_stay({"R7", "SUI", jan(5), jan(8), 1, 1, 0, 70, 0, "AG1", 1, jan(6)});
  forecast_test::add_stay({"R8", "DBL", jan(6), jan(9), 0, 2, 0, 60, 0, "AG2", 1, dec(20)});
  // Not counted: a night not taken from the allotment, and a guest leaving on the 6th.
  forecast_test::add_stay({"R9", "SUI", jan(6), jan(7), 0, 1, 0, 60, 0, "AG3", 0, dec(20)});
  forecast_test::add_stay({"RA", "SUI", jan(4), jan(6), 0, 1, 0, 60, 0, "AG3", 1, dec(20)});
  data::ScopedTable out(USE(nullptr, "TMP_AAL.DBF", "", false));
  const std::vector<std::string> fields = {"CODIGO", "ALLOTMENT", "USADO", "DISP", "INCON"};
  struct Case {
    const char* name;
    hotel::DetailDay day;
    std::vector<std::string> rows;
  } cases[] = {
      {"the day", day(6), {"AG1 1 2 0 -1", "AG2 3 1 0 0", "AG3 4 0 4 0"}},
      // R7 was typed on AG1's cut-off date itself, not before it.
      {"typed before the cut-off", day(6, "", true), {"AG1 1 1 0 0", "AG2 3 1 0 0", "AG3 4 0 4 0"}},
      {"the suites (slot 2)", day(6, "SUI"), {"AG1 1 2 0 -1", "AG2 0 0 0 0", "AG3 3 0 3 0"}},
      {"a day without allotment", day(7), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hotel::fill_agency_allotment(c.day, out->table());
    EXPECT_EQ(rows_text(out->table(), fields), c.rows);
  }
  data::ScopedTable reservations(USE(nullptr, "TMP_DALL.DBF", "", false));
  hotel::fill_agency_reservations(day(6), "AG1", reservations->table());
  EXPECT_EQ(rows_text(reservations->table(), {"RESERVA", "NOMBRE_C", "N_ADULT", "N_NINHO", "F_INICIO", "F_FINAL", "TARIFA"}),
            (std::vector<std::string>{"R5 Huesped R5 2 1 20270106 20270107 90", "R7 Huesped R7 1 0 20270105 20270108 70"}));
}

// On the 6th R1 and R3 are in house; R4 leaves that day. By type only the suite's guest.
TEST_F(ForecastDetailsTest, GuestsInHouseLeaveOutThoseLeavingThatDay) {
  forecast_test::add_agency("AG1", "Viajes Uno");
  testsupport::add_row("E_T_RES", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("NOR")},
                                   {"DESCRIP", xb::Value("Crédito")}});
  testsupport::add_row("DET_RES8", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value("R1")},
                                    {"COD_HAB", xb::Value("0001")}, {"ITEM_HAB", xb::Value("0001")},
                                    {"MONTO_PAGO", xb::Value(40)}});
  testsupport::add_row("DET_RES8", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value("R1")},
                                    {"COD_HAB", xb::Value("0001")}, {"ITEM_HAB", xb::Value("0001")},
                                    {"MONTO_PAGO", xb::Value(25.5)}});
  data::ScopedTable out(USE(nullptr, "PRO_HAB3.DBF", "", false));
  const std::vector<std::string> fields = {"COD_RES", "NOMBRE_C", "F_INICIO", "F_FINAL", "TIPO_PAGO",
                                           "PREPAGOS", "TIPO_ROM", "ADULTOS", "NINOS", "MONTO"};
  hotel::fill_in_house(day(6), out->table());
  EXPECT_EQ(rows_text(out->table(), fields),
            (std::vector<std::string>{"R1 Huesped R1 20270105 20270107 Crédito 65.5 Doble estándar con vista 2 0 100",
                                      "R3 Huesped R3 20270106 20270108 Crédito 0 Suite junior 1 1 80"}));
  hotel::fill_in_house(day(6, "SUI"), out->table());
  EXPECT_EQ(rows_text(out->table(), {"COD_RES"}), (std::vector<std::string>{"R3"}));
  // Before the current day the nights' own rates count.
  hotel::fill_in_house(day(4), out->table());
  EXPECT_EQ(rows_text(out->table(), {"COD_RES", "MONTO"}), (std::vector<std::string>{"R2 50"}));
}

// Room 101 is blocked from the 3rd to the 9th for one reason and from the 10th to the 12th for
// another; room 102 from the 4th to its last day, the 6th; room 103 is free.
TEST_F(ForecastDetailsTest, BlockedRoomsBySegment) {
  using testsupport::add_row;
  add_row("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("BLQ")}, {"BLOQUEADO", xb::Value(1)}});
  add_row("T_EST_HA", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("LIB")}, {"DISPONIBLE", xb::Value(1)}});
  for (const auto& [room, name] : {std::pair{"101", "Vista al mar"}, std::pair{"102", "Jardín"}})
    add_row("ROOMS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(room)}, {"DESCRIP", xb::Value(name)}});
  const auto room_day = [&](const char* room, int d, const char* status, const char* reason) {
    add_row("TAB_RESE", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(room)}, {"FECHA", xb::Value(jan(d))},
                         {"T_EST_HA", xb::Value(status)}, {"MOTIVO_BLO", xb::Value(reason)}});
  };
  for (int d = 1; d <= 14; ++d) {
    room_day("101", d, d >= 3 && d <= 12 ? "BLQ" : "LIB", d >= 3 && d <= 9 ? "Pintura" : d <= 12 && d >= 10 ? "Fuga" : "");
    room_day("103", d, "LIB", "");
  }
  for (int d = 1; d <= 6; ++d) room_day("102", d, d >= 4 ? "BLQ" : "LIB", d >= 4 ? "Cambio de piso" : "");
  data::ScopedTable out(USE(nullptr, "TMP_R_AM.DBF", "", false));
  const std::vector<std::string> fields = {"XCODIGO", "CODIGO", "DESCRIP", "FECHA", "T_EST_HA",
                                           "F_INICIAL", "F_FINAL", "MOTIVO"};
  struct Case {
    int day;
    std::vector<std::string> rows;
  } cases[] = {
      {5,
       {"101 101 Vista al mar 20270105 BLQ 20270103 20270109 Pintura",
        "101 Vista al mar 20270105 BLQ 20270110 20270112 Fuga",
        "102 102 Jardín 20270105 BLQ 20270104 20270106 Cambio de piso"}},
      {11, {"101 101 Vista al mar 20270111 BLQ 20270103 20270109 Pintura", "101 Vista al mar 20270111 BLQ 20270110 20270112 Fuga"}},
      {13, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    hotel::fill_blocked_rooms("DEMO", jan(c.day), out->table());
    EXPECT_EQ(rows_text(out->table(), fields), c.rows);
  }
}

TEST_F(ForecastDetailsTest, CalendarDayColours) {
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "TIPO_ROM", "", "DISPON", xb::Value(3)), 10);
  // The 7th is overbooked, with no room blocked.
  {
    data::ScopedTable st(USE(nullptr, "STAT_TIP", "STAT_TIP9"));
    ASSERT_TRUE(st->table().seek(xb::Value(xb::padr("DEMO", 15) + "STD " + "    " + xb::dtos(jan(7)))));
    const data::RecordLock lock(st);
    st->table().put("DISPON", xb::Value(-1));
  }
  struct Case {
    int day;
    COLORREF colour;
  } cases[] = {{5, hotel::kDayClear}, {6, hotel::kDayBlocked}, {7, hotel::kDayOverbooked}, {20, hotel::kDayClear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(hotel::blocked_day_colour("DEMO", "STD", jan(c.day)), c.colour);
  }
}

// Asked for the 3rd to the 4th, the whole month: each type's free rooms less blocked ones and,
// when asked, less the allotment rooms still free before a cut-off that has not passed.
TEST_F(ForecastDetailsTest, FreeByDayOverWholeMonths) {
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "CLASE", "STD", "LIBRE", xb::Value(5)), 30);
  forecast_test::add_allotment({"AG3", jan(2), 0, 2, 2, 0, 1, 0, 0, 0});  // cut-off passed
  forecast_test::add_allotment({"AG4", jan(8), 0, 3, 3, 0, 1, 0, 0, 0});
  data::ScopedTable out(USE(nullptr, "TMP_FREE.DBF", "TMP_FREE", false));
  for (const bool allotment : {false, true}) {
    SCOPED_TRACE(allotment);
    const hotel::FreeRange range = hotel::fill_free_by_day(day(3), jan(3), jan(4), allotment, out->table());
    EXPECT_EQ(range.first, jan(1));
    EXPECT_EQ(range.last, jan(31));
    EXPECT_EQ(out->table().record_count(), 20u) << "ten days of statistics, two types";
    std::map<std::string, double> free;
    dbf::Table& t = out->table();
    for (t.go_top(); !t.eof(); t.skip(1))
      free[xb::alltrim(t.get("TIPO_ROM").text_or("")) + xb::dtos(t.get("FECHA").date_or({}))] = t.get("LIBRE").number();
    EXPECT_EQ(free["DBL20270106"], 3) << "two blocked";
    EXPECT_EQ(free["DBL20270102"], 5) << "a lapsed cut-off takes nothing";
    EXPECT_EQ(free["DBL20270108"], allotment ? 3 : 5);
    EXPECT_EQ(free["SUI20270108"], 5) << "another slot";
  }
}

class ForecastDetailsPrintTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
    HWND frame = XAPPHANDLE;
    hotel_ = std::make_unique<forecast_test::HotelFolder>();
    XAPPHANDLE = frame;
  }
  void TearDown() override {
    data::workspace().close_all();
    hotel_.reset();
    printtest::FrameTest::TearDown();
  }
  std::unique_ptr<forecast_test::HotelFolder> hotel_;
};

TEST_F(ForecastDetailsPrintTest, AvailabilityReportPrintsTheWholeMonth) {
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "CLASE", "STD", "LIBRE", xb::Value(5)), 30);
  data::ScopedTable out(USE(nullptr, "TMP_FREE.DBF", "TMP_FREE", false));
  const hotel::DetailDay d{"DEMO", jan(10), "", "STD", false, jan(5)};
  const hotel::FreeRange range = hotel::fill_free_by_day(d, jan(10), jan(12), false, out->table());
  const std::string text = printtest::printed_text(
      [&](prn::PrinterFunction& p) { return hotel::print_free_by_day(p, "DEMO", range, out->table()); });
  SCOPED_TRACE(text);
  printtest::expect_in_order(text, {"Reporte de Disponibilidad x D", xb::dtoc(jan(1)) + " al " + xb::dtoc(jan(31)), "Enero del 2027", "Total",
                                    "29", "30", "31", "Doble est", "48", "Suite junior", "50"});
  // The day totals under the types: 5 + 5 on every day but the 6th (3 + 5).
  EXPECT_GE(printtest::count_of(text, "10"), 9u);
}

}  // namespace
