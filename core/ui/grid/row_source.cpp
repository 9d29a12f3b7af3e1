/*
 * Gives the grid one set of moves and flags over two kinds of rows. Each call goes to the table
 * when there is one; otherwise pos_ and bof_ imitate a table, with pos_ running from 1 to count()
 * + 1 and the end flag derived from it.
 */
#include "core/ui/grid/row_source.h"

#include <algorithm>
#include <utility>

#include "platform/dbf/workarea.h"

namespace ui::grid {

RowSource::RowSource(xb::Value rows) : rows_(std::move(rows)) {
  // Anything but an array becomes an empty one, because count() reads through the array pointer.
  if (!rows_.is_array()) rows_ = xb::Value::new_array();
  go_top();
}

xb::Value RowSource::element() const {
  if (!is_array() || pos_ < 1 || pos_ > count()) return {};
  return rows_[pos_];
}

bool RowSource::bof() const { return table_ ? table_->bof() : bof_; }

bool RowSource::eof() const { return table_ ? table_->eof() : pos_ > count(); }

std::uint32_t RowSource::recno() const {
  if (table_) return table_->recno();
  return is_array() ? pos_ : 0;
}

void RowSource::skip(long n) {
  if (table_) return table_->skip(n);
  if (!is_array()) return;
  bof_ = false;
  // With 3 elements and pos_ at 4 (the end), skip(-1) gives 3, the last element; skip(-5) gives -1
  // and is held at 1 with bof_ set.
  const long to = long(eof() ? count() + 1 : pos_) + n;
  if (count() == 0) {
    pos_ = 1;
    bof_ = n < 0;
  } else if (to < 1) {
    pos_ = 1;
    bof_ = true;
  } else {
    pos_ = std::uint32_t(std::min<long>(to, long(count()) + 1));
  }
}

void RowSource::go_top() {
  if (table_) return table_->go_top();
  bof_ = count() == 0;  // an empty table is at both ends
  pos_ = 1;
}

void RowSource::go_bottom() {
  if (table_) return table_->go_bottom();
  bof_ = count() == 0;
  pos_ = count() == 0 ? 1 : count();
}

void RowSource::go_to(std::uint32_t recno) {
  if (table_) return table_->go_to(recno);
  bof_ = false;
  // Position 0 and any beyond the last element land on count() + 1, the end; seek relies on this
  // to report a miss.
  pos_ = recno >= 1 && recno <= count() ? recno : count() + 1;
}

bool RowSource::seek(const xb::Value& key, bool soft) {
  if (table_) return table_->seek(key, soft);
  go_to(0);
  return false;
}

int RowSource::order_number() const { return table_ ? table_->order_number() : 0; }

xb::Value RowSource::key_value() const { return table_ ? table_->key_value() : xb::Value(); }

bool RowSource::deleted() const { return table_ ? table_->deleted() : false; }

}  // namespace ui::grid
