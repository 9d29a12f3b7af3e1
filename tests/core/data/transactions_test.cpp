// Transactions of the postings: everything or nothing on local tables and on the table server,
// a failed commit or begin, and no nesting.

#include "core/data/transactions.h"

#include <gtest/gtest.h>

#include <string>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"
#include "tests/core/data/set_up.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using data_test::rows_of;

using TransactionsTest = data_test::DataSetTest;

// Acts out a posting that breaks off after its row was written and its table closed, then checks
// both sides of the roll-back: the row is gone and one log entry tells why.
TEST_F(TransactionsTest, PostingInterruptedHalfWayOnLocalTablesLeavesNoRow) {
  // Counts taken beforehand make the later checks independent of how many rows the test data
  // holds.
  const unsigned tests = rows_of("TEST"), rolls = rows_of("LOG_ROLL");
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  try {
    ASSERT_TRUE(START_TRANSACTION(2, 15));
    // Stops here if no transaction is open, since the row below would then be written for good.
    ASSERT_EQ(XADSTRANS, 1);
    TableRef t = USE(nullptr, "TEST");
    ADD_NEW_REC(t);
    t->FieldPut("DUMMY", xb::Value("X"));
    UNLOCK_NEW_REC(t);
    KILLTABLA(t);  // closed before the failure: its row must still be undone
    // The Break carries no text, so the reason is left here before the throw; the roll-back writes
    // it to MOTIVO.
    XADS_T_ERR = "Falla simulada";
    throw xb::Break();
  } catch (const xb::Break&) {
    ROLLBACK_TRANSACTION();
  }
  EXPECT_EQ(XADSTRANS, 0);
  TableRef t = USE(nullptr, "TEST");
  unsigned live = 0;
  // Walks the records to the end instead of trusting a record count, so it counts what a reader of
  // the table would meet.
  for (t->GoTop(); !t->Eof(); t->Skip()) ++live;
  EXPECT_EQ(live, tests) << "the posting left its row behind";
  KILLTABLA(t);
  // Also proves that the table closed during the transaction is no longer held open.
  EXPECT_TRUE(XFILES_AREA.empty());

  ASSERT_EQ(rows_of("LOG_ROLL"), rolls + 1);
  TableRef log = USE(nullptr, "LOG_ROLL");
  // The roll-back's entry was appended last, so the last record is the one to inspect.
  log->GoTo(log->LastRec());
  EXPECT_EQ(log->FieldGet("TRANS_ID").number(), 15);
  EXPECT_EQ(log->FieldGet("MOTIVO").text(), "Falla simulada");
  EXPECT_EQ(log->FieldGet("USUARIO").text(), "SUP       ");
  KILLTABLA(log);
}

// The refused second start must leave the first transaction usable, which is why ending it still
// succeeds.
TEST_F(TransactionsTest, NestedStartIsRefused) {
  ASSERT_TRUE(START_TRANSACTION());
  EXPECT_FALSE(START_TRANSACTION());
  // Fatal on a mismatch, because the next line indexes the first message.
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].title, "Error");
  EXPECT_TRUE(END_TRANSACTION());
  EXPECT_TRUE(END_TRANSACTION());  // none open: harmless
  ROLLBACK_TRANSACTION();
}

// The engine fails to commit: the posting is rolled back, its deferred locks and parked tables
// are let go, the roll-back is logged with the engine's text, and the caller hears false.
TEST_F(TransactionsTest, FailedCommitRollsTheWholePostingBack) {
  const unsigned tests = rows_of("TEST"), rolls = rows_of("LOG_ROLL");
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  // Opened before the transaction and left open through it, unlike TEST below, so the roll-back
  // must restore its data without closing it.
  TableRef kept = USE(nullptr, "CUEN_LIB");
  kept->GoTo(1);
  const xb::Value saldo = kept->FieldGet("SALDO");
  ASSERT_TRUE(START_TRANSACTION(2, 15));
  // Inside a transaction the unlock below only defers the release; the lock is let go when the
  // transaction ends, here through the failed commit.
  LOCK_FOR_MODIFY(kept);
  kept->FieldPut("SALDO", xb::Value(saldo.number() + 100));
  UNLOCK_FOR_MODIFY(kept);
  TableRef t = USE(nullptr, "TEST");
  ADD_NEW_REC(t);
  t->FieldPut("DUMMY", xb::Value("X"));
  UNLOCK_NEW_REC(t);
  KILLTABLA(t);  // parked until the end of the transaction
  // Starts as true so that only a false returned by END_TRANSACTION can satisfy the check.
  bool committed = true;
  {
    // The failing commit is in force only within this block, so the checks after it run without
    // it.
    data::ScopedLocalCommit failing([](dbf::Workspace&) {
      throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error");
    });
    committed = END_TRANSACTION();
  }
  EXPECT_FALSE(committed);
  EXPECT_EQ(XADSTRANS, 0);
  EXPECT_TRUE(XA_RECORDS.empty());
  EXPECT_TRUE(kept->table().locked_records().empty()) << "a deferred lock was kept";
  // The one area left is that of kept; a parked TEST table still open would make it two.
  ASSERT_EQ(XFILES_AREA.size(), 1u) << "the parked table stayed open";
  // Read through the same open table, so the added 100 must be gone from there too.
  EXPECT_DOUBLE_EQ(kept->FieldGet("SALDO").number(), saldo.number());
  KILLTABLA(kept);
  TableRef check = USE(nullptr, "TEST");
  unsigned live = 0;
  for (check->GoTop(); !check->Eof(); check->Skip()) ++live;
  EXPECT_EQ(live, tests) << "the posting left its row behind";
  KILLTABLA(check);
  ASSERT_EQ(rows_of("LOG_ROLL"), rolls + 1);
  TableRef log = USE(nullptr, "LOG_ROLL");
  log->GoTo(log->LastRec());
  const std::string motivo = log->FieldGet("MOTIVO").text();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(motivo.rfind("No se pudo confirmar la transacción: ", 0), 0u) << motivo;
  EXPECT_NE(motivo.find("Write error"), std::string::npos) << motivo;
  EXPECT_EQ(log->FieldGet("TRANS_ID").number(), 15);
  KILLTABLA(log);
}

TEST_F(TransactionsTest, WithoutSwitchesNoTransactionStartsOnTheServer) {
  // A fatal failure inside a helper leaves only the helper; this wrapper makes the test stop as
  // well.
  ASSERT_NO_FATAL_FAILURE(data_test::use_table_server());
  ASSERT_TRUE(START_TRANSACTION(2, 16));
  // The start reported success without opening anything, so the next one is not refused as nested.
  EXPECT_EQ(XADSTRANS, 0);
  // Sixteen characters with only the last one set, enough for the start of type 1 below to open a
  // transaction.
  XADS_TS = std::string(15, '0') + "1";
  ASSERT_TRUE(START_TRANSACTION(1, 16));
  EXPECT_EQ(XADSTRANS, 1);
  EXPECT_EQ(XTRANS_TIPO, 1);
  EXPECT_TRUE(END_TRANSACTION());
  EXPECT_EQ(XADSTRANS, 0);
}

TEST_F(TransactionsTest, FailedBeginOnTheServerStopsThePostingWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(data_test::use_table_server());
  // With no switch set the start would succeed without asking the server, and the failure would
  // not show.
  XADSPARAMS[1] = "1";
  {
    // The server is loaded while this folder still exists, so the failure comes at the begin and
    // not at loading.
    testsupport::TempDir gone;
    ASSERT_TRUE(tableserver::server_loaded(gone.str()));
  }  // the server's folder is gone: it no longer answers
  EXPECT_FALSE(START_TRANSACTION());
  EXPECT_EQ(XADSTRANS, 0);
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].title, "Error");
  // Nothing was opened by the failed start, so ending is harmless.
  EXPECT_TRUE(END_TRANSACTION());
}

}  // namespace
