// The occupancy forecast computed on a small hotel: arrivals, departures and guests in house
// around the hotel's current day, revenue and house use, one day or ten, by type, the allotment
// modes with their cut-off and realisation, divisions by zero; the colour rule of its grid and
// its two settings in KORVANEL.INI.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/hotel/occupancy_forecast.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "tests/app/hotel/forecast_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using forecast_test::jan;
using forecast_test::dec;
using hotel::AllotmentMode;

class OccupancyForecastTest : public testing::Test {
 protected:
  void SetUp() override {
    hotel_ = std::make_unique<forecast_test::HotelFolder>();
    forecast_test::add_four_stays();
  }
  void TearDown() override {
    rows_.close();
    agencies_.close();
    averages_.close();
    data::workspace().close_all();
    data::reset_session_globals();
    hotel_.reset();
  }
  // Computes the forecast of class STD (unless told) and answers the rows' fields.
  forecast_test::ForecastRows compute(xb::Date from, xb::Date to, const std::vector<std::string>& fields,
                                      AllotmentMode mode = AllotmentMode::None, bool detailed = false,
                                      const char* klass = "STD") {
    if (!rows_) {
      rows_ = data::ScopedTable(USE(nullptr, "PRO_HAB.DBF", "PRO_HAB", false));
      agencies_ = data::ScopedTable(USE(nullptr, "PRO_H2.DBF", "PRO_H2", false));
      averages_ = data::ScopedTable(USE(nullptr, "PROME.DBF", "PROME", false));
    }
    hotel::ForecastRequest r{"DEMO", klass, from, to, detailed, mode};
    hotel::compute_forecast(r, hotel::read_forecast_settings("DEMO"),
                            {rows_->table(), agencies_->table(), averages_->table()});
    return forecast_test::rows_of(rows_->table(), fields);
  }
  std::map<std::string, std::string> day(const forecast_test::ForecastRows& rows, int d, const char* type = "") {
    const auto it = rows.find(xb::dtos(jan(d)) + " " + type);
    return it == rows.end() ? std::map<std::string, std::string>{} : it->second;
  }

  std::unique_ptr<forecast_test::HotelFolder> hotel_;
  data::ScopedTable rows_, agencies_, averages_;
};

TEST_F(OccupancyForecastTest, OneDayRangeGivesOneDayRow) {
  const auto rows = compute(jan(5), jan(5), {"DIA", "TOTAL"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(day(rows, 5).at("DIA"), "MARTES");
  EXPECT_EQ(day(rows, 5).at("TOTAL"), "2");
}

// Day by day around the current day (the 5th): who arrives, leaves and stays, with the revenue.
TEST_F(OccupancyForecastTest, NightsAroundTheCurrentDay) {
  const std::vector<std::string> fields = {"HOUSE", "LLEGAN", "SALEN", "TOTAL", "N_ADULT", "N_NINHO", "MONTO",
                                           "MONTO_MIN", "MONTO_MAX", "USO_CASA", "HU_CP", "N_USO_C", "ROOMS_SOLD",
                                           "BASE", "OCUPA", "LIBRES", "BLOQUEA", "OUTORDER", "DISPON"};
  const auto rows = compute(jan(1), jan(10), fields);
  ASSERT_EQ(rows.size(), 10u) << "one day row for every date";
  struct Case {
    const char* name;
    int day;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"a past arrival counts, priced at its night's historic rate", 3,
       {{"HOUSE", "0"}, {"LLEGAN", "1"}, {"TOTAL", "1"}, {"MONTO", "50"}, {"MONTO_MIN", "50"}}},
      {"a past night in house", 4, {{"HOUSE", "1"}, {"LLEGAN", "0"}, {"TOTAL", "1"}, {"MONTO", "50"}}},
      // R1 arrives today not yet in: an arrival, not in house; R4 is in: in house, not an
      // arrival; R2 left today: neither a departure nor in house.
      {"the current day", 5,
       {{"HOUSE", "1"}, {"LLEGAN", "1"}, {"SALEN", "0"}, {"TOTAL", "2"}, {"N_ADULT", "3"}, {"MONTO", "220"},
        {"MONTO_MIN", "100"}, {"MONTO_MAX", "120"}, {"BASE", "14"}, {"OCUPA", "14.29"}, {"LIBRES", "12"}}},
      // R4's last night is a departure without revenue; R3's house use moves neither the minimum
      // nor the maximum.
      {"a departure and a house use", 6,
       {{"HOUSE", "2"}, {"LLEGAN", "1"}, {"SALEN", "1"}, {"TOTAL", "2"}, {"MONTO", "180"}, {"MONTO_MIN", "100"},
        {"MONTO_MAX", "100"}, {"USO_CASA", "1"}, {"HU_CP", "1"}, {"N_USO_C", "2"}, {"ROOMS_SOLD", "1"},
        {"BLOQUEA", "2"}, {"OUTORDER", "1"}, {"LIBRES", "12"}, {"DISPON", "10"}}},
      {"only house use: no minimum left", 7,
       {{"HOUSE", "2"}, {"SALEN", "1"}, {"TOTAL", "1"}, {"MONTO", "80"}, {"MONTO_MIN", "0"}, {"MONTO_MAX", "0"}}},
      {"an empty day", 9, {{"TOTAL", "0"}, {"MONTO", "0"}, {"MONTO_MIN", "0"}, {"LIBRES", "14"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = day(rows, c.day);
    for (const auto& [field, value] : c.expected) EXPECT_EQ(got.at(field), value) << field;
  }
}

// Every share whose divisor is 0 is 0: the day of only house use per paying room, the empty day
// per guest, and a class without statistics.
TEST_F(OccupancyForecastTest, ZeroDivisorsGiveZero) {
  forecast_test::add_stay({"RV", "VAC", jan(5), jan(6), 0, 2, 0, 60});
  const std::vector<std::string> fields = {"MONTO_PR", "MONTO_PP", "OCUPA", "OTRA_BASE", "P_DISP", "P_DISP2",
                                           "OCUPA2", "PORC_SOLD", "TOTAL", "BASE", "MONTO"};
  {
    const auto rows = compute(jan(5), jan(9), fields);
    EXPECT_EQ(day(rows, 7).at("MONTO_PR"), "0") << "80 over no paying room";
    EXPECT_EQ(day(rows, 6).at("MONTO_PR"), "180") << "180 over one paying room";
    EXPECT_EQ(day(rows, 9).at("MONTO_PP"), "0");
  }
  const auto rows = compute(jan(5), jan(5), fields, AllotmentMode::Allotment, false, "VAC");
  const auto got = day(rows, 5);
  EXPECT_EQ(got.at("TOTAL"), "1");
  EXPECT_EQ(got.at("BASE"), "0");
  for (const char* f : {"OCUPA", "OTRA_BASE", "P_DISP", "P_DISP2", "OCUPA2", "PORC_SOLD"}) EXPECT_EQ(got.at(f), "0") << f;
  EXPECT_EQ(got.at("MONTO_PP"), "30");
}

// A class combined with another counts the other class's rooms still free: its types' rooms less
// what they have reserved (the other class's total row is not counted again).
TEST_F(OccupancyForecastTest, CombinedClassCountsTheOtherClassesFreeRooms) {
  ASSERT_EQ(testsupport::set_field_where("CLAS_ROM", "CODIGO", "VAC", "COMBINAR", xb::Value(1)), 1);
  ASSERT_EQ(testsupport::set_field_where("CLAS_ROM", "CODIGO", "VAC", "OTRA_CLASE", xb::Value("STD")), 1);
  // Three doubles reserved on every day, on the type rows and on the class's total rows.
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "TIPO_ROM", "DBL", "RESERVADO", xb::Value(3)), 10);
  ASSERT_EQ(testsupport::set_field_where("STAT_TIP", "TIPO_ROM", "", "RESERVADO", xb::Value(3)), 10);
  forecast_test::add_stay({"RV", "VAC", jan(5), jan(6), 0, 2, 0, 60});
  const auto rows = compute(jan(5), jan(5), {"TOTAL", "BASE", "OTRA_CLASE", "OTRA_BASE", "SUMATORIA", "LIBRES",
                                             "DISPON", "P_DISP", "PORC_SOLD"},
                            AllotmentMode::None, false, "VAC");
  const auto got = day(rows, 5);
  const std::map<std::string, std::string> expected = {
      {"TOTAL", "1"},      {"BASE", "0"},     {"OTRA_CLASE", "11"}, {"OTRA_BASE", "9.09"}, {"SUMATORIA", "10"},
      {"LIBRES", "10"},    {"DISPON", "10"},  {"P_DISP", "90.91"},  {"PORC_SOLD", "9.09"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(got.at(field), value) << field;
}

// The detailed forecast: under each day row one row per type, named by its short name (or its
// description), with its own rooms and nights.
TEST_F(OccupancyForecastTest, DetailedByTypeUnderEachDay) {
  const auto rows = compute(jan(6), jan(6), {"DIA", "TOTAL", "BASE", "BLOQUEA", "OUTORDER", "USO_CASA"},
                            AllotmentMode::None, true);
  ASSERT_EQ(rows.size(), 3u);
  struct Case {
    const char* type;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"", {{"DIA", "MIÉRCOLES"}, {"TOTAL", "2"}, {"BASE", "14"}, {"BLOQUEA", "2"}}},
      {"DBL", {{"DIA", "DOBLE"}, {"TOTAL", "1"}, {"BASE", "10"}, {"BLOQUEA", "2"}, {"OUTORDER", "1"}}},
      {"SUI", {{"DIA", "Suite juni"}, {"TOTAL", "1"}, {"BASE", "4"}, {"USO_CASA", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto got = day(rows, 6, c.type);
    for (const auto& [field, value] : c.expected) EXPECT_EQ(got.at(field), value) << field;
  }
}

// The allotment of a day by mode: with the cut-off the rows whose cut-off date has passed drop
// out; executed nights follow each agency's realisation; the agency breakdown counts the nights
// the allotment covers.
TEST_F(OccupancyForecastTest, AllotmentModesCutOffAndRealisation) {
  forecast_test::add_agency("AG1", "Viajes Uno");
  forecast_test::add_agency("AG2", "Viajes Dos");
  // AG1's cut-off date, the 4th, has passed; AG2's is the 6th itself.
  forecast_test::add_allotment({"AG1", jan(6), 2, 3, 3, 1, 0, 0, 0, 0});
  forecast_test::add_allotment({"AG2", jan(6), 0, 2, 0, 0, 0, 2, 0, 1});
  // AG2 produced 2 nights in December out of 4 allotted: 50 %; AG1 had no December allotment.
  forecast_test::add_allotment({"AG2", dec(10), 0, 4, 0, 0, 0, 4, 0, 0});
  testsupport::add_row("E_AGEN2", {{"NEGOCIO", xb::Value("DEMO")}, {"AGENCIA", xb::Value("AG2")},
                                   {"ANO", xb::Value("2026")}, {"MES", xb::Value("12")}, {"NOCHES", xb::Value(2)}});
  testsupport::put_setting("F_HOTEL", "DEMO", "PROM_ALLOT", xb::Value(1));
  // One of AG2's allotment nights on the 6th, and one night that leaves on the 6th.
  forecast_test::add_stay({"R5", "SUI", jan(6), jan(7), 0, 2, 0, 90, 0, "AG2", 1, dec(20)});
  forecast_test::add_stay({"R6", "SUI", jan(5), jan(6), 0, 1, 0, 90, 0, "AG2", 1, dec(20)});
  struct Case {
    const char* name;
    AllotmentMode mode;
    const char* allotment;
    const char* executed;
    const char* a_ocupa;
    std::vector<std::string> agencies;  // "agency allotment covered"
  } cases[] = {
      {"none", AllotmentMode::None, "0", "0", "0", {}},
      {"allotment", AllotmentMode::Allotment, "4", "1", "50", {"AG1 3 0", "AG2 2 1"}},
            // R6 was typed before AG2's cut-off and is not arriving on the 6th: a cut-off night, worth
      // AG2's realisation besides the 2 x 50 % of its rooms.
      {"with cut-off", AllotmentMode::CutOff, "1", "1.5", "28.57", {"AG2 2 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = day(compute(jan(6), jan(6), {"ALLOTMENT", "EJECUTADO", "A_OCUPA", "TOTAL"}, c.mode), 6);
    EXPECT_EQ(got.at("ALLOTMENT"), c.allotment);
    EXPECT_EQ(got.at("EJECUTADO"), c.executed);
    EXPECT_EQ(got.at("A_OCUPA"), c.a_ocupa);
    std::vector<std::string> agencies;
    dbf::Table& a = agencies_->table();
    for (a.go_top(); !a.eof(); a.skip(1))
      agencies.push_back(xb::alltrim(a.get("AGENCIA").text_or("")) + " " + testsupport::field_text(a, "ALLOTMENT") +
                         " " + testsupport::field_text(a, "RESERVADO"));
    EXPECT_EQ(agencies, c.agencies);
  }
  std::vector<std::string> averages;
  dbf::Table& p = averages_->table();
  for (p.go_top(); !p.eof(); p.skip(1))
    averages.push_back(xb::alltrim(p.get("AGENCIA").text_or("")) + " " + testsupport::field_text(p, "VALOR"));
  EXPECT_EQ(averages, (std::vector<std::string>{"AG2 50"})) << "kept for the last computation";
}

// The grid's colour rule, as a table of cells.
TEST_F(OccupancyForecastTest, ColourRuleByColumnLayoutAndMode) {
  struct Case {
    const char* name;
    hotel::ColourCell cell;
    int pair;
  } cases[] = {
      {"detailed day row, any column", {3, true, true, 0, false, AllotmentMode::None}, 2},
      {"detailed day row even without colours", {20, true, true, 0, true, AllotmentMode::None}, 2},
      {"detailed type row", {3, false, true, 0, false, AllotmentMode::None}, 1},
      {"no colours", {7, true, false, 0, true, AllotmentMode::None}, 1},
      {"occupancy", {7, true, false, 0, false, AllotmentMode::None}, 4},
      {"occupancy, layout 1", {7, true, false, 1, false, AllotmentMode::Allotment}, 4},
      {"HU/CP", {8, true, false, 0, false, AllotmentMode::None}, 5},
      {"rooms sold", {9, true, false, 0, false, AllotmentMode::Allotment}, 5},
      {"% sold", {10, true, false, 0, false, AllotmentMode::None}, 6},
      {"column 8 of layout 1", {8, true, false, 1, false, AllotmentMode::None}, 1},
      {"allotment", {11, true, false, 0, false, AllotmentMode::Allotment}, 4},
      {"%+A with the cut-off", {12, true, false, 0, false, AllotmentMode::CutOff}, 4},
      {"allotment, layout 1", {14, true, false, 1, false, AllotmentMode::Allotment}, 4},
      {"availability with allotment", {15, true, false, 0, false, AllotmentMode::Allotment}, 3},
      {"%D-A", {18, true, false, 0, false, AllotmentMode::CutOff}, 3},
      {"past the availability", {19, true, false, 0, false, AllotmentMode::Allotment}, 1},
      {"availability, layout 1", {21, true, false, 1, false, AllotmentMode::Allotment}, 3},
      {"availability without allotment", {13, true, false, 0, false, AllotmentMode::None}, 3},
      {"% availability without allotment", {14, true, false, 0, false, AllotmentMode::None}, 3},
      {"column 13 with allotment", {13, true, false, 0, false, AllotmentMode::Allotment}, 1},
      {"column 11 without allotment", {11, true, false, 0, false, AllotmentMode::None}, 1},
      {"availability without allotment, layout 1", {16, true, false, 1, false, AllotmentMode::None}, 3},
      {"the date", {1, true, false, 0, false, AllotmentMode::None}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hotel::forecast_colour(c.cell), c.pair);
  }
  const auto pairs = hotel::forecast_colour_pairs();
  ASSERT_EQ(pairs.size(), 6u);
  EXPECT_EQ(pairs[1].background, RGB(133, 194, 194));
  EXPECT_EQ(pairs[5].background, RGB(160, 200, 200));
  for (const auto& p : pairs) EXPECT_EQ(p.text, GetSysColor(COLOR_WINDOWTEXT));
}

// PRONOSTICO_DETALLADO and PRONOSTICO_RANGO of section HOTEL: read as written, the detail switch
// by its numeric value, a range other than "8" as 15.
TEST_F(OccupancyForecastTest, SettingsFileKeys) {
  testsupport::TempDir dir;
  // A file of its own for every case: the system keeps a settings file it read in memory for as
  // long as its time stamp says it is the same.
  int n = 0;
  const auto fresh = [&] { return (dir.path() / ("KORVANEL" + std::to_string(++n) + ".INI")).string(); };
  struct Case {
    const char* content;
    bool detailed;
    int range;
  } cases[] = {
      {"", false, 15},
      {"[HOTEL]\r\nPRONOSTICO_DETALLADO=1\r\nPRONOSTICO_RANGO=8\r\n", true, 8},
      {"[HOTEL]\r\nPRONOSTICO_DETALLADO=1.0\r\nPRONOSTICO_RANGO=15\r\n", true, 15},
      {"[HOTEL]\r\nPRONOSTICO_DETALLADO=0\r\nPRONOSTICO_RANGO=9\r\n", false, 15},
      {"[OTRA]\r\nPRONOSTICO_DETALLADO=1\r\n", false, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string file = fresh();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
    const hotel::ForecastIni ini = hotel::read_forecast_ini(file);
    EXPECT_EQ(ini.detailed, c.detailed);
    EXPECT_EQ(ini.range, c.range);
  }
  const std::string file = fresh();
  hotel::write_forecast_detailed(true, file);
  hotel::write_forecast_range(8, file);
  char value[16] = {};
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_DETALLADO", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "1");
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_RANGO", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "8");
  hotel::write_forecast_detailed(false, file);
  hotel::write_forecast_range(15, file);
  EXPECT_EQ(hotel::read_forecast_ini(file).detailed, false);
  EXPECT_EQ(hotel::read_forecast_ini(file).range, 15);
  GetPrivateProfileStringA("HOTEL", "PRONOSTICO_DETALLADO", "", value, sizeof value, file.c_str());
  EXPECT_STREQ(value, "0");
}

}  // namespace
