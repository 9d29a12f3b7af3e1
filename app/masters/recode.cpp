/*
 * Rewrites or deletes the rows that hold a code, table after table, as one transaction. RUN_RECODE
 * calls the master change first, then run_step for each step, which goes through the key's order
 * or, without one, scans the whole table. An xb::Break on the way undoes everything and names the
 * table being worked on. padded_key and code_taken serve the saves as well.
 */
#include "app/masters/recode.h"

#include <optional>
#include <string>

#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

// Codes are compared and sought at full field width: "7" in a field of four is "7   ", which
// doesn't match "71". An unknown field throws std::invalid_argument, which RUN_RECODE doesn't
// catch as it does xb::Break.
std::string padded(const dbf::Table& table, const FieldCode& f) {
  const int n = table.field_pos(f.field);
  if (n == 0) throw std::invalid_argument(table.alias() + " has no field " + f.field);
  return xb::padr(f.code, table.field(n).len);
}

// An empty list holds for every row, so a step without `match` takes all the rows of its key.
bool holds(const dbf::Table& table, const std::vector<FieldCode>& fields) {
  for (const FieldCode& f : fields)
    if (table.get(f.field).text_or("") != padded(table, f)) return false;
  return true;
}

// The table of the step whose rows are being changed, named in the message of an undone run.
std::string& table_at_work() {
  // One name shared by all runs; RUN_RECODE clears it, and it stays blank while run.master works.
  static std::string name;
  return name;
}

void change_row(const RecodeStep& step, const data::ScopedTable& opened) {
  dbf::Table& t = opened->table();
  const data::RecordLock lock(opened);
  if (step.action == RowAction::Delete) {
    t.delete_record();
  } else {
    for (const FieldCode& f : step.write) t.put(f.field, xb::Value(padded(t, f)));
  }
}

// A table without an order of the key: every row in record order, the key's fields matched as
// the others are. A changed row stays where it is.
void scan_step(const RecodeStep& step, const data::ScopedTable& opened) {
  dbf::Table& t = opened->table();
  for (t.go_top(); !t.eof(); t.skip(1))
    if (holds(t, step.key) && holds(t, step.match)) change_row(step, opened);
}

void run_step(const RecodeStep& step) {
  table_at_work() = step.table;
  data::ScopedTable opened(USE(nullptr, step.table, step.order));
  if (step.order.empty()) return scan_step(step, opened);
  dbf::Table& t = opened->table();
  const std::string key = padded_key(t, step.key);
  // No row under the key is not a failure: the run goes on with the next step.
  if (!t.seek(xb::Value(key))) return;
  while (data::key_starts_with(t, key)) {
    if (!holds(t, step.match)) {
      t.skip(1);
      continue;
    }
    // The next row is noted before the change, because rewriting a key field moves the row within
    // the order and a skip from its new place would miss rows. With rows 5 and 8 under the key, 8
    // is noted, 5 is changed, then the walk resumes at 8.
    const std::uint32_t row = t.recno();
    t.skip(1);
    const std::optional<std::uint32_t> next = t.eof() ? std::nullopt : std::optional(t.recno());
    t.go_to(row);
    change_row(step, opened);
    if (!next) return;
    t.go_to(*next);
  }
}

}  // namespace

// The fields must come in the sequence of the order's key, as they are joined without separators.
std::string padded_key(const dbf::Table& table, const std::vector<FieldCode>& fields) {
  std::string key;
  for (const FieldCode& f : fields) key += padded(table, f);
  return key;
}

bool code_taken(dbf::Table& table, std::string_view order, const std::vector<FieldCode>& key,
                std::uint32_t except) {
  const std::uint32_t at = table.recno();
  bool taken = false;
  {
    const data::KeepOrder keep(table, order);
    const std::string sought = padded_key(table, key);
    data::walk_key_prefix(table, sought, [&] {
      // With `except` 12, row 12 lets the walk go on and row 15 ends it as taken.
      taken = table.recno() != except;
      return !taken;
    });
  }
  // Done after the block, once KeepOrder has gone, so the caller finds its own record current.
  table.go_to(at);
  return taken;
}

// False when the transaction can't start, when a Break undid it, or when the commit fails.
bool RUN_RECODE(const RecodeRun& run) {
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  table_at_work().clear();
  try {
    if (run.master) run.master();
    for (const RecodeStep& step : run.steps) {
      if (run.progress) run.progress(step.progress);
      run_step(step);
    }
  } catch (const xb::Break&) {
    // Every table as it was before the message is read.
    transaction.rollback();
    data::show_message({kRecodeLocked + table_at_work() + kRecodeUndone, "Error", data::MessageIcon::Stop});
    return false;
  }
  return transaction.commit();
}

}  // namespace masters
