// Record locks against a second process, and numbers taken from one series by two processes.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using data_test::DataSetTest;

class LockTest : public DataSetTest {
 protected:
  // The helper locks a record of CUEN_LIB (0: the whole file) for the milliseconds; answers once
  // it holds it.
  void hold_accounts(int record, int milliseconds) {
    const std::string ready = PATH + "TEMP\\held" + std::to_string(record) + "-" +
                              std::to_string(milliseconds);
    std::remove(ready.c_str());
    ASSERT_TRUE(data_test::start_helper("hold \"" + PATH + "BASES\\CUEN_LIB.DBF\" " +
                                        std::to_string(record) + " " +
                                        std::to_string(milliseconds) + " \"" + ready + "\""));
    ASSERT_TRUE(data_test::wait_for_file(ready));
  }
  void hold_first_account(int milliseconds) { hold_accounts(1, milliseconds); }
};

// The append and lock that repeat without a word wait out a hold well beyond the 5 s after
// which the other forms speak; the append form of the library without log speaks like
// ADD_NEW_REC.
TEST_F(LockTest, AppendAndLockVariantsWaitOutALongHold) {
  struct Case {
    const char* name;
    void (*operation)(const TableRef&);
    bool speaks;
  } cases[] = {
      {"ADD_NEW_REC plain", [](const TableRef& t) { ADD_NEW_REC(t, true); }, false},
      {"LOCK_WITHOUT_LOG", [](const TableRef& t) { LOCK_WITHOUT_LOG(t); }, false},
      {"ADD_WITHOUT_LOG", [](const TableRef& t) { EXPECT_TRUE(ADD_WITHOUT_LOG(t)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data::MessageRecorder messages;
    TableRef t = USE(nullptr, "CUEN_LIB");
    t->GoTo(1);
    const std::uint32_t records = t->LastRec();
    hold_accounts(0, 8000);
    c.operation(t);
    // Whatever the operation took is the current record, and it is locked now.
    EXPECT_TRUE(t->table().is_locked(t->RecNo()));
    EXPECT_EQ(data_test::wait_helper(), 0);
    if (c.speaks) {
      ASSERT_FALSE(messages.messages().empty());
      for (const auto& m : messages.messages()) {
        EXPECT_EQ(m.text, "El dato se encuentra bloqueado: " + t->Alias);
      }
      EXPECT_EQ(t->LastRec(), records + 1);
    } else {
      EXPECT_TRUE(messages.messages().empty());
    }
    if (t->LastRec() > records) t->Delete();
    UNLOCK_WITHOUT_LOG(t);
    EXPECT_FALSE(t->table().is_locked(t->RecNo()));
    KILLTABLA(t);
  }
}

// The unlock without log releases at once, inside a transaction too, and leaves nothing for the
// end of the transaction.
TEST_F(DataSetTest, UnlockWithoutLogReleasesInsideATransaction) {
  for (const bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "inside a transaction" : "outside");
    TableRef t = USE(nullptr, "CUEN_LIB");
    t->GoTo(2);
    if (in_transaction) {
      ASSERT_TRUE(START_TRANSACTION(2, 16));
    }
    LOCK_FOR_MODIFY(t);
    ASSERT_TRUE(t->table().is_locked(2));
    UNLOCK_WITHOUT_LOG(t);
    EXPECT_FALSE(t->table().is_locked(2));
    EXPECT_TRUE(XA_RECORDS.empty());
    EXPECT_TRUE(END_TRANSACTION());
    KILLTABLA(t);
  }
}

// Each helper works on the table it is given, with another table's area current, and leaves
// that area current.
TEST_F(DataSetTest, HelpersActOnTheGivenTableWhateverAreaIsCurrent) {
  struct Case {
    const char* name;
    void (*operation)(const TableRef&);
    bool appends;
    bool locked_after;  // the table's current record
  } cases[] = {
      {"ADD_NEW_REC", [](const TableRef& t) { ADD_NEW_REC(t); }, true, true},
      {"ADD_NEW_REC plain", [](const TableRef& t) { ADD_NEW_REC(t, true); }, true, true},
      {"ADD_WITHOUT_LOG", [](const TableRef& t) { ADD_WITHOUT_LOG(t); }, true, true},
      {"LOCK_FOR_MODIFY", [](const TableRef& t) { LOCK_FOR_MODIFY(t); }, false, true},
      {"LOCK_WITHOUT_LOG", [](const TableRef& t) { LOCK_WITHOUT_LOG(t); }, false, true},
      {"UNLOCK_FOR_MODIFY", [](const TableRef& t) { UNLOCK_FOR_MODIFY(t); }, false, false},
      {"UNLOCK_NEW_REC", [](const TableRef& t) { UNLOCK_NEW_REC(t); }, false, false},
      {"UNLOCK_NEW", [](const TableRef& t) { UNLOCK_NEW(t); }, false, false},
      {"UNLOCK_WITHOUT_LOG", [](const TableRef& t) { UNLOCK_WITHOUT_LOG(t); }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableRef t = USE(nullptr, "TEST");
    if (t->LastRec() == 0) {
      t->table().append_blank();
      t->table().unlock_all();
    }
    t->GoTo(1);
    const std::uint32_t records = t->LastRec();
    if (!c.locked_after) {
      ASSERT_TRUE(t->table().rlock());
    }
    TableRef other = USE(nullptr, "CUEN_LIB");
    other->GoTo(1);
    const std::uint32_t others = other->LastRec();
    c.operation(t);
    EXPECT_EQ(data::workspace().current_area(), other->Area);
    EXPECT_EQ(t->LastRec(), c.appends ? records + 1 : records);
    EXPECT_EQ(t->RecNo(), c.appends ? records + 1 : 1u);
    EXPECT_EQ(t->table().is_locked(t->RecNo()), c.locked_after);
    EXPECT_EQ(other->LastRec(), others);
    EXPECT_TRUE(other->table().locked_records().empty());
    t->table().unlock_all();
    KILLTABLA(other);
    KILLTABLA(t);
  }
}

TEST_F(LockTest, ShortHoldIsWaitedOutSilently) {
  TableRef t = USE(nullptr, "CUEN_LIB");
  t->GoTo(1);
  hold_first_account(3000);
  LOCK_FOR_MODIFY(t);
  EXPECT_TRUE(t->table().is_locked(1));
  EXPECT_TRUE(messages_->messages().empty());
  UNLOCK_FOR_MODIFY(t);
  EXPECT_FALSE(t->table().is_locked(1));
  EXPECT_EQ(data_test::wait_helper(), 0);
}

TEST_F(LockTest, LongHoldRepeatsTheBusyMessageWithTheAlias) {
  TableRef t = USE(nullptr, "CUEN_LIB");
  t->GoTo(1);
  hold_first_account(8000);
  LOCK_FOR_MODIFY(t);
  EXPECT_TRUE(t->table().is_locked(1));
  const auto& shown = messages_->messages();
  ASSERT_GE(shown.size(), 2u);
  for (const auto& m : shown) {
    EXPECT_EQ(m.text, "El dato se encuentra bloqueado: " + t->Alias);
    EXPECT_EQ(m.title, "Alerta");
  }
  UNLOCK_FOR_MODIFY(t);
  EXPECT_EQ(data_test::wait_helper(), 0);
}

TEST_F(LockTest, InsideATransactionTheSequenceEndsAndIsRolledBack) {
  const unsigned rolls = data_test::rows_of("LOG_ROLL");
  TableRef t = USE(nullptr, "CUEN_LIB");
  t->GoTo(1);
  hold_first_account(8000);
  bool interrupted = false;
  try {
    ASSERT_TRUE(START_TRANSACTION(2, 16));
    LOCK_FOR_MODIFY(t);
  } catch (const xb::Break&) {
    interrupted = true;
    ROLLBACK_TRANSACTION();
  }
  EXPECT_TRUE(interrupted);
  EXPECT_TRUE(messages_->messages().empty());
  EXPECT_EQ(data_test::rows_of("LOG_ROLL"), rolls + 1);
  EXPECT_EQ(data_test::wait_helper(), 0);
}

TEST_F(DataSetTest, SkipChangesNothingAndTypeTwoListsAnAreaOnce) {
  TableRef t = USE(nullptr, "CUEN_LIB");
  t->GoTo(1);
  LOCK_FOR_MODIFY(t, true);
  EXPECT_FALSE(t->table().is_locked(1));
  t->GoBottom();
  t->Skip();
  ASSERT_TRUE(t->Eof());
  LOCK_FOR_MODIFY(t);  // nothing to lock: returns at once
  EXPECT_TRUE(t->table().locked_records().empty());
  t->GoTo(1);
  ASSERT_TRUE(START_TRANSACTION(2));
  LOCK_FOR_MODIFY(t);
  UNLOCK_FOR_MODIFY(t);
  t->GoTo(2);
  LOCK_FOR_MODIFY(t);
  UNLOCK_FOR_MODIFY(t);
  UNLOCK_FOR_MODIFY(t, true);
  EXPECT_EQ(XA_RECORDS, (std::vector<DeferredUnlock>{{t->Area, 0}}));
  EXPECT_TRUE(t->table().is_locked(1)) << "released before the end of the transaction";
  EXPECT_TRUE(END_TRANSACTION());
  EXPECT_TRUE(t->table().locked_records().empty());
}

std::string series_field(const char* code, const char* field) {
  TableRef s = USE(nullptr, "SERIALES", "SERIALES");
  s->Seek(xb::Value("DEMO" + std::string(11, ' ') + std::string(10, ' ') + code));
  xb::Value v = s->FieldGet(field);
  KILLTABLA(s);
  return v.is_number() ? std::to_string(long(v.number())) : v.text();
}

TEST_F(DataSetTest, TakeThenCancelGivesTheNumberBack) {
  XU_COMP = "DEMO";
  GET_NXSERIAL(nullptr, "DEMO", "AS01");  // CURRENT_N then holds the last number taken
  const std::string numero = series_field("AS01", "NUMERO");
  const std::string current = series_field("AS01", "CURRENT_N");
  const std::string expected = GET_CURRENTSERIAL(nullptr, "DEMO", "AS01");
  const std::string taken = GET_NXSERIAL(nullptr, "DEMO", "AS01");
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(taken.size(), 15u);
  CANCEL_SERIAL(nullptr, "AS01", taken);
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  EXPECT_EQ(series_field("AS01", "CURRENT_N"), current);
  EXPECT_EQ(GET_NXSERIAL(nullptr, "DEMO", "AS01"), taken);
}

TEST_F(DataSetTest, TakeTwoCancelTheFirstRecordsTheLoss) {
  XU_COMP = "DEMO";
  const unsigned lost = data_test::rows_of("BAD_SRLS");
  const std::string first = GET_NXSERIAL(nullptr, "DEMO", "AS02");
  GET_NXSERIAL(nullptr, "DEMO", "AS02");
  const std::string numero = series_field("AS02", "NUMERO");
  CANCEL_SERIAL(nullptr, "AS02", first);
  EXPECT_EQ(series_field("AS02", "NUMERO"), numero);
  ASSERT_EQ(data_test::rows_of("BAD_SRLS"), lost + 1);
  TableRef bad = USE(nullptr, "BAD_SRLS");
  bad->GoTo(bad->LastRec());
  EXPECT_EQ(bad->FieldGet("SERIAL").text(), first);
  EXPECT_EQ(bad->FieldGet("CODIGO").text(), "AS02           ");
  KILLTABLA(bad);

  CANCEL_SERIAL(nullptr, "AS02", "NO_SERIAL!     ");
  CANCEL_SERIAL(nullptr, "AS02", "   ");
  EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost + 1);
  EXPECT_EQ(GET_NXSERIAL(nullptr, "DEMO", "NO_EXISTE"), "NO_SERIAL!     ");
}

TEST_F(DataSetTest, NumberGivenBackByARollBackIsNotGivenBackTwice) {
  XU_COMP = "DEMO";
  const unsigned lost = data_test::rows_of("BAD_SRLS");
  const std::string numero = series_field("AS01", "NUMERO");
  ASSERT_TRUE(START_TRANSACTION());
  const std::string taken = GET_NXSERIAL(nullptr, "DEMO", "AS01");
  ROLLBACK_TRANSACTION();
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  CANCEL_SERIAL(nullptr, "AS01", taken);
  EXPECT_EQ(series_field("AS01", "NUMERO"), numero);
  EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost);
}

// Another workstation takes `count` numbers of the series; answers them.
std::vector<std::string> numbers_taken_elsewhere(const char* series, int count) {
  const std::string out = PATH + "TEMP\\elsewhere.txt";
  std::remove(out.c_str());
  std::remove((out + ".done").c_str());
  EXPECT_TRUE(data_test::start_helper("serials \"" + PATH.substr(0, PATH.size() - 1) + "\" DEMO " +
                                      series + " " + std::to_string(count) + " \"" + out + "\""));
  EXPECT_TRUE(data_test::wait_for_file(out + ".done"));
  EXPECT_EQ(data_test::wait_helper(), 0);
  std::ifstream in(out);
  std::vector<std::string> numbers;
  for (std::string line; std::getline(in, line);) numbers.push_back(line);
  return numbers;
}

// A takes a number and rolls back, B takes the same number, A's recovery cancels it: B keeps it
// and nobody gets it a second time.
TEST_F(DataSetTest, NumberOfARolledBackTransactionIsNeverGivenBack) {
  struct Case {
    const char* name;
    bool commit_first;  // an earlier posting of the session committed its number
  } cases[] = {{"after a roll-back", false}, {"after a commit and a roll-back", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XU_COMP = "DEMO";
    const unsigned lost = data_test::rows_of("BAD_SRLS");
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
    const std::string c_number = GET_NXSERIAL(nullptr, "DEMO", "AS02");
    EXPECT_NE(c_number, a) << "given out twice";
    EXPECT_EQ(std::stol(c_number), std::stol(a) + 1);
    EXPECT_EQ(data_test::rows_of("BAD_SRLS"), lost);
  }
}

TEST_F(DataSetTest, TwoProcessesTakeNumbersWithoutDuplicateOrGap) {
  const long before = std::stol(series_field("AS02", "NUMERO"));
  const std::string out = PATH + "TEMP\\serials.txt";
  std::remove(out.c_str());
  std::remove((out + ".done").c_str());
    // Without the trailing backslash, which would escape the closing quote.
  ASSERT_TRUE(data_test::start_helper("serials \"" + PATH.substr(0, PATH.size() - 1) + "\" DEMO AS02 200 \"" + out + "\""));
  std::vector<std::string> mine;
  for (int i = 0; i < 200; ++i) mine.push_back(GET_NXSERIAL(nullptr, "DEMO", "AS02"));
  ASSERT_TRUE(data_test::wait_for_file(out + ".done"));
  EXPECT_EQ(data_test::wait_helper(), 0);
  std::ifstream in(out);
  std::vector<std::string> theirs;
  for (std::string line; std::getline(in, line);) theirs.push_back(line);
  ASSERT_EQ(theirs.size(), 200u);
  std::set<long> all;
  for (const auto& s : mine) all.insert(std::stol(s));
  for (const auto& s : theirs) all.insert(std::stol(s));
  ASSERT_EQ(all.size(), 400u) << "a number was given twice";
  EXPECT_EQ(*all.begin(), before + 1);
  EXPECT_EQ(*all.rbegin(), before + 400) << "a number was skipped";
}

}  // namespace
