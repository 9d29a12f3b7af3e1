// The table class: moves over the active order within its scope, seeks, relations.
#include "platform/dbf/workarea.h"

#include <algorithm>

#include "platform/dbf/failure.h"
#include "platform/dbf/table_files.h"
#include "platform/dbf/table_parts.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"

namespace dbf {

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
      if (!hidden(e_.recno) && in_scope_now()) return Landing::Visible;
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

  // Whether the record the walk stands on still carries a key inside the scope. Another
  // program may have written the record and not yet its index (some engines change the index
  // after the record, without its lock): an entry whose record has left the scope is passed
  // as if it were gone. A key that cannot be evaluated leaves the record to the walk, as before.
  bool in_scope_now() {
    if (!t_.top_.set && !t_.bottom_.set) return true;
    std::string key;
    try {
      if (!t_.key_of(*o_, t_.record_.data(), e_.recno, key)) return false;
    } catch (const xb::Error&) {
      return true;
    }
    return t_.in_scope(*o_, key);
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
  if (steps == 1 && skip_unlocked(forward)) {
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

bool Table::skip_unlocked(bool forward) {
  if (!active_ || eof_ || at_order_ != active_ || at_.recno != recno_) return false;
  const Order& o = orders_[std::size_t(active_ - 1)];
  KeyEntry& next = lock_free_.next;
  if (!files_->cdx.step_unlocked(o.tag, at_, forward != o.tag.descending, next)) return false;
  // The ends of the scope are the scoped walk's.
  return in_scope(o, next.key) && land_unlocked(o, next);
}

bool Table::seek_unlocked(const Order& o, const std::string& prefix) {
  // A descending tag starts from the last entry of the key; where a seek stops whose key is
  // not there, or not inside the scope, depends on the keys beside it: the scoped seek's.
  if (o.tag.descending) return false;
  KeyEntry low{prefix, 0};
  low.key.resize(std::size_t(o.tag.key_len), '\0');
  KeyEntry& e = lock_free_.next;
  if (!files_->cdx.seek_unlocked(o.tag, low, e)) return false;
  if (e.key.compare(0, prefix.size(), prefix) != 0 || !in_scope(o, e.key)) return false;
  return land_unlocked(o, e);
}

bool Table::land_unlocked(const Order& o, const KeyEntry& e) {
  // Hidden records and the end of the table are the scoped walk's.
  if (e.recno == 0 || e.recno > files_->count()) return false;
  std::vector<std::uint8_t>& record = lock_free_.record;
  record.resize(record_.size());
  files_->read(e.recno, record.data());
  if (xb::settings().deleted && record[0] == '*') return false;
  // A writer changes the record before it counts its change: a record that no longer has its
  // entry's key may be half-way through one, and the scoped walk waits for the writer.
  std::string& key = lock_free_.key;
  try {
    if (!key_of(o, record.data(), e.recno, key) || key != e.key) return false;
  } catch (const xb::Error&) {
    return false;  // the scoped walk reads the record without its key, as it always has
  }
  std::copy(record.begin(), record.end(), record_.begin());
  loaded(e.recno);
  at_ = e;
  at_order_ = active_;
  return true;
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
  if (!last && seek_unlocked(o, prefix)) {
    found_ = true;
    after_move();
    return true;
  }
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

}  // namespace dbf
