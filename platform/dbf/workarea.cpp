#include "platform/dbf/workarea.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"
#include "platform/dbf/keys.h"
#include "platform/dbf/table_files.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace dbf {

namespace {

// An index scope: the sequence of index reads (shared) or writes (exclusive) between begin
// and end. It tries once; when the index stays locked it holds nothing and the caller says so.
// A null index is no scope at all.
class IndexScope {
 public:
  IndexScope(CdxFile* cdx, bool write) : cdx_(cdx && cdx->begin(write) ? cdx : nullptr), wanted_(cdx != nullptr) {}
  ~IndexScope() { release(); }
  IndexScope(const IndexScope&) = delete;
  IndexScope& operator=(const IndexScope&) = delete;
  // False when an index was wanted and stays locked.
  bool held() const { return cdx_ || !wanted_; }
  // Ends the scope before its end (a call that takes the index again follows).
  void release() {
    if (cdx_) cdx_->end();
    cdx_ = nullptr;
  }

 private:
  CdxFile* cdx_;
  bool wanted_;
};

}  // namespace

// The table whose record an expression is being evaluated for (keys during a rebuild), so
// that RECNO() and DELETED() answer for that record rather than the current one; the record
// and the table that was under evaluation before come back at its end.
class Evaluation {
 public:
  // The table's own record.
  explicit Evaluation(const Table& t) : saved_(current_) { current_ = &t; }
  // Another record of the table (a key to compute, a blank record to probe).
  Evaluation(Table& t, const std::uint8_t* record, std::uint32_t recno)
      : saved_(current_), table_(&t), saved_record_(t.eval_record_), saved_recno_(t.eval_recno_) {
    current_ = &t;
    t.eval_record_ = record;
    t.eval_recno_ = recno;
  }
  ~Evaluation() {
    if (table_) {
      table_->eval_record_ = saved_record_;
      table_->eval_recno_ = saved_recno_;
    }
    current_ = saved_;
  }
  Evaluation(const Evaluation&) = delete;
  Evaluation& operator=(const Evaluation&) = delete;
  // The table under evaluation, null when none is.
  static const Table* current() { return current_; }

 private:
  static inline const Table* current_ = nullptr;
  const Table* saved_;
  Table* table_ = nullptr;  // whose record is restored at the end
  const std::uint8_t* saved_record_ = nullptr;
  std::uint32_t saved_recno_ = 0;
};

namespace {

std::string base_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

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

void register_functions() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& table = xb::global_functions();
  auto current = []() -> Table* {
    Workspace& ws = Workspace::session();
    return ws.table(ws.current_area());
  };
  table.add("RECNO", 0, 0, xb::Type::Number, [current](std::span<const xb::Value>) -> xb::Value {
    if (const Table* e = Evaluation::current()) return xb::Value(double(e->eval_recno()));
    Table* t = current();
    return xb::Value(double(t ? t->recno() : 0));
  });
  table.add("DELETED", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    if (const Table* e = Evaluation::current()) return xb::Value(e->eval_record()[0] == '*');
    Table* t = current();
    return xb::Value(t ? t->deleted() : false);
  });
  table.add("EOF", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->eof() : true);
  });
  table.add("BOF", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->bof() : true);
  });
  table.add("FOUND", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(t ? t->found() : false);
  });
  auto count = [current](std::span<const xb::Value>) -> xb::Value {
    Table* t = current();
    return xb::Value(double(t ? t->record_count() : 0));
  };
  table.add("LASTREC", 0, 0, xb::Type::Number, count);
  table.add("RECCOUNT", 0, 0, xb::Type::Number, count);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table

Table::Table(Workspace& ws, int area, std::string alias) : ws_(ws), area_(area), alias_(std::move(alias)) {}

Table::~Table() {
  try {
    close();
  } catch (...) {
    // A destructor cannot report; close() reports when called directly.
  }
}

std::string Table::cdx_path() const { return companion_path(files_->dbf.path(), "cdx"); }
std::string Table::fpt_path() const { return companion_path(files_->dbf.path(), "fpt"); }

const std::string& Table::path() const {
  static const std::string none;
  return files_ ? files_->dbf.path() : none;
}

const Structure& Table::structure() const {
  static const Structure none;
  return files_ ? files_->dbf.fields() : none;
}

void Table::open(const std::string& path0, const OpenOptions& options) {
  std::string path = os::resolve(path0);
  // A commit cut off in this folder is undone before its tables are used.
  std::size_t slash = path.find_last_of("/\\");
  recover_journals(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  std::shared_ptr<TableFiles> files = TableFiles::acquire(path, !options.shared);
  shared_ = files->shared();
  read_only_ = options.read_only || !files->writable();
  std::vector<Order> orders;
  if (files->cdx.is_open()) {
    files_ = files;  // make_order compiles against this table's fields
    try {
      IndexScope scope(&files->cdx, false);
      if (!scope.held()) fail(xb::EG_LOCK, "DBUSEAREA", files->cdx.path(), "Index stays locked");
      for (const TagInfo& tag : files->cdx.tags()) orders.push_back(make_order(tag));
    } catch (...) {
      files_.reset();  // the area stays empty
      throw;
    }
  }
  files_ = std::move(files);
  files_->attach(this);
  orders_ = std::move(orders);
  record_.assign(std::size_t(files_->dbf.record_size()), ' ');
  original_ = record_;
  eval_record_ = record_.data();
  go_top();
}
void Table::close() {
  if (files_ && record_.size()) {
    flush();
    unlock_all();
  }
  relations_.clear();
  for (auto& [area, t] : ws_.areas_)
    if (t.get() != this)
      std::erase_if(t->relations_, [this](const Relation& r) { return r.child == this; });
  if (files_) files_->detach(this);
  // The files close with their last area (a running transaction keeps them until it ends).
  files_.reset();
  orders_.clear();
  record_.clear();
}
void Table::check_open() const {
  if (record_.empty()) fail(xb::EG_NOTABLE, "", "", "Work area not in use");
}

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

void Table::enlist() {
  if (!ws_.journaling_ || files_->transaction) return;
  files_->transaction = &ws_;
  files_->cdx.hold_writes(true);
  ws_.enlisted_.push_back(files_);
}
void Table::load(std::uint32_t recno) {
  settle_others();
  at_order_ = 0;
  files_->read(recno, record_.data());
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

Order Table::make_order(const TagInfo& tag) {
  Order o;
  o.tag = tag;
  o.key = compile(tag.key_expr, "ORDLISTADD");
  if (!tag.for_expr.empty()) o.condition = compile(tag.for_expr, "ORDLISTADD");
  xb::Type type = o.key.result_type();
  if (type == xb::Type::Nil) {
    std::vector<std::uint8_t> blank(record_.size(), ' ');
    for (const FieldDef& f : files_->dbf.fields()) blank_field(f, blank.data());
    Evaluation on_blank(*this, blank.data(), eval_recno_);
    type = o.key.evaluate().type();
  }
  switch (type) {
    case xb::Type::Text: o.key_type = 'C'; break;
    case xb::Type::Number: o.key_type = 'N'; break;
    case xb::Type::Date: o.key_type = 'D'; break;
    case xb::Type::Logical: o.key_type = 'L'; break;
    default:
      fail(xb::EG_DATATYPE, "ORDLISTADD", files_->dbf.path(), "Key of tag " + tag.name + " has no key type");
  }
  o.tag.pad = o.key_type == 'C' ? ' ' : '\0';
  return o;
}

std::string Table::key_bytes(const Order& o, const xb::Value& v, bool for_seek) const {
  std::string key;
  switch (o.key_type) {
    case 'C':
      if (!v.is_text()) fail(xb::EG_DATATYPE, "DBSEEK", files_->dbf.path(), "Key of the wrong type");
      key = v.text();
      if (key.size() > std::size_t(o.tag.key_len)) key.resize(std::size_t(o.tag.key_len));
      if (!for_seek) key.resize(std::size_t(o.tag.key_len), ' ');
      return key;
    case 'N':
      if (!v.is_number()) fail(xb::EG_DATATYPE, "DBSEEK", files_->dbf.path(), "Key of the wrong type");
      key = numeric_key(v.number());
      break;
    case 'D':
      if (!v.is_date()) fail(xb::EG_DATATYPE, "DBSEEK", files_->dbf.path(), "Key of the wrong type");
      key = date_key(v.date());
      break;
    default:
      if (!v.is_logical()) fail(xb::EG_DATATYPE, "DBSEEK", files_->dbf.path(), "Key of the wrong type");
      key = v.logical() ? "T" : "F";
  }
  // Numbers, dates and logicals seek their whole key: a shorter prefix would let 2 find 3.5
  // (their encodings share leading bytes) and a date find the next day.
  key.resize(std::size_t(o.tag.key_len), '\0');
  return key;
}

bool Table::key_of(const Order& o, const std::uint8_t* record, std::uint32_t recno, std::string& key) {
  Evaluation on_record(*this, record, recno);
  try {
    if (o.condition.valid() && !o.condition.evaluate_logical()) return false;
    if (o.key_type == 'C') {
      key.clear();
      o.key.evaluate_text(key);
      key.resize(std::size_t(o.tag.key_len), ' ');
    } else {
      key = key_bytes(o, o.key.evaluate(), false);
    }
  } catch (xb::Error& e) {
    // The runtime's error says what failed; the index and record say where.
    if (e.filename.empty()) e.filename = files_->cdx.is_open() ? files_->cdx.path() : files_->dbf.path();
    e.description += " (tag " + o.tag.name + " of " + e.filename + ", record " + std::to_string(recno) + ")";
    throw;
  }
  return true;
}

std::vector<Table::KeyChange> Table::key_changes(const std::vector<std::uint8_t>& before,
                                                 const std::vector<std::uint8_t>& after,
                                                 std::uint32_t recno, bool is_new) {
  std::vector<KeyChange> changes;
  for (Order& o : orders_) {
    KeyChange c{&o, false, false, {}, {}};
    c.had = !is_new && key_of(o, before.data(), recno, c.old_key);
    c.has = key_of(o, after.data(), recno, c.new_key);
    if (c.had && c.has && c.old_key == c.new_key) continue;
    if (c.had || c.has) changes.push_back(std::move(c));
  }
  return changes;
}

void Table::apply_key_changes(const std::vector<KeyChange>& changes, std::uint32_t recno) {
  for (const KeyChange& c : changes) {
    if (c.had) files_->cdx.remove(c.order->tag, {c.old_key, recno});
    if (!c.has) continue;
    if (c.order->tag.unique) {
      KeyEntry e;
      if (files_->cdx.lower_bound(c.order->tag, {c.new_key, 0}, false, e) && e.key == c.new_key) continue;
    }
    files_->cdx.insert(c.order->tag, {c.new_key, recno});
  }
}

// Walks the table's active order (its natural order when none) within the order's scope, over
// the records the deleted switch hides. A record it stops on becomes the table's current one
// (it is read to see whether it is hidden). Under the caller's index scope.
class Table::Cursor {
 public:
  // A counting walk reads the count once and reads records only when the switch hides some.
  explicit Cursor(Table& t, bool counting = false)
      : t_(t), o_(t.active_ ? &t.orders_[std::size_t(t.active_ - 1)] : nullptr), counting_(counting) {}

  // How a walk over the entries ended.
  enum class Landing {
    Visible,  // on a visible record
    Outside,  // at an entry outside the scope (or past the keys it was told to stay within)
    End,      // past the last entry
  };

  const KeyEntry& entry() const { return e_; }

  // The first visible record from the top of the scope (or from its bottom).
  bool to_end(bool top) {
    if (!o_) {
      const std::uint32_t count = t_.files_->count();
      for (std::uint32_t i = 1; i <= count; ++i)
        if (visible(top ? i : count + 1 - i)) return true;
      return false;
    }
    const Scope& scope = top ? t_.top_ : t_.bottom_;
    // The first key in the walking direction: the top of an ascending tag is its first key,
    // of a descending one its last.
    bool ok = scope.set ? seek_entry(scope.key, !top)
                        : (o_->tag.descending == top ? cdx().last(o_->tag, e_) : cdx().first(o_->tag, e_));
    return land(ok, top) == Landing::Visible;
  }

  // Starts from the current record: at the entry the last move landed on while it is still
  // the record's, so that a skip advances even where the record's key no longer matches its
  // entry; else where the record's key would be.
  void from_current() {
    if (!o_) return;
    if (t_.at_order_ == t_.active_ && t_.at_.recno == t_.recno_) {
      e_ = t_.at_;
      return;
    }
    std::string key;
    if (!t_.key_of(*o_, t_.record_.data(), t_.recno_, key)) {
      // The record is outside the tag's condition: move from where its key would be.
      Order plain = *o_;
      plain.condition = xb::Expression();
      t_.key_of(plain, t_.record_.data(), t_.recno_, key);
    }
    e_ = {key, t_.recno_};
  }

  // The next visible record in a direction.
  bool next(bool forward) {
    if (!o_) {
      std::uint32_t r = t_.recno_;
      if (forward) {
        const std::uint32_t count = counting_ ? t_.files_->count() : t_.files_->refresh_count();
        while (++r <= count)
          if (visible(r)) return true;
        return false;
      }
      while (r > 1)
        if (visible(--r)) return true;
      return false;
    }
    return land(step(forward), forward) == Landing::Visible;
  }

  // The entry where a seek of a key prefix starts: the first entry with it, or the last.
  bool seek_entry(const std::string& prefix, bool want_last) {
    std::string low = prefix, high = prefix;
    low.resize(std::size_t(o_->tag.key_len), '\0');
    high.resize(std::size_t(o_->tag.key_len), '\xFF');
    bool from_low = want_last == o_->tag.descending;
    if (from_low) return cdx().lower_bound(o_->tag, {low, 0}, false, e_);
    return cdx().floor(o_->tag, {high, 0xFFFFFFFF}, false, e_);
  }

  // From the entry it stands on (when there is one), walks over hidden records to the first
  // visible one; within, when given, is a key prefix the walk stays in.
  Landing land(bool ok, bool forward, std::string_view within = {}) {
    for (; ok; ok = step(forward)) {
      if (!t_.in_scope(*o_, e_.key)) return Landing::Outside;
      if (!within.empty() && e_.key.compare(0, within.size(), within) != 0) return Landing::Outside;
      if (counting_ && !xb::settings().deleted) return Landing::Visible;
      position_on();
      if (!hidden(e_.recno)) return Landing::Visible;
    }
    return Landing::End;
  }

 private:
  CdxFile& cdx() { return t_.files_->cdx; }

  bool visible(std::uint32_t recno) { return !hidden(recno); }

  bool hidden(std::uint32_t recno) {
    if (recno != t_.recno_ || t_.eof_ || t_.dirty_) t_.load(recno);
    return xb::settings().deleted && t_.record_[0] == '*';
  }

  bool step(bool forward) {
    KeyEntry next;
    bool ok = (forward != o_->tag.descending) ? cdx().lower_bound(o_->tag, e_, true, next)
                                             : cdx().floor(o_->tag, e_, true, next);
    if (ok) e_ = next;
    return ok;
  }

  void position_on() {
    std::uint32_t count = t_.files_->count();
    if (e_.recno == 0 || e_.recno > count) count = t_.files_->refresh_count();
    if (e_.recno == 0 || e_.recno > count)
      corrupt(cdx().path(), "tag points past the end of the table (record " + std::to_string(e_.recno) + ")");
    t_.load(e_.recno);
    t_.at_ = e_;
    t_.at_order_ = t_.active_;
  }

  Table& t_;
  const Order* o_;  // null: natural order
  bool counting_;
  KeyEntry e_;
};

bool Table::in_scope(const Order& o, const std::string& key) const {
  auto prefix_cmp = [&](const std::string& bound) {
    return key.compare(0, bound.size(), bound);
  };
  if (!o.tag.descending) {
    if (top_.set && prefix_cmp(top_.key) < 0) return false;
    if (bottom_.set && prefix_cmp(bottom_.key) > 0) return false;
  } else {
    if (top_.set && prefix_cmp(top_.key) > 0) return false;
    if (bottom_.set && prefix_cmp(bottom_.key) < 0) return false;
  }
  return true;
}

void Table::go_top() { go_end(true); }

void Table::go_bottom() { go_end(false); }

void Table::go_end(bool top) {
  check_open();
  flush();
  settle_others();
  found_ = false;
  bof_ = false;
  files_->refresh_count();
  bool ok;
  {
    IndexScope index(active_ ? &files_->cdx : nullptr, false);
    if (!index.held())
      fail(xb::EG_LOCK, top ? "DBGOTOP" : "DBGOBOTTOM", files_->cdx.path(), "Index stays locked");
    ok = Cursor(*this).to_end(top);
  }
  if (!ok) {
    load_eof();
    bof_ = true;
  }
  after_move();
}

void Table::go_to(std::uint32_t recno) {
  check_open();
  flush();
  settle_others();
  found_ = false;
  bof_ = false;
  if (recno == 0 || recno > files_->count()) files_->refresh_count();
  if (recno >= 1 && recno <= files_->count()) load(recno);
  else load_eof();
  after_move();
}

void Table::skip(long n) {
  check_open();
  flush();
  settle_others();
  if (n == 0) {
    if (!eof_) load(recno_);
    after_move();
    return;
  }
  bool forward = n > 0;
  long steps = forward ? n : -n;
  if (forward) bof_ = false;
  if (!forward && eof_) {
    go_bottom();
    if (eof_) {
      bof_ = true;
      return;
    }
    --steps;
  }
  if (active_ && eof_) {  // forward from the end stays there
    after_move();
    return;
  }
  bool hit_bof = false;
  {
    IndexScope index(active_ ? &files_->cdx : nullptr, false);
    Cursor cursor(*this);
    cursor.from_current();
    if (!index.held()) fail(xb::EG_LOCK, "DBSKIP", files_->cdx.path(), "Index stays locked");
    for (; steps > 0; --steps) {
      if (cursor.next(forward)) continue;
      if (forward) load_eof();
      else hit_bof = true;
      break;
    }
  }
  if (hit_bof) {
    go_top();
    bof_ = true;
    return;
  }
  after_move();
}

bool Table::set_order(std::string_view name) {
  check_open();
  flush();
  std::string n = xb::upper(xb::alltrim(name));
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    if (orders_[i].tag.name == n) {
      active_ = int(i) + 1;
      clear_scope();
      return true;
    }
  }
  active_ = 0;
  clear_scope();
  return false;
}

bool Table::set_order(int number) {
  check_open();
  flush();
  clear_scope();
  if (number < 0 || number > int(orders_.size())) {
    active_ = 0;
    return false;
  }
  active_ = number;
  return true;
}

std::string Table::order_name() const {
  return active_ ? orders_[std::size_t(active_ - 1)].tag.name : std::string();
}

std::string Table::order_key() const {
  return active_ ? orders_[std::size_t(active_ - 1)].tag.key_expr : std::string();
}

xb::Value Table::key_value() const {
  if (!active_ || eof_) return {};
  const Order& o = orders_[std::size_t(active_ - 1)];
  Evaluation on_current(*this);
  return o.key.evaluate();
}

std::uint32_t Table::key_count() {
  check_open();
  flush();
  settle_others();
  std::uint32_t saved = recno_;
  bool saved_eof = eof_;
  std::uint32_t n = 0;
  {
    files_->refresh_count();
    if (active_ == 0 && !xb::settings().deleted) return files_->count();
    IndexScope index(active_ ? &files_->cdx : nullptr, false);
    if (!index.held()) fail(xb::EG_LOCK, "ORDKEYCOUNT", files_->cdx.path(), "Index stays locked");
    if (active_ && !top_.set && !bottom_.set && !xb::settings().deleted) {
      n = files_->cdx.count(orders_[std::size_t(active_ - 1)].tag);
    } else {
      Cursor cursor(*this, true);
      for (bool ok = cursor.to_end(true); ok; ok = cursor.next(true)) ++n;
    }
  }
  if (saved_eof) load_eof();
  else load(saved);
  return n;
}

bool Table::seek(const xb::Value& value, bool soft, bool last) {
  check_open();
  flush();
  settle_others();
  found_ = false;
  bof_ = false;
  if (active_ == 0) fail(xb::EG_NOORDER, "DBSEEK", files_->dbf.path(), "No order active");
  const Order& o = orders_[std::size_t(active_ - 1)];
  std::string prefix = key_bytes(o, value, true);
  bool placed = false;
  {
    IndexScope index(&files_->cdx, false);
    if (!index.held()) fail(xb::EG_LOCK, "DBSEEK", files_->cdx.path(), "Index stays locked");
    auto matches = [&](const KeyEntry& e) { return e.key.compare(0, prefix.size(), prefix) == 0; };
    auto before_top = [&](const KeyEntry& e) {
      if (!top_.set) return false;
      int c = e.key.compare(0, top_.key.size(), top_.key);
      return o.tag.descending ? c > 0 : c < 0;
    };
    // Over hidden records, in the direction the seek looks: the last of equal keys looks back
    // among them.
    Cursor cursor(*this);
    bool ok = cursor.seek_entry(prefix, last);
    Cursor::Landing landing = cursor.land(ok, !last, last ? std::string_view(prefix) : std::string_view());
    const KeyEntry& e = cursor.entry();
    if (landing == Cursor::Landing::Visible && matches(e)) {
      found_ = true;
      placed = true;
    } else if (last) {
      // No visible record with that key: what the forward seek gives.
      index.release();
      return seek(value, soft, false);
    } else if (soft && landing == Cursor::Landing::Outside && before_top(e)) {
      index.release();
      go_top();
      return false;
    } else if (soft && landing == Cursor::Landing::Visible) {
      placed = true;
    }
  }
  if (!placed) load_eof();
  after_move();
  return found_;
}

void Table::set_scope_top(const xb::Value& key) {
  if (key.is_nil() || !active_) {
    top_ = {};
    return;
  }
  top_ = {true, key_bytes(orders_[std::size_t(active_ - 1)], key, true)};
}

void Table::set_scope_bottom(const xb::Value& key) {
  if (key.is_nil() || !active_) {
    bottom_ = {};
    return;
  }
  bottom_ = {true, key_bytes(orders_[std::size_t(active_ - 1)], key, true)};
}

void Table::clear_scope() {
  top_ = {};
  bottom_ = {};
}

std::vector<Table::TagKeys> Table::collect_keys(std::span<const Order> orders, Rebuild which) {
  std::vector<TagKeys> keys(orders.size());
  if (which == Rebuild::Empty) return keys;
  std::uint32_t count = files_->refresh_count();
  for (std::size_t i = 0; i < orders.size(); ++i) {
    // Room for every record up front: the references point into the bytes.
    keys[i].bytes.reserve(std::size_t(count) * std::size_t(orders[i].tag.key_len));
    keys[i].sorted.reserve(count);
  }
  // The records in blocks of about 64 KB, every tag's key evaluated in the same pass.
  const std::size_t size = record_.size();
  const std::uint32_t per_block = std::uint32_t(std::max<std::size_t>(1, 65536 / size));
  std::vector<std::uint8_t> block(std::size_t(std::min(per_block, std::max(count, 1u))) * size);
  std::string key;
  std::uint32_t number = 0;  // the record's number once the rebuild is done
  for (std::uint32_t first = 1; first <= count; first += per_block) {
    std::uint32_t n = std::min(per_block, count - first + 1);
    files_->dbf.read_records(first, n, block.data());
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint8_t* record = block.data() + std::size_t(j) * size;
      if (which == Rebuild::Packed && record[0] == '*') continue;
      ++number;
      for (std::size_t i = 0; i < orders.size(); ++i) {
        if (!key_of(orders[i], record, first + j, key)) continue;
        TagKeys& t = keys[i];
        const char* at = t.bytes.data() + t.bytes.size();
        t.bytes.insert(t.bytes.end(), key.begin(), key.end());
        t.sorted.push_back({at, number});
      }
    }
  }
  for (std::size_t i = 0; i < orders.size(); ++i) {
    std::size_t len = std::size_t(orders[i].tag.key_len);
    std::vector<KeyRef>& sorted = keys[i].sorted;
    std::sort(sorted.begin(), sorted.end(), [len](const KeyRef& a, const KeyRef& b) {
      int c = std::memcmp(a.key, b.key, len);
      return c ? c < 0 : a.recno < b.recno;
    });
    if (orders[i].tag.unique) {
      auto last = std::unique(sorted.begin(), sorted.end(), [len](const KeyRef& a, const KeyRef& b) {
        return std::memcmp(a.key, b.key, len) == 0;
      });
      sorted.erase(last, sorted.end());
    }
  }
  return keys;
}

void Table::create_tag(const std::string& name0, const std::string& key, const std::string& condition,
                       bool descending, bool unique) {
  check_writable("ORDCREATE");
  refuse_in_transaction("ORDCREATE");
  flush();
  std::string name = xb::upper(xb::alltrim(name0));
  if (name.empty() || name.size() > 10)
    fail(xb::EG_ARG, "ORDCREATE", files_->dbf.path(), "Invalid tag name " + name);
  TagInfo tag;
  tag.name = name;
  tag.key_expr = key;
  tag.for_expr = condition;
  tag.descending = descending;
  tag.unique = unique;
  tag.key_len = 1;
  Order o = make_order(tag);  // compiles first: a bad expression changes nothing
  if (o.key_type == 'C') {
    std::vector<std::uint8_t> blank(record_.size());
    blank[0] = ' ';
    for (const FieldDef& f : files_->dbf.fields()) blank_field(f, blank.data());
    std::string sample;
    {
      Evaluation on_blank(*this, blank.data(), eval_recno_);
      o.key.evaluate_text(sample);
    }
    o.tag.key_len = int(sample.size());
  } else {
    o.tag.key_len = o.key_type == 'L' ? 1 : 8;
  }
  if (o.tag.key_len < 1 || o.tag.key_len > 240)
    fail(xb::EG_LIMIT, "ORDCREATE", files_->dbf.path(), "Invalid key length for tag " + name);
  if (!files_->cdx.is_open()) {
    std::string index = cdx_path();
    CdxFile::create(index);
    files_->cdx.open(index, true, !shared_);
    files_->dbf.set_structural_cdx(true);
  }
  IndexScope scope(&files_->cdx, true);
  if (!scope.held()) fail(xb::EG_LOCK, "ORDCREATE", files_->cdx.path(), "Index stays locked");
  files_->cdx.add_tag(o.tag, collect_keys(std::span<const Order>(&o, 1), Rebuild::All)[0].sorted);
  reload_orders();
}

void Table::reload_orders() {
  // Every area of the program that has the table open follows the index's tags.
  for (Table* t : files_->tables()) {
    std::string active = t->order_name();
    t->orders_.clear();
    for (const TagInfo& info : files_->cdx.tags()) t->orders_.push_back(t->make_order(info));
    t->active_ = 0;
    for (std::size_t i = 0; i < t->orders_.size(); ++i)
      if (t->orders_[i].tag.name == active) t->active_ = int(i) + 1;
  }
}

std::string Table::build_new_index(Rebuild which) {
  std::string built = files_->cdx.path() + ".NEW";
  try {
    CdxFile::create(built);
    CdxFile fresh;
    fresh.open(built, true, true);
    {
      IndexScope scope(&fresh, true);  // a file of its own: nobody else can hold it
      std::vector<TagKeys> keys = collect_keys(orders_, which);
      for (std::size_t i = 0; i < orders_.size(); ++i) {
        fresh.add_tag(orders_[i].tag, keys[i].sorted);
        keys[i] = {};  // built: its keys are not needed any more
      }
    }
    fresh.close();
  } catch (...) {
    os::remove_file(built);
    throw;
  }
  return built;
}

void Table::replace_index(const std::string& built) {
  std::string index = files_->cdx.path();
  files_->cdx.close();
  if (!os::rename_file(built, index)) {
    os::remove_file(built);
    files_->cdx.open(index, true, !shared_);
    fail(xb::EG_WRITE, "ORDLISTREBUILD", index, "The rebuilt index could not replace the old one");
  }
  files_->cdx.open(index, true, !shared_);
  IndexScope scope(&files_->cdx, false);
  if (!scope.held()) fail(xb::EG_LOCK, "ORDLISTREBUILD", index, "Index stays locked");
  reload_orders();
}
void Table::refuse_in_transaction(const char* operation) {
  if (ws_.journaling_ || files_->transaction)
    fail(xb::EG_UNSUPPORTED, operation, files_->dbf.path(), "Not allowed inside a transaction");
}

void Table::reindex() {
  check_writable("ORDLISTREBUILD");
  refuse_in_transaction("ORDLISTREBUILD");
  if (shared_) fail(xb::EG_SHARED, "ORDLISTREBUILD", files_->dbf.path(), "Exclusive use required");
  flush();
  // The new index is complete before it replaces the old one: an error on the way leaves the
  // old tags as they were.
  if (files_->cdx.is_open()) replace_index(build_new_index(Rebuild::All));
  go_top();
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
    if (!files_->lock_record(next)) return false;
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
void Table::pack() {
  check_writable("DBPACK");
  refuse_in_transaction("DBPACK");
  if (shared_) fail(xb::EG_SHARED, "DBPACK", files_->dbf.path(), "Exclusive use required");
  flush();
  std::string built = files_->cdx.is_open() ? build_new_index(Rebuild::Packed) : std::string();
  std::uint32_t count = files_->refresh_count();
  std::vector<std::uint8_t> buffer(record_.size());
  std::uint32_t kept = 0;
  for (std::uint32_t r = 1; r <= count; ++r) {
    files_->dbf.read_record(r, buffer.data());
    if (buffer[0] == '*') continue;
    ++kept;
    if (kept != r) files_->dbf.write_record(kept, buffer.data());
  }
  files_->dbf.set_count(kept);
  if (!built.empty()) replace_index(built);
  go_top();
}
void Table::zap() {
  check_writable("DBZAP");
  refuse_in_transaction("DBZAP");
  if (shared_) fail(xb::EG_SHARED, "DBZAP", files_->dbf.path(), "Exclusive use required");
  std::string built = files_->cdx.is_open() ? build_new_index(Rebuild::Empty) : std::string();
  dirty_ = false;
  appended_ = false;
  pending_memos_.clear();
  files_->dbf.set_count(0);
  if (files_->fpt.is_open()) files_->fpt.reset();
  if (!built.empty()) replace_index(built);
  go_top();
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
}bool Table::is_locked(std::uint32_t recno) const {
  return !shared_ || file_locked_ || locks_.count(recno) != 0 ||
         (files_ && (files_->file_locked() || files_->holds_record(recno)));
}
std::vector<std::uint32_t> Table::locked_records() const { return {locks_.begin(), locks_.end()}; }

void Table::set_relation(Table& child, const std::string& expression) {
  check_open();
  if (&child == this) fail(xb::EG_ARG, "DBSETRELATION", files_->dbf.path(), "A table cannot relate to itself");
  // A child that already leads back here would move this table again after every move.
  std::vector<const Table*> reached{&child};
  for (std::size_t i = 0; i < reached.size(); ++i)
    for (const Relation& r : reached[i]->relations_) {
      if (r.child == this)
        fail(xb::EG_ARG, "DBSETRELATION", files_->dbf.path(), "The relation would close a circle through " + child.alias());
      if (std::find(reached.begin(), reached.end(), r.child) == reached.end()) reached.push_back(r.child);
    }
  relations_.push_back({&child, compile(expression, "DBSETRELATION")});
  after_move();
}

void Table::clear_relations() { relations_.clear(); }

void Table::after_move() {
  for (Relation& r : relations_) {
    Evaluation on_current(*this);
    xb::Value v = eof_ ? xb::Value() : r.expression.evaluate();
    Table& c = *r.child;
    if (eof_) {
      c.flush();
      c.found_ = false;
      c.load_eof();
      c.after_move();
    } else if (c.active_) {
      c.seek(v);
    } else {
      c.go_to(v.is_number() ? std::uint32_t(v.number()) : 0);
    }
  }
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

// ---------------------------------------------------------------------------------------------
// Workspace

Workspace::Workspace() { register_functions(); }

Workspace::~Workspace() {
  try {
    close_all();
  } catch (...) {
  }
}

Workspace& Workspace::session() {
  static Workspace ws;
  return ws;
}

int Workspace::next_free_area() const {
  int n = 1;
  for (const auto& [area, t] : areas_) {
    if (area != n) break;
    ++n;
  }
  return n;
}

int Workspace::use(const std::string& path, const OpenOptions& options) {
  int area = options.area > 0 ? options.area : next_free_area();
  if (areas_.count(area)) close(area);
  std::string alias = xb::upper(xb::alltrim(options.alias.empty() ? base_of(path) : options.alias));
  if (alias.empty()) fail(xb::EG_BADALIAS, "DBUSEAREA", path, "Invalid alias");
  if (area_of(alias)) fail(xb::EG_DUPALIAS, "DBUSEAREA", path, "Alias already in use: " + alias);
  auto t = std::make_unique<Table>(*this, area, alias);
  t->open(path, options);
  areas_[area] = std::move(t);
  current_ = area;
  return area;
}

void Workspace::close(int area) {
  if (area == 0) area = current_;
  auto it = areas_.find(area);
  if (it == areas_.end()) return;
  std::unique_ptr<Table> t = std::move(it->second);
  areas_.erase(it);
  t->close();
}

void Workspace::close_all() {
  while (!areas_.empty()) close(areas_.begin()->first);
}

bool Workspace::select(int area) {
  if (area < 1 || area > 65535) return false;
  current_ = area;
  return true;
}

int Workspace::select(std::string_view alias) {
  int area = area_of(alias);
  if (area) current_ = area;
  return area;
}

int Workspace::area_of(std::string_view alias) const {
  std::string a = xb::upper(xb::alltrim(alias));
  for (const auto& [area, t] : areas_)
    if (t->alias() == a) return area;
  return 0;
}

Table* Workspace::table(int area) const {
  auto it = areas_.find(area);
  return it == areas_.end() ? nullptr : it->second.get();
}

Table* Workspace::table(std::string_view alias) const { return table(area_of(alias)); }

Table& Workspace::current() const {
  Table* t = table(current_);
  if (!t) fail(xb::EG_NOTABLE, "", "", "Work area not in use");
  return *t;
}

void Workspace::create(const std::string& path, const Structure& fields) {
  Structure s = normalized_structure(fields, path);
  DbfFile::create(path, s, false);
  bool memo = std::any_of(s.begin(), s.end(), [](const FieldDef& f) { return f.type == 'M'; });
  if (memo) FptFile::create(companion_path(path, "fpt"));
}

void Workspace::copy_structure(int area, const std::string& path) {
  Table* t = table(area);
  if (!t) fail(xb::EG_NOTABLE, "COPY STRUCTURE", path, "Work area not in use");
  create(path, t->structure());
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
