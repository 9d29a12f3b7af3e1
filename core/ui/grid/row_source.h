// The records a grid walks: those of a table, or the elements of an array (the grid's array
// mode), numbered by their positions from 1. The array side moves as a table in natural order
// does: a step back from the first element stays there with the begin flag set, a step past the
// last one lands on "record" count + 1 with the end flag set, and it has no order, so scopes
// and seeks do not apply to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/xbase/value.h"

namespace dbf {
class Table;
}

namespace ui::grid {

class RowSource {
 public:
  RowSource() = default;
  // Implicit: wherever the grid takes a table, it takes a table source.
  RowSource(dbf::Table* table) : table_(table) {}
  explicit RowSource(xb::Value rows);

  // The table, none in array mode.
  dbf::Table* table() const { return table_; }
  bool is_array() const { return rows_.is_array(); }
  const xb::Value& rows() const { return rows_; }
  // The element the array side stands on (NIL at either end and for a table).
  xb::Value element() const;

  // The moves and flags the grid uses, named as the table's; the arrow lets the navigator's
  // code written for a table pointer (source->skip(1)) read the same over either side.
  RowSource* operator->() { return this; }
  const RowSource* operator->() const { return this; }
  bool operator==(std::nullptr_t) const { return table_ == nullptr && !is_array(); }

  bool bof() const;
  bool eof() const;
  std::uint32_t recno() const;
  void skip(long n = 1);
  void go_top();
  void go_bottom();
  void go_to(std::uint32_t recno);
  bool seek(const xb::Value& key, bool soft = false);
  int order_number() const;
  xb::Value key_value() const;
  bool deleted() const;

 private:
  std::uint32_t count() const { return std::uint32_t(rows_.array()->size()); }

  dbf::Table* table_ = nullptr;
  xb::Value rows_;
  std::uint32_t pos_ = 1;
  bool bof_ = false;
};

}  // namespace ui::grid
