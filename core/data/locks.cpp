#include "core/data/locks.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/data/messages.h"
#include "core/data/retry.h"
#include "core/data/session.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/error.h"

namespace data {

std::string busy_message(const dbf::Table& table) {
  return "El dato se encuentra bloqueado: " + table.alias();
}

namespace {

// The table a helper acts on: the given one, else the current area's.
dbf::Table& target(const TableRef& table) {
  return table ? table->table() : workspace().current();
}

// After 5 s: the busy message outside a transaction; inside one the caller's sequence ends
// without a message, so that its recovery rolls back.
void busy_or_interrupt(const dbf::Table& t) {
  if (in_transaction()) throw xb::Break();
  show_alert(busy_message(t));
}

// The retries without a message; a transaction still ends after 5 s instead of waiting forever
// on a record that another workstation may hold until its own transaction ends.
void silent_or_interrupt() {
  if (in_transaction()) throw xb::Break();
}

void append_insisting(dbf::Table& t, bool plain) {
  insist([&] { return t.append_blank(); },
         [&] { plain ? silent_or_interrupt() : busy_or_interrupt(t); }, 1);
}

void defer_unlock(dbf::Table& t) {
  if (XTRANS_TIPO == 1) {
    XA_RECORDS.push_back({t.area(), t.recno()});
  } else if (std::none_of(XA_RECORDS.begin(), XA_RECORDS.end(),
                          [&](const DeferredUnlock& d) { return d.area == t.area(); })) {
    XA_RECORDS.push_back({t.area(), 0});
  }
}

}  // namespace

}  // namespace data

namespace data {

namespace {

// The scopes release through their table object: the current area, which a null reference stands
// for in LOCK_FOR_MODIFY and ADD_NEW_REC, may be another one by the time the scope ends.
const TableRef& scoped(const TableRef& table) {
  if (!table) throw std::invalid_argument("a lock scope needs its table object, not the current area");
  return table;
}

}  // namespace

RecordLock::RecordLock(const TableRef& table) : table_(scoped(table)) {
  LOCK_FOR_MODIFY(table_);
  taken_ = ok();
}

RecordLock::RecordLock(dbf::Table& table, std::uint32_t recno, OneAttempt)
    : engine_(&table), recno_(recno), taken_(!table.is_locked(recno) && table.rlock(recno)) {}

bool RecordLock::ok() const {
  if (engine_) return engine_->is_locked(recno_);
  if (!table_ || !table_->is_open()) return false;
  const dbf::Table& t = table_->table();
  return !t.eof() && t.is_locked(t.recno());
}

void RecordLock::release() {
  if (!taken_) return;
  taken_ = false;
  if (engine_) {
    engine_->unlock(recno_);
  } else if (table_->is_open()) {
    UNLOCK_FOR_MODIFY(table_);
  }
}

FileLock::FileLock(const TableRef& table) : table_(scoped(table)) {
  dbf::Table& t = table_->table();
  if (t.file_locked()) return;  // held by an outer scope, which releases it
  insist([&] { return t.flock(); }, [&] { busy_or_interrupt(t); }, 1);
  taken_ = true;
}

bool FileLock::ok() const {
  if (!table_ || !table_->is_open()) return false;
  const dbf::Table& t = table_->table();
  return !t.shared() || t.file_locked();
}

void FileLock::release() {
  if (!taken_) return;
  taken_ = false;
  if (table_->is_open()) table_->table().unlock_file();
}

NewRecord::NewRecord(const TableRef& table, bool plain) : table_(scoped(table)) { ADD_NEW_REC(table_, plain); }

void NewRecord::release() {
  if (!table_) return;
  if (table_->is_open()) UNLOCK_NEW_REC(table_);
  table_.reset();
}

}  // namespace data

void ADD_NEW_REC(const TableRef& table, bool plain) { data::append_insisting(data::target(table), plain); }

bool ADD_WITHOUT_LOG(const TableRef& table) {
  data::append_insisting(data::target(table), false);
  return true;
}

void LOCK_FOR_MODIFY(const TableRef& table, bool skip) {
  if (skip) return;
  dbf::Table& t = data::target(table);
  // At the end of the file there is no record to lock; waiting for one would never end.
  if (t.eof()) return;
  data::insist([&] { return t.rlock(); }, [&] { data::busy_or_interrupt(t); }, 1);
}

void LOCK_WITHOUT_LOG(const TableRef& table) {
  dbf::Table& t = data::target(table);
  if (t.eof()) return;
  data::insist([&] { return t.rlock(); }, data::silent_or_interrupt, 1);
}

void UNLOCK_FOR_MODIFY(const TableRef& table, bool skip) {
  if (skip) return;
  dbf::Table& t = data::target(table);
  if (data::in_transaction()) {
    data::defer_unlock(t);
    tableserver::unlock_record(data::workspace(), t, t.recno());
    return;
  }
  // The engine's unlock cannot fail; the record is written with it.
  t.unlock_all();
}

void UNLOCK_NEW_REC(const TableRef& table) { UNLOCK_FOR_MODIFY(table, false); }
void UNLOCK_NEW(const TableRef& table) { UNLOCK_FOR_MODIFY(table, false); }

void UNLOCK_WITHOUT_LOG(const TableRef& table) { data::target(table).unlock_all(); }

void CLEAR_FORM(int rows, bool keep) {
  dbf::Table& t = data::workspace().current();
  if (!keep) t.zap();
  for (int i = 0; i < rows; ++i) ADD_NEW_REC();
}

void TEST_TRANS(xb::ObjectRef owner) {
  data::ScopedTable test(USE(std::move(owner), "TEST"));
  {
    std::optional<data::NewRecord> added;
    std::optional<data::RecordLock> locked;
    if (test->LastRec() == 0) {
      added.emplace(test);
    } else {
      locked.emplace(test);
    }
    data::show_message({"Archivo TEST Bloqueado!", "", data::MessageIcon::None});
  }
  test.close();
}
