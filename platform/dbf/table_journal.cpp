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

namespace {

// Waits a while for a lock the way appends do; false when it stays taken.
template <typename TryLock>
bool wait_for_lock(TryLock try_lock) {
  for (int i = 0; i < 2500; ++i) {
    if (try_lock()) return true;
    os::sleep_ms(2);
  }
  return false;
}

std::uint32_t read_counter(os::File& file) {
  std::uint8_t b[4] = {};
  file.read_at(8, b, 4);
  return coding::get_le32(b);
}

void write_counter(os::File& file, std::uint32_t v, const std::string& path) {
  std::uint8_t b[4];
  coding::put_le32(b, v);
  if (!file.write_at(8, b, 4)) fail(xb::EG_WRITE, "ROLLBACK", path, "Write error");
}

}  // namespace

void Table::undo_commit(const journal::TableEntry& entry) {
  check_open();
  TableFiles& f = *files_;
  const std::string& path = f.dbf.path();
  // Under the locks any writer of these records would need.
  if (shared_ && !wait_for_lock([&] { return f.lock_header(); }))
    fail(xb::EG_LOCK, "ROLLBACK", path, "Table stays locked: the interrupted commit cannot be undone yet");
  struct Release {
    TableFiles& f;
    Table* t;
    ~Release() {
      for (std::uint32_t r : t->locks_) f.release_record(r);
      t->locks_.clear();
      f.unlock_header();
    }
  } release{f, this};
  for (const journal::RecordImage& r : entry.records) {
    if (!shared_ || locks_.count(r.recno)) continue;
    if (!wait_for_lock([&] { return f.lock_record(r.recno); }))
      fail(xb::EG_LOCK, "ROLLBACK", path, "Record stays locked: the interrupted commit cannot be undone yet");
    locks_.insert(r.recno);
  }
  const bool indexed = f.cdx.is_open();
  IndexScope scope(indexed ? &f.cdx : nullptr, true);
  if (!scope.held()) fail(xb::EG_LOCK, "ROLLBACK", f.cdx.path(), "Index stays locked");
  // The index pages go back as they were when nobody has changed the index since the commit
  // began (its counter is the one before the commit or the one the commit set first); else the
  // keys of the journaled records are mended one by one.
  bool pages_back = true;
  if (indexed) {
    std::uint32_t now = read_counter(f.cdx.raw());
    pages_back = now == entry.index.counter || now == entry.index.counter + 1;
    if (pages_back && entry.index_held) {
      for (const CdxFile::PageImage& p : entry.index.pages)
        if (!f.cdx.raw().write_at(p.offset, p.bytes.data(), p.bytes.size()))
          fail(xb::EG_WRITE, "ROLLBACK", f.cdx.path(), "Write error");
      if (f.cdx.raw().size() > entry.index.size) f.cdx.raw().truncate(entry.index.size);
    }
    f.cdx.drop_cache();
  }
  // The appended records go with the file's tail when nothing else came after them; else they
  // stay as deleted blank records.
  // Nobody else appended when the index is untouched; without an index the records tell: each
  // is still the commit's own (or its first byte the end mark of a cut that was itself cut off).
  const std::uint32_t now_count = f.dbf.refresh_count();
  bool cut_tail = pages_back && now_count <= entry.base_count + entry.appended;
  std::vector<std::uint8_t> disk(record_.size());
  for (const journal::RecordImage& r : entry.records) {
    if (indexed || !cut_tail || !r.appended || r.recno > now_count) continue;
    f.dbf.read_record(r.recno, disk.data());
    if (disk.size() == r.after.size() && (disk[0] == r.after[0] || disk[0] == 0x1A) &&
        std::equal(disk.begin() + 1, disk.end(), r.after.begin() + 1))
      continue;
    cut_tail = false;
  }
  if (cut_tail && entry.appended) {
    f.dbf.write_count(entry.base_count);  // the count first: a file longer than it is sound
    f.dbf.set_count(entry.base_count);
  }
  std::vector<std::uint8_t> blank(record_.size());
  blank[0] = '*';
  for (const FieldDef& fd : f.dbf.fields()) blank_field(fd, blank.data());
  for (const journal::RecordImage& r : entry.records) {
    if (r.appended && (cut_tail || r.recno > f.dbf.record_count())) continue;
    const std::vector<std::uint8_t>& back = r.appended ? blank : r.before;
    if (back.size() != record_.size() || r.after.size() != record_.size())
      corrupt(path, "journal record of another size");
    f.dbf.write_record(r.recno, back.data());
    if (!indexed) continue;
    for (const Order& o : orders_) {
      std::string key;
      if (!pages_back && key_of(o, r.after.data(), r.recno, key)) f.cdx.remove(o.tag, {key, r.recno});
      if (pages_back && !r.appended) continue;  // the pages hold its old keys already
      if (!key_of(o, back.data(), r.recno, key)) continue;
      KeyEntry e;
      bool present = f.cdx.lower_bound(o.tag, {key, o.tag.unique ? 0u : r.recno}, false, e) &&
                     e.key == key && (o.tag.unique || e.recno == r.recno);
      if (!present) f.cdx.insert(o.tag, {key, r.recno});
    }
  }
  if (indexed) {
    // Readers of every program drop what they cached of the index.
    write_counter(f.cdx.raw(), read_counter(f.cdx.raw()) + 2, f.cdx.path());
    f.cdx.drop_cache();
    f.cdx.raw().flush();
  }
  f.dbf.flush();
  if (recno_ <= f.dbf.record_count() && !eof_) load(recno_);
  else load_eof();
}

void Workspace::begin_transaction() {
  for (auto& [area, t] : areas_) t->flush();
  enlisted_.clear();
  journaling_ = true;
}
void Workspace::commit_transaction() {
  if (!journaling_) return;
  for (auto& [area, t] : areas_) t->flush();
  for (std::size_t i = 0; i < enlisted_.size(); ++i)  // flushing may enlist more
    for (Table* t : std::vector<Table*>(enlisted_[i]->tables())) t->flush();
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
    if (e.index_held) e.index = f->cdx.held_before_images();
    if (e.records.empty() && !e.index_held) continue;
    if (folder.empty()) {
      std::size_t slash = e.dbf_path.find_last_of("/\\");
      folder = slash == std::string::npos ? std::string(".") : e.dbf_path.substr(0, slash);
    }
    j.tables.push_back(std::move(e));
  }
  if (j.tables.empty()) {
    end_transaction(false);
    return;
  }
  std::unique_ptr<journal::JournalFile> file;
  try {
    file = std::make_unique<journal::JournalFile>(folder, j);
  } catch (...) {
    end_transaction(true);  // nothing was written: as a rollback
    throw;
  }
  try {
    for (const std::shared_ptr<TableFiles>& f : enlisted_) {
      for (const auto& [recno, after] : f->pending)
        if (!(f->appended && recno > f->base_count)) f->dbf.write_record(recno, after.data());
      if (f->appended) {
        // The header lock was held since the first append: the records land where they were
        // numbered.
        if (f->dbf.refresh_count() != f->base_count)
          corrupt(f->dbf.path(), "record count changed under the append lock");
        for (std::uint32_t r = f->base_count + 1; r <= f->base_count + f->appended; ++r)
          f->dbf.append_record(f->pending.at(r).data());
      }
      f->cdx.write_held();
    }
    for (const std::shared_ptr<TableFiles>& f : enlisted_) {
      bool ok = f->dbf.flush();
      if (f->cdx.is_open()) ok = f->cdx.raw().flush() && ok;
      if (f->fpt.is_open()) ok = f->fpt.flush() && ok;
      if (!ok) fail(xb::EG_WRITE, "COMMIT", f->dbf.path(), "The disk did not take the changes");
    }
  } catch (...) {
    // Put back what reached the tables, then end as a rollback.
    for (const std::shared_ptr<TableFiles>& f : enlisted_) {
      f->cdx.discard_held();
      f->cdx.hold_writes(false);
    }
    std::vector<journal::TableEntry> entries = j.tables;
    std::vector<std::shared_ptr<TableFiles>> keep = enlisted_;
    for (const std::shared_ptr<TableFiles>& f : keep) f->transaction = nullptr;
    try {
      Workspace undo;
      for (const journal::TableEntry& e : entries) {
        undo.use(e.dbf_path);
        undo.current().undo_commit(e);
        undo.close();
      }
    } catch (...) {
      // The journal stays for the recovery of the next program that opens these tables.
      file->abandon();
      end_transaction(true);
      throw;
    }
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
