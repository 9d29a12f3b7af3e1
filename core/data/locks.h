#pragma once
// Writes to shared tables: append or lock on the given table (the current area when none is
// given), write the fields, unlock. The helpers never give up outside a transaction (100 ms
// retries; after 5 s the busy message "El dato se encuentra bloqueado: " + alias on every further
// failure); inside one they end the caller's guarded sequence (xb::Break) after 5 s, and their
// unlocks wait for its end. None of them changes which area is current.

#include "core/data/tables.h"

// Appends a blank record to the table; it is the table's current record and locked. `plain`:
// without any message.
void ADD_NEW_REC(const TableRef& table = nullptr, bool plain = false);
// Locks the table's current record (nothing with `skip`).
void LOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// Releases the table's record locks, or defers them inside a transaction (nothing with `skip`).
void UNLOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// The unlocks used after ADD_NEW_REC: the same as UNLOCK_FOR_MODIFY.
void UNLOCK_NEW_REC(const TableRef& table = nullptr);
void UNLOCK_NEW(const TableRef& table = nullptr);
// Append with the same retries and messages; answers true.
bool ADD_WITHOUT_LOG(const TableRef& table = nullptr);
// Locks the table's current record (nothing at the end of the file), retrying without messages.
void LOCK_WITHOUT_LOG(const TableRef& table = nullptr);
// Releases the table's locks at once, whatever transaction is open.
void UNLOCK_WITHOUT_LOG(const TableRef& table = nullptr);

namespace data {

// The lock of one record for the writes of a scope, released when the scope ends however it
// ends: a field write that fails, an interrupted sequence or an early return can no longer leave
// a shared record locked for every other workstation. A scope is declared after the table it
// locks (a ScopedTable), so that it ends first.
class RecordLock {
 public:
  // The table's current record, locked with LOCK_FOR_MODIFY's retries and messages (inside a
  // transaction a lock not had in time ends the caller's sequence before the scope exists);
  // released with UNLOCK_FOR_MODIFY (inside a transaction, at its end). At the end of the file
  // there is nothing to lock: ok() is false. A null table (the current area) is refused with
  // std::invalid_argument before anything is locked.
  explicit RecordLock(const TableRef& table);
  // One attempt on record `recno` of an engine table, without retries or messages, for a write
  // that is refused rather than waited for; ok() tells whether the record is locked. A lock the
  // table held before is left as it was; only a lock the scope took is released.
  struct OneAttempt {};
  RecordLock(dbf::Table& table, std::uint32_t recno, OneAttempt);
  ~RecordLock() { release(); }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;

  // Whether the record is locked.
  bool ok() const;
  // Unlocks now (nothing when released already, or when the table was closed meanwhile: the
  // close released its locks).
  void release();

 private:
  TableRef table_;               // the retrying form's table object
  dbf::Table* engine_ = nullptr; // the one-attempt form's table
  std::uint32_t recno_ = 0;
  bool taken_ = false;
};

// A record appended with ADD_NEW_REC for the writes of a scope: the new record is the table's
// current one and locked; it is unlocked with UNLOCK_NEW_REC when the scope ends, however it
// ends.
class NewRecord {
 public:
  // `plain`: ADD_NEW_REC's retries without any message. A null table is refused as above.
  explicit NewRecord(const TableRef& table, bool plain = false);
  ~NewRecord() { release(); }
  NewRecord(const NewRecord&) = delete;
  NewRecord& operator=(const NewRecord&) = delete;

  // Unlocks now (nothing when released already, or when the table was closed meanwhile).
  void release();

 private:
  TableRef table_;
};

}  // namespace data

namespace data {

// The lock of a whole table for a check and the write that depends on it: that no row holds a
// key and the append of that row, so that no other workstation appends or changes a row in
// between and two stations cannot both add the same key. Taken with the retries and messages of
// the helpers above (inside a transaction a lock not had in time ends the caller's sequence);
// released when the scope ends, only the file lock: records the table held stay locked. Inside
// a transaction the engine keeps the lock of a table the transaction changed until the
// transaction ends, when its rows are on disk.
class FileLock {
 public:
  // A null table is refused as above.
  explicit FileLock(const TableRef& table);
  ~FileLock() { release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Whether the table is locked (a table opened exclusively always is).
  bool ok() const;
  // Unlocks now (nothing when released already, or when the table was closed meanwhile).
  void release();

 private:
  TableRef table_;
  bool taken_ = false;
};

}  // namespace data

// Opens TEST, appends a record when it is empty or else locks its current record, and says
// "Archivo TEST Bloqueado!".
void TEST_TRANS(xb::ObjectRef owner);

namespace data {

// The busy message of a table.
std::string busy_message(const dbf::Table& table);

}  // namespace data
