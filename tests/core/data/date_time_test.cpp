/*
 * Checks the date and time helpers: differences, stored counts, inverted times, names in words,
 * and the choice between the server's clock and the workstation's. The arithmetic and naming tests
 * pass their values in directly. The clock tests go through session globals and a replaceable
 * server clock, which the fixture resets around each test so that no setting leaks into the next.
 */
#include "core/data/date_time.h"

#include <gtest/gtest.h>

#include "core/data/session.h"
#include "platform/xbase/dates.h"

namespace {

xb::Date d(int y, int m, int day) { return xb::make_date(y, m, day); }

struct FakeConnection : xb::Object {
  std::string class_name() const override { return "CONNECTION"; }
};

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { data::reset_session_globals(); }
  void TearDown() override {
    clock_.reset();
    data::reset_session_globals();
  }
  // The session uses a table server whose clock answers `answer`.
  void serve_clock() {
    // The server's clock is consulted only with this driver and a connection present, so both are
    // set along with the hook.
    DEF_RDD = "ADSCDX";
    XADS_MYCONNECTION = std::make_shared<FakeConnection>();
    // The hook reads the member at each call, so a test can change or empty the answer after
    // installing it.
    clock_.emplace([this] { return answer; });
  }
  // 3723000 milliseconds are 3600 + 120 + 3 seconds, which XTIME shows as 01:02:03.
  std::optional<data::ServerClock> answer = data::ServerClock{d(2031, 7, 4), 3723000};
  std::optional<data::ScopedServerClock> clock_;
};

// The result is signed: it is negative when the second moment is the earlier one.
TEST_F(DateTimeTest, TrueSecondsAcrossMonthAndYearEnds) {
  struct Case {
    xb::Date date1;
    const char* time1;
    xb::Date date2;
    const char* time2;
    double seconds;
  } cases[] = {
      {d(2026, 3, 10), "10:00:00", d(2026, 3, 10), "10:00:45", 45},
      {d(2026, 4, 30), "23:59:50", d(2026, 5, 1), "00:00:10", 20},   // 30-day month
      {d(2026, 2, 28), "23:59:50", d(2026, 3, 1), "00:00:10", 20},   // February
      {d(2024, 2, 29), "23:00:00", d(2024, 3, 1), "01:00:00", 7200},  // leap day
      {d(2025, 12, 31), "23:59:00", d(2026, 1, 1), "00:01:00", 120},  // year end
      {d(2026, 5, 1), "00:00:10", d(2026, 4, 30), "23:59:50", -20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N_DT_DIFF(c.date1, c.time1, c.date2, c.time2), c.seconds)
        << xb::dtos(c.date1) << " " << c.time1 << " -> " << xb::dtos(c.date2) << " " << c.time2;
  }
}

// The count takes a year as 365 days and a month as 31, so it is no measure of elapsed time: 30
// April gives 4 * 31 + 30 = 154 days and 1 May gives 156. N_DT_DIFF therefore cannot simply
// subtract two counts.
TEST_F(DateTimeTest, StoredCountKeepsItsFormula) {
  EXPECT_EQ(N_DATETIME(d(2026, 3, 15), "10:20:30"),
            (2026.0 * 365 + 3 * 31 + 15) * 86400 + 37230);
}

TEST_F(DateTimeTest, SecondsOfATime) {
  EXPECT_EQ(TIME_TO_S("10:20:30"), 37230);
  EXPECT_EQ(TIME_TO_S("10:20"), 37200);  // 5 characters: no seconds
  EXPECT_EQ(TIME_TO_S("00:00:00"), 0);
}

TEST_F(DateTimeTest, AlterTimeCarriesIntoHoursWithoutWrapping) {
  EXPECT_EQ(ALTER_TIME("08:45", 90), "10:15");
  EXPECT_EQ(ALTER_TIME("10:05", -10), "09:55");
  // 23:50 is 1430 minutes; 20 more make 1450, which is 24 hours and 10 minutes.
  EXPECT_EQ(ALTER_TIME("23:50", 20), "24:10");
  EXPECT_EQ(ALTER_TIME("12:00", 0), "12:00");
}

// Each part is inverted by itself, without borrowing: 24 - 8 = 16, 60 - 15 = 45, 60 - 30 = 30.
// NUM_INVERSO puts the days left until 1 January 2090 in front and pads each part to 10
// characters, so a later moment gives a smaller text.
TEST_F(DateTimeTest, InvertedTimes) {
  EXPECT_EQ(GET_I_TIME("08:15:30"), "16:45:30");
  EXPECT_EQ(GET_I_TIME("00:00:00"), H_LIMITE);
  EXPECT_EQ(NUM_INVERSO(d(2090, 1, 1), "08:15:30"),
            "         0        16        45        30");
  EXPECT_EQ(NUM_INVERSO(d(2089, 12, 31), "23:59:59"),
            "         1         1         1         1");
}

TEST_F(DateTimeTest, ServerMillisecondsAsTime) {
  EXPECT_EQ(data::time_from_milliseconds(0), "00:00:00");
  // The last 999 milliseconds are dropped, not rounded up.
  EXPECT_EQ(data::time_from_milliseconds(37230999), "10:20:30");
  EXPECT_EQ(data::time_from_milliseconds(86399000), "23:59:59");
}

TEST_F(DateTimeTest, DayMonthYear) {
  EXPECT_EQ(DTOC2(d(2026, 9, 5), 1), "05/SET/2026");
  EXPECT_EQ(DTOC2(d(2026, 9, 5), 2), "05/SEP/2026");
  EXPECT_EQ(DTOC2(d(2026, 9, 5)), "05/SEP/2026");
  EXPECT_EQ(DTOC2(d(2026, 1, 31), 1), "31/ENE/2026");
  EXPECT_EQ(DTOC2(d(2026, 12, 1), 3), "01/12/2026");
}

// Days count from Sunday as 1. A number out of range, or a language other than 1 or 2, gives
// dashes.
TEST_F(DateTimeTest, DayAndMonthNames) {
  EXPECT_EQ(DIAS_EN_LETRAS(1), "DOMINGO");
  EXPECT_EQ(DIAS_EN_LETRAS(4), "MIERCOLES");
  EXPECT_EQ(DIAS_EN_LETRAS(7), "SABADO");
  EXPECT_EQ(DIAS_EN_LETRAS(0), "-----------");
  EXPECT_EQ(DIAS_EN_LETRAS(8), "-----------");
  EXPECT_EQ(MES_EN_LETRAS(9), "SETIEMBRE");
  EXPECT_EQ(MES_EN_LETRAS(12, 1), "DICIEMBRE");
  EXPECT_EQ(MES_EN_LETRAS(9, 2), "SEPTEMBER");
  EXPECT_EQ(MES_EN_LETRAS(1, 3), "-----------");
  EXPECT_EQ(MES_EN_LETRAS(13), "-----------");
}


TEST_F(DateTimeTest, ServerDateAndTimeWhenTheSessionUsesTheServer) {
  serve_clock();
  EXPECT_EQ(XDATE(), d(2031, 7, 4));
  EXPECT_EQ(XTIME(), "01:02:03");
  EXPECT_EQ(GET_SERVERDATE(), d(2031, 7, 4));
}

// Each step breaks one condition while the others hold, so the fall back to the workstation's date
// can be put down to that condition alone.
TEST_F(DateTimeTest, WorkstationClockOtherwise) {
  serve_clock();
  EXPECT_EQ(XDATE(true), xb::today());  // asked for the local clock
  XFEC_HORA_LOCAL = 1;
  EXPECT_EQ(XDATE(), xb::today());
  XFEC_HORA_LOCAL = 0;
  DEF_RDD = "DBFCDX";
  EXPECT_EQ(XDATE(), xb::today());
  DEF_RDD = "ADSCDX";
  answer = data::ServerClock{d(1650, 1, 1), 0};  // implausible server date
  EXPECT_EQ(XDATE(), xb::today());
  answer.reset();  // no answer
  EXPECT_EQ(XDATE(), xb::today());
  // A good answer is put back first, so that only the lacking connection is left to explain the
  // result.
  answer = data::ServerClock{d(2031, 7, 4), 0};
  XADS_MYCONNECTION.reset();  // no connection
  EXPECT_EQ(XDATE(), xb::today());
  EXPECT_EQ(GET_SERVERDATE(), xb::today());
}

}  // namespace
