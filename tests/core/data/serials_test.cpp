// Numbers taken from a series, given back, recorded as lost, and taken by two processes at once.

#include "core/data/serials.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/core/data/tables_fixture.h"
#include "tests/support/other_workstation.h"

namespace {

using SerialsTest = data_test::DataSetTest;

// Reads one field of a series through a reference of its own, so the check does not depend on a
// table the test holds. The key is the company filled up to 15 characters, ten blanks, then the
// code. A numeric field comes back as whole digits without blanks, so std::stol can read it; the
// code has to exist, as the answer of Seek is not looked at.
std::string series_field(const char* code, const char* field) {
  TableRef s = USE(nullptr, "SERIALES", "SERIALES");
  s->Seek(xb::Value("DEMO" + std::string(11, ' ') + std::string(10, ' ') + code));
  xb::Value v = s->FieldGet(field);
  KILLTABLA(s);
  return v.is_number() ? std::to_string(long(v.number())) : v.text();
}

// A number that does not fit is refused with a message while the series row is locked; when
// that message ends the caller's sequence, the row of a series table the caller keeps open is
// not left locked for the other workstations.
TEST_F(SerialsTest, RowIsReleasedWhenTheRefusalEndsTheSequence) {
  XU_COMP = "DEMO";
  data::ScopedTable series(USE(nullptr, "SERIALES", "SERIALES"));
  ASSERT_TRUE(series->Seek(xb::Value("DEMO" + std::string(11, ' ') + std::string(10, ' ') + "AS04")));
  // Record number and old NUMERO are kept because the call below may leave the table on another
  // row, and the folder is shared by the tests of the program: the row is found again by number
  // and restored at the end.
  const std::uint32_t row = series->RecNo();
  const xb::Value numero = series->FieldGet("NUMERO");
  LOCK_WITHOUT_LOG(series);
  // Fifteen nines just fill the 15 characters of a serial, and a double still holds them exactly;
  // adding one gives 1000000000000000, which does not fit and triggers the refusal.
  series->FieldPut("NUMERO", xb::Value(999999999999999.0));  // the next one has 16 digits
  UNLOCK_WITHOUT_LOG(series);
  bool ended = false;
  {
    // The sink turns the refusal message into a Break, as if the caller's sequence ended right
    // there, while the row is still locked. It lives only in this block, so the checks below run
    // without it.
    const data::ScopedMessageSink stop([](const data::Message&) { throw xb::Break(); });
    try {
      GET_NXSERIAL(nullptr, "DEMO", "AS04", xb::Value(), series);
    } catch (const xb::Break&) {
      ended = true;
    }
  }
  EXPECT_TRUE(ended);
  // The table has to be open still: closing it would drop its locks as well, and the next check
  // would prove nothing about the release of the row.
  EXPECT_TRUE(series->Used());
  EXPECT_TRUE(testsupport::locks_elsewhere(series->table().path(), row)) << "the series row stayed locked";
  series->GoTo(row);
  LOCK_WITHOUT_LOG(series);
  series->FieldPut("NUMERO", numero);
  UNLOCK_WITHOUT_LOG(series);
}

TEST_F(SerialsTest, TakeThenCancelGivesTheNumberBack) {
  XU_COMP = "DEMO";
  GET_NXSERIAL(nullptr, "DEMO", "AS01");  // CURRENT_N then holds the last number taken
  const std::string numero = series_field("AS01", "NUMERO");
  const std::string current = series_field("AS01", "CURRENT_N");
  // Read before the take, as it has to announce the very number the next take hands out.
  const std::string expected = GET_CURRENTSERIAL(nullptr, "DEMO", "AS01");
  const std::string taken = GET_NXSERIAL(nullptr, "DEMO", "AS01");
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(taken.size(), 15u);
  // Nobody took a number after this one, so the series can step back. With NUMERO at 7 the take
  // gives 8, the cancel puts 7 back, and the next take gives 8 again.
  CANCEL_SERIAL(nullptr, "AS01", taken);
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  EXPECT_EQ(series_field("AS01", "CURRENT_N"), current);
  EXPECT_EQ(GET_NXSERIAL(nullptr, "DEMO", "AS01"), taken);
}

TEST_F(SerialsTest, TakeTwoCancelTheFirstRecordsTheLoss) {
  XU_COMP = "DEMO";
  const unsigned lost = data_test::rows_of("BAD_SRLS");
  const std::string first = GET_NXSERIAL(nullptr, "DEMO", "AS02");
  GET_NXSERIAL(nullptr, "DEMO", "AS02");
  const std::string numero = series_field("AS02", "NUMERO");
  // The series cannot step back past a number in use. With 8 and 9 taken, cancelling 8 leaves
  // NUMERO at 9 and adds one row for 8 to BAD_SRLS.
  CANCEL_SERIAL(nullptr, "AS02", first);
  EXPECT_EQ(series_field("AS02", "NUMERO"), numero);
  ASSERT_EQ(data_test::rows_of("BAD_SRLS"), lost + 1);
  TableRef bad = USE(nullptr, "BAD_SRLS");
  bad->GoTo(bad->LastRec());
  EXPECT_EQ(bad->FieldGet("SERIAL").text(), first);
  EXPECT_EQ(bad->FieldGet("CODIGO").text(), "AS02           ");
  KILLTABLA(bad);

  // Neither the missing-series text nor blanks are a number, so cancelling them records no loss. A
  // caller can therefore hand back whatever GET_NXSERIAL answered, the text for an unknown series
  // included.
  CANCEL_SERIAL(nullptr, "AS02", "NO_SERIAL!     ");
  CANCEL_SERIAL(nullptr, "AS02", "   ");
  EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost + 1);
  EXPECT_EQ(GET_NXSERIAL(nullptr, "DEMO", "NO_EXISTE"), "NO_SERIAL!     ");
}

TEST_F(SerialsTest, NumberGivenBackByARollBackIsNotGivenBackTwice) {
  XU_COMP = "DEMO";
  const unsigned lost = data_test::rows_of("BAD_SRLS");
  const std::string numero = series_field("AS01", "NUMERO");
  ASSERT_TRUE(START_TRANSACTION());
  const std::string taken = GET_NXSERIAL(nullptr, "DEMO", "AS01");
  ROLLBACK_TRANSACTION();
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  // The roll-back has already put NUMERO back. A cancel that stepped back again would make the
  // series repeat an older number, and one that recorded a loss would list a number that is still
  // to be given out.
  CANCEL_SERIAL(nullptr, "AS01", taken);
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost);
}

// Another workstation takes `count` numbers of the series; answers them.
std::vector<std::string> numbers_taken_elsewhere(const char* series, int count) {
  const std::string out = PATH + "TEMP\\elsewhere.txt";
  // Files of an earlier call go first: a stale .done would end the wait before the helper has
  // written its numbers.
  std::remove(out.c_str());
  std::remove((out + ".done").c_str());
  EXPECT_TRUE(data_test::start_helper({"serials", PATH.substr(0, PATH.size() - 1), "DEMO", series,
                                       std::to_string(count), out}));
  EXPECT_TRUE(data_test::wait_for_file(out + ".done"));
  // The marker file, then the exit code, then the reading: the list is only read once the helper
  // has ended.
  EXPECT_EQ(data_test::wait_helper(), 0);
  std::ifstream in(out);
  std::vector<std::string> numbers;
  for (std::string line; std::getline(in, line);) numbers.push_back(line);
  return numbers;
}

// A takes a number and rolls back, B takes the same number, A's recovery cancels it: B keeps it
// and nobody gets it a second time.
TEST_F(SerialsTest, NumberOfARolledBackTransactionIsNeverGivenBack) {
  struct Case {
    const char* name;
    bool commit_first;  // an earlier posting of the session committed its number
  } cases[] = {{"after a roll-back", false}, {"after a commit and a roll-back", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XU_COMP = "DEMO";
    const unsigned lost = data_test::rows_of("BAD_SRLS");
    // The earlier commit leaves the session with a number it really kept, which must not make the
    // later, rolled-back one look like a number that can be given back.
    if (c.commit_first) {
      ASSERT_TRUE(START_TRANSACTION());
      GET_NXSERIAL(nullptr, "DEMO", "AS02");
      ASSERT_TRUE(END_TRANSACTION());
    }
    ASSERT_TRUE(START_TRANSACTION());
    const std::string a = GET_NXSERIAL(nullptr, "DEMO", "AS02");
    ROLLBACK_TRANSACTION();
    const auto b = numbers_taken_elsewhere("AS02", 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], a);
    CANCEL_SERIAL(nullptr, "AS02", a);  // the recovery of A
    // With NUMERO at 7, A takes 8 and rolls back to 7, B takes 8, and A's cancel has to change
    // nothing, so this take gives 9. A cancel that stepped back would hand out 8 again.
    const std::string c_number = GET_NXSERIAL(nullptr, "DEMO", "AS02");
    EXPECT_NE(c_number, a) << "given out twice";
    EXPECT_EQ(std::stol(c_number), std::stol(a) + 1);
    EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost);
  }
}

TEST_F(SerialsTest, TwoProcessesTakeNumbersWithoutDuplicateOrGap) {
  const long before = std::stol(series_field("AS02", "NUMERO"));
  const std::string out = PATH + "TEMP\\serials.txt";
  std::remove(out.c_str());
  std::remove((out + ".done").c_str());
  // The helper is started before the loop below and not waited for, so both processes can be
  // taking numbers at the same time.
  ASSERT_TRUE(data_test::start_helper(
      {"serials", PATH.substr(0, PATH.size() - 1), "DEMO", "AS02", "200", out}));
  std::vector<std::string> mine;
  for (int i = 0; i < 200; ++i) mine.push_back(GET_NXSERIAL(nullptr, "DEMO", "AS02"));
  ASSERT_TRUE(data_test::wait_for_file(out + ".done"));
  EXPECT_EQ(data_test::wait_helper(), 0);
  std::ifstream in(out);
  std::vector<std::string> theirs;
  for (std::string line; std::getline(in, line);) theirs.push_back(line);
  ASSERT_EQ(theirs.size(), 200u);
  // The set drops duplicates, so 400 entries mean 400 different numbers. Together with the first
  // and last value this rules out gaps: from 10, the only way to fit is 11 to 410.
  std::set<long> all;
  for (const auto& s : mine) all.insert(std::stol(s));
  for (const auto& s : theirs) all.insert(std::stol(s));
  ASSERT_EQ(all.size(), 400u) << "a number was given twice";
  EXPECT_EQ(*all.begin(), before + 1);
  EXPECT_EQ(*all.rbegin(), before + 400) << "a number was skipped";
}

}  // namespace
