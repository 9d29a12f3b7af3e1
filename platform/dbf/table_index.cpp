// The table class: orders, the keys a change moves, tags made and rebuilt, pack and zap.
#include "platform/dbf/workarea.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/dbf/failure.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/keys.h"
#include "platform/dbf/table_files.h"
#include "platform/dbf/table_parts.h"
#include "platform/xbase/text.h"

namespace dbf {

namespace {

// The runtime's error says what failed in a key; this adds where: the tag and its index, the
// table, and the record (or "a blank record") the key was evaluated for.
void locate_key_failure(xb::Error& e, const TableFiles& files, const TagInfo& tag,
                        const std::string& record) {
  const std::string& index = files.cdx.is_open() ? files.cdx.path() : files.dbf.path();
  if (e.filename.empty()) e.filename = index;
  e.description += " (tag " + tag.name + " of " + index + ", table " + files.dbf.path() + ", " +
                   record + ")";
}

// Evaluates a tag's key (through evaluate) on a blank record of the table, which tells its kind
// and length before any record has one.
template <class Evaluate>
void on_blank_record(Table& t, const TableFiles& files, const TagInfo& tag, std::uint32_t recno,
                     Evaluate evaluate) {
  std::vector<std::uint8_t> blank(std::size_t(files.dbf.record_size()), ' ');
  for (const FieldDef& f : files.dbf.fields()) blank_field(f, blank.data());
  Evaluation on_blank(t, blank.data(), recno);
  try {
    evaluate();
  } catch (xb::Error& e) {
    locate_key_failure(e, files, tag, "a blank record");
    throw;
  }
}

}  // namespace

Order Table::make_order(const TagInfo& tag) {
  Order o;
  o.tag = tag;
  o.key = compile(tag.key_expr, "ORDLISTADD");
  if (!tag.for_expr.empty()) o.condition = compile(tag.for_expr, "ORDLISTADD");
  xb::Type type = o.key.result_type();
  if (type == xb::Type::Nil)
    on_blank_record(*this, *files_, tag, eval_recno_, [&] { type = o.key.evaluate().type(); });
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
    locate_key_failure(e, *files_, o.tag, "record " + std::to_string(recno));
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

std::vector<std::unique_ptr<KeySorter>> Table::collect_keys(std::span<const Order> orders, Rebuild which,
                                                            const std::string& scratch) {
  std::vector<std::unique_ptr<KeySorter>> keys;
  const std::uint32_t count = which == Rebuild::Empty ? 0 : files_->refresh_count();
  // The bound is shared by what a key costs, so that every tag holds as many keys before a run.
  // A rebuild whose keys all fit in twice the bound is held whole: making, filling and removing
  // the scratch files of a few runs costs more than the memory saved.
  std::size_t per_record = 0;
  for (const Order& o : orders) per_record += KeySorter::held_bytes(o.tag.key_len);
  const bool whole = std::uint64_t(count) * per_record <= 2 * std::uint64_t(sort_bound());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const std::size_t share = KeySorter::held_bytes(orders[i].tag.key_len);
    const std::size_t bound = whole ? (std::size_t(count) + 1) * share
                                    : std::size_t(double(sort_bound()) * double(share) / double(per_record));
    keys.push_back(std::make_unique<KeySorter>(orders[i].tag.key_len, orders[i].tag.unique,
                                               scratch + ".S" + std::to_string(i + 1), bound));
  }
  if (which == Rebuild::Empty) return keys;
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
      for (std::size_t i = 0; i < orders.size(); ++i)
        if (key_of(orders[i], record, first + j, key)) keys[i]->add(key.data(), number);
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
    std::string sample;
    on_blank_record(*this, *files_, o.tag, eval_recno_, [&] { o.key.evaluate_text(sample); });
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
  files_->cdx.add_tag(o.tag, *collect_keys(std::span<const Order>(&o, 1), Rebuild::All, files_->cdx.path())[0]);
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
      std::vector<std::unique_ptr<KeySorter>> keys = collect_keys(orders_, which, built);
      for (std::size_t i = 0; i < orders_.size(); ++i) {
        fresh.add_tag(orders_[i].tag, *keys[i]);
        keys[i].reset();  // built: its keys and runs are not needed any more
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

}  // namespace dbf
