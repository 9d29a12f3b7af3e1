#include "platform/dbf/workarea.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/dbf/failure.h"
#include "platform/dbf/keys.h"
#include "platform/xbase/settings.h"

namespace dbf {

namespace {

// The table whose record an expression is being evaluated for (keys during a rebuild), so
// that RECNO() and DELETED() answer for that record rather than the current one.
const Table* g_evaluating = nullptr;

class EvaluatingGuard {
 public:
  explicit EvaluatingGuard(const Table* t) : saved_(g_evaluating) { g_evaluating = t; }
  ~EvaluatingGuard() { g_evaluating = saved_; }

 private:
  const Table* saved_;
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The memo or index file beside a table: same base name, the extension in the case of the
// table's own (readers on case-sensitive systems look for it so).
std::string companion(const std::string& table, const char* lower_ext);

std::string without_extension(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string companion(const std::string& table, const char* lower_ext) {
  std::string base = without_extension(table);
  std::string ext = table.size() > base.size() ? table.substr(base.size() + 1) : std::string();
  bool upper_case = !ext.empty() && std::none_of(ext.begin(), ext.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c));
  });
  std::string wanted = lower_ext;
  if (upper_case || ext.empty()) wanted = upper(wanted);
  return os::resolve(base + "." + wanted);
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
    if (!alias.empty() && alias != "M" && upper(alias) != upper(table_.alias())) {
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
    if (g_evaluating) return xb::Value(double(g_evaluating->eval_recno()));
    Table* t = current();
    return xb::Value(double(t ? t->recno() : 0));
  });
  table.add("DELETED", 0, 0, xb::Type::Logical, [current](std::span<const xb::Value>) -> xb::Value {
    if (g_evaluating) return xb::Value(g_evaluating->eval_record()[0] == '*');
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

std::string Table::cdx_path() const { return companion(dbf_.path(), "cdx"); }
std::string Table::fpt_path() const { return companion(dbf_.path(), "fpt"); }

void Table::open(const std::string& path0, const OpenOptions& options) {
  std::string path = os::resolve(path0);
  shared_ = options.shared;
  read_only_ = options.read_only;
  dbf_.open(path, !read_only_, !shared_);
  record_.assign(std::size_t(dbf_.record_size()), ' ');
  original_ = record_;
  eval_record_ = record_.data();
  if (dbf_.has_memo_fields()) {
    std::string memo = fpt_path();
    if (!os::exists(memo)) {
      dbf_.close();
      fail(xb::EG_OPEN, "DBUSEAREA", memo, "Memo file missing");
    }
    fpt_.open(memo, !read_only_, !shared_);
  }
  std::string index = cdx_path();
  if (os::exists(index)) {
    cdx_.open(index, !read_only_, !shared_);
    if (!cdx_.begin(false)) fail(xb::EG_LOCK, "DBUSEAREA", index, "Index stays locked");
    try {
      for (const TagInfo& tag : cdx_.tags()) orders_.push_back(make_order(tag));
    } catch (...) {
      cdx_.end();
      throw;
    }
    cdx_.end();
  } else if (dbf_.structural_cdx()) {
    fail(xb::EG_OPEN, "DBUSEAREA", index, "Structural index missing");
  }
  go_top();
}

void Table::close() {
  if (!dbf_.path().empty() && record_.size()) {
    flush();
    unlock_all();
  }
  relations_.clear();
  for (auto& [area, t] : ws_.areas_)
    if (t.get() != this)
      std::erase_if(t->relations_, [this](const Relation& r) { return r.child == this; });
  cdx_.close();
  fpt_.close();
  dbf_.close();
  orders_.clear();
  record_.clear();
}

void Table::check_open() const {
  if (record_.empty()) fail(xb::EG_NOTABLE, "", "", "Work area not in use");
}

int Table::field_pos(std::string_view name) const {
  std::string n = upper(trim(name));
  const Structure& s = dbf_.fields();
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].name == n) return int(i) + 1;
  return 0;
}

std::string Table::field_name(int n) const {
  if (n < 1 || n > field_count()) return "";
  return dbf_.fields()[std::size_t(n - 1)].name;
}

const FieldDef& Table::field(int n) const {
  if (n < 1 || n > field_count())
    fail(xb::EG_BOUND, "FIELDGET", dbf_.path(), "Field number out of range " + std::to_string(n));
  return dbf_.fields()[std::size_t(n - 1)];
}

std::string Table::memo_text(const FieldDef& f, const std::uint8_t* record) const {
  if (record == record_.data()) {
    int index = int(&f - dbf_.fields().data());
    auto it = pending_memos_.find(index);
    if (it != pending_memos_.end()) return it->second;
  }
  if (!fpt_.is_open()) return {};
  return fpt_.read(memo_block(f, record));
}

xb::Value Table::get(int n) const {
  check_open();
  const FieldDef& f = field(n);
  if (f.type == 'M') return xb::Value(memo_text(f, record_.data()));
  return decode_field(f, record_.data());
}

xb::Value Table::get(std::string_view name) const {
  int n = field_pos(name);
  if (!n) fail(xb::EG_NOVAR, "FIELDGET", dbf_.path(), "Unknown field " + std::string(name));
  return get(n);
}

void Table::check_writable(const char* operation) {
  check_open();
  if (read_only_) fail(xb::EG_READONLY, operation, dbf_.path(), "Table opened read-only");
}

void Table::put(int n, const xb::Value& value) {
  check_writable("FIELDPUT");
  const FieldDef& f = field(n);
  if (eof_) fail(xb::EG_ARG, "FIELDPUT", dbf_.path(), "No current record (end of file)");
  if (shared_ && !file_locked_ && !locks_.count(recno_))
    fail(xb::EG_UNLOCKED, "FIELDPUT", dbf_.path(), "Record not locked " + std::to_string(recno_));
  if (f.type == 'M') {
    if (!value.is_text() && !value.is_nil())
      fail(xb::EG_DATATYPE, "FIELDPUT", dbf_.path(), "Data type error in field " + f.name);
    journal_before(recno_, false);
    pending_memos_[n - 1] = value.is_text() ? value.text() : std::string();
    dirty_ = true;
    return;
  }
  std::vector<std::uint8_t> probe = record_;
  encode_field(f, probe.data(), value, dbf_.path());  // throws before anything changes
  journal_before(recno_, false);
  record_ = std::move(probe);
  eval_record_ = record_.data();
  dirty_ = true;
}

void Table::put(std::string_view name, const xb::Value& value) {
  int n = field_pos(name);
  if (!n) fail(xb::EG_NOVAR, "FIELDPUT", dbf_.path(), "Unknown field " + std::string(name));
  put(n, value);
}

bool Table::deleted() const { return !record_.empty() && !eof_ && record_[0] == '*'; }

std::uint32_t Table::record_count() {
  check_open();
  return dbf_.refresh_count();
}

void Table::load(std::uint32_t recno) {
  at_order_ = 0;
  dbf_.read_record(recno, record_.data());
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
  for (const FieldDef& f : dbf_.fields()) blank_field(f, record_.data());
  original_ = record_;
  eval_record_ = record_.data();
  recno_ = dbf_.record_count() + 1;
  eval_recno_ = recno_;
  eof_ = true;
  pending_memos_.clear();
  dirty_ = false;
}

void Table::flush() {
  if (!dirty_) return;
  for (auto& [index, text] : pending_memos_) {
    const FieldDef& f = dbf_.fields()[std::size_t(index)];
    std::uint32_t block = fpt_.write(memo_block(f, original_.data()), text);
    set_memo_block(f, record_.data(), block);
  }
  pending_memos_.clear();
  dbf_.write_record(recno_, record_.data());
  dirty_ = false;
  at_order_ = 0;  // its key may have changed: the next skip starts from the record
  std::vector<std::uint8_t> before = std::move(original_);
  original_ = record_;
  bool is_new = appended_;
  appended_ = false;
  update_keys(before, record_, recno_, is_new);
  eval_record_ = record_.data();
}

xb::Expression Table::compile(const std::string& text, const char* operation) {
  TableResolver resolver(*this, ws_);
  try {
    return xb::compile(text, resolver);
  } catch (xb::Error& e) {
    e.filename = dbf_.path();
    e.operation = operation;
    e.description = "Invalid expression \"" + text + "\" (" + e.description + "): " + dbf_.path();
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
    EvaluatingGuard guard(this);
    std::vector<std::uint8_t> blank(record_.size(), ' ');
    for (const FieldDef& f : dbf_.fields()) blank_field(f, blank.data());
    const std::uint8_t* saved = eval_record_;
    eval_record_ = blank.data();
    try {
      type = o.key.evaluate().type();
    } catch (...) {
      eval_record_ = saved;
      throw;
    }
    eval_record_ = saved;
  }
  switch (type) {
    case xb::Type::Text: o.key_type = 'C'; break;
    case xb::Type::Number: o.key_type = 'N'; break;
    case xb::Type::Date: o.key_type = 'D'; break;
    case xb::Type::Logical: o.key_type = 'L'; break;
    default:
      fail(xb::EG_DATATYPE, "ORDLISTADD", dbf_.path(), "Key of tag " + tag.name + " has no key type");
  }
  o.tag.pad = o.key_type == 'C' ? ' ' : '\0';
  return o;
}

std::string Table::key_bytes(const Order& o, const xb::Value& v, bool for_seek) const {
  std::string key;
  switch (o.key_type) {
    case 'C':
      if (!v.is_text()) fail(xb::EG_DATATYPE, "DBSEEK", dbf_.path(), "Key of the wrong type");
      key = v.text();
      if (key.size() > std::size_t(o.tag.key_len)) key.resize(std::size_t(o.tag.key_len));
      if (!for_seek) key.resize(std::size_t(o.tag.key_len), ' ');
      return key;
    case 'N':
      if (!v.is_number()) fail(xb::EG_DATATYPE, "DBSEEK", dbf_.path(), "Key of the wrong type");
      key = numeric_key(v.number());
      break;
    case 'D':
      if (!v.is_date()) fail(xb::EG_DATATYPE, "DBSEEK", dbf_.path(), "Key of the wrong type");
      key = date_key(v.date());
      break;
    default:
      if (!v.is_logical()) fail(xb::EG_DATATYPE, "DBSEEK", dbf_.path(), "Key of the wrong type");
      key = v.logical() ? "T" : "F";
  }
  key.resize(std::size_t(o.tag.key_len), '\0');
  if (for_seek) {
    while (!key.empty() && key.back() == '\0' && o.key_type != 'C') key.pop_back();
  }
  return key;
}

bool Table::key_of(const Order& o, const std::uint8_t* record, std::uint32_t recno, std::string& key) {
  EvaluatingGuard guard(this);
  const std::uint8_t* saved = eval_record_;
  std::uint32_t saved_recno = eval_recno_;
  eval_record_ = record;
  eval_recno_ = recno;
  struct Restore {
    Table* t;
    const std::uint8_t* r;
    std::uint32_t n;
    ~Restore() {
      t->eval_record_ = r;
      t->eval_recno_ = n;
    }
  } restore{this, saved, saved_recno};
  if (o.condition.valid() && !o.condition.evaluate_logical()) return false;
  if (o.key_type == 'C') {
    key.clear();
    o.key.evaluate_text(key);
    key.resize(std::size_t(o.tag.key_len), ' ');
  } else {
    key = key_bytes(o, o.key.evaluate(), false);
  }
  return true;
}

void Table::update_keys(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                        std::uint32_t recno, bool is_new) {
  if (orders_.empty()) return;
  if (!cdx_.begin(true)) fail(xb::EG_LOCK, "DBWRITE", cdx_.path(), "Index stays locked");
  try {
    for (Order& o : orders_) {
      std::string old_key, new_key;
      bool had = !is_new && key_of(o, before.data(), recno, old_key);
      bool has = key_of(o, after.data(), recno, new_key);
      if (had && has && old_key == new_key) continue;
      if (had) cdx_.remove(o.tag, {old_key, recno});
      if (has) {
        if (o.tag.unique) {
          KeyEntry e;
          if (cdx_.lower_bound(o.tag, {new_key, 0}, false, e) && e.key == new_key) continue;
        }
        cdx_.insert(o.tag, {new_key, recno});
      }
    }
  } catch (...) {
    cdx_.end();
    throw;
  }
  cdx_.end();
}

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

bool Table::hidden(std::uint32_t recno) {
  if (recno != recno_ || eof_ || dirty_) load(recno);
  return xb::settings().deleted && record_[0] == '*';
}

bool Table::step(const Order& o, KeyEntry& at, bool forward) {
  KeyEntry next;
  bool ok = (forward != o.tag.descending) ? cdx_.lower_bound(o.tag, at, true, next)
                                          : cdx_.floor(o.tag, at, true, next);
  if (ok) at = next;
  return ok;
}

bool Table::seek_entry(const Order& o, const std::string& prefix, bool want_last, KeyEntry& out) {
  std::string low = prefix, high = prefix;
  low.resize(std::size_t(o.tag.key_len), '\0');
  high.resize(std::size_t(o.tag.key_len), '\xFF');
  bool from_low = want_last == o.tag.descending;
  if (from_low) return cdx_.lower_bound(o.tag, {low, 0}, false, out);
  return cdx_.floor(o.tag, {high, 0xFFFFFFFF}, false, out);
}

void Table::position_on(const KeyEntry& e) {
  std::uint32_t count = dbf_.record_count();
  if (e.recno == 0 || e.recno > count) count = dbf_.refresh_count();
  if (e.recno == 0 || e.recno > count)
    corrupt(cdx_.path(), "tag points past the end of the table (record " + std::to_string(e.recno) + ")");
  load(e.recno);
  at_ = e;
  at_order_ = active_;
}

void Table::go_top() { go_end(true); }

void Table::go_bottom() { go_end(false); }

void Table::go_end(bool top) {
  check_open();
  flush();
  found_ = false;
  bof_ = false;
  dbf_.refresh_count();
  if (active_ == 0) {
    const std::uint32_t count = dbf_.record_count();
    for (std::uint32_t i = 1; i <= count; ++i) {
      if (!hidden(top ? i : count + 1 - i)) {
        after_move();
        return;
      }
    }
    load_eof();
    bof_ = true;
    after_move();
    return;
  }
  const Order& o = orders_[std::size_t(active_ - 1)];
  if (!cdx_.begin(false))
    fail(xb::EG_LOCK, top ? "DBGOTOP" : "DBGOBOTTOM", cdx_.path(), "Index stays locked");
  bool ok = false;
  try {
    KeyEntry e;
    const Scope& scope = top ? top_ : bottom_;
    // The first key in the walking direction: the top of an ascending tag is its first key,
    // of a descending one its last.
    if (scope.set)
      ok = seek_entry(o, scope.key, !top, e);
    else
      ok = (o.tag.descending == top) ? cdx_.last(o.tag, e) : cdx_.first(o.tag, e);
    while (ok) {
      if (!in_scope(o, e.key)) {
        ok = false;
        break;
      }
      position_on(e);
      if (!hidden(e.recno)) break;
      ok = step(o, e, top);
    }
  } catch (...) {
    cdx_.end();
    throw;
  }
  cdx_.end();
  if (!ok) {
    load_eof();
    bof_ = true;
  }
  after_move();
}

void Table::go_to(std::uint32_t recno) {
  check_open();
  flush();
  found_ = false;
  bof_ = false;
  if (recno == 0 || recno > dbf_.record_count()) dbf_.refresh_count();
  if (recno >= 1 && recno <= dbf_.record_count()) load(recno);
  else load_eof();
  after_move();
}

void Table::skip(long n) {
  check_open();
  flush();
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
  if (active_ == 0) {
    while (steps > 0) {
      std::uint32_t r = recno_;
      bool moved = false;
      if (forward) {
        std::uint32_t count = dbf_.refresh_count();
        while (++r <= count) {
          if (!hidden(r)) {
            moved = true;
            break;
          }
        }
        if (!moved) {
          load_eof();
          break;
        }
      } else {
        while (r > 1) {
          --r;
          if (!hidden(r)) {
            moved = true;
            break;
          }
        }
        if (!moved) {
          go_top();
          bof_ = true;
          return;
        }
      }
      --steps;
    }
    after_move();
    return;
  }
  const Order& o = orders_[std::size_t(active_ - 1)];
  if (eof_) {  // forward from the end stays there
    after_move();
    return;
  }
  KeyEntry at;
  if (at_order_ == active_ && at_.recno == recno_) {
    at = at_;
  } else {
    std::string key;
    if (!key_of(o, record_.data(), recno_, key)) {
      // The record is outside the tag's condition: move from where its key would be.
      Order plain = o;
      plain.condition = xb::Expression();
      key_of(plain, record_.data(), recno_, key);
    }
    at = {key, recno_};
  }
  bool hit_bof = false;
  if (!cdx_.begin(false)) fail(xb::EG_LOCK, "DBSKIP", cdx_.path(), "Index stays locked");
  try {
    while (steps > 0) {
      bool ok = step(o, at, forward);
      while (ok) {
        if (!in_scope(o, at.key)) {
          ok = false;
          break;
        }
        position_on(at);
        if (!hidden(at.recno)) break;
        ok = step(o, at, forward);
      }
      if (!ok) {
        if (forward) load_eof();
        else hit_bof = true;
        break;
      }
      --steps;
    }
  } catch (...) {
    cdx_.end();
    throw;
  }
  cdx_.end();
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
  std::string n = upper(trim(name));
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
  EvaluatingGuard guard(this);
  return o.key.evaluate();
}

std::uint32_t Table::key_count() {
  check_open();
  flush();
  std::uint32_t saved = recno_;
  bool saved_eof = eof_;
  std::uint32_t n = 0;
  if (active_ == 0) {
    std::uint32_t count = dbf_.refresh_count();
    if (!xb::settings().deleted) return count;
    for (std::uint32_t r = 1; r <= count; ++r)
      if (!hidden(r)) ++n;
  } else {
    const Order& o = orders_[std::size_t(active_ - 1)];
    if (!cdx_.begin(false)) fail(xb::EG_LOCK, "ORDKEYCOUNT", cdx_.path(), "Index stays locked");
    try {
      if (!top_.set && !bottom_.set && !xb::settings().deleted) {
        n = cdx_.count(o.tag);
      } else {
        KeyEntry e;
        bool ok = top_.set ? seek_entry(o, top_.key, false, e)
                           : (o.tag.descending ? cdx_.last(o.tag, e) : cdx_.first(o.tag, e));
        while (ok && in_scope(o, e.key)) {
          if (!xb::settings().deleted) ++n;
          else {
            position_on(e);
            if (!hidden(e.recno)) ++n;
          }
          ok = step(o, e, true);
        }
      }
    } catch (...) {
      cdx_.end();
      throw;
    }
    cdx_.end();
  }
  if (saved_eof) load_eof();
  else load(saved);
  return n;
}

bool Table::seek(const xb::Value& value, bool soft, bool last) {
  check_open();
  flush();
  found_ = false;
  bof_ = false;
  if (active_ == 0) fail(xb::EG_NOORDER, "DBSEEK", dbf_.path(), "No order active");
  const Order& o = orders_[std::size_t(active_ - 1)];
  std::string prefix = key_bytes(o, value, true);
  bool placed = false;
  if (!cdx_.begin(false)) fail(xb::EG_LOCK, "DBSEEK", cdx_.path(), "Index stays locked");
  try {
    auto matches = [&](const KeyEntry& e) { return e.key.compare(0, prefix.size(), prefix) == 0; };
    auto before_top = [&](const KeyEntry& e) {
      if (!top_.set) return false;
      int c = e.key.compare(0, top_.key.size(), top_.key);
      return o.tag.descending ? c > 0 : c < 0;
    };
    KeyEntry e;
    bool ok = seek_entry(o, prefix, last, e);
    // Over hidden records, in the direction the seek looks.
    while (ok && (in_scope(o, e.key) || before_top(e))) {
      if (before_top(e)) break;
      position_on(e);
      if (!hidden(e.recno)) break;
      ok = last && matches(e) ? step(o, e, false) : step(o, e, true);
    }
    if (ok && in_scope(o, e.key) && matches(e)) {
      found_ = true;
      placed = true;
    } else if (last) {
      // No visible record with that key: what the forward seek gives.
      cdx_.end();
      return seek(value, soft, false);
    } else if (soft && ok && before_top(e)) {
      cdx_.end();
      go_top();
      return false;
    } else if (soft && ok && in_scope(o, e.key)) {
      placed = true;
    }
  } catch (...) {
    cdx_.end();
    throw;
  }
  cdx_.end();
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

std::vector<KeyEntry> Table::collect_keys(const Order& o) {
  std::vector<KeyEntry> entries;
  std::uint32_t count = dbf_.refresh_count();
  std::vector<std::uint8_t> buffer(record_.size());
  entries.reserve(count);
  std::string key;
  for (std::uint32_t r = 1; r <= count; ++r) {
    dbf_.read_record(r, buffer.data());
    if (key_of(o, buffer.data(), r, key)) entries.push_back({key, r});
  }
  std::sort(entries.begin(), entries.end(), [](const KeyEntry& a, const KeyEntry& b) {
    int c = a.key.compare(b.key);
    return c ? c < 0 : a.recno < b.recno;
  });
  if (o.tag.unique) {
    auto last = std::unique(entries.begin(), entries.end(),
                            [](const KeyEntry& a, const KeyEntry& b) { return a.key == b.key; });
    entries.erase(last, entries.end());
  }
  return entries;
}

void Table::create_tag(const std::string& name0, const std::string& key, const std::string& condition,
                       bool descending, bool unique) {
  check_writable("ORDCREATE");
  flush();
  std::string name = upper(trim(name0));
  if (name.empty() || name.size() > 10)
    fail(xb::EG_ARG, "ORDCREATE", dbf_.path(), "Invalid tag name " + name);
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
    for (const FieldDef& f : dbf_.fields()) blank_field(f, blank.data());
    EvaluatingGuard guard(this);
    const std::uint8_t* saved = eval_record_;
    eval_record_ = blank.data();
    std::string sample;
    try {
      o.key.evaluate_text(sample);
    } catch (...) {
      eval_record_ = saved;
      throw;
    }
    eval_record_ = saved;
    o.tag.key_len = int(sample.size());
  } else {
    o.tag.key_len = o.key_type == 'L' ? 1 : 8;
  }
  if (o.tag.key_len < 1 || o.tag.key_len > 240)
    fail(xb::EG_LIMIT, "ORDCREATE", dbf_.path(), "Invalid key length for tag " + name);
  if (!cdx_.is_open()) {
    std::string index = cdx_path();
    CdxFile::create(index);
    cdx_.open(index, true, !shared_);
    dbf_.set_structural_cdx(true);
  }
  if (!cdx_.begin(true)) fail(xb::EG_LOCK, "ORDCREATE", cdx_.path(), "Index stays locked");
  try {
    cdx_.add_tag(o.tag, collect_keys(o));
    std::string active = order_name();
    orders_.clear();
    for (const TagInfo& t : cdx_.tags()) orders_.push_back(make_order(t));
    active_ = 0;
    for (std::size_t i = 0; i < orders_.size(); ++i)
      if (orders_[i].tag.name == active) active_ = int(i) + 1;
  } catch (...) {
    cdx_.end();
    throw;
  }
  cdx_.end();
}

void Table::rebuild_index(bool keep_tags) {
  if (!cdx_.is_open()) return;
  std::vector<Order> old = orders_;
  std::string index = cdx_.path();
  cdx_.close();
  CdxFile::create(index);
  cdx_.open(index, true, !shared_);
  if (keep_tags) {
    for (const Order& o : old) cdx_.add_tag(o.tag, collect_keys(o));
  }
  orders_.clear();
  for (const TagInfo& t : cdx_.tags()) orders_.push_back(make_order(t));
  if (active_ > int(orders_.size())) active_ = 0;
}

void Table::reindex() {
  check_writable("ORDLISTREBUILD");
  if (shared_) fail(xb::EG_SHARED, "ORDLISTREBUILD", dbf_.path(), "Exclusive use required");
  flush();
  rebuild_index(true);
  go_top();
}

bool Table::append_blank() {
  check_writable("DBAPPEND");
  flush();
  bool header_locked = false;
  if (shared_ && !file_locked_) {
    for (int i = 0; !(header_locked = dbf_.lock_header()); ++i) {
      if (i >= 100) return false;
      os::sleep_ms(2);
    }
  }
  std::vector<std::uint8_t> blank(record_.size());
  blank[0] = ' ';
  for (const FieldDef& f : dbf_.fields()) blank_field(f, blank.data());
  std::uint32_t recno;
  try {
    recno = dbf_.append_record(blank.data());
    if (shared_ && !file_locked_ && dbf_.lock_record(recno)) locks_.insert(recno);
  } catch (...) {
    if (header_locked) dbf_.unlock_header();
    throw;
  }
  if (header_locked) dbf_.unlock_header();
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
  journal_before(recno, true);
  after_move();
  return true;
}

void Table::delete_record() {
  check_writable("DBDELETE");
  if (eof_) return;
  if (shared_ && !file_locked_ && !locks_.count(recno_))
    fail(xb::EG_UNLOCKED, "DBDELETE", dbf_.path(), "Record not locked " + std::to_string(recno_));
  journal_before(recno_, false);
  record_[0] = '*';
  dirty_ = true;
  flush();
}

void Table::recall() {
  check_writable("DBRECALL");
  if (eof_) return;
  if (shared_ && !file_locked_ && !locks_.count(recno_))
    fail(xb::EG_UNLOCKED, "DBRECALL", dbf_.path(), "Record not locked " + std::to_string(recno_));
  journal_before(recno_, false);
  record_[0] = ' ';
  dirty_ = true;
  flush();
}

void Table::commit() {
  check_open();
  flush();
  if (read_only_) return;
  dbf_.flush();
  if (fpt_.is_open()) fpt_.flush();
}

void Table::pack() {
  check_writable("DBPACK");
  if (shared_) fail(xb::EG_SHARED, "DBPACK", dbf_.path(), "Exclusive use required");
  flush();
  std::uint32_t count = dbf_.refresh_count();
  std::vector<std::uint8_t> buffer(record_.size());
  std::uint32_t kept = 0;
  for (std::uint32_t r = 1; r <= count; ++r) {
    dbf_.read_record(r, buffer.data());
    if (buffer[0] == '*') continue;
    ++kept;
    if (kept != r) dbf_.write_record(kept, buffer.data());
  }
  dbf_.set_count(kept);
  rebuild_index(true);
  go_top();
}

void Table::zap() {
  check_writable("DBZAP");
  if (shared_) fail(xb::EG_SHARED, "DBZAP", dbf_.path(), "Exclusive use required");
  dirty_ = false;
  appended_ = false;
  pending_memos_.clear();
  dbf_.set_count(0);
  if (fpt_.is_open()) fpt_.reset();
  rebuild_index(true);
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
    for (int tries = 0; !append_blank(); ++tries)
      if (tries > 50) fail(xb::EG_APPENDLOCK, "APPEND FROM", dbf_.path(), "Append lock failed");
    for (auto [i, j] : pairs) {
      xb::Value v = source.get(i);
      if (field(j).type == 'C' && v.is_text()) v = xb::Value(v.text());
      put(j, v);
    }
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
  if (recno == 0 || recno > dbf_.record_count()) {
    if (recno == 0 || recno > dbf_.refresh_count()) return false;
  }
  if (!dbf_.lock_record(recno)) return false;
  locks_.insert(recno);
  // What was read before the lock may be stale: another workstation could have changed the
  // record meanwhile, and a change must start from what is on disk now.
  if (recno == recno_ && !eof_ && !dirty_) refresh_current();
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
  // Own record locks would overlap the range (refused on Windows); a file lock replaces them.
  for (std::uint32_t r : locks_) dbf_.unlock_record(r);
  std::set<std::uint32_t> held;
  held.swap(locks_);
  if (dbf_.lock_file()) {
    file_locked_ = true;
    if (!eof_ && !dirty_ && recno_ >= 1 && recno_ <= dbf_.record_count()) refresh_current();
    return true;
  }
  for (std::uint32_t r : held)
    if (dbf_.lock_record(r)) locks_.insert(r);
  return false;
}

void Table::unlock(std::uint32_t recno) {
  check_open();
  flush();
  if (locks_.erase(recno)) dbf_.unlock_record(recno);
}

void Table::unlock_all() {
  check_open();
  flush();
  for (std::uint32_t r : locks_) dbf_.unlock_record(r);
  locks_.clear();
  if (file_locked_) dbf_.unlock_file();
  file_locked_ = false;
}

bool Table::is_locked(std::uint32_t recno) const {
  return !shared_ || file_locked_ || locks_.count(recno) != 0;
}

std::vector<std::uint32_t> Table::locked_records() const { return {locks_.begin(), locks_.end()}; }

void Table::set_relation(Table& child, const std::string& expression) {
  check_open();
  if (&child == this) fail(xb::EG_ARG, "DBSETRELATION", dbf_.path(), "A table cannot relate to itself");
  relations_.push_back({&child, compile(expression, "DBSETRELATION")});
  after_move();
}

void Table::clear_relations() { relations_.clear(); }

void Table::after_move() {
  for (Relation& r : relations_) {
    EvaluatingGuard guard(this);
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

void Table::journal_before(std::uint32_t recno, bool appended) {
  if (!ws_.journaling_) return;
  if (!ws_.journaled_.insert({area_, recno}).second) return;
  Workspace::BeforeImage b{this, recno, {}, {}, appended};
  if (!appended) {
    b.image = original_;
    for (const FieldDef& f : dbf_.fields())
      if (f.type == 'M') b.memos.push_back(fpt_.is_open() ? fpt_.read(memo_block(f, original_.data())) : "");
  }
  ws_.journal_.push_back(std::move(b));
}

void Table::restore(std::uint32_t recno, const std::vector<std::uint8_t>& image,
                    const std::vector<std::string>& memos, bool appended) {
  flush();
  std::vector<std::uint8_t> now(record_.size());
  dbf_.read_record(recno, now.data());
  std::vector<std::uint8_t> back;
  if (appended) {
    back.assign(record_.size(), ' ');
    for (const FieldDef& f : dbf_.fields()) blank_field(f, back.data());
    back[0] = '*';
  } else {
    back = image;
    std::size_t m = 0;
    for (const FieldDef& f : dbf_.fields()) {
      if (f.type != 'M') continue;
      const std::string& text = m < memos.size() ? memos[m] : std::string();
      ++m;
      set_memo_block(f, back.data(), fpt_.is_open() ? fpt_.write(0, text) : 0);
    }
  }
  dbf_.write_record(recno, back.data());
  update_keys(now, back, recno, false);
  if (recno_ == recno && !eof_) load(recno);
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
  std::string alias = upper(trim(options.alias.empty() ? base_of(path) : options.alias));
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
  std::erase_if(journal_, [&](const BeforeImage& b) { return b.table == it->second.get(); });
  std::erase_if(journaled_, [&](const auto& k) { return k.first == area; });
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
  std::string a = upper(trim(alias));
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
  if (memo) FptFile::create(companion(path, "fpt"));
}

void Workspace::copy_structure(int area, const std::string& path) {
  Table* t = table(area);
  if (!t) fail(xb::EG_NOTABLE, "COPY STRUCTURE", path, "Work area not in use");
  create(path, t->structure());
}

void Workspace::begin_transaction() {
  for (auto& [area, t] : areas_) t->flush();
  journal_.clear();
  journaled_.clear();
  journaling_ = true;
}

void Workspace::commit_transaction() {
  for (auto& [area, t] : areas_) t->flush();
  journal_.clear();
  journaled_.clear();
  journaling_ = false;
}

void Workspace::rollback_transaction() {
  if (!journaling_) return;
  journaling_ = false;
  for (auto& [area, t] : areas_) {
    t->dirty_ = false;  // unwritten changes are dropped with the rest
    t->appended_ = false;
    t->pending_memos_.clear();
    if (!t->eof_ && t->recno_) t->record_ = t->original_;
  }
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it)
    it->table->restore(it->recno, it->image, it->memos, it->appended);
  journal_.clear();
  journaled_.clear();
}

}  // namespace dbf
