#pragma once
// What the files of the table class share: the index scope and the record under evaluation.
// Private to the engine.

#include <cstdint>

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/workarea.h"

namespace dbf {

// An index scope: the sequence of index reads (shared) or writes (exclusive) between begin
// and end. It tries once; when the index stays locked it holds nothing and the caller says so.
// A null index is no scope at all.
class IndexScope {
 public:
  IndexScope(CdxFile* cdx, bool write)
      : cdx_(cdx && cdx->begin(write) ? cdx : nullptr), wanted_(cdx != nullptr) {}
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

}  // namespace dbf
