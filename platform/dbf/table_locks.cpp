// The table class: record and file locks, which belong to the program.
#include "platform/dbf/workarea.h"

#include "platform/dbf/table_files.h"

namespace dbf {

bool Table::rlock(std::uint32_t recno) {
  check_open();
  if (!shared_ || file_locked_) return true;
  if (locks_.count(recno)) return true;
  if (recno == 0 || recno > files_->count()) {
    if (recno == 0 || recno > files_->refresh_count()) return false;
  }
  const bool had = files_->holds_record(recno) || files_->file_locked();
  if (!files_->lock_record(recno)) return false;
  locks_.insert(recno);
  // What was read before the lock may be stale: another workstation could have changed the
  // record meanwhile, and a change must start from what is on disk now.
  if (!had && recno == recno_ && !eof_ && !dirty_) refresh_current();
  return true;
}
void Table::refresh_current() {
  const int at_order = at_order_;
  load(recno_);
  at_order_ = at_order;  // the record is the same one: skips go on from its index entry
}

bool Table::flock() {
  check_open();
  if (!shared_ || file_locked_) return true;
  flush();
  const bool had = files_->file_locked();
  if (!files_->lock_file()) return false;
  file_locked_ = true;
  if (!had && !eof_ && !dirty_ && recno_ >= 1 && recno_ <= files_->count()) refresh_current();
  return true;
}
void Table::unlock(std::uint32_t recno) {
  check_open();
  flush();
  if (locks_.erase(recno)) files_->release_record(recno);
}
void Table::unlock_file() {
  check_open();
  if (!file_locked_) return;
  // The lock goes even when the pending change cannot be written; its error is reported after.
  struct Release {
    Table* t;
    ~Release() {
      t->files_->release_file();
      t->file_locked_ = false;
    }
  } release{this};
  flush();
}
void Table::unlock_all() {
  check_open();
  // The locks go even when the pending change cannot be written; its error is reported after.
  struct ReleaseAll {
    Table* t;
    ~ReleaseAll() {
      std::set<std::uint32_t> held;
      held.swap(t->locks_);
      for (std::uint32_t r : held) t->files_->release_record(r);
      if (t->file_locked_) t->files_->release_file();
      t->file_locked_ = false;
    }
  } release{this};
  flush();
}

bool Table::is_locked(std::uint32_t recno) const {
  return !shared_ || file_locked_ || locks_.count(recno) != 0 ||
         (files_ && (files_->file_locked() || files_->holds_record(recno)));
}
std::vector<std::uint32_t> Table::locked_records() const { return {locks_.begin(), locks_.end()}; }

}  // namespace dbf
