// The room statistics and allotment counters on small tables: a reservation added and removed,
// spans of days, single counters, the derived figures, allotment questions, and two
// workstations changing the same class at once.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/hotel/room_statistics.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/file_signal.h"
#include "tests/support/table_rows.h"

namespace {

// Dates in these tests fall in January 2027, so a case can name a day by its number alone.
xb::Date jan(int day) { return xb::make_date(2027, 1, day); }

// The counters a reservation changes, in this order.
const std::vector<std::string> kCounters = {"LLEGAN", "SALEN", "RESERVADO", "LIBRE",
                                            "N_ADULT", "N_NINHO", "N_GRATIS", "ALTERA_1"};

// The fields of the type row (type "DBL") or the class-total row ("") of a day.
testsupport::Row row_of(const std::string& type, int day, const std::vector<std::string>& fields) {
  // The two key fields are read in front of the requested ones to find the row, and are cut off
  // again before it is returned.
  std::vector<std::string> keyed = {"TIPO_ROM", "FECHA"};
  keyed.insert(keyed.end(), fields.begin(), fields.end());
  for (testsupport::Row row : testsupport::table_rows("STAT_TIP", keyed)) {
    // Values come back trimmed, which is why the class-total row, stored with a blank TIPO_ROM, is
    // found with "".
    if (row[0] != type || row[1] != xb::dtos(jan(day))) continue;
    return testsupport::Row(row.begin() + 2, row.end());
  }
  // A day without a row gives an empty result, which fails against any expected list of counters
  // instead of passing as zeros.
  return {};
}

// Fixture with one class, one room type and one reservation, R1. A test first adds its own items
// or settings, then calls open_tables(), runs the routine under test on the shared table
// references, and compares counters read back through row_of() or all_counters().
class RoomStatisticsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"STAT_TIP", "T_ALLOT", "ENC_RES", "DET_RES1", "DET_RES2", "ENC_RACK",
                                 "TIPO_ROM", "E_T_RES", "F_HOTEL", "F_HOTEL3", "T_EST_HA", "DET_RES9", "AGENCIAS"});
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    messages_ = std::make_unique<data::MessageRecorder>();
    // Ten double rooms of class STD from 01/01 to 06/01, each day with its class-total row.
    for (int day = 1; day <= 6; ++day) {
      testsupport::add_row("STAT_TIP", {{"NEGOCIO", "DEMO"}, {"FECHA", jan(day)}, {"CLASE", "STD"},
                                        {"TIPO_ROM", "DBL"}, {"TOTAL", 10}, {"LIBRE", 10}});
      // The class-total row is told apart by a filled XCLASE and a blank TIPO_ROM. With a single
      // type in the class, its counters must equal those of the type row.
      testsupport::add_row("STAT_TIP", {{"NEGOCIO", "DEMO"}, {"FECHA", jan(day)}, {"CLASE", "STD"},
                                        {"XCLASE", "STD"}, {"TIPO_ROM", "    "}, {"TOTAL", 10}, {"LIBRE", 10}});
    }
    testsupport::add_row("ENC_RACK", {{"NEGOCIO", "DEMO"}, {"CODIGO", "RK1"}, {"CLASE", "STD"}});
    // ALLOTMENT 1 ties DBL to the first slot of a T_ALLOT row, the fields ending in 1 such as
    // TIPO_ROM1 and USO_ROM1.
    testsupport::add_row("TIPO_ROM", {{"NEGOCIO", "DEMO"}, {"CODIGO", "DBL"}, {"CLASE", "STD"}, {"ALLOTMENT", 1}});
    // C_STAT_TIP 2 makes spans of type NOR count in CLAS_2 as well; the span tests check that
    // column.
    testsupport::add_row("E_T_RES", {{"NEGOCIO", "DEMO"}, {"CODIGO", "NOR"}, {"C_STAT_TIP", 2}});
    testsupport::put_setting("F_HOTEL3", "DEMO", "TIPO_STAT", xb::Value(0));
    // Persons count from the hotel's current day; none set unless a test sets one.
    testsupport::put_setting("F_HOTEL", "DEMO", "CIERRE_DIA", xb::Value(xb::Date{}));
    // R1 reaches class STD through its rack RK1, and type DBL through its DET_RES1 line. Both are
    // needed to find the statistics rows to change.
    testsupport::add_row("ENC_RES", {{"NEGOCIO", "DEMO"}, {"CODIGO", "R1"}, {"COD_RACK", "RK1"}});
    testsupport::add_row("DET_RES1", {{"NEGOCIO", "DEMO"}, {"COD_RES", "R1"}, {"COD_HAB", "0001"}, {"TIPO_ROM", "DBL"}});
  }
  void TearDown() override {
    // The tables are closed while the folder object still exists, and the session globals set in
    // SetUp, XU_COMP among them, are reset so that the next test starts fresh.
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  // Call this after the test's rows have been added. The references are members because the
  // routines take many tables at once and some tests check where a table is left standing.
  void open_tables() {
    headers_ = USE(nullptr, "ENC_RES", "ENC_RES");
    items_ = USE(nullptr, "DET_RES2", "DET_RES2");
    // STAT_TIP4 orders the rows by company, class, room type and date, the key that set_day6
    // builds.
    statistics_ = USE(nullptr, "STAT_TIP", "STAT_TIP4");
    lines_ = USE(nullptr, "DET_RES1", "DET_RES1");
    settings3_ = USE(nullptr, "F_HOTEL3", "F_HOTEL3");
    racks_ = USE(nullptr, "ENC_RACK", "ENC_RACK");
    types_ = USE(nullptr, "TIPO_ROM", "TIPO_ROM");
    settings_ = USE(nullptr, "F_HOTEL", "F_HOTEL");
    reservation_types_ = USE(nullptr, "E_T_RES", "E_T_RES");
  }
  // The item's record number.
  std::uint32_t add_item(const char* item, xb::Date from, xb::Date to, int state = 0) {
    return testsupport::add_row("DET_RES2", {{"NEGOCIO", "DEMO"}, {"COD_RES", "R1"}, {"COD_HAB", "0001"},
                                      {"CODIGO", item}, {"F_INICIO", from}, {"F_FINAL", to}, {"ESTADO", state},
                                      {"N_ADULT", 2}, {"N_NINHO", 1}, {"N_GRATIS", 1}});
  }
  // A sign of 1 adds the whole reservation to the statistics and -1 takes it out again.
  void reservation(int sign) {
    STAT_RESERVA(nullptr, headers_, items_, statistics_, lines_, settings3_, racks_, types_, sign, "R1", "DEMO",
                 settings_);
  }
  // Every row's counters, with the derived figures made consistent first when `complement`.
  std::vector<testsupport::Row> all_counters() {
    // Starts from a copy of kCounters and drops its last name, so ALTERA_1 must stay at the end of
    // that list.
    std::vector<std::string> fields = kCounters;
    fields.erase(fields.end() - 1);  // ALTERA_1 marks the change itself
    for (const char* f : {"TOTAL", "HOUSE1", "HOUSE0", "P_OCUP", "P_LIBRE", "P_DISP", "DISPON", "CLAS_2"})
      fields.push_back(f);
    return testsupport::table_rows("STAT_TIP", fields);
  }
  // The seeded rows hold no percentages, although 10 free rooms of 10 mean P_LIBRE 100. A
  // comparison of before and after needs them filled in first; otherwise the first change would
  // fill them and the rows would differ even with the counters restored.
  void complement_every_row() {
    dbf::Table& t = statistics_->table();
    // COMPLEMENTA works on the current record, so the loop does the moving.
    for (t.go_top(); !t.eof(); t.skip(1)) COMPLEMENTA(nullptr, statistics_);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  TableRef headers_, items_, statistics_, lines_, settings3_, racks_, types_, settings_, reservation_types_;
};

// The counters stand in the order of the field list given to expect_days, which is kCounters
// unless a test passes another.
struct DayCase {
  int day;
  testsupport::Row counters;
};

// The days' counters on the type row and on the class-total row alike.
void expect_days(const std::vector<DayCase>& cases, const std::vector<std::string>& fields = kCounters) {
  // Checking both rows catches a change that reaches the room type but not the class total, or the
  // reverse.
  for (const char* type : {"DBL", ""}) {
    for (const DayCase& c : cases) {
      SCOPED_TRACE(std::string("type '") + type + "' day " + std::to_string(c.day));
      EXPECT_EQ(row_of(type, c.day, fields), c.counters);
    }
  }
}

//                              LLEGAN SALEN RESERVADO LIBRE N_ADULT N_NINHO N_GRATIS ALTERA_1
const testsupport::Row kUntouched = {"0", "0", "0", "10", "0", "0", "0", "0"};

TEST_F(RoomStatisticsTest, ItemFromFirstToFourthReservesThreeNightsAndDepartsOnTheFourth) {
  // F_FINAL is the departure day, so 01/01 to 04/01 is 4 - 1 = 3 nights. Each night takes one of
  // the ten rooms, leaving 9.
  add_item("0001", jan(1), jan(4));
  open_tables();
  reservation(1);
  // The arrival is counted on day 1 only. Day 4 gets the departure and the changed mark but
  // neither a room nor persons, and day 5 is not touched at all.
  expect_days({{1, {"1", "0", "1", "9", "2", "1", "1", "1"}},
               {2, {"0", "0", "1", "9", "2", "1", "1", "1"}},
               {3, {"0", "0", "1", "9", "2", "1", "1", "1"}},
               {4, {"0", "1", "0", "10", "0", "0", "0", "1"}},
               {5, kUntouched}});
}

TEST_F(RoomStatisticsTest, DayUseArrivesAndDepartsWithNothingReserved) {
  // With equal dates there are 2 - 2 = 0 nights, yet the day still counts one arrival and one
  // departure. The guests are not counted, because persons follow the nights.
  add_item("0001", jan(2), jan(2));
  open_tables();
  reservation(1);
  expect_days({{1, kUntouched}, {2, {"1", "1", "0", "10", "0", "0", "0", "1"}}, {3, kUntouched}});
}

TEST_F(RoomStatisticsTest, ItemsPastDepartureAndOtherReservationsAreNotCounted) {
  add_item("0001", jan(1), jan(3), 3);
  // R2's item has the same line, item code and dates as R1's, so only COD_RES keeps it out.
  testsupport::add_row("DET_RES2", {{"NEGOCIO", "DEMO"}, {"COD_RES", "R2"}, {"COD_HAB", "0001"}, {"CODIGO", "0001"},
                                    {"F_INICIO", jan(1)}, {"F_FINAL", jan(3)}});
  open_tables();
  reservation(1);
  // ALTERA_1 is among the compared counters, so its 0 shows that the days were not even marked as
  // changed.
  expect_days({{1, kUntouched}, {2, kUntouched}, {3, kUntouched}});
}

TEST_F(RoomStatisticsTest, DaysBeforeTheHotelsCurrentDayChangeRoomsButNotPersons) {
  // The current day itself still counts persons: days 1 and 2 keep 0 guests while day 3 gets 2, 1
  // and 1. Rooms, arrivals and the mark change on all three days.
  testsupport::put_setting("F_HOTEL", "DEMO", "CIERRE_DIA", xb::Value(jan(3)));
  add_item("0001", jan(1), jan(4));
  open_tables();
  reservation(1);
  expect_days({{1, {"1", "0", "1", "9", "0", "0", "0", "1"}},
               {2, {"0", "0", "1", "9", "0", "0", "0", "1"}},
               {3, {"0", "0", "1", "9", "2", "1", "1", "1"}}});
}

TEST_F(RoomStatisticsTest, RemovingWhatWasAddedRestoresEveryCounter) {
  // The three items overlap and include a day use. On 03/01 two of them take a room, so 8 are free
  // before the removal.
  add_item("0001", jan(1), jan(4));
  add_item("0002", jan(2), jan(2));
  add_item("0003", jan(3), jan(6));
  open_tables();
  complement_every_row();
  const auto before = all_counters();
  reservation(1);
  // Guards against a reservation() that does nothing, which would also leave the rows equal at the
  // end.
  ASSERT_NE(all_counters(), before);
  reservation(-1);
  EXPECT_EQ(all_counters(), before);
}

TEST_F(RoomStatisticsTest, OneItemAloneAndTheTablesPlacesKept) {
  add_item("0001", jan(1), jan(4));
  const std::uint32_t second = add_item("0002", jan(2), jan(3));
  open_tables();
  // STAT_RES2 is given a header already standing on R1. The key joins company and reservation,
  // each padded to 15 characters; unpadded values would not match.
  headers_->table().seek(xb::Value(xb::padr("DEMO", 15) + xb::padr("R1", 15)));
  // The current record picks the item to count. The first item covers day 1, so day 1 staying
  // untouched proves that it was left out.
  items_->table().go_to(second);
  // Order 0 is plain record order. It is set so that the checks below can tell whether the routine
  // puts back the order it found as well as the record.
  lines_->table().set_order(0);
  STAT_RES2(nullptr, headers_, items_, statistics_, lines_, settings3_, racks_, types_, 1, "R1", "DEMO", settings_);
  expect_days({{1, kUntouched}, {2, {"1", "0", "1", "9", "2", "1", "1", "1"}}, {3, {"0", "1", "0", "10", "0", "0", "0", "1"}}});
  EXPECT_EQ(items_->table().recno(), second);
  EXPECT_EQ(lines_->table().order_number(), 0);
}

// Unlike an item's F_FINAL, the span's `to` is the last night, not the departure day: 01/01 to
// 03/01 reserves three nights and departs on 04/01.
hotel::RoomSpan span_of(int sign, const char* reservation_type = "NOR") {
  hotel::RoomSpan span;
  span.company = "DEMO";
  span.room_class = "STD";
  span.room_type = "DBL";
  span.reservation_type = reservation_type;
  span.sign = sign;
  span.from = jan(1);
  span.to = jan(3);
  span.children = 1;
  span.adults = 2;
  return span;
}

// CLAS_2 takes the last place here, since spans also count by reservation type.
const std::vector<std::string> kSpanCounters = {"LLEGAN", "SALEN", "RESERVADO", "LIBRE", "N_ADULT", "N_NINHO", "CLAS_2"};

TEST_F(RoomStatisticsTest, SpanOfDaysAddsARoomAndRemovingItRestores) {
  open_tables();
  complement_every_row();
  const auto before = all_counters();
  // Day 4 lies outside the span's dates but still receives the departure, so a span needs the row
  // of the day after its end too.
  CAMBIAR_STAT(nullptr, span_of(1), statistics_, reservation_types_);
  expect_days({{1, {"1", "0", "1", "9", "2", "1", "1"}},
               {2, {"0", "0", "1", "9", "2", "1", "1"}},
               {3, {"0", "0", "1", "9", "2", "1", "1"}},
               {4, {"0", "1", "0", "10", "0", "0", "0"}},
               {5, {"0", "0", "0", "10", "0", "0", "0"}}},
              kSpanCounters);
  // The same span with the sign reversed must undo the day after the end as well as the three
  // nights.
  CAMBIAR_STAT(nullptr, span_of(-1), statistics_, reservation_types_);
  EXPECT_EQ(all_counters(), before);
}

TEST_F(RoomStatisticsTest, SpanWithAMissingReservationTypeChangesNothing) {
  open_tables();
  // XXX has no E_T_RES row. The whole span is then dropped rather than counted without its type:
  // even the changed mark stays 0.
  CAMBIAR_STAT(nullptr, span_of(1, "XXX"), statistics_, reservation_types_);
  expect_days({{1, kUntouched}, {2, kUntouched}, {4, kUntouched}});
}

// The type row of 06/01, set to the given counters (the rest 0) and left current.
void set_day6(const TableRef& statistics, const std::vector<std::pair<const char*, double>>& counters) {
  dbf::Table& t = statistics->table();
  t.set_order("STAT_TIP4");
  // The key is built from fixed widths: the company padded to 15, class and type to 4 each ("STD
  // DBL "), then the date as yyyymmdd. The seek also makes the row current, which the routines
  // called afterwards depend on.
  ASSERT_TRUE(t.seek(xb::Value(xb::padr("DEMO", 15) + "STD DBL " + xb::dtos(jan(6)))));
  // The lock lasts only for this function, so a routine called afterwards does not run under it.
  const data::RecordLock lock(statistics);
  // Clearing first keeps one case's figures out of the next, since the cases share this row.
  for (const char* f : {"TOTAL", "RESERVADO", "LIBRE", "BLOQUEADO", "OUTORDER", "LLEGAN", "SALEN", "ALLOT_LIB",
                        "CUTOFF_LIB", "ALTERA_1", "DISPON"})
    t.put(f, xb::Value(0));
  for (const auto& [f, n] : counters) t.put(f, xb::Value(n));
}

TEST_F(RoomStatisticsTest, DerivedFiguresOfARow) {
  const std::vector<std::string> derived = {"HOUSE1", "HOUSE0", "P_OCUP", "P_OCUP_A", "P_OCUP_AC", "P_LIBRE",
                                            "P_LIBRE_A", "P_LIBRE_AC", "P_DISP", "P_DISP_A", "P_DISP_AC",
                                            "DISPON", "DISPON_A", "DISPON_AC", "LIBRE"};
  // In "every part", LIBRE is recomputed as 20 - 5 = 15 over the stale 99, and DISPON as 20 - 5 -
  // 3 = 12. The _A figures also take off the 4 allotment rooms, the _AC figures the 2 still before
  // the cut-off: DISPON_A 12 - 4 = 8, DISPON_AC 12 - 2 = 10. The percentages are shares of TOTAL:
  // P_OCUP 5 / 20 = 25, P_OCUP_A (5 + 4) / 20 = 45.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, double>> counters;
    testsupport::Row expected;
  } cases[] = {
      {"every part",
       {{"TOTAL", 20}, {"RESERVADO", 5}, {"LLEGAN", 2}, {"SALEN", 1}, {"BLOQUEADO", 3}, {"ALLOT_LIB", 4},
        {"CUTOFF_LIB", 2}, {"LIBRE", 99}},
       {"5", "4", "25", "45", "35", "75", "55", "65", "60", "40", "50", "12", "8", "10", "15"}},
      {"thirds rounded",
       {{"TOTAL", 3}, {"RESERVADO", 1}},
       {"1", "1", "33.33", "33.33", "33.33", "66.67", "66.67", "66.67", "66.67", "66.67", "66.67", "2", "2", "2", "2"}},
      {"no rooms counted",
       {{"TOTAL", 0}, {"RESERVADO", 2}, {"ALLOT_LIB", 1}},
       {"2", "2", "0", "0", "0", "0", "0", "0", "0", "0", "0", "-2", "-3", "-2", "-2"}},
      {"overbooked past what the percentages hold",
       {{"TOTAL", 2}, {"RESERVADO", 250}},
       {"250", "250", "9999.99", "9999.99", "9999.99", "-999.99", "-999.99", "-999.99", "-999.99", "-999.99",
        "-999.99", "-248", "-248", "-248", "-248"}},
  };
  open_tables();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_day6(statistics_, c.counters);
    // With TOTAL 0 the percentages become 0 instead of dividing by zero, while the room counts go
    // negative. With 250 rooms reserved of 2 the share would be 12500, so it is held at 9999.99;
    // the negative side stops at -999.99 because the minus sign takes one of the seven places.
    COMPLEMENTA(nullptr, statistics_);
    EXPECT_EQ(row_of("DBL", 6, derived), c.expected);
  }
}

TEST_F(RoomStatisticsTest, SingleCounters) {
  // OUT carries two flags, blocked and out of order, so it must change both counters. XXX, used
  // below, has no row here.
  for (const auto& [code, flags] : std::vector<std::pair<const char*, std::vector<const char*>>>{
           {"LIB", {"DISPONIBLE"}}, {"OCU", {"OCUPADA"}}, {"BLQ", {"BLOQUEADO"}}, {"OUT", {"BLOQUEADO", "OUTORDER"}}}) {
    std::vector<std::pair<std::string, xb::Value>> row = {{"NEGOCIO", "DEMO"}, {"CODIGO", code}};
    for (const char* f : flags) row.push_back({f, 1});
    testsupport::add_row("T_EST_HA", row);
  }
  open_tables();
  data::ScopedTable statuses(USE(nullptr, "T_EST_HA", "T_EST_HA"));
  const TableRef& s = statistics_;
  // Two occupied rooms leave 10 - 2 = 8 free and 8 available. Two blocked rooms keep LIBRE at 10
  // but lower DISPON to 8. Two rooms out of order also leave TOTAL, giving 8, and still count as
  // blocked, so DISPON is 8 - 2 = 6. CAM_ALTERA sets only the mark: DISPON stays at the 0 from
  // set_day6 because the derived figures are not recomputed.
  const struct {
    const char* name;
    std::function<void()> change;
    testsupport::Row expected;  // TOTAL LIBRE RESERVADO BLOQUEADO OUTORDER LLEGAN SALEN ALTERA_1 DISPON DISPO_P
  } cases[] = {
      {"arrivals", [&] { CAM_LLEGA(s, 2); }, {"10", "10", "0", "0", "0", "2", "0", "1", "10", "0"}},
      {"departures", [&] { CAM_SALE(s, 1); }, {"10", "10", "0", "0", "0", "0", "1", "1", "10", "0"}},
      {"total and free", [&] { CAM_TOTAL_Y_LIBRE(s, 3); }, {"13", "13", "0", "0", "0", "0", "0", "1", "13", "0"}},
      {"changed mark", [&] { CAM_ALTERA(s); }, {"10", "10", "0", "0", "0", "0", "0", "1", "0", "0"}},
      {"available status", [&] { CAM_ESTADO(nullptr, s, statuses, "DEMO", "LIB", 2); },
       {"10", "10", "0", "0", "0", "0", "0", "1", "10", "0"}},
      {"occupied status", [&] { CAM_ESTADO(nullptr, s, statuses, "DEMO", "OCU", 2); },
       {"10", "8", "2", "0", "0", "0", "0", "1", "8", "0"}},
      {"blocked status", [&] { CAM_ESTADO(nullptr, s, statuses, "DEMO", "BLQ", 2); },
       {"10", "10", "0", "2", "0", "0", "0", "1", "8", "0"}},
      {"out-of-order status", [&] { CAM_ESTADO(nullptr, s, statuses, "DEMO", "OUT", 2); },
       {"8", "8", "0", "2", "2", "0", "0", "1", "6", "0"}},
      {"missing status", [&] { CAM_ESTADO(nullptr, s, statuses, "DEMO", "XXX", 2); },
       {"10", "10", "0", "0", "0", "0", "0", "0", "0", "0"}},
      {"blocked under the caller's lock",
       [&] {
         // Here the caller holds the record lock for the whole call, unlike the cases above. The
         // last argument, 1, gives the same result as a status flagged out of order.
         const data::RecordLock lock(s);
         CAM_BLOQUEADO(nullptr, s, 2, 1);
       },
       {"8", "8", "0", "2", "2", "0", "0", "1", "6", "0"}},
      {"availability figures",
       [&] {
         // The 7 is what DISPO_P must hold afterwards. DISPON becomes 10, so this call recomputes
         // the derived figures too.
         const data::RecordLock lock(s);
         CAM_DISPO_DISPO2(nullptr, s, 7, 4);
       },
       {"10", "10", "0", "0", "0", "0", "0", "1", "10", "7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before each change so that the counters do not add up from case to case, and so that
    // the right row is current.
    set_day6(s, {{"TOTAL", 10}, {"LIBRE", 10}});
    c.change();
    EXPECT_EQ(row_of("DBL", 6, {"TOTAL", "LIBRE", "RESERVADO", "BLOQUEADO", "OUTORDER", "LLEGAN", "SALEN", "ALTERA_1",
                                "DISPON", "DISPO_P"}),
              c.expected);
  }
  // At the end of the table nothing is changed and nothing fails.
  s->table().go_bottom();
  // One step past the last record leaves no current row. OCU is a valid status, so only the
  // missing statistics row can stop the calls below.
  s->table().skip(1);
  CAM_LLEGA(s, 1);
  COMPLEMENTA(nullptr, s);
  CAM_ESTADO(nullptr, s, statuses, "DEMO", "OCU", 1);
}

TEST_F(RoomStatisticsTest, AllotmentRoomsOfASlot) {
  // Cut-off seven days before 10/01: rooms return to the hotel on 03/01.
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG1"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 7}, {"NOCHES", 5}, {"TIPO_ROM1", 5}});
  // A second agency on the same day separates the question about one agency from the total over
  // agencies.
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG2"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 0}, {"NOCHES", 3}, {"TIPO_ROM1", 3}});
  data::ScopedTable allotments(USE(nullptr, "T_ALLOT", "T_ALLOT"));
  // The rooms before the cut-off count only while the reference date is earlier than 10 - 7 = 3
  // January. On the 3rd itself they are already 0, and an empty date counts as lapsed. The plain
  // room count ignores the reference date.
  const struct {
    const char* name;
    xb::Date reference;
    const char* agency;
    int slot;
    double rooms, before_cutoff;
  } cases[] = {
      {"typed before the cut-off", jan(2), "AG1", 1, 5, 5},
      {"typed on the cut-off day", jan(3), "AG1", 1, 5, 0},
      {"cut-off lapsed", jan(5), "AG1", 1, 5, 0},
      {"no reference date", xb::Date(), "AG1", 1, 5, 0},
      {"type not under allotment", jan(2), "AG1", 0, 0, 0},
      {"empty slot", jan(2), "AG1", 2, 0, 0},
      {"slot past the table's fields", jan(2), "AG1", 21, 0, 0},
      {"agency without a row", jan(2), "AG9", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xb::Value got = GET_AXAXT(c.reference, allotments, "DEMO", jan(10), c.agency, {}, c.slot, "STD");
    // The result is an array counted from 1: the rooms of the slot, then those still before the
    // cut-off.
    EXPECT_EQ(got[1].number(), c.rooms);
    EXPECT_EQ(got[2].number(), c.before_cutoff);
  }
  // Adds up the agencies of the day, 5 + 3 = 8. Slot 0, meaning a type without allotment, and a
  // day without rows both give 0.
  EXPECT_EQ(GET_A_TXT({}, allotments, "DEMO", jan(10), {}, 1), 8);
  EXPECT_EQ(GET_A_TXT({}, allotments, "DEMO", jan(10), {}, 0), 0);
  EXPECT_EQ(GET_A_TXT({}, allotments, "DEMO", jan(11), {}, 1), 0);
  // The routines must hand the table back in the order in which they got it.
  EXPECT_EQ(allotments->table().order_name(), "T_ALLOT");
}

TEST_F(RoomStatisticsTest, RebuildOfTheAllotmentCounters) {
  testsupport::put_setting("F_HOTEL", "DEMO", "CIERRE_DIA", xb::Value(jan(2)));
  // R3 was typed on 01/01, before AG1's cut-off, so its night belongs to the use before the
  // cut-off as well as to the total use.
  testsupport::add_row("ENC_RES", {{"NEGOCIO", "DEMO"}, {"CODIGO", "R3"}, {"COD_RACK", "RK1"}, {"F_INICIO", jan(10)},
                                   {"F_FINAL", jan(12)}, {"F_DIGITA", jan(1)}});
  testsupport::add_row("DET_RES1", {{"NEGOCIO", "DEMO"}, {"COD_RES", "R3"}, {"COD_HAB", "0001"}, {"TIPO_ROM", "DBL"}});
  // R4 has already left: its allotment night no longer counts.
  for (const auto& [reservation, state] : std::vector<std::pair<const char*, int>>{{"R3", 0}, {"R4", 3}}) {
    testsupport::add_row("DET_RES2", {{"NEGOCIO", "DEMO"}, {"COD_RES", reservation}, {"COD_HAB", "0001"},
                                      {"CODIGO", "0001"}, {"F_INICIO", jan(10)}, {"F_FINAL", jan(12)}, {"ESTADO", state}});
  }
  // R3's nights start under agency OLD and must be moved to AG1 before the count; R4's night is
  // already AG1's. The night of 11/01 has no allotment row, so it adds nothing to the counters of
  // 10/01.
  for (const auto& [reservation, day] : std::vector<std::pair<const char*, int>>{{"R3", 10}, {"R3", 11}, {"R4", 10}}) {
    testsupport::add_row("DET_RES9", {{"NEGOCIO", "DEMO"}, {"FECHA", jan(day)}, {"COD_RES", reservation},
                                      {"COD_HAB", "0001"}, {"CODIGO", "0001"}, {"AGENCIA", reservation == std::string("R3") ? "OLD" : "AG1"},
                                      {"CLASE", "STD"}, {"TIPO_ROM", "DBL"}, {"F_DIGITA", jan(1)}, {"ALLOTMENT", 1}});
  }
  // AG1's rooms of 10/01 return to the hotel on 07/01; its counters hold stale figures.
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG1"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 3}, {"NOCHES", 5}, {"TIPO_ROM1", 5}, {"USADO", 9}, {"USO_ROM1", 9}});
  // AG2 has used none of its two rooms and has no cut-off days, so it adds 2 to both allotment
  // totals in both cases.
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG2"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 0}, {"NOCHES", 2}, {"TIPO_ROM1", 2}, {"CUTOFF_LIB", 2}, {"C_LIB_RO1", 2}});
  // SetUp stops at 06/01, so the day of the allotment needs its own type row and class-total row.
  for (const char* type : {"DBL", "    "}) {
    testsupport::add_row("STAT_TIP", {{"NEGOCIO", "DEMO"}, {"FECHA", jan(10)}, {"CLASE", "STD"},
                                      {"XCLASE", std::string(type) == "DBL" ? "" : "STD"}, {"TIPO_ROM", type},
                                      {"TOTAL", 10}, {"LIBRE", 10}});
  }
  // The stale 9 must fall to 1, R3's single night. AG1 then has 5 - 1 = 4 rooms left, and with
  // AG2's 2 ALLOT_LIB is 6 and DISPON_A is 10 - 6 = 4. Once the current day passes 07/01 AG1's
  // share of CUTOFF_LIB drops to 0, leaving AG2's 2; ALLOT_LIB does not change.
  const struct {
    const char* name;
    xb::Date current_day;
    testsupport::Row allotment;  // USADO CUTOFF_USO CUTOFF_LIB USO_ROM1 C_USO_RO1 C_LIB_RO1
    testsupport::Row statistics; // ALLOT_LIB CUTOFF_LIB DISPON_A (type row and class-total row)
  } cases[] = {
      {"before the cut-off", jan(2), {"1", "1", "4", "1", "1", "4"}, {"6", "6", "4"}},
      {"cut-off lapsed", jan(8), {"1", "1", "0", "1", "1", "0"}, {"6", "2", "4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block releases the lock and then the table before the routine opens and uses its
      // own.
      data::ScopedTable hotel_settings(USE(nullptr, "F_HOTEL", "F_HOTEL"));
      const data::RecordLock lock(hotel_settings);
      hotel_settings->table().put("CIERRE_DIA", xb::Value(c.current_day));
    }
    open_tables();
    data::ScopedTable nights(USE(nullptr, "DET_RES9", "DET_RES9"));
    // Moves R3's nights to AG1 and rebuilds the counters from the nights. In the second case they
    // are AG1's already, so that pass checks that the rebuild still runs and gives the same use.
    CHANGE_DR9(settings3_, racks_, headers_, types_, nights, lines_, "DEMO", "R3", "AG1", nullptr, items_);
    nights.close();
    // Closing the tables first means that the checks read what was stored, and that the next case
    // can open them again.
    data::workspace().close_all();
    for (const testsupport::Row& row : testsupport::table_rows(
             "T_ALLOT", {"AGENCIA", "USADO", "CUTOFF_USO", "CUTOFF_LIB", "USO_ROM1", "C_USO_RO1", "C_LIB_RO1"})) {
      if (row[0] == "AG1") EXPECT_EQ(testsupport::Row(row.begin() + 1, row.end()), c.allotment);
    }
    for (const char* type : {"DBL", ""}) {
      SCOPED_TRACE(type);
      EXPECT_EQ(row_of(type, 10, {"ALLOT_LIB", "CUTOFF_LIB", "DISPON_A"}), c.statistics);
    }
    // Both of R3's nights carry the new agency, including the one on a day without an allotment
    // row.
    EXPECT_EQ(testsupport::table_rows("DET_RES9", {"COD_RES", "FECHA", "AGENCIA"}),
              (std::vector<testsupport::Row>{{"R3", "20270110", "AG1"}, {"R3", "20270111", "AG1"}, {"R4", "20270110", "AG1"}}));
  }
}

// Reservation R3 holds two allotment rooms of AG1 on 10/01 (typed 01/01, before AG1's cut-off
// of 07/01); R5 a room of AG1 outside the allotment; AG2 has used one of its three rooms.
void add_allotment_nights() {
  testsupport::add_row("AGENCIAS", {{"NEGOCIO", "DEMO"}, {"CODIGO", "AG1"}, {"DESCRIP", "Viajes del Sol"}});
  testsupport::add_row("AGENCIAS", {{"NEGOCIO", "DEMO"}, {"CODIGO", "AG2"}, {"DESCRIP", "Tours del Pacífico"}});
  // USADO, USO_ROM1 and C_USO_RO1 must agree with the two allotment nights added below, because
  // some questions read these counters and others the nights.
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG1"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 3}, {"NOCHES", 5}, {"TIPO_ROM1", 5}, {"USADO", 2}, {"USO_ROM1", 2},
                                   {"C_USO_RO1", 2}});
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", "DEMO"}, {"CLASE", "STD"}, {"AGENCIA", "AG2"}, {"FECHA", jan(10)},
                                   {"CUT_OFF", 0}, {"NOCHES", 3}, {"TIPO_ROM1", 3}, {"USADO", 1}, {"USO_ROM1", 1}});
  const struct {
    const char* reservation;
    const char* item;
    int allotment;
  } nights[] = {{"R3", "0001", 1}, {"R3", "0002", 1}, {"R5", "0001", 0}};
  // R5's night has ALLOTMENT 0, so it counts as reserved with AG1 but not as used from its
  // allotment.
  for (const auto& n : nights) {
    testsupport::add_row("DET_RES2", {{"NEGOCIO", "DEMO"}, {"COD_RES", n.reservation}, {"COD_HAB", "0001"},
                                      {"CODIGO", n.item}, {"F_INICIO", jan(10)}, {"F_FINAL", jan(12)}});
    testsupport::add_row("DET_RES9", {{"NEGOCIO", "DEMO"}, {"FECHA", jan(10)}, {"COD_RES", n.reservation},
                                      {"COD_HAB", "0001"}, {"CODIGO", n.item}, {"AGENCIA", "AG1"}, {"CLASE", "STD"},
                                      {"TIPO_ROM", "DBL"}, {"F_DIGITA", jan(1)}, {"ALLOTMENT", n.allotment}});
  }
}

// Flattens one level of nesting in reading order, so a plain list and a list of lists compare with
// the same kind of expected vector. The value must be an array.
std::vector<double> numbers_of(const xb::Value& array) {
  std::vector<double> out;
  for (const xb::Value& v : *array.array()) {
    if (v.is_array()) {
      for (const xb::Value& w : *v.array()) out.push_back(w.number());
    } else {
      out.push_back(v.number());
    }
  }
  return out;
}

TEST_F(RoomStatisticsTest, AllotmentRoomsUsedAndFree) {
  add_allotment_nights();
  open_tables();
  data::ScopedTable nights(USE(nullptr, "DET_RES9", "DET_RES9"));
  data::ScopedTable allotments(USE(nullptr, "T_ALLOT", "T_ALLOT"));
  data::ScopedTable agencies(USE(nullptr, "AGENCIAS", "AGENCIAS"));
  // AG1 has 3 rooms reserved, of which 2 come from the allotment. A reservation's new rooms
  // replace those it already holds: R3 asking for 2 leaves 2 used, and asking for 3 gives 2 - 2 +
  // 3 = 3. Over both agencies 5 + 3 = 8 rooms are allotted and 2 + 1 = 3 used. Only 2 count as
  // used before the cut-off, since AG2's row has no such use. From 07/01 AG1 leaves those last
  // three figures, so AG2's 3, 0, 3 remain.
  const struct {
    const char* name;
    xb::Date reference;
    const char* reservation;
    int new_rooms;
    bool add_new;
    std::vector<double> reserved_used;  // GET_OXAXT: reserved, used, used before the cut-off, reserved - used
    std::vector<double> all_agencies;   // GET_AXT: allotment, used, free, the same before the cut-off
  } cases[] = {
      {"as the nights stand", jan(2), "", 0, false, {3, 2, 2, 1}, {8, 3, 5, 8, 2, 6}},
      {"R3 asks again for its two rooms", jan(2), "R3", 2, true, {3, 2, 2, 1}, {8, 3, 5, 8, 2, 6}},
      {"R3 asks for one room more", jan(2), "R3", 3, true, {4, 3, 3, 1}, {8, 4, 4, 8, 3, 5}},
      {"after AG1's cut-off", jan(8), "R3", 2, true, {3, 2, 0, 1}, {8, 3, 5, 3, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbers_of(GET_OXAXT(c.reference, nights, headers_, {}, items_, "DEMO", jan(10), "AG1", "DBL",
                                   c.reservation, c.new_rooms, {}, c.add_new, allotments, "STD", types_)),
              c.reserved_used);
    EXPECT_EQ(numbers_of(GET_AXT(c.reference, allotments, nights, {}, {}, {}, "DEMO", jan(10), "AG1", "DBL",
                                 c.reservation, c.new_rooms, {}, c.add_new, {}, "STD", types_)),
              c.all_agencies);
  }
  // The agencies' free rooms do not change when R3 asks again for the two it holds.
  const std::string sol = xb::padr("Viajes del Sol", 37);
  // Each line of the text is the agency's name padded to 37 characters, then the free rooms
  // right-aligned in six.
  const std::string pacific = xb::padr("Tours del Pacífico", 37);
  // The first text gives the free rooms, 5 - 2 = 3 and 3 - 1 = 2. The second gives those before
  // the cut-off, where AG2 still has 3.
  const xb::Value before = GET_A_RXT(nullptr, jan(2), allotments, nights, {}, {}, {}, "DEMO", jan(10), "AG1", "DBL",
                                     "R3", agencies, 0, 1, false, "STD");
  EXPECT_EQ(before[1].text(), sol + "     3\r\n" + pacific + "     2\r\n");
  EXPECT_EQ(before[2].text(), sol + "     3\r\n" + pacific + "     3\r\n");
  // If R3's two rooms were added to those it holds, AG1 would drop to 1; equal texts show that
  // they replace them.
  const xb::Value again = GET_A_RXT(nullptr, jan(2), allotments, nights, {}, {}, {}, "DEMO", jan(10), "AG1", "DBL",
                                    "R3", agencies, 2, 1, true, "STD");
  EXPECT_EQ(again[1].text(), before[1].text());
  EXPECT_EQ(again[2].text(), before[2].text());
  // Five more rooms use up AG1's allotment: it leaves the first text.
  const xb::Value full = GET_A_RXT(nullptr, jan(2), allotments, nights, {}, {}, {}, "DEMO", jan(10), "AG1", "DBL",
                                   "R3", agencies, 5, 1, true, "STD");
  // Counted as in the cases above, five rooms leave AG1 with 5 - 5 = 0, and an agency with nothing
  // free gets no line.
  EXPECT_EQ(full[1].text(), pacific + "     2\r\n");
  EXPECT_EQ(allotments->table().order_name(), "T_ALLOT");
}

TEST_F(RoomStatisticsTest, TwoWorkstationsChangingOneClassAtOnceLoseNoRoom) {
  // Enough rounds for the two processes to overlap; the expected figures are derived from this
  // number, so it can be changed alone.
  constexpr int kTimes = 150;
  open_tables();
  const std::string go = (folder_->path() / "go").string();
  // The helper receives the data folder with the last character of PATH cut off, the name of the
  // start file and the number of rounds, so both processes work on the same tables.
  testsupport::ChildProcess other(testsupport::program_beside("statistics_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, std::to_string(kTimes)});
  ASSERT_TRUE(other.started());
  // The helper reports ready before the start file appears; otherwise this process could finish
  // its rounds before the other began.
  ASSERT_TRUE(testsupport::wait_for_file(go + ".ready")) << other.output();
  // The temporary stream is closed at the end of the statement, which leaves the start file
  // complete.
  std::ofstream(go) << "go";
  hotel::RoomSpan span = span_of(1);
  // One adult and no children make the persons equal to the rooms, so one number serves for both.
  // The helper's spans have to bring the same guests for the totals below to hold.
  span.children = 0;
  span.adults = 1;
  for (int i = 0; i < kTimes; ++i) CAMBIAR_STAT(nullptr, span, statistics_, reservation_types_);
  // Nothing is compared until the helper has ended without error, since its last changes could
  // still be on their way.
  ASSERT_EQ(other.wait(std::chrono::minutes(2)), 0) << other.output();
  const std::string both = std::to_string(2 * kTimes);
  // 2 * 150 = 300 rooms on ten leave -290: a span is counted even when the class is overbooked. If
  // one process overwrote the other's change, the sums would fall short of 300.
  const std::string free_rooms = std::to_string(10 - 2 * kTimes);
  expect_days({{1, {both, "0", both, free_rooms, both, "0", both}},
               {3, {"0", "0", both, free_rooms, both, "0", both}},
               {4, {"0", both, "0", "10", "0", "0", "0"}}},
              kSpanCounters);
}

}  // namespace
