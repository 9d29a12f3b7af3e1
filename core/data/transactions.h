#pragma once
// Transactions of the postings: every change between start and end is kept or undone together,
// on the table server as ADS.DEF lines 2, 4 and 26 decide, and on local tables always (the
// engine's journal serves both drivers). A roll-back leaves a row in LOG_ROLL.

#include <functional>
#include <optional>
#include <string>

#include "core/data/hook_scope.h"
#include "platform/dbf/workarea.h"

// Starts a transaction when one is wanted for the id (see data::transaction_wanted). Answers
// false, after the message, when it could not begin: the posting must then write nothing.
// Answers true otherwise (also when none was wanted and the posting runs without).
bool START_TRANSACTION(int type = 2, std::optional<int> id = std::nullopt);
// Commits the open transaction, releases the deferred locks and closes the parked tables.
// A commit that fails is rolled back and logged, and answers false: the posting failed.
// Without an open transaction: true.
bool END_TRANSACTION();
// Undoes the open transaction, releases the deferred locks, closes the parked tables and logs
// the roll-back in LOG_ROLL; nothing without an open transaction.
void ROLLBACK_TRANSACTION();

namespace data {

// The user-information stamp of log rows: Windows user " / " computer, workstation date and
// time.
std::string info_user();
// Its first half: the Windows user name, " / " and the computer name.
std::string user_and_computer();

// Writes a LOG_ROLL row for every commit the engine found cut off (its program died on the way)
// and undid since the last call.
void log_recoveries();
// Makes the engine write its commit journals in the data folder and undo those that dead
// programs left there, before anything reads the tables.
void recover_interrupted_commits(const std::string& data_folder);
// How END_TRANSACTION commits on local tables (the engine's commit); tests put a failing one in.
// Answers the one it replaces; empty restores the engine's.
using LocalCommit = std::function<void(dbf::Workspace&)>;
LocalCommit set_local_commit(LocalCommit commit);
using ScopedLocalCommit = HookScope<LocalCommit, set_local_commit>;

// One transaction for the writes of a scope that must be kept or undone whole (a code rewritten
// in every table that holds it, a master deleted with its documents), begun on both drivers
// whatever ADS.DEF says: undone when the scope ends without commit(), however it ends (an
// interrupted sequence, an error, an early return), so that no table is left half changed.
class Transaction {
 public:
  // Begins it (START_TRANSACTION's messages when it cannot); ok() tells whether it is open.
  explicit Transaction(int type = 2);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return open_; }
  // END_TRANSACTION: whether the changes were kept (a failed commit was rolled back and logged).
  bool commit();
  // ROLLBACK_TRANSACTION now, so that what follows (a message) sees the tables as they were.
  void rollback();

 private:
  bool open_ = false;
};

}  // namespace data
