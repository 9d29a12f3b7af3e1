// The table class and the workspace in a transaction: changes kept back, the journal, the
// commit and its undoing.
#include "platform/dbf/workarea.h"

#include <algorithm>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"
#include "platform/dbf/journal.h"
#include "platform/dbf/table_files.h"
#include "platform/dbf/table_parts.h"

namespace dbf {

void Table::enlist() {
  if (!ws_.journaling_ || files_->transaction) return;
  files_->transaction = &ws_;
  files_->cdx.hold_writes(true);
  ws_.enlisted_.push_back(files_);
}

void Table::refuse_in_transaction(const char* operation) {
  if (ws_.journaling_ || files_->transaction)
    fail(xb::EG_UNSUPPORTED, operation, files_->dbf.path(), "Not allowed inside a transaction");
}

namespace journal {

namespace {

// How long a rollback waits for each lock before it leaves the journal for a later try.
constexpr std::uint64_t kUndoLockWaitMs = 1000;
constexpr std::size_t kPage = 512;

template <typename TryLock>
bool wait_for_lock(std::uint64_t start, TryLock try_lock) {
  for (;;) {
    if (try_lock()) return true;
    if (os::tick_ms() - start > kUndoLockWaitMs) return false;
    os::sleep_ms(2);
  }
}

// Equal pages, the index header's change counter aside (it moves with every writer).
bool same_page(std::uint32_t offset, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return false;
  if (offset != 0) return a == b;
  return std::equal(a.begin(), a.begin() + kCdxCounterOffset, b.begin()) &&
         std::equal(a.begin() + kCdxCounterOffset + 4, a.end(), b.begin() + kCdxCounterOffset + 4);
}

}  // namespace

TableUndo::TableUndo(const TableEntry& entry)
    : entry_(entry), files_(TableFiles::acquire(os::resolve(entry.dbf_path), false)) {}

TableUndo::~TableUndo() {
  TableFiles& f = *files_;
  if (index_scope_) f.cdx.end();
  for (std::uint32_t r : taken_) f.unlock_record_after_undo(r);
  if (header_taken_) f.unlock_header_after_undo();
}

bool TableUndo::lock() {
  TableFiles& f = *files_;
  const std::uint64_t start = os::tick_ms();
  // The header lock keeps appends away, the record locks writers of those records.
  bool taken = false;
  if (!wait_for_lock(start, [&] { return f.lock_header_for_undo(taken); })) return false;
  header_taken_ = taken;
  for (const RecordImage& r : entry_.records) {
    if (!wait_for_lock(start, [&] { return f.lock_record_for_undo(r.recno, taken); })) return false;
    if (taken) taken_.push_back(r.recno);
  }
  if (f.cdx.is_open()) {
    if (!f.cdx.begin(true)) return false;
    index_scope_ = true;
  }
  return true;
}

std::string TableUndo::check() {
  TableFiles& f = *files_;
  const std::size_t size = std::size_t(f.dbf.record_size());
  const std::uint32_t now = f.dbf.refresh_count();
  auto later = [&](const std::string& what) { return what + " changed after the interrupted commit"; };
  std::vector<std::uint8_t> disk(size);
  restore_.assign(entry_.records.size(), false);
  for (std::size_t i = 0; i < entry_.records.size(); ++i) {
    const RecordImage& r = entry_.records[i];
    const std::string what = f.dbf.path() + ", record " + std::to_string(r.recno);
    if (r.after.size() != size || (!r.appended && r.before.size() != size))
      return f.dbf.path() + ": journal record of another size";
    if (r.appended) {
      // Goes with the file's tail; still the commit's own (or its first byte the end mark of a
      // cut that was itself cut off) when it is there at all.
      if (r.recno > now) continue;
      f.dbf.read_record(r.recno, disk.data());
      if ((disk[0] == r.after[0] || disk[0] == 0x1A) && std::equal(disk.begin() + 1, disk.end(), r.after.begin() + 1))
        continue;
      return later(what);
    }
    f.dbf.read_record(r.recno, disk.data());
    if (disk == r.before) continue;  // not written yet, or put back already
    if (disk != r.after) return later(what);
    restore_[i] = true;
  }
  if (now > entry_.base_count + entry_.appended) return later(f.dbf.path() + ": the record count");
  cut_tail_ = entry_.appended && now > entry_.base_count;
  restore_page_.assign(entry_.index_after.size(), false);
  cut_index_ = false;
  if (!entry_.index_held || !f.cdx.is_open()) return {};
  os::File& cdx = f.cdx.raw();
  std::vector<std::uint8_t> page(kPage);
  for (std::size_t i = 0; i < entry_.index_after.size(); ++i) {
    const CdxFile::PageImage& after = entry_.index_after[i];
    if (after.offset + kPage > entry_.index.size) continue;  // a new page: goes with the tail
    auto before = std::find_if(entry_.index.pages.begin(), entry_.index.pages.end(),
                               [&](const CdxFile::PageImage& p) { return p.offset == after.offset; });
    if (before == entry_.index.pages.end()) return f.cdx.path() + ": journal page missing";
    if (cdx.read_at(after.offset, page.data(), kPage) != kPage) return later(f.cdx.path() + ": the file's size");
    if (same_page(after.offset, page, before->bytes)) continue;
    if (!same_page(after.offset, page, after.bytes))
      return later(f.cdx.path() + ", page " + std::to_string(after.offset));
    restore_page_[i] = true;
  }
  // New pages past the old end go when nothing came after them; else they stay unused.
  cut_index_ = cdx.size() > entry_.index.size && cdx.size() <= entry_.index_after_size;
  return {};
}

void TableUndo::write() {
  TableFiles& f = *files_;
  // What goes back under the program's own locks is marked: a transaction of the program may
  // have read it before.
  for (std::size_t i = 0; i < entry_.records.size(); ++i) {
    if (!restore_[i]) continue;
    const std::uint32_t recno = entry_.records[i].recno;
    f.dbf.write_record(recno, entry_.records[i].before.data());
    if (std::find(taken_.begin(), taken_.end(), recno) == taken_.end()) f.mark_undone_record(recno);
  }
  if (cut_tail_) {
    f.dbf.write_count(entry_.base_count);  // the count first: a file longer than it is sound
    f.dbf.set_count(entry_.base_count);
    if (!header_taken_) f.mark_undone_tail();
  }
  bool index_changed = cut_index_;
  for (std::size_t i = 0; i < entry_.index_after.size(); ++i) {
    if (!restore_page_[i]) continue;
    const std::uint32_t offset = entry_.index_after[i].offset;
    for (const CdxFile::PageImage& p : entry_.index.pages) {
      if (p.offset != offset) continue;
      std::vector<std::uint8_t> back = p.bytes;
      if (offset == 0) {  // the counter stays as it is on disk: changed_behind moves it on
        f.cdx.raw().read_at(kCdxCounterOffset, back.data() + kCdxCounterOffset, 4);
      }
      if (!f.cdx.raw().write_at(offset, back.data(), back.size()))
        fail(xb::EG_WRITE, "ROLLBACK", f.cdx.path(), "Write error");
      index_changed = true;
    }
  }
  if (cut_index_) f.cdx.raw().truncate(entry_.index.size);
  if (index_changed) {
    if (f.cdx.has_held_pages()) f.mark_undone_index();  // read from the index before this
    f.cdx.changed_behind();
    if (!f.cdx.raw().flush()) fail(xb::EG_WRITE, "ROLLBACK", f.cdx.path(), "Write error");
  }
  if (!f.dbf.flush()) fail(xb::EG_WRITE, "ROLLBACK", f.dbf.path(), "Write error");
  // Every area of this program on those records reads them again.
  for (Table* t : f.tables()) t->reread_after_undo();
}

}  // namespace journal

void Table::reread_after_undo() {
  if (eof_ || recno_ == 0 || dirty_) return;
  if (recno_ > files_->refresh_count()) load_eof();
  else refresh_current();
}

namespace {

// The tables of the files, folder by folder (their identities).
std::map<std::string, std::vector<std::string>> by_folder(const std::vector<std::shared_ptr<TableFiles>>& files) {
  std::map<std::string, std::vector<std::string>> folders;
  for (const std::shared_ptr<TableFiles>& f : files)
    if (f->shared()) folders[journal::folder_of(f->dbf.path())].push_back(f->identity());
  return folders;
}

}  // namespace

void Workspace::begin_transaction() {
  for (auto& [area, t] : areas_) t->flush();
  // What the transaction reads starts from tables that no dead commit left half-written.
  std::vector<std::shared_ptr<TableFiles>> open;
  for (auto& [area, t] : areas_)
    if (t->files_) open.push_back(t->files_);
  for (const auto& [folder, ids] : by_folder(open))
    if (journal::settle(folder, ids) == journal::Settled::RolledBack)
      for (auto& [area, t] : areas_) t->reread_after_undo();
  // The transaction reads from here on: what was put back before is no change under it.
  for (const std::shared_ptr<TableFiles>& f : open) f->forget_undone();
  enlisted_.clear();
  journaling_ = true;
}
void Workspace::commit_transaction() {
  if (!journaling_) return;
  for (auto& [area, t] : areas_) t->flush();
  for (std::size_t i = 0; i < enlisted_.size(); ++i)  // flushing may enlist more
    for (Table* t : std::vector<Table*>(enlisted_[i]->tables())) t->flush();
  // A dead commit whose journal names these tables goes first.
  for (const auto& [folder, ids] : by_folder(enlisted_)) {
    if (journal::settle(folder, ids) == journal::Settled::Stays) {
      end_transaction(true);
      fail(xb::EG_LOCK, "COMMIT", folder,
           "A commit cut off in these tables is not rolled back yet: the transaction was rolled back");
    }
  }
  // No dead commit held the transaction's locks, so none should name what it holds; but a
  // rollback (this one or one made by a look inside the transaction) that put back a record or
  // index page under those locks changed what the transaction had read: it cannot go on.
  for (const std::shared_ptr<TableFiles>& f : enlisted_) {
    if (!f->writes_over_undone()) continue;
    const std::string path = f->dbf.path();
    end_transaction(true);
    fail(xb::EG_LOCK, "COMMIT", path,
         "A commit cut off in this table was rolled back under the transaction: the transaction was rolled back");
  }
  journal::Journal j;
  j.owner = journal_owner_text() + " (" + std::to_string(os::process_id()) + ")";
  std::string folder = journal_folder();
  for (const std::shared_ptr<TableFiles>& f : enlisted_) {
    journal::TableEntry e;
    e.dbf_path = f->dbf.path();
    e.base_count = f->appended ? f->base_count : f->dbf.record_count();
    e.appended = f->appended;
    for (const auto& [recno, after] : f->pending) {
      journal::RecordImage r;
      r.recno = recno;
      r.appended = f->appended && recno > f->base_count;
      r.after = after;
      if (!r.appended) {
        r.before.resize(after.size());
        f->dbf.read_record(recno, r.before.data());
      }
      e.records.push_back(std::move(r));
    }
    e.index_held = f->cdx.has_held_pages();
    if (e.index_held) {
      e.index = f->cdx.held_before_images();
      e.index_after = f->cdx.held_pages();
      e.index_after_size = e.index.size;
      for (const CdxFile::PageImage& p : e.index_after)
        e.index_after_size = std::max<std::uint64_t>(e.index_after_size, std::uint64_t(p.offset) + p.bytes.size());
    }
    if (e.records.empty() && !e.index_held) continue;
    if (folder.empty()) folder = journal::folder_of(e.dbf_path);
    j.tables.push_back(std::move(e));
  }
  if (j.tables.empty()) {
    end_transaction(false);
    return;
  }
  // Every other folder of a changed table gets a mark of the journal, so that a program that
  // looks only there finds it too.
  std::vector<std::string> other_folders;
  for (const journal::TableEntry& e : j.tables) {
    std::string f = journal::folder_of(e.dbf_path);
    if (os::identity(f) == os::identity(folder)) continue;
    if (std::none_of(other_folders.begin(), other_folders.end(),
                     [&](const std::string& o) { return os::identity(o) == os::identity(f); }))
      other_folders.push_back(f);
  }
  std::unique_ptr<journal::JournalFile> file;
  try {
    file = std::make_unique<journal::JournalFile>(folder, j, other_folders);
  } catch (...) {
    end_transaction(true);  // nothing was written: as a rollback
    throw;
  }
  // The files the commit changes, each pushed to the disk once: a table's records, its index
  // when keys moved, its memo file when texts went there.
  struct Changed {
    bool records, index, memos;
  };
  std::vector<Changed> changed;
  for (const std::shared_ptr<TableFiles>& f : enlisted_)
    changed.push_back({!f->pending.empty(), f->cdx.has_held_pages(), f->memos_written});
  try {
    for (const std::shared_ptr<TableFiles>& f : enlisted_) {
      for (const auto& [recno, after] : f->pending)
        if (!(f->appended && recno > f->base_count)) f->dbf.write_record(recno, after.data());
      if (f->appended) {
        // The header lock was held since the first append: the records land where they were
        // numbered.
        if (f->dbf.refresh_count() != f->base_count)
          corrupt(f->dbf.path(), "record count changed under the append lock");
        // One write for all of them.
        std::vector<std::uint8_t> records;
        records.reserve(std::size_t(f->appended) * std::size_t(f->dbf.record_size()));
        for (std::uint32_t r = f->base_count + 1; r <= f->base_count + f->appended; ++r) {
          const std::vector<std::uint8_t>& record = f->pending.at(r);
          records.insert(records.end(), record.begin(), record.end());
        }
        f->dbf.append_records(records.data(), f->appended);
      }
      f->cdx.write_held();
    }
    for (std::size_t i = 0; i < enlisted_.size(); ++i) {
      TableFiles& f = *enlisted_[i];
      bool ok = !changed[i].records || f.dbf.flush();
      if (changed[i].index) ok = f.cdx.raw().flush() && ok;
      if (changed[i].memos) ok = f.fpt.flush() && ok;
      if (!ok) fail(xb::EG_WRITE, "COMMIT", f.dbf.path(), "The disk did not take the changes");
    }
  } catch (...) {
    // Put back what reached the tables, under the locks the transaction still holds, then end
    // as a rollback.
    for (const std::shared_ptr<TableFiles>& f : enlisted_) {
      f->cdx.discard_held();
      f->cdx.hold_writes(false);
    }
    std::vector<std::shared_ptr<TableFiles>> keep = enlisted_;
    for (const std::shared_ptr<TableFiles>& f : keep) f->transaction = nullptr;
    bool undone = false;
    try {
      std::vector<std::unique_ptr<journal::TableUndo>> undos;
      for (const journal::TableEntry& e : j.tables) undos.push_back(std::make_unique<journal::TableUndo>(e));
      undone = std::all_of(undos.begin(), undos.end(), [](auto& u) { return u->lock(); }) &&
               std::all_of(undos.begin(), undos.end(), [](auto& u) { return u->check().empty(); });
      if (undone)
        for (auto& u : undos) u->write();
    } catch (...) {
      undone = false;
    }
    // Else the journal stays for the recovery of the next program that uses these tables.
    if (!undone) file->abandon();
    end_transaction(true);
    throw;
  }
  file->retire();
  end_transaction(false);
}
void Workspace::rollback_transaction() {
  if (!journaling_) return;
  for (auto& [area, t] : areas_) {
    t->dirty_ = false;  // unwritten changes are dropped with the rest
    t->appended_ = false;
    t->pending_memos_.clear();
    if (!t->eof_ && t->recno_) {
      t->record_ = t->original_;
      t->eval_record_ = t->record_.data();
    }
  }
  end_transaction(true);
}

void Workspace::end_transaction(bool reload) {
  journaling_ = false;
  std::vector<std::shared_ptr<TableFiles>> ended;
  ended.swap(enlisted_);
  for (const std::shared_ptr<TableFiles>& f : ended) {
    if (reload) {
      for (Table* t : f->tables()) {
        t->dirty_ = false;
        t->appended_ = false;
        t->pending_memos_.clear();
      }
      f->cdx.discard_held();
    }
    f->end_transaction();
  }
  if (!reload) return;
  // Every area reads its record again from the files as they are now.
  for (const std::shared_ptr<TableFiles>& f : ended) {
    f->dbf.refresh_count();
    for (Table* t : f->tables()) {
      if (t->eof_ || t->recno_ == 0) continue;
      if (t->recno_ > f->count()) t->load_eof();
      else t->load(t->recno_);
    }
  }
}

}  // namespace dbf
