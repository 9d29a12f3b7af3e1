// The lock and append helpers: on the table given, against a second process, inside transactions.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/core/data/tables_fixture.h"
#include "tests/support/other_workstation.h"

namespace {

using data_test::DataSetTest;

class LocksTest : public DataSetTest {
 protected:
  // The helper locks a record of CUEN_LIB (0: the whole file) for the milliseconds; answers once
  // it holds it.
  void hold_accounts(int record, int milliseconds) {
    const std::string ready = PATH + "TEMP\\held" + std::to_string(record) + "-" +
                              std::to_string(milliseconds);
    std::remove(ready.c_str());
    ASSERT_TRUE(data_test::start_helper({"hold", PATH + "BASES\\CUEN_LIB.DBF",
                                         std::to_string(record), std::to_string(milliseconds),
                                         ready}));
    ASSERT_TRUE(data_test::wait_for_file(ready));
  }
  void hold_first_account(int milliseconds) { hold_accounts(1, milliseconds); }
};

// The append and lock that repeat without a word wait out a hold well beyond the 5 s after
// which the other forms speak; the append form of the library without log speaks like
// ADD_NEW_REC.
TEST_F(LocksTest, AppendAndLockVariantsWaitOutALongHold) {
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
TEST_F(LocksTest, UnlockWithoutLogReleasesInsideATransaction) {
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
TEST_F(LocksTest, HelpersActOnTheGivenTableWhateverAreaIsCurrent) {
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

TEST_F(LocksTest, ShortHoldIsWaitedOutSilently) {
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

TEST_F(LocksTest, LongHoldRepeatsTheBusyMessageWithTheAlias) {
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

TEST_F(LocksTest, InsideATransactionTheSequenceEndsAndIsRolledBack) {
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

TEST_F(LocksTest, SkipChangesNothingAndTypeTwoListsAnAreaOnce) {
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

// The record scopes: while one lives another workstation cannot lock its record; once it has
// ended, by a field write that fails as much as by its end or its release(), it can.
TEST_F(LocksTest, RecordScopesReleaseHoweverTheyEnd) {
  enum class End { Throw, Normal, Release };
  struct Case {
    const char* name;
    bool append;
    End end;
  } cases[] = {
      {"record lock, a field write fails", false, End::Throw},
      {"record lock, its end", false, End::Normal},
      {"record lock, released early", false, End::Release},
      {"new record, a field write fails", true, End::Throw},
      {"new record, its end", true, End::Normal},
      {"new record, released early", true, End::Release},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data::ScopedTable t(USE(nullptr, "CUEN_LIB"));
    const std::string file = t->table().path();
    t->GoTo(2);
    std::uint32_t recno = 0;
    bool failed = false;
    try {
      std::optional<data::RecordLock> lock;
      std::optional<data::NewRecord> row;
      if (c.append) {
        row.emplace(t);
      } else {
        lock.emplace(t);
        EXPECT_TRUE(lock->ok());
      }
      recno = t->RecNo();
      EXPECT_FALSE(testsupport::locks_elsewhere(file, recno)) << "held while the scope lives";
      if (c.end == End::Release) {
        if (lock) lock->release();
        if (row) row->release();
        EXPECT_TRUE(testsupport::locks_elsewhere(file, recno)) << "released before the scope ends";
      }
      if (c.end == End::Throw) t->FieldPut("SALDO", xb::Value("not a number"));
    } catch (const xb::Error&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.end == End::Throw);
    EXPECT_TRUE(testsupport::locks_elsewhere(file, recno)) << "the record stayed locked";
    if (c.append) {
      LOCK_WITHOUT_LOG(t);
      t->Delete();
      UNLOCK_WITHOUT_LOG(t);
    }
  }
}

// The whole table held by a scope: another workstation can lock no record of it while the scope
// lives; at its end, however it ends, only the file lock goes and a record the table held
// before stays locked. Inside a transaction the lock of a table it changed stays until the
// transaction's end.
TEST_F(LocksTest, FileScopeHoldsEveryRecordAndGivesBackOnlyItself) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "ended by an error" : "ended normally");
    data::ScopedTable t(USE(nullptr, "CUEN_LIB"));
    const std::string file = t->table().path();
    t->GoTo(1);
    const data::RecordLock held(t);
    try {
      const data::FileLock lock(t);
      EXPECT_TRUE(lock.ok());
      EXPECT_FALSE(testsupport::locks_elsewhere(file, 2)) << "held while the scope lives";
      if (throws) throw xb::Break();
    } catch (const xb::Break&) {
    }
    EXPECT_TRUE(testsupport::locks_elsewhere(file, 2)) << "the file stayed locked";
    EXPECT_FALSE(testsupport::locks_elsewhere(file, 1)) << "the record held before was let go";
  }
  std::string file;
  {
    data::Transaction transaction;
    ASSERT_TRUE(transaction.ok());
    data::ScopedTable t(USE(nullptr, "CUEN_LIB"));
    file = t->table().path();
    {
      const data::FileLock lock(t);
      const data::NewRecord row(t);
    }
    EXPECT_FALSE(testsupport::locks_elsewhere(file, 2)) << "let go before the transaction's end";
  }
  EXPECT_TRUE(testsupport::locks_elsewhere(file, 2)) << "kept after the transaction";
}

// The one attempt refuses a record another workstation holds at once, and leaves a lock the
// table held before in place.
TEST_F(LocksTest, OneAttemptRefusesAtOnceAndKeepsAnEarlierLock) {
  TableRef t = USE(nullptr, "CUEN_LIB");
  dbf::Table& table = t->table();
  hold_first_account(3000);
  {
    const data::RecordLock lock(table, 1, data::RecordLock::OneAttempt{});
    EXPECT_FALSE(lock.ok());
    EXPECT_TRUE(messages_->messages().empty());
  }
  EXPECT_EQ(data_test::wait_helper(), 0);
  ASSERT_TRUE(table.rlock(2));
  {
    const data::RecordLock lock(table, 2, data::RecordLock::OneAttempt{});
    EXPECT_TRUE(lock.ok());
  }
  EXPECT_TRUE(table.is_locked(2)) << "a lock taken before the scope went with it";
  table.unlock_all();
  KILLTABLA(t);
}

// A scope releases through its table object; the current area (a null table) would be locked
// and never released, so it is refused before anything is locked.
TEST_F(LocksTest, ScopesRefuseTheCurrentAreaAndLockNothing) {
  TableRef t = USE(nullptr, "CUEN_LIB");
  dbf::Table& table = t->table();
  table.go_to(2);
  const std::uint32_t rows = table.record_count();
  EXPECT_THROW(data::RecordLock{nullptr}, std::invalid_argument);
  EXPECT_THROW(data::NewRecord{nullptr}, std::invalid_argument);
  EXPECT_TRUE(table.locked_records().empty());
  EXPECT_EQ(table.record_count(), rows) << "nothing appended";
  KILLTABLA(t);
}

TEST_F(LocksTest, TestTransSaysTheTableIsLocked) {
  TEST_TRANS(nullptr);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, "Archivo TEST Bloqueado!");
  EXPECT_TRUE(XFILES_AREA.empty());
}


}  // namespace
