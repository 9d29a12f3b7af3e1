/*
 * Moves a window of rows over a table's records, bounded by a first and last key and an optional
 * filter. The row list holds texts from which record numbers can be read back, so a move starts at
 * the record of a shown row, steps the table from there, and then either swaps one row or rebuilds
 * the page. The table's record pointer is shared working state: row_text_ reads whatever record is
 * current, so the pointer must be placed before a row is inserted and is returned to the current
 * row's record by goto_current afterwards. position_ is a separate logical count for the scroll
 * bar, adjusted by the moves and not read from the table.
 */
#include "core/ui/grid/navigator.h"

#include <algorithm>
#include <cstdlib>

#include "core/framework/errlog.h"
#include "core/ui/grid/row_text.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/error.h"

namespace ui::grid {

namespace {

// Both forms of "no bound" are stored as NIL by the setters, so the scope tests need to check only
// is_nil.
bool no_bound(const xb::Value& v) { return v.is_nil() || (v.is_text() && v.text().empty()); }

// A request that arrives while another move runs (from a callback of that move) is dropped.
class ScrollGuard {
 public:
  // entered_ takes the flag's old state before the body sets it, so a nested guard sees true and
  // reports that it did not enter.
  explicit ScrollGuard(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
  ~ScrollGuard() {
    // Only the outermost guard clears the flag; a nested one doing so would let further moves in
    // while the first still runs.
    if (entered_) flag_ = false;
  }
  bool entered() const { return entered_; }

 private:
  bool& flag_;
  bool entered_;
};

}  // namespace

std::string key_after(const std::string& last) {
  std::string key = last;
  while (!key.empty() && static_cast<unsigned char>(key.back()) == 0xFF) key.pop_back();
  if (key.empty()) return key;
  // The unsigned cast keeps the byte order for codes above 127. "AB" followed by chr(255) has lost
  // its tail by now and becomes "AC".
  key.back() = static_cast<char>(static_cast<unsigned char>(key.back()) + 1);
  return key;
}

Navigator::Navigator(dbf::Table* table, RowList& rows, int visible_rows, RowTextBlock row_text)
    : table_(table), rows_(rows), visible_(std::max(2, visible_rows)), row_text_(std::move(row_text)) {}

void Navigator::set_first_key(const xb::Value& key) { first_ = no_bound(key) ? xb::Value() : key; }
void Navigator::set_last_key(const xb::Value& key) { last_ = no_bound(key) ? xb::Value() : key; }

// Without an active order the first key has no effect and only the table's start counts. At end of
// file there is no key to read, so the answer is false.
bool Navigator::before_first() const {
  if (table_->bof()) return true;
  if (first_.is_nil() || table_->order_number() == 0) return false;
  if (table_->eof()) return false;
  try {
    const xb::Value key = table_->key_value();
    // Only as many characters as the bound has are compared: with "M" as first key, "Miller" is
    // inside and "Lee" lies before it.
    if (first_.is_text() && key.is_text())
      return key.text().compare(0, first_.text().size(), first_.text()) < 0;
    if (first_.is_number() && key.is_number()) return key.number() < first_.number();
    if (first_.is_date() && key.is_date()) return key.date() < first_.date();
  } catch (const xb::Error& e) {
    log_key_error("CB_bBof()", "BOF() nicht feststellbar!", e);
    return true;  // an unreadable key counts as the boundary
  }
  return false;
}

// The counterpart of before_first. A bound whose type differs from the key's matches no branch and
// so does not limit the scope.
bool Navigator::after_last() const {
  if (table_->eof()) return true;
  if (last_.is_nil() || table_->order_number() == 0) return false;
  try {
    const xb::Value key = table_->key_value();
    // Comparing the prefix keeps "Miller" inside a last key of "M", while "N" is past it.
    if (last_.is_text() && key.is_text())
      return key.text().compare(0, last_.text().size(), last_.text()) > 0;
    if (last_.is_number() && key.is_number()) return key.number() > last_.number();
    if (last_.is_date() && key.is_date()) return key.date() > last_.date();
  } catch (const xb::Error& e) {
    log_key_error("CB_bEof()", "EOF() nicht feststellbar!", e);
    // Answering true also ends the loops that step until the scope's end.
    return true;
  }
  return false;
}

void Navigator::log_key_error(const std::string& method, const std::string& what, const xb::Error& e) const {
  fw::QZ_ERRLOG("Fehler in der Method " + method + " in QZ_BROWSE:(" + name + ")",
                xb::Value::new_array({xb::Value(std::string(e.what())), xb::Value(what),
                                      xb::Value("Order: " + std::to_string(table_->order_number())),
                                      xb::Value("Key: " + (table_.table() ? table_.table()->order_key() : std::string()))}));
}

// End of file never counts as filtered out, which lets the skipping loops stop there.
bool Navigator::filtered_out() const { return filter_ && !table_->eof() && !filter_(table_->recno()); }

void Navigator::skip_filter_forward() {
  while (filtered_out() && !after_last()) table_->skip(1);
}

bool Navigator::next_shown() {
  table_->skip(1);
  skip_filter_forward();
  return !after_last();
}

void Navigator::go_top() {
  if (first_.is_nil() || table_->order_number() == 0) {
    table_->go_top();
  } else {
    table_->seek(first_, true);
  }
  skip_filter_forward();
}

void Navigator::go_bottom() {
  if (last_.is_nil() || table_->order_number() == 0) {
    table_->go_bottom();
  } else {
    // Finds the end by seeking the smallest key beyond the scope and stepping back one: for a last
    // key "AB" it seeks "AC", and the record before that is the last one starting with "AB".
    xb::Value after;
    if (last_.is_text()) {
      const std::string k = key_after(last_.text());
      if (!k.empty()) after = xb::Value(k);
    } else if (last_.is_number()) {
      after = xb::Value(last_.number() + 1);
    } else if (last_.is_date()) {
      after = xb::Value(xb::Date{last_.date().day + 1});
    }
    // Still NIL when the last key is all chr(255): no key can follow it, so the table's bottom is
    // the scope's bottom.
    if (after.is_nil()) {
      table_->go_bottom();
    } else {
      table_->seek(after, true);
      table_->skip(-1);
    }
  }
  while (filtered_out() && !before_first()) table_->skip(-1);
}

std::uint32_t Navigator::last_record() {
  const std::uint32_t here = table_->recno();
  const bool at_end = table_->eof();
  go_bottom();
  const std::uint32_t last = outside_scope() ? 0 : table_->recno();
  // End of file is not a record go_to can return to, so it is reached again by stepping past the
  // bottom.
  if (at_end) {
    table_->go_bottom();
    table_->skip(1);
  } else {
    table_->go_to(here);
  }
  return last;
}

// Takes the number out of the row's stored text and leaves the table alone; 0 stands for a row
// that does not exist.
std::uint32_t Navigator::row_recno(int row) const {
  if (row < 0 || row >= rows_.count()) return 0;
  return row_record(rows_.text(row));
}

void Navigator::set_current_row(int row) {
  const int n = rows_.count();
  current_ = n == 0 ? -1 : std::clamp(row, 0, n - 1);
}

// The caller places the table on the record wanted in the first row. Filling the page moves the
// table past the last row, so goto_current must come at the end.
void Navigator::rebuild_page(int row) {
  rows_.begin_rebuild();
  while (rows_.count() > 0) rows_.erase(rows_.count() - 1);
  // A start before the scope leaves the page empty, and current_ becomes -1.
  if (!before_first()) {
    // Only the records the filter keeps: a page built from the current record on shows no
    // other.
    skip_filter_forward();
    for (int i = 0; i < visible_ && !after_last(); ++i) {
      rows_.insert(rows_.count(), row_text_());
      next_shown();
    }
  }
  rows_.end_rebuild();
  set_current_row(row);
  goto_current();
}

void Navigator::fast_skip(long n) { table_->skip(n); }

std::uint32_t Navigator::goto_current() {
  const std::uint32_t rec = row_recno(current_);
  // The record number alone is not enough: the end-of-table flags may be set while it matches, and
  // go_to clears them.
  if (rec != 0 && (table_->recno() != rec || table_->eof() || table_->bof())) table_->go_to(rec);
  return rec;
}

// The guard lives until the function returns, so a scroll requested from on_row_changed is dropped
// too. The record is set before the callback, which can therefore read the new row's data.
void Navigator::scroll(ScrollMode mode, int position) {
  ScrollGuard guard(in_scroll_);
  if (!guard.entered() || table_ == nullptr) return;
  bool moved = false;
  switch (mode) {
    case ScrollMode::LineDown: moved = line_down(); break;
    case ScrollMode::LineUp: moved = line_up(); break;
    case ScrollMode::PageDown: moved = page_down(); break;
    case ScrollMode::PageUp: moved = page_up(); break;
    case ScrollMode::Absolute: moved = to_position(position); break;
  }
  if (!moved) return;
  goto_current();
  if (on_row_changed) on_row_changed();
}

bool Navigator::line_down() {
  const int n = rows_.count();
  // Inside the page only the index moves; scroll then brings the table to that row's record.
  if (n > 0 && current_ < n - 1) {
    ++current_;
    position_ = std::min(position_ + 1, kLogicalCount);
    return true;
  }
  const std::uint32_t bottom_row = row_recno(n - 1);
  if (bottom_row == 0 || bottom_row == last_record()) return false;
  table_->go_to(bottom_row);
  table_->skip(1);
  if (after_last()) {
    position_ = kLogicalCount;
    goto_current();
    return false;
  }
  // The top row goes and the new record is appended, so the page keeps its size and the current
  // row stays at the bottom.
  rows_.erase(0);
  rows_.insert(rows_.count(), row_text_());
  current_ = rows_.count() - 1;
  position_ = std::min(position_ + 1, kLogicalCount);
  return true;
}

bool Navigator::line_up() {
  if (current_ > 0) {
    --current_;
    position_ = std::max<std::uint32_t>(position_ - 1, 1);
    return true;
  }
  const std::uint32_t top_row = row_recno(0);
  if (top_row != 0) {
    table_->go_to(top_row);
    table_->skip(-1);
  } else {
    go_top();
  }
  // An unchanged record number means the step back went nowhere, which is treated like the start
  // of the scope.
  if (table_->bof() || before_first() || table_->recno() == top_row) {
    position_ = 1;
    goto_current();
    return false;
  }
  // Only a full page gives up its last row; a shorter one grows by the new row.
  if (rows_.count() >= visible_) rows_.erase(rows_.count() - 1);
  rows_.insert(0, row_text_());
  current_ = 0;
  position_ = std::max<std::uint32_t>(position_ - 1, 1);
  return true;
}

bool Navigator::page_down() {
  const std::uint32_t bottom_row = row_recno(rows_.count() - 1);
  if (bottom_row == 0) return false;
  const std::uint32_t last = last_record();
  if (bottom_row == last) {
    position_ = kLogicalCount;
    return false;
  }
  // The new page starts with the record after the old bottom row, so the two pages share no row.
  table_->go_to(bottom_row);
  table_->skip(1);
  if (after_last()) return false;
  rebuild_page(current_);
  bool reached_end = false;
  for (int i = 0; i < rows_.count(); ++i) reached_end = reached_end || row_recno(i) == last;
  // From position 1 with 11 rows the thumb goes to 12, unless the last record is now on the page;
  // then it goes to the end.
  position_ = reached_end ? kLogicalCount : std::min(position_ + std::uint32_t(rows_.count()), kLogicalCount);
  return true;
}

// Steps back up to one page and counts the steps. Reaching the start shows the first page with its
// first row current, and the answer is true even if nothing lay above.
bool Navigator::page_up() {
  const std::uint32_t top_row = row_recno(0);
  int moved = 0;
  bool at_top = top_row == 0;
  if (!at_top) {
    table_->go_to(top_row);
    for (int i = 0; i < visible_; ++i) {
      table_->skip(-1);
      if (table_->bof() || before_first()) {
        at_top = true;
        break;
      }
      ++moved;
    }
  }
  if (at_top) {
    go_top();
    rebuild_page(0);
  } else {
    rebuild_page(current_);
  }
  // The comparison comes before the subtraction because position_ is unsigned: 5 less 11 steps
  // would wrap around, so the result is 1.
  position_ = std::max<std::uint32_t>(position_ > std::uint32_t(moved) ? position_ - moved : 1, 1);
  return true;
}

// Leaves the table on the first record of the last page, without building it: for 11 rows that is
// 10 steps back from the bottom, or the top if the scope is shorter.
void Navigator::bottom_page() {
  go_bottom();
  for (int i = 1; i < visible_; ++i) {
    table_->skip(-1);
    if (table_->bof() || before_first()) {
      go_top();
      break;
    }
  }
}

bool Navigator::to_position(int position) {
  const bool bottom = position == kBottomPosition || std::uint32_t(std::max(position, 0)) >= kLogicalCount;
  const std::uint32_t target =
      bottom ? kLogicalCount : std::clamp<std::uint32_t>(std::uint32_t(std::max(position, 1)), 1, kLogicalCount);
  bool reached_bottom = bottom;
  if (target < 2) {
    go_top();
  } else if (bottom) {
    bottom_page();
  } else {
    // From the nearest of the top, the bottom and the current row.
    const long from_top = long(target) - 1;
    // The shortest way is taken. For target 999990 from position 1, the bottom is 10 steps away
    // and wins; for target 600000 from 599000, the current row wins with 1000.
    const long from_bottom = long(kLogicalCount) - long(target);
    const std::uint32_t here = row_recno(current_);
    const long from_here = long(target) - long(position_);
    if (here != 0 && std::labs(from_here) < from_top && std::labs(from_here) < from_bottom) {
      table_->go_to(here);
      fast_skip(from_here);
    } else if (from_bottom < from_top) {
      go_bottom();
      fast_skip(-from_bottom);
    } else {
      go_top();
      fast_skip(from_top);
    }
    // The logical count can exceed the real one: target 500000 in a table of 200 records runs past
    // the end and shows the last page.
    if (after_last()) {
      bottom_page();
      reached_bottom = true;
    }
  }
  if (before_first() || after_last()) go_top();
  const int keep = current_;
  rebuild_page(0);
  // The bottom selects the last row and the top the first; in between, the current row keeps its
  // place on the page. set_current_row limits it to the rows that exist.
  set_current_row(reached_bottom ? rows_.count() - 1 : target < 2 ? 0 : std::max(keep, 0));
  goto_current();
  position_ = target;
  return true;
}

void Navigator::refresh_all(int row, long record) {
  if (table_ == nullptr) {
    while (rows_.count() > 0) rows_.erase(rows_.count() - 1);
    current_ = -1;
    return;
  }
  if (row < 0) row = std::max(current_, 0);
  // Record 0 means the one in the first row, so the page stays where it is; an empty page starts
  // from the table's current record instead.
  if (record == 0) record = row_recno(0) != 0 ? long(row_recno(0)) : -2;
  if (record == -1) {
    const std::uint32_t here = table_->recno();
    go_top();
    // With nothing in scope at the top, the table returns to where it was.
    if (after_last()) {
      table_->go_to(here);
      record = -2;
    }
  } else if (record == -3) {
    row = 0;
    for (int i = 1; i < visible_; ++i) {
      table_->skip(-1);
      if (table_->bof() || before_first()) {
        table_->skip(1);
        break;
      }
      ++row;
    }
  } else if (record > 0) {
    table_->go_to(std::uint32_t(record));
  }
  if (outside_scope()) {
    go_top();
    position_ = 1;
  } else {
    // The engine gives no key position, so the thumb starts at the top.
    position_ = 1;
  }
  rebuild_page(row);
  if (on_row_changed) on_row_changed();
}

void Navigator::refresh_keeping_row() {
  if (table_ == nullptr) return;
  goto_current();
  if (current_ == 0 && table_->deleted()) {
    table_->skip(-1);
    if (table_->bof()) table_->go_top();
  }
  if (table_->eof()) go_bottom();
  const std::uint32_t here = table_->recno();
  std::uint32_t first = here;
  int above = 0;
  // Steps back one record per row above the current one. If current_ is 4 but only 2 records
  // precede it, the page starts at the earlier of those and the record lands on row 2.
  for (int i = 0; i < current_; ++i) {
    table_->skip(-1);
    if (table_->bof() || before_first()) break;
    first = table_->recno();
    ++above;
  }
  table_->go_to(here);
  refresh_all(above, long(first));
}

// Erasing and inserting at the same index leaves the count and current_ valid. The table moves
// only when the record is on the page, and goes back to the current row's record afterwards.
void Navigator::refresh_record(std::uint32_t recno) {
  for (int i = 0; i < rows_.count(); ++i) {
    if (row_recno(i) != recno) continue;
    table_->go_to(recno);
    rows_.erase(i);
    rows_.insert(i, row_text_());
    goto_current();
    return;
  }
}

}  // namespace ui::grid
