// How the grid keeps its rows in step with its table: the key scope and the filter that bound
// the records, moves by line, page and absolute position, and the refreshes. The rows live in a
// RowList (the window's list box, or a plain vector in tests); every move reads only the
// neighbouring records, so a grid over a table of any size costs one page of records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/grid/row_source.h"
#include "platform/xbase/value.h"

namespace dbf {
class Table;
}
namespace xb {
class Error;
}

namespace ui::grid {

// The visible rows, as the list holds them.
class RowList {
 public:
  virtual ~RowList() = default;
  virtual int count() const = 0;
  virtual std::string text(int row) const = 0;
  // row == count() appends.
  virtual void insert(int row, const std::string& text) = 0;
  virtual void erase(int row) = 0;
  // A whole page is about to be rebuilt (the list's redraw is off meanwhile).
  virtual void begin_rebuild() {}
  virtual void end_rebuild() {}
};

class VectorRowList : public RowList {
 public:
  int count() const override { return int(rows.size()); }
  std::string text(int row) const override { return rows.at(std::size_t(row)); }
  void insert(int row, const std::string& text) override { rows.insert(rows.begin() + row, text); }
  void erase(int row) override { rows.erase(rows.begin() + row); }
  std::vector<std::string> rows;
};

// Smallest key after every key that begins with `last`, in the engine's byte order: the last
// character that is not chr(255) goes to the next code and what follows it is dropped. Empty when
// no key can follow (all chr(255)).
std::string key_after(const std::string& last);

// The scroll bar's logical count: fixed, so the thumb measures records from the top.
inline constexpr std::uint32_t kLogicalCount = 1000000;
// The absolute position that means the bottom.
inline constexpr int kBottomPosition = 32767;

enum class ScrollMode { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, Absolute = 5 };

class Navigator {
 public:
  using RowTextBlock = std::function<std::string()>;      // row text of the current record
  using FilterBlock = std::function<bool(std::uint32_t)>;  // true: the record is shown

  Navigator(dbf::Table* table, RowList& rows, int visible_rows, RowTextBlock row_text);

  // Scope keys (texts or numbers compared with the active order's key); NIL or "" clears.
  void set_first_key(const xb::Value& key);
  void set_last_key(const xb::Value& key);
  const xb::Value& first_key() const { return first_; }
  const xb::Value& last_key() const { return last_; }
  void set_filter(FilterBlock filter) { filter_ = std::move(filter); }
  void set_table(dbf::Table* table) { table_ = table; }
  dbf::Table* table() const { return table_.table(); }
  // Array mode: the rows are the array's elements.
  void set_source(RowSource source) { table_ = std::move(source); }
  const RowSource& source() const { return table_; }

  // The scope tests on the table's current record (CB_bBof, CB_bEof).
  bool before_first() const;
  bool after_last() const;
  // To the scope's first (CB_bTop_of) and last (Go2Bottom) record, with the filter rule.
  void go_top();
  void go_bottom();
  // Whether the table's current record is one the grid shows (in scope, kept by the filter).
  bool shown() const { return !outside_scope() && !filtered_out(); }
  // To the next record the grid shows after the current one; false past the scope's end.
  bool next_shown();

  void scroll(ScrollMode mode, int position = 0);
  // xREFRESHALL: record -1 the scope's top, -2 the current record, -3 the current record on the
  // last row, above 0 that record; row -1 the current row.
  void refresh_all(int row = 0, long record = 0);
  // WBROWSE's REFRESHALL: the current record stays on its row.
  void refresh_keeping_row();
  // The row's record becomes the table's current record; its number (0 for an empty grid).
  std::uint32_t goto_current();
  // Reloads the row showing `recno`, when it is on the page.
  void refresh_record(std::uint32_t recno);

  int current_row() const { return current_; }  // from 0; -1 for an empty grid
  void set_current_row(int row);
  std::uint32_t position() const { return position_; }
  int visible_rows() const { return visible_; }
  void set_visible_rows(int n) { visible_ = n; }
  std::uint32_t row_recno(int row) const;
  // Called after every move that changed the current row.
  std::function<void()> on_row_changed;
  // The grid's name, for the error log's entries of keys that cannot be read.
  std::string name;

 private:
  bool filtered_out() const;
  void log_key_error(const std::string& method, const std::string& what, const xb::Error& e) const;
  void skip_filter_forward();
  // Last record of the scope, 0 when there is none; the table stays where it was.
  std::uint32_t last_record();
  // Rows from the current record on, with `row` as the current row.
  void rebuild_page(int row);
  void fast_skip(long n);
  // The steps of scroll, one per mode: each moves the page and the current row and answers
  // whether the move ended on a row (then the record follows the row and on_row_changed runs);
  // false when it stopped at an end of the scope, or had no rows.
  bool line_down();
  bool line_up();
  bool page_down();
  bool page_up();
  bool to_position(int position);  // the scroll bar's thumb dragged to `position`
  // The last page: the scope's last record and the rows before it.
  void bottom_page();
  bool outside_scope() const { return before_first() || after_last(); }

  RowSource table_;
  RowList& rows_;
  int visible_;
  RowTextBlock row_text_;
  FilterBlock filter_;
  xb::Value first_, last_;
  int current_ = -1;
  std::uint32_t position_ = 1;
  bool in_scroll_ = false;
};

}  // namespace ui::grid
