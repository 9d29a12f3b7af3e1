#pragma once
// What one program holds of one table: its open files, the program's locks on it and the
// changes a transaction keeps back until commit. Every work area of the program that has the
// table open shares one TableFiles, so that a lock taken through any area belongs to the
// program and a change written through one area is read through all of them at once.
// Private to the engine.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/fpt_file.h"

namespace dbf {

// The memo or index file beside a table: same base name, the extension in the case of the
// table's own (readers on case-sensitive systems look for it so).
std::string companion_path(const std::string& table, const char* lower_ext);

class Table;
class Workspace;

class TableFiles {
 public:
  // The files of the table at path, shared with the areas that already hold them, else opened
  // (writable where the file allows it, exclusive when asked). Throws as DbfFile::open does, and
  // EG_OPEN when an exclusive use meets the program's own shared one.
  static std::shared_ptr<TableFiles> acquire(const std::string& path, bool exclusive);
  ~TableFiles();
  TableFiles(const TableFiles&) = delete;
  TableFiles& operator=(const TableFiles&) = delete;

  DbfFile dbf;
  FptFile fpt;
  CdxFile cdx;
  bool shared() const { return shared_; }
  bool writable() const { return writable_; }

  // The areas that have the table open.
  void attach(Table* t) { tables_.push_back(t); }
  void detach(Table* t);
  const std::vector<Table*>& tables() const { return tables_; }

  // Records. Inside a transaction writes and appends stay here until commit; reads see them.
  void read(std::uint32_t recno, std::uint8_t* buffer) const;
  void write(std::uint32_t recno, const std::uint8_t* buffer);
  // Appends a record (the caller holds the header lock); its number.
  std::uint32_t append(const std::uint8_t* buffer);
  std::uint32_t count() const;
  // The count as the header says now, plus what the transaction appended.
  std::uint32_t refresh_count();

  // The program's locks; each tries once. A lock the program holds already is granted at once
  // and counted; the lock goes when its last holder releases it, inside a transaction only at
  // its end.
  bool lock_record(std::uint32_t recno);
  // The lock of the record an append adds, past the count, under the header lock: the look for
  // journals that the header lock's grant made stands for this one too.
  bool lock_appended_record(std::uint32_t recno);
  void release_record(std::uint32_t recno);
  bool holds_record(std::uint32_t recno) const { return record_holders_.count(recno) != 0; }
  bool lock_file();
  void release_file();
  bool file_locked() const { return file_holders_ > 0; }
  // The header (append) lock, for one append outside a transaction or for all of a transaction.
  bool lock_header();
  void unlock_header();
  // Each of these locks, once granted, first has every orphaned commit journal that names the
  // table rolled back (recovery.h); while one stays, the lock is refused.

  // The locks of a recovery run by this program: taken from the system unless the program holds
  // them already (then `taken` is false and nothing is given back); each tries once. No journal
  // is looked at.
  bool lock_record_for_undo(std::uint32_t recno, bool& taken);
  void unlock_record_after_undo(std::uint32_t recno) { dbf.unlock_record(recno); }
  bool lock_header_for_undo(bool& taken);
  void unlock_header_after_undo() { dbf.unlock_header(); }

  // The name that is the same for every spelling of the table's path.
  const std::string& identity() const { return identity_; }
  // Rolls back the orphaned journals that name the table (recovery.h); false when one stays.
  bool settle_journals();

  // What a recovery run by this program put back under the program's own locks: records, the
  // appended tail, index pages while the transaction holds some. The transaction may have read
  // or changed them before, so its commit must not write over them. The look that a lock's
  // grant makes marks nothing that lock covers (nothing was read under it yet); the marks go
  // when a transaction begins and when it ends.
  void mark_undone_record(std::uint32_t recno) { undone_records_.insert(recno); }
  void mark_undone_tail() { undone_tail_ = true; }
  void mark_undone_index() { undone_index_ = true; }
  void forget_undone();
  // The commit would write a record, the appends or index pages over what was so put back.
  bool writes_over_undone() const;

  // Transaction state, kept by the Workspace that runs it.
  Workspace* transaction = nullptr;
  std::uint32_t base_count = 0;   // the header's count when the transaction first appended
  std::uint32_t appended = 0;     // records the transaction appended after base_count
  std::map<std::uint32_t, std::vector<std::uint8_t>> pending;  // records not yet written
  bool memos_written = false;     // the transaction stored texts in the memo file
  // Ends the transaction's hold: drops what was kept back and releases the deferred locks.
  void end_transaction();

 private:
  explicit TableFiles(std::string identity) : identity_(std::move(identity)) {}
  void drop_file_lock();
  // look: the journals are looked at once the lock is granted.
  bool lock_record(std::uint32_t recno, bool look);

  std::string identity_;
  bool shared_ = true;
  bool writable_ = true;
  std::vector<Table*> tables_;
  std::map<std::uint32_t, int> record_holders_;
  std::set<std::uint32_t> os_record_locks_;  // records whose lock bytes the program holds
  int file_holders_ = 0;
  bool file_os_locked_ = false;
  bool header_os_locked_ = false;
  std::set<std::uint32_t> undone_records_;
  bool undone_tail_ = false;
  bool undone_index_ = false;
};

}  // namespace dbf
