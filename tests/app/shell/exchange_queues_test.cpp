/*
 * Tests the two outgoing message queues and the lookup of the latest message sent. CENTRAL_DATA
 * and QOV_DATA each append a row, to C_MSGS and C2_MSGS, and return its record number, which the
 * tests use to read the fields back. LAST_CENTRAL reads C_MSGS and compares the two channels of a
 * pair chosen by its mode. Its cases write their rows directly and empty the table after each
 * check.
 */
#include "app/shell/exchange_queues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"

namespace {

class ExchangeQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::use_demo_company(company_); }
  void TearDown() override {
    // The tables are closed here because company_, a member, is destroyed only after TearDown.
    data::workspace().close_all();
    data::reset_session_globals();
  }
  // The fields of row `recno` of `table`.
  static xb::Value field(const char* table, std::uint32_t recno, const char* name) {
    // Opens the table anew for each read, so a value comes from the stored row and not from a
    // record still being edited.
    data::ScopedTable t(USE(nullptr, table));
    t->RecNo(recno);
    return t->FieldGet(name);
  }
  testsupport::DemoCompany company_{{"C_MSGS", "C2_MSGS"}};
};

// The cases differ only in wake_length. A single "2" is stored as it is, while "12", a blank and
// an empty string all end up as "1".
TEST_F(ExchangeQueuesTest, CentralDataQueuesAMessageToSend) {
  struct Case {
    const char* name;
    std::string wake_length;
    std::string stored;
  };
  const Case cases[] = {
      {"one character", "2", "2"},
      {"two characters", "12", "1"},
      {"blank", " ", "1"},
      {"empty", "", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell::CentralMessage m;
    m.name = "GARCIA LUIS";
    m.room = "0104";
    m.wake_time = "07:30";
    m.wake_length = c.wake_length;
    m.type = "WK";
    // Noted before the call because midnight may pass during the test; the row's date may then
    // match either this day or the current one.
    const xb::Date before = XDATE();
    const std::uint32_t recno = shell::CENTRAL_DATA(nullptr, m);
    ASSERT_GT(recno, 0u);
    const auto get = [&](const char* f) { return field("C_MSGS", recno, f); };
    EXPECT_EQ(get("WAKELENG").text(), c.stored);
    EXPECT_EQ(get("ENVIADO").number(), 0);
    EXPECT_EQ(get("ERROR").number(), 0);
    EXPECT_EQ(xb::alltrim(get("NOMBRE").text()), "GARCIA LUIS");
    EXPECT_EQ(xb::alltrim(get("ROOM").text()), "0104");
    EXPECT_EQ(xb::alltrim(get("WAKETIME").text()), "07:30");
    EXPECT_EQ(get("TIPO").text(), "WK");
    // Right-aligned in two characters, hence the leading blank.
    EXPECT_EQ(get("NAC_INT").text(), " 5");
    EXPECT_EQ(get("F_LIMITE").date(), xb::make_date(2090, 1, 1));
    EXPECT_TRUE(get("FECHA").date() == before || get("FECHA").date() == XDATE());
    // HORA2 has to be derived from the very time stored in HORA; a second reading of the clock
    // could differ from it.
    EXPECT_EQ(get("HORA2").text(), GET_I_TIME(get("HORA").text()));
  }
}

TEST_F(ExchangeQueuesTest, QovDataQueuesAMessageToSend) {
  shell::QovMessage m;
  m.surname = "PEREZ";
  m.room = "0210";
  m.type = "CI";
  m.wake_date = xb::make_date(2026, 3, 5);
  m.wake_time = "06:45:00";
  // The caller supplies the indicator along with the time it is derived from, and QOV_DATA must
  // store both unchanged.
  m.wake_indicator = GET_I_TIME("06:45:00");
  const std::uint32_t recno = shell::QOV_DATA(nullptr, m);
  ASSERT_GT(recno, 0u);
  const auto get = [&](const char* f) { return field("C2_MSGS", recno, f); };
  EXPECT_EQ(get("ENVIADO").number(), 0);
  EXPECT_EQ(xb::alltrim(get("APELLIDO1").text()), "PEREZ");
  EXPECT_EQ(xb::alltrim(get("ROOM").text()), "0210");
  EXPECT_EQ(get("TIPO").text(), "CI");
  EXPECT_EQ(get("F_WAKE").date(), m.wake_date);
  EXPECT_EQ(get("H_WAKE").text(), "06:45:00");
  EXPECT_EQ(get("I_WAKE").text(), m.wake_indicator);
  EXPECT_EQ(get("F_LIMITE").date(), xb::make_date(2090, 1, 1));
  EXPECT_EQ(get("HORA2").text(), GET_I_TIME(get("HORA").text()));
  // The same message sent again takes the next record; equal content is not merged into one row.
  EXPECT_EQ(shell::QOV_DATA(nullptr, m), recno + 1) << "each message a row of its own";
}

TEST_F(ExchangeQueuesTest, LastCentralAnswersTheLaterChannelOfThePair) {
  struct Row {
    int channel;
    int sent;  // ENVIADO
    int day;   // of F_ENVIO, March 2026
    const char* time;
  };
  struct Case {
    const char* name;
    int mode;
    std::vector<Row> rows;
    // The place within the pair, not the channel: mode 1 looks at channels 1 and 2, mode 2 at 3
    // and 4, so channel 4 answers as 2. It is -1 when neither has sent anything.
    int which;
    int day;  // 0: the empty date
    std::string time;
  };
  // The time that goes with the empty date when nothing was sent.
  const std::string blank(10, ' ');
  const Case cases[] = {
      {"none sent", 1, {{1, 0, 4, "10:00:00"}}, -1, 0, blank},
      {"the newest of a channel", 1, {{1, 1, 5, "10:00:00"}, {1, 1, 7, "09:00:00"}, {1, 1, 4, "11:00:00"}}, 1, 7,
       "09:00:00"},
      {"only the second", 1, {{2, 1, 4, "10:00:00"}, {3, 1, 9, "10:00:00"}}, 2, 4, "10:00:00"},
      {"the later date", 1, {{1, 1, 6, "08:00:00"}, {2, 1, 5, "23:00:00"}}, 1, 6, "08:00:00"},
      {"same date, the later time", 1, {{1, 1, 5, "08:00:00"}, {2, 1, 5, "09:00:00"}}, 2, 5, "09:00:00"},
      {"same date and time", 1, {{2, 1, 5, "08:00:00"}, {1, 1, 5, "08:00:00"}}, 1, 5, "08:00:00"},
      {"mode 2: channel 3", 2, {{3, 1, 7, "08:00:00"}, {1, 1, 9, "08:00:00"}}, 1, 7, "08:00:00"},
      {"mode 2: channel 4", 2, {{3, 1, 7, "08:00:00"}, {4, 1, 8, "08:00:00"}}, 2, 8, "08:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The surrounding block closes this table before LAST_CENTRAL reads it and before the zap
      // below, which in xBase needs exclusive use.
      data::ScopedTable t(USE(nullptr, "C_MSGS"));
      data::workspace().select(t->Area);
      for (const Row& r : c.rows) {
        ADD_NEW_REC(t);
        t->FieldPut("ENVIADO", r.sent);
        // The channel is kept as text of width 2, so channel 1 is written as a blank and a 1.
        t->FieldPut("CANAL", xb::str(r.channel, 2));
        t->FieldPut("F_ENVIO", xb::make_date(2026, 3, r.day));
        t->FieldPut("H_ENVIO", r.time);
        UNLOCK_NEW_REC(t);
      }
    }
    const std::optional<shell::LastCentral> last = shell::LAST_CENTRAL(nullptr, c.mode);
    ASSERT_TRUE(last.has_value());
    // The date is compared before the time: the 6th at 08:00 beats the 5th at 23:00. On a full tie
    // the first channel wins, even though its row was added second.
    EXPECT_EQ(last->which, c.which);
    EXPECT_EQ(last->sent, c.day ? xb::make_date(2026, 3, c.day) : xb::Date{});
    // Both sides are padded to ten characters, so "09:00:00" matches whether or not the result
    // carries trailing blanks.
    EXPECT_EQ(xb::padr(last->time, 10), xb::padr(c.time, 10));
    // The next case starts from an empty queue.
    data::ScopedTable t(USE(nullptr, "C_MSGS", "", false));
    t->table().zap();
  }
  // An unknown mode gives no result at all, unlike an empty queue, which gives a result with which
  // at -1.
  EXPECT_FALSE(shell::LAST_CENTRAL(nullptr, 3).has_value());
}

}  // namespace
