/*
 * Checks how old a program's heartbeat file is judged to be and when that age counts as stale.
 * HEARTBEAT writes the file under PATH, heartbeat_age reads it back against a given moment, and
 * heartbeat_stale judges the number. Files come in two forms, the count alone or the count
 * followed by a line with date and time, and both must give the same age.
 */
#include "core/data/heartbeat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/data/date_time.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "tests/support/temp_dir.h"

namespace {

class HeartbeatTest : public testing::Test {
 protected:
  void SetUp() override {
    data::reset_session_globals();
    // HEARTBEAT, heartbeat_age and write_raw meet in the HBEAT folder below this temporary
    // directory.
    PATH = dir_.str();
  }
  void TearDown() override { data::reset_session_globals(); }
  // Replaces the whole file. Binary mode keeps the bytes as given, so the tests decide on the line
  // ends themselves.
  void write_raw(const std::string& text) {
    std::filesystem::create_directories(dir_ / "HBEAT");
    std::ofstream(dir_ / "HBEAT" / "MAILSERV.HBT", std::ios::binary) << text;
  }
  testsupport::TempDir dir_;
};

xb::Date d(int y, int m, int day) { return xb::make_date(y, m, day); }

// An age is stale above the limit, which lies between 299 and 301 seconds here, and also when
// negative, as with a file from the future.
TEST_F(HeartbeatTest, TheAgeIsTrueAcrossMonthAndYearEnds) {
  const struct {
    const char* name;
    xb::Date written;
    const char* written_time;
    xb::Date now;
    const char* now_time;
    double age;
    bool stale;
  } cases[] = {
      {"299 seconds", d(2026, 3, 10), "10:00:00", d(2026, 3, 10), "10:04:59", 299, false},
      {"301 seconds", d(2026, 3, 10), "10:00:00", d(2026, 3, 10), "10:05:01", 301, true},
      {"28 February to 1 March", d(2026, 2, 28), "23:59:00", d(2026, 3, 1), "00:01:00", 120, false},
      {"31 December to 1 January", d(2026, 12, 31), "23:58:00", d(2027, 1, 1), "00:02:00", 240,
       false},
      {"a day later", d(2026, 12, 31), "10:00:00", d(2027, 1, 1), "10:00:00", 86400, true},
      {"30 April to 1 May", d(2026, 4, 30), "23:59:30", d(2026, 5, 1), "00:00:10", 40, false},
      {"29 February of a leap year to 1 March", d(2028, 2, 29), "23:59:00", d(2028, 3, 1), "00:03:00",
       240, false},
      {"a year later", d(2026, 3, 10), "10:00:00", d(2027, 3, 10), "10:00:00", 365 * 86400.0, true},
      {"from the future", d(2026, 3, 10), "10:10:00", d(2026, 3, 10), "10:00:00", -600, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("written here, with the moment's line");
      HEARTBEAT("MAILSERV", c.written, c.written_time);
      const double age = data::heartbeat_age("MAILSERV", c.now, c.now_time);
      EXPECT_EQ(age, c.age);
      EXPECT_EQ(data::heartbeat_stale(age), c.stale);
    }
    {
      SCOPED_TRACE("the mail program's file, the count alone");
      // Plain subtraction of counts would fail here: 31 December 2026 counts as 2026 * 365 + 12 *
      // 31 + 31 = 739893 days, but 1 January 2027 as only 739887. The reader must still arrive at
      // 240 seconds. The cast drops the decimals that to_string would print for a double.
      write_raw(std::to_string((long long)N_DATETIME(c.written, c.written_time)) + "\r\n");
      const double age = data::heartbeat_age("MAILSERV", c.now, c.now_time);
      EXPECT_EQ(age, c.age);
      EXPECT_EQ(data::heartbeat_stale(age), c.stale);
    }
  }
}

// A file that exists but cannot be read gives -1. A missing one gives the present count plus 1, as
// if its stored count were -1. Both must come out stale.
TEST_F(HeartbeatTest, AMissingOrHalfWrittenFileIsStale) {
  const struct {
    const char* name;
    const char* content;  // nullptr: no file
    double age;
  } cases[] = {
      {"missing", nullptr, N_DATETIME(d(2026, 3, 10), "10:01:00") + 1},
      {"empty", "", -1},
      {"first line cut", "6391", -1},
      {"moment unreadable", "63912345600\r\n2026031\r\n", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the folder keeps the previous row's file from answering for the missing one;
    // write_raw creates it again.
    std::filesystem::remove_all(dir_ / "HBEAT");
    if (c.content) write_raw(c.content);
    const double age = data::heartbeat_age("MAILSERV", d(2026, 3, 10), "10:01:00");
    EXPECT_EQ(age, c.age);
    EXPECT_TRUE(data::heartbeat_stale(age));
  }
}

TEST_F(HeartbeatTest, TheFileKeepsTheCountOnItsFirstLine) {
  HEARTBEAT("MAILSERV", d(2026, 3, 10), "10:00:00");
  // Binary mode, so that the carriage returns reach the comparison.
  std::ifstream in(dir_ / "HBEAT" / "MAILSERV.HBT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::to_string((long long)N_DATETIME(d(2026, 3, 10), "10:00:00")) +
                      "\r\n20260310 10:00:00\r\n");
  // A reader of the count alone still gets its age from the first line.
  write_raw(std::to_string((long long)N_DATETIME(d(2026, 3, 10), "10:00:00")) + "\r\n");
  EXPECT_EQ(data::heartbeat_age("MAILSERV", d(2026, 3, 10), "10:04:00"), 240);
}

}  // namespace
