/*
 * Keeps one shared set of open files per table and answers the program's reads, writes and lock
 * requests on it. Work areas get that set from a registry keyed by file identity. Reads look first
 * in the changes a transaction holds back, then in the table file. Locks have two layers: holder
 * counts for the program's areas and flags or sets for what the system has granted. During a
 * transaction the counts may fall to zero while the system locks stay, until ending the
 * transaction drops both the kept changes and the unclaimed locks.
 */
#include "platform/dbf/table_files.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "platform/dbf/failure.h"
#include "platform/dbf/journal.h"
#include "platform/xbase/text.h"

namespace dbf {

namespace {

// Weak pointers let the last work area close the files; the registry alone never keeps a table
// open.
std::map<std::string, std::weak_ptr<TableFiles>>& registry() {
  static std::map<std::string, std::weak_ptr<TableFiles>> open_tables;
  return open_tables;
}

// A dot before the last separator belongs to a directory: "data.v1/items" comes back whole, while
// "data.v1/items.dbf" loses ".dbf".
std::string without_extension(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

}  // namespace

std::string companion_path(const std::string& table, const char* lower_ext) {
  std::string base = without_extension(table);
  std::string ext = table.size() > base.size() ? table.substr(base.size() + 1) : std::string();
  // One lower-case letter is enough to choose lower case: "ITEMS.DBF" leads to "ITEMS.FPT",
  // "items.Dbf" to "items.fpt". A table without an extension gets the upper-case one.
  bool upper_case = !ext.empty() && std::none_of(ext.begin(), ext.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c));
  });
  std::string wanted = upper_case || ext.empty() ? xb::upper(lower_ext) : std::string(lower_ext);
  return os::resolve(base + "." + wanted);
}

std::shared_ptr<TableFiles> TableFiles::acquire(const std::string& path, bool exclusive) {
  std::string id = os::identity(path);
  auto& open_tables = registry();
  auto found = open_tables.find(id);
  if (found != open_tables.end()) {
    if (std::shared_ptr<TableFiles> files = found->second.lock()) {
      // Only this mix is refused. A request for shared use joins files already held exclusively,
      // and they stay exclusive.
      if (exclusive && files->shared_)
        fail(xb::EG_OPEN, "DBUSEAREA", path, "Table already in shared use by this program");
      return files;
    }
  }
  std::shared_ptr<TableFiles> files(new TableFiles(id));
  files->shared_ = !exclusive;
  // Writable where the file allows it: a later area of the program may want to write.
  try {
    files->dbf.open(path, true, exclusive);
  } catch (const xb::Error&) {
    // A failure with another cause than write access fails here again and reaches the caller.
    files->dbf.open(path, false, exclusive);
    files->writable_ = false;
  }
  if (files->dbf.has_memo_fields()) {
    std::string memo = companion_path(path, "fpt");
    if (!os::exists(memo)) fail(xb::EG_OPEN, "DBUSEAREA", memo, "Memo file missing");
    files->fpt.open(memo, files->writable_, exclusive);
  }
  std::string index = companion_path(path, "cdx");
  if (os::exists(index)) {
    files->cdx.open(index, files->writable_, exclusive);
  } else if (files->dbf.structural_cdx()) {
    fail(xb::EG_OPEN, "DBUSEAREA", index, "Structural index missing");
  }
  if (files->cdx.is_open())
    files->cdx.set_lock_check([](void* owner) { return static_cast<TableFiles*>(owner)->settle_journals(); },
                              files.get());
  // Registered only after every file has opened, so a failure above leaves no entry for a
  // half-opened table.
  open_tables[id] = files;
  return files;
}

bool TableFiles::settle_journals() {
  if (!shared_) return true;  // nobody else has the table open
  return journal::settle_table(identity_, dbf.path());
}

TableFiles::~TableFiles() {
  auto& open_tables = registry();
  auto found = open_tables.find(identity_);
  // The entry may already belong to a newer set of files for the same table; only an expired one
  // is erased.
  if (found != open_tables.end() && found->second.expired()) open_tables.erase(found);
  // Closing the handles drops every lock they hold.
  cdx.close();
  fpt.close();
  dbf.close();
}

void TableFiles::detach(Table* t) { std::erase(tables_, t); }

void TableFiles::read(std::uint32_t recno, std::uint8_t* buffer) const {
  auto held = pending.find(recno);
  if (held != pending.end()) {
    std::copy(held->second.begin(), held->second.end(), buffer);
    return;
  }
  dbf.read_record(recno, buffer);
}

// A second write to the same record in a transaction replaces the held copy, so only the last
// state is kept.
void TableFiles::write(std::uint32_t recno, const std::uint8_t* buffer) {
  if (transaction) {
    pending[recno].assign(buffer, buffer + dbf.record_size());
    return;
  }
  dbf.write_record(recno, buffer);
}

std::uint32_t TableFiles::append(const std::uint8_t* buffer) {
  if (!transaction) return dbf.append_records(buffer, 1);
  // The base is fixed at the first append and later numbers build on it: with 120 records in the
  // file, two appends get 121 and 122. The header lock, kept until the transaction ends, stops
  // others from taking those numbers.
  if (appended == 0) base_count = dbf.refresh_count();
  std::uint32_t recno = base_count + ++appended;
  pending[recno].assign(buffer, buffer + dbf.record_size());
  return recno;
}

std::uint32_t TableFiles::count() const {
  return transaction && appended ? base_count + appended : dbf.record_count();
}

std::uint32_t TableFiles::refresh_count() {
  return transaction && appended ? base_count + appended : dbf.refresh_count();
}

bool TableFiles::lock_record(std::uint32_t recno) { return lock_record(recno, true); }

bool TableFiles::lock_appended_record(std::uint32_t recno) {
  // No commit writes past the count without the header lock, which the program holds since the
  // look that its grant made.
  return lock_record(recno, !header_os_locked_ && !file_os_locked_);
}

// The system lock is asked for only when neither the file lock nor a lock kept from earlier in the
// transaction covers the record. Either way the holder count starts at 1, so each grant needs its
// own release.
bool TableFiles::lock_record(std::uint32_t recno, bool look) {
  if (!shared_) return true;
  auto held = record_holders_.find(recno);
  if (held != record_holders_.end()) {
    ++held->second;
    return true;
  }
  if (!file_os_locked_ && !os_record_locks_.count(recno)) {
    if (!dbf.lock_record(recno)) return false;
    // Held before the journals are looked at: a rollback run now counts it as the program's.
    os_record_locks_.insert(recno);
    if (look && !settle_journals()) {
      os_record_locks_.erase(recno);
      dbf.unlock_record(recno);
      return false;
    }
    // Must follow the look at the journals, since the rollback it runs can mark this very record.
    undone_records_.erase(recno);
  }
  record_holders_[recno] = 1;
  return true;
}

void TableFiles::release_record(std::uint32_t recno) {
  auto held = record_holders_.find(recno);
  if (held == record_holders_.end() || --held->second > 0) return;
  record_holders_.erase(held);
  // Inside a transaction the record stays locked until it ends: its change is not written yet.
  if (transaction) return;
  // Under the file lock the set has no entry for the record, so no system unlock is made.
  if (os_record_locks_.erase(recno)) dbf.unlock_record(recno);
}

bool TableFiles::lock_file() {
  if (!shared_) return true;
  if (file_holders_ > 0 || file_os_locked_) {
    ++file_holders_;
    return true;
  }
  // Own record locks would overlap the range (refused on Windows); the file lock replaces them.
  for (std::uint32_t r : os_record_locks_) dbf.unlock_record(r);
  bool granted = dbf.lock_file();
  if (granted) {
    // Set before the journals are looked at, so that a rollback run from there finds the file lock
    // held and takes no record or header locks of its own.
    file_os_locked_ = true;
    if (!settle_journals()) {
      file_os_locked_ = false;
      dbf.unlock_file();
      granted = false;
    }
  }
  if (granted) {
    // The records the program did not hold were read under no lock before this one.
    for (auto it = undone_records_.begin(); it != undone_records_.end();)
      it = os_record_locks_.count(*it) ? std::next(it) : undone_records_.erase(it);
    // With the header lock already held, the tail may have been read under it, so its mark has to
    // stay.
    if (!header_os_locked_) undone_tail_ = false;
    os_record_locks_.clear();
    file_holders_ = 1;
    return true;
  }
  std::set<std::uint32_t> lost;
  for (std::uint32_t r : os_record_locks_)
    if (!dbf.lock_record(r)) lost.insert(r);
  for (std::uint32_t r : lost) os_record_locks_.erase(r);
  return false;
}

void TableFiles::release_file() {
  if (file_holders_ == 0 || --file_holders_ > 0) return;
  // In a transaction the system lock outlives its last holder; a new request before the end only
  // raises the count again.
  if (!transaction) drop_file_lock();
}

void TableFiles::drop_file_lock() {
  if (!file_os_locked_) return;
  dbf.unlock_file();
  file_os_locked_ = false;
  // The records the program still holds get their own lock bytes back.
  for (const auto& [recno, holders] : record_holders_)
    if (dbf.lock_record(recno)) os_record_locks_.insert(recno);
}

bool TableFiles::lock_header() {
  // The file lock stands in for the header lock here. The header flag then stays false, so the
  // matching unlock releases nothing.
  if (!shared_ || header_os_locked_ || file_os_locked_) return true;
  if (!dbf.lock_header()) return false;
  header_os_locked_ = true;
  if (!settle_journals()) {
    header_os_locked_ = false;
    dbf.unlock_header();
    return false;
  }
  undone_tail_ = false;
  return true;
}

// True with `taken` false means the lock was already covered, and the caller must not unlock it
// afterwards.
bool TableFiles::lock_record_for_undo(std::uint32_t recno, bool& taken) {
  taken = false;
  if (!shared_ || file_os_locked_ || os_record_locks_.count(recno)) return true;
  taken = dbf.lock_record(recno);
  return taken;
}

bool TableFiles::lock_header_for_undo(bool& taken) {
  taken = false;
  if (!shared_ || file_os_locked_ || header_os_locked_) return true;
  taken = dbf.lock_header();
  return taken;
}

void TableFiles::unlock_header() {
  if (transaction) return;  // kept: the transaction's appends are not written yet
  if (header_os_locked_) dbf.unlock_header();
  header_os_locked_ = false;
}

void TableFiles::forget_undone() {
  undone_records_.clear();
  undone_tail_ = undone_index_ = false;
}

// A mark alone does not block the commit; it counts only where the transaction also holds a change
// for the same place.
bool TableFiles::writes_over_undone() const {
  if (undone_index_ && cdx.has_held_pages()) return true;
  if (undone_tail_ && appended) return true;
  for (std::uint32_t r : undone_records_)
    if (pending.count(r)) return true;
  return false;
}

void TableFiles::end_transaction() {
  // Cleared first, because unlocking the header does nothing while a transaction is set. Held
  // records are discarded below, so a commit must have written them before this call.
  transaction = nullptr;
  forget_undone();
  pending.clear();
  memos_written = false;
  appended = 0;
  base_count = 0;
  unlock_header();
  for (auto it = os_record_locks_.begin(); it != os_record_locks_.end();) {
    // A record released during the transaction has no holder left and is unlocked now; one that an
    // area still holds keeps its lock.
    if (record_holders_.count(*it)) {
      ++it;
      continue;
    }
    dbf.unlock_record(*it);
    it = os_record_locks_.erase(it);
  }
  if (file_holders_ == 0) drop_file_lock();
  cdx.hold_writes(false);
  cdx.release_held();
}

}  // namespace dbf
