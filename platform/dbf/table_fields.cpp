// The table class: field values of the current record, how they reach the files, appends and
// deletions.
#include "platform/dbf/workarea.h"

#include <cstring>

#include "platform/dbf/failure.h"
#include "platform/dbf/table_files.h"
#include "platform/dbf/table_parts.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace dbf {

namespace {

// Reads a field of the record a table's expressions see.
class FieldAccessor : public xb::Accessor {
 public:
  FieldAccessor(const Table& t, int index) : table_(t), index_(index) {}
  xb::Value get() const override {
    const FieldDef& f = table_.structure()[std::size_t(index_)];
    if (f.type == 'M') return xb::Value(table_.memo_text(f, table_.eval_record()));
    return decode_field(f, table_.eval_record());
  }
  void append_text(std::string& out) const override {
    const FieldDef& f = table_.structure()[std::size_t(index_)];
    if (f.type == 'C')
      out.append(reinterpret_cast<const char*>(table_.eval_record() + f.offset), std::size_t(f.len));
    else
      out += get().text();
  }
  bool append_date_digits(std::string& out) const override {
    // A date field holds DTOS's own eight digits when it holds a valid date: they are copied.
    const FieldDef& f = table_.structure()[std::size_t(index_)];
    if (f.type != 'D') return false;
    const char* s = reinterpret_cast<const char*>(table_.eval_record() + f.offset);
    if (xb::stod(std::string_view(s, 8)).empty()) return false;
    out.append(s, 8);
    return true;
  }

 private:
  const Table& table_;
  int index_;
};

xb::Binding binding_for(const Table& t, int index) {
  const FieldDef& f = t.structure()[std::size_t(index)];
  xb::Binding b;
  b.accessor = std::make_shared<FieldAccessor>(t, index);
  b.width = f.len;
  b.decimals = f.dec;
  switch (f.type) {
    case 'C': b.type = xb::Type::Text; break;
    case 'M': b.type = xb::Type::Text; b.width = 0; break;
    case 'D':
    case 'T': b.type = xb::Type::Date; break;
    case 'L': b.type = xb::Type::Logical; break;
    default: b.type = xb::Type::Number;
  }
  return b;
}

// Field names of the table itself, and alias->field of other open areas.
class TableResolver : public xb::Resolver {
 public:
  TableResolver(const Table& t, const Workspace& ws) : table_(t), ws_(ws) {}
  std::optional<xb::Binding> resolve(std::string_view alias, std::string_view name) const override {
    const Table* t = &table_;
    if (!alias.empty() && alias != "M" && xb::upper(alias) != xb::upper(table_.alias())) {
      t = ws_.table(alias);
      if (!t) return std::nullopt;
    } else if (alias == "M") {
      return std::nullopt;
    }
    int pos = t->field_pos(name);
    if (pos == 0) return std::nullopt;
    return binding_for(*t, pos - 1);
  }

 private:
  const Table& table_;
  const Workspace& ws_;
};

}  // namespace

int Table::field_pos(std::string_view name) const {
  std::string n = xb::upper(xb::alltrim(name));
  const Structure& s = files_->dbf.fields();
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].name == n) return int(i) + 1;
  return 0;
}

std::string Table::field_name(int n) const {
  if (n < 1 || n > field_count()) return "";
  return files_->dbf.fields()[std::size_t(n - 1)].name;
}

const FieldDef& Table::field(int n) const {
  if (n < 1 || n > field_count())
    fail(xb::EG_BOUND, "FIELDGET", files_->dbf.path(), "Field number out of range " + std::to_string(n));
  return files_->dbf.fields()[std::size_t(n - 1)];
}

std::string Table::memo_text(const FieldDef& f, const std::uint8_t* record) const {
  if (record == record_.data()) {
    int index = int(&f - files_->dbf.fields().data());
    auto it = pending_memos_.find(index);
    if (it != pending_memos_.end()) return it->second;
  }
  if (!files_->fpt.is_open()) return {};
  return files_->fpt.read(memo_block(f, record));
}

xb::Value Table::get(int n) const {
  check_open();
  const FieldDef& f = field(n);
  if (f.type == 'M') return xb::Value(memo_text(f, record_.data()));
  return decode_field(f, record_.data());
}

xb::Value Table::get(std::string_view name) const {
  int n = field_pos(name);
  if (!n) fail(xb::EG_NOVAR, "FIELDGET", files_->dbf.path(), "Unknown field " + std::string(name));
  return get(n);
}

void Table::check_writable(const char* operation) {
  check_open();
  if (read_only_) fail(xb::EG_READONLY, operation, files_->dbf.path(), "Table opened read-only");
}

void Table::put(int n, const xb::Value& value) {
  check_writable("FIELDPUT");
  const FieldDef& f = field(n);
  if (eof_) fail(xb::EG_ARG, "FIELDPUT", files_->dbf.path(), "No current record (end of file)");
  if (!is_locked(recno_))
    fail(xb::EG_UNLOCKED, "FIELDPUT", files_->dbf.path(), "Record not locked " + std::to_string(recno_));
  if (f.type == 'M') {
    if (!value.is_text() && !value.is_nil())
      fail(xb::EG_DATATYPE, "FIELDPUT", files_->dbf.path(), "Data type error in field " + f.name);
    pending_memos_[n - 1] = value.is_text() ? value.text() : std::string();
    dirty_ = true;
    share_change();
    return;
  }
  std::vector<std::uint8_t> probe = record_;
  encode_field(f, probe.data(), value, files_->dbf.path());  // throws before anything changes
  record_ = std::move(probe);
  eval_record_ = record_.data();
  dirty_ = true;
  share_change();
}

void Table::share_change() {
  // Another area of the program on this record reads the change at once.
  for (Table* t : files_->tables())
    if (t != this && t->recno_ == recno_ && !t->eof_) {
      flush();
      return;
    }
}

void Table::put(std::string_view name, const xb::Value& value) {
  int n = field_pos(name);
  if (!n) fail(xb::EG_NOVAR, "FIELDPUT", files_->dbf.path(), "Unknown field " + std::string(name));
  put(n, value);
}

bool Table::deleted() const { return !record_.empty() && !eof_ && record_[0] == '*'; }

std::uint32_t Table::record_count() {
  check_open();
  settle_others();
  return files_->refresh_count();
}

void Table::settle_others() {
  for (Table* t : files_->tables())
    if (t != this && t->dirty_) t->flush();
}

void Table::load(std::uint32_t recno) {
  settle_others();
  at_order_ = 0;
  files_->read(recno, record_.data());
  loaded(recno);
}

void Table::loaded(std::uint32_t recno) {
  at_order_ = 0;
  original_ = record_;
  eval_record_ = record_.data();
  recno_ = recno;
  eval_recno_ = recno;
  eof_ = false;
  pending_memos_.clear();
  dirty_ = false;
}
void Table::load_eof() {
  record_[0] = ' ';
  for (const FieldDef& f : files_->dbf.fields()) blank_field(f, record_.data());
  original_ = record_;
  eval_record_ = record_.data();
  recno_ = files_->count() + 1;
  eval_recno_ = recno_;
  eof_ = true;
  pending_memos_.clear();
  dirty_ = false;
}

void Table::flush() {
  if (!dirty_) return;
  enlist();
  // The index lock comes first: when it cannot be had, nothing is written and the change stays
  // pending in the area.
  std::vector<KeyChange> changes = key_changes(original_, record_, recno_, appended_);
  IndexScope scope(changes.empty() ? nullptr : &files_->cdx, true);
  if (!scope.held())
    fail(xb::EG_LOCK, "DBWRITE", files_->cdx.path(),
         "Index stays locked: record " + std::to_string(recno_) + " was not written");
  for (auto& [index, text] : pending_memos_) {
    const FieldDef& f = files_->dbf.fields()[std::size_t(index)];
    // Inside a transaction a memo never overwrites the old one: rolled back, the record's old
    // block number finds the old text again.
    std::uint32_t old_block = files_->transaction ? 0 : memo_block(f, original_.data());
    std::uint32_t block = files_->fpt.write(old_block, text);
    set_memo_block(f, record_.data(), block);
    if (files_->transaction) files_->memos_written = true;
  }
  pending_memos_.clear();
  files_->write(recno_, record_.data());
  dirty_ = false;
  at_order_ = 0;  // its key may have changed: the next skip starts from the record
  original_ = record_;
  appended_ = false;
  apply_key_changes(changes, recno_);
  eval_record_ = record_.data();
  // The other areas on this record read it again; their own changes stay theirs.
  for (Table* t : files_->tables())
    if (t != this && t->recno_ == recno_ && !t->eof_ && !t->dirty_) t->refresh_current();
}
xb::Expression Table::compile(const std::string& text, const char* operation) {
  TableResolver resolver(*this, ws_);
  try {
    return xb::compile(text, resolver);
  } catch (xb::Error& e) {
    e.filename = files_->dbf.path();
    e.operation = operation;
    e.description = "Invalid expression \"" + text + "\" (" + e.description + "): " + files_->dbf.path();
    throw;
  }
}

bool Table::append_blank() {
  check_writable("DBAPPEND");
  flush();
  settle_others();
  enlist();
  if (shared_) {
    for (int i = 0; !files_->lock_header(); ++i) {
      if (i >= 100) return false;
      os::sleep_ms(2);
    }
  }
  // Released on every path; inside a transaction the files keep it until the end.
  struct HeaderLock {
    TableFiles* files;
    ~HeaderLock() {
      if (files) files->unlock_header();
    }
  } header{shared_ ? files_.get() : nullptr};
  std::vector<std::uint8_t> blank(record_.size());
  blank[0] = ' ';
  for (const FieldDef& f : files_->dbf.fields()) blank_field(f, blank.data());
  // The new record is locked before it is written: under another program's file lock the
  // append is refused and nothing is added. (A number that a rolled-back append had is this
  // area's lock already.)
  const std::uint32_t next = files_->refresh_count() + 1;
  if (shared_ && !locks_.count(next)) {
    if (!files_->lock_appended_record(next)) return false;
    locks_.insert(next);
  }
  std::uint32_t recno = files_->append(blank.data());
  if (recno != next) corrupt(files_->dbf.path(), "record count changed under the append lock");
  record_ = blank;
  original_ = blank;
  eval_record_ = record_.data();
  recno_ = recno;
  eval_recno_ = recno;
  eof_ = bof_ = found_ = false;
  pending_memos_.clear();
  // The keys go in when the record is written, with the values the caller puts.
  dirty_ = true;
  appended_ = true;
  after_move();
  return true;
}

void Table::delete_record() {
  check_writable("DBDELETE");
  if (eof_) return;
  if (!is_locked(recno_))
    fail(xb::EG_UNLOCKED, "DBDELETE", files_->dbf.path(), "Record not locked " + std::to_string(recno_));
  record_[0] = '*';
  dirty_ = true;
  flush();
}

void Table::recall() {
  check_writable("DBRECALL");
  if (eof_) return;
  if (!is_locked(recno_))
    fail(xb::EG_UNLOCKED, "DBRECALL", files_->dbf.path(), "Record not locked " + std::to_string(recno_));
  record_[0] = ' ';
  dirty_ = true;
  flush();
}

void Table::commit() {
  check_open();
  flush();
  // Inside a transaction the changes wait for its commit.
  if (read_only_ || files_->transaction) return;
  files_->dbf.flush();
  if (files_->fpt.is_open()) files_->fpt.flush();
}

void Table::append_from(Table& source) {
  check_writable("APPEND FROM");
  source.check_open();
  source.flush();
  flush();
  std::vector<std::pair<int, int>> pairs;  // source field, target field (1-based)
  for (int i = 1; i <= source.field_count(); ++i) {
    int j = field_pos(source.field_name(i));
    if (j && (source.field(i).type == field(j).type ||
              (std::strchr("NFIBY", source.field(i).type) && std::strchr("NFIBY", field(j).type))))
      pairs.emplace_back(i, j);
  }
  std::uint32_t count = source.record_count();
  std::uint32_t saved = source.recno_;
  bool saved_eof = source.eof_;
  for (std::uint32_t r = 1; r <= count; ++r) {
    source.load(r);
    bool was_deleted = source.record_[0] == '*';
    if (was_deleted && xb::settings().deleted) continue;
    // Every value is tried on a scratch record first: one that cannot be stored stops the copy
    // before a blank record is added.
    std::vector<std::pair<int, xb::Value>> values;
    std::vector<std::uint8_t> probe(record_.size(), ' ');
    for (auto [i, j] : pairs) {
      xb::Value v = source.get(i);
      if (field(j).type == 'C' && v.is_text()) v = xb::Value(v.text());
      if (field(j).type != 'M') encode_field(field(j), probe.data(), v, files_->dbf.path());
      values.emplace_back(j, std::move(v));
    }
    for (int tries = 0; !append_blank(); ++tries)
      if (tries > 50) fail(xb::EG_APPENDLOCK, "APPEND FROM", files_->dbf.path(), "Append lock failed");
    for (const auto& [j, v] : values) put(j, v);
    if (was_deleted) {
      record_[0] = '*';
      dirty_ = true;
    }
    flush();
    if (shared_) unlock(recno_);
  }
  if (saved_eof) source.load_eof();
  else source.load(saved);
}

}  // namespace dbf
