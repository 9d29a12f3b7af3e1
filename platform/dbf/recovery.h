#pragma once
// Recovery of commits that were cut off, as the session drives it: where commits journal, who
// commits, and what the recoveries did.
//
// The protocol (a rollback journal shared by every workstation):
// 1. A commit holds, before its journal exists, every lock of what it will write: the records'
//    locks, the header lock when it appends, the index lock from its first index change. It
//    keeps them all until its journal is gone.
// 2. The journal is written under a writing name (.JNT), with the owner's lock byte of the
//    journal file (journal::kOwnerLock, past every table lock offset) taken first; flushed; then
//    renamed to .JNL and, on POSIX, the folder synced. So a .JNL's owner is alive exactly while
//    that byte is locked. Others test it by taking it for a moment, each under the journal's
//    probe byte (journal::kProbeLock): the owner's byte found taken by a holder of the probe byte
//    is the owner's, never another tester's. Every other folder of a changed table gets a mark
//    (.JNL naming the journal and that folder's tables), written the same way.
// 3. Then the tables are written and flushed; then the journal is emptied and removed, then the
//    marks; then the locks go.
// 4. The hot-journal rule: whoever is granted a record, header or file lock of a table, an index
//    lock after waiting for it (or an index write lock after another program changed the
//    index), begins or commits a transaction, or opens a table, first looks for .JNL files of
//    the table's folder whose owner's byte is free and that name the table, rolls each back, and
//    then reads what it locked. While one stays, the lock is refused (and let go). The lock of
//    the record an append adds past the count is granted under the header lock, whose look
//    stands for it: no commit writes past the count without the header lock. A look that found
//    no .JNL at all stands for the later ones while the folder's stamp (os::folder_stamp) says
//    no entry of it was created, renamed or removed since: a journal comes only by a rename,
//    and one found with a live owner is looked at again. A rollback that still puts back
//    something under the program's own locks (a record, the appended tail, an index page its
//    transaction holds) did so under a transaction that may have read it: that transaction's
//    commit refuses and rolls back rather than write over it.
// 5. A rollback takes the journal's recovery byte (journal::kRecoveryLock) first: a program that
//    finds it taken waits for that recovery to end (the journal emptied) instead of reading the
//    half-restored tables. It then takes every lock of every table the journal names (waiting a
//    while for each) and only then checks and writes: a journal whose tables cannot all be
//    locked is left whole for a later try, and refuses only the tables it names.
// 6. A record or index page goes back only where the disk still holds what the commit wrote (or
//    already the before-image, from a rollback cut off earlier); appended records go with the
//    file's tail, new index pages with the index's. Anything else is a later change the rollback
//    cannot tell from the commit's own: it refuses, reports it once (RecoveryReport::refused) and
//    the journal stays.
// 7. Emptied, the journal is removed; a recovery killed at any write runs again from the start.

#include <string>
#include <vector>

namespace dbf {

// What a recovery did, for the session's roll-back log.
struct RecoveryReport {
  std::string journal;              // the journal file
  std::string owner;                // who had committed
  std::vector<std::string> tables;  // the tables put back
  bool complete = false;            // false: the journal was cut off, no table had changed
  // Set when the journal stays because a table holds a later change that the rollback cannot
  // tell from the commit's own: why (the tables named are the journal's).
  std::string refused;
};

// The folder where commits write their journals (the data path); empty: the folder of the first
// table the transaction changed.
void set_journal_folder(const std::string& folder);
const std::string& journal_folder();
// Who commits, written into the journals (the session's user and computer).
void set_journal_owner(const std::string& owner);
const std::string& journal_owner_text();

// Rolls back every journal in folder whose owner is gone; a journal whose tables cannot be
// locked stays for a later try, one that is refused stays and is reported once. Throws only for
// what cannot be read or written.
void recover_journals(const std::string& folder);
// Removes the journals of folder still under their writing name whose owners are gone.
void remove_unnamed_journals(const std::string& folder);
// The recoveries done so far in this program, handed out once.
std::vector<RecoveryReport> take_recovery_reports();

}  // namespace dbf
