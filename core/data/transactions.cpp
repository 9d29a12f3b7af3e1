/*
 * Runs one posting transaction at a time, on the table server or through the local engine, as the
 * driver in DEF_RDD decides. Starting sets the session's transaction variables and begins the
 * work; ending or rolling back clears XADSTRANS, settles the changes, then the serial numbers,
 * deferred locks and parked tables. A roll-back is logged last, once the transaction is over. The
 * Transaction class drives the same functions from a scope, so both ways share the session's
 * state.
 */
#include "core/data/transactions.h"

#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "core/data/ads_def.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/winbridge/system.h"
#include "platform/tableserver/client.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error_context.h"

namespace data {

std::string user_and_computer() {
  std::string user = wb::GETUSERNAME_EX();
  // A closing NUL counted in the returned name would otherwise end up in the middle of the joined
  // text.
  if (!user.empty() && user.back() == '\0') user.pop_back();
  return user + " / " + wb::GETCOMPUTERNAME();
}

std::string info_user() {
  return user_and_computer() + " " + xb::dtoc(xb::today()) + " " + xb::time_of_day();
}

namespace {

bool on_server() { return DEF_RDD == "ADSCDX"; }

// The posting under way, from its start to its end or roll-back, named in the report of an
// error raised inside it.
std::optional<xb::ErrorContext>& posting_step() {
  static std::optional<xb::ErrorContext> step;
  return step;
}

bool begin() {
  dbf::Workspace& ws = workspace();
  if (on_server()) return tableserver::begin_transaction(ws);
  // The local engine is asked directly as well, so a transaction opened on the workspace by other
  // means also refuses the start.
  if (ws.in_transaction()) return false;
  try {
    ws.begin_transaction();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Gives the engine's commit the shape of a LocalCommit, so it can be the default and be put back
// later.
void engine_commit(dbf::Workspace& ws) { ws.commit_transaction(); }

LocalCommit& local_commit() {
  static LocalCommit commit = engine_commit;
  return commit;
}

// Fills error only on failure. Exceptions of the local commit become false here, which lets
// END_TRANSACTION go on to roll back.
bool commit(std::string& error) {
  dbf::Workspace& ws = workspace();
  if (on_server()) return tableserver::commit_transaction(ws, &error);
  try {
    local_commit()(ws);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

void roll_back() {
  dbf::Workspace& ws = workspace();
  if (on_server()) {
    tableserver::rollback_transaction(ws);
  } else {
    ws.rollback_transaction();
  }
}

// Runs after the commit or roll-back, so other stations cannot lock these records while the
// outcome is open. Type 1 goes to each noted record to unlock it; other types have the server free
// all record locks of the table.
void release_deferred_locks() {
  dbf::Workspace& ws = workspace();
  const KeepArea keep;
  for (const DeferredUnlock& d : XA_RECORDS) {
    dbf::Table* t = ws.table(d.area);
    // A table closed in the meantime has nothing left to unlock here.
    if (!t) continue;
    ws.select(d.area);
    if (XTRANS_TIPO == 1) {
      t->go_to(d.record);
      if (!t->eof()) t->unlock_all();
    } else {
      tableserver::unlock_all_records(*t);
    }
  }
  XA_RECORDS.clear();
}

void finish() {
  // Locks go first because they are found through the table's work area; a table already closed
  // would be skipped.
  release_deferred_locks();
  CLEAR_FILEBAG();
}

// The numbers the transaction took went back to their series with it.
void serials_rolled_back() {
  // Appending keeps the numbers that earlier roll-backs left in the list.
  XSERIALS_UNDONE.insert(XSERIALS_UNDONE.end(), XSERIALS_TAKEN.begin(), XSERIALS_TAKEN.end());
  XSERIALS_TAKEN.clear();
}

// One LOG_ROLL row with the reason, and the transaction's id when there is one.
void write_log_roll(const std::string& reason, std::optional<int> transaction_id) {
  const KeepArea keep;
  ScopedTable log(USE(nullptr, "LOG_ROLL", "LOG_ROLL"));
  NewRecord row(log);
  dbf::Table& t = log->table();
  t.put("NEGOCIO", xb::Value(XU_COMP));
  t.put("FECHA", xb::Value(XDATE()));
  t.put("HORA", xb::Value(XTIME()));
  t.put("USUARIO", xb::Value(XUSER_ABREVIA));
  t.put("INFO_USER", xb::Value(info_user()));
  t.put("MOTIVO", xb::Value(reason));
  if (transaction_id) t.put("TRANS_ID", xb::Value(*transaction_id));
  row.release();
  log.close();
}

// The reason is whatever XADS_T_ERR holds at this moment, so it must be set before the call.
void log_roll_back() { write_log_roll(XADS_T_ERR, XTRANS_ID); }

}  // namespace

void log_recoveries() {
  for (const dbf::RecoveryReport& r : dbf::take_recovery_reports())
    if (r.complete)  // else it was cut off before any table changed
      write_log_roll("Transacción interrumpida deshecha: " + r.owner, std::nullopt);
}

void recover_interrupted_commits(const std::string& data_folder) {
  dbf::set_journal_folder(data_folder);
  dbf::set_journal_owner(user_and_computer());
  // The reports that log_recoveries takes come from this step, and its rows are written only after
  // the tables are restored.
  dbf::recover_journals(data_folder);
  log_recoveries();
}

LocalCommit set_local_commit(LocalCommit commit) {
  // An empty function is swapped for the engine's commit, so commit() can call the stored one
  // without testing it.
  return std::exchange(local_commit(), commit ? std::move(commit) : LocalCommit(engine_commit));
}

}  // namespace data

namespace data {
namespace {

// START_TRANSACTION's work; `always` begins one also where ADS.DEF wants none.
bool start_transaction(int type, std::optional<int> id, bool always) {
  if (XADSTRANS == 1) {
    // Postings never nest; a second start would mix two postings in one journal.
    data::show_message({"No se pudo iniciar la transacción: ya hay una en curso.", "Error",
                        data::MessageIcon::Stop});
    return false;
  }
  // XADSTRANS stays 0 on this path, so the later END_TRANSACTION answers true and a
  // ROLLBACK_TRANSACTION does nothing.
  if (!always && !data::transaction_wanted(id)) return true;
  // Leftovers of the previous transaction are dropped before this one begins; an old error text
  // would otherwise be logged as the reason for a new roll-back.
  XA_RECORDS.clear();
  XSERIALS_TAKEN.clear();
  XADSTRANS = 1;
  XTRANS_TIPO = data::transaction_type(type);
  XTRANS_ID = id;
  XADS_T_ERR.clear();
  if (!data::begin()) {
    // Back to 0, or every later start would be refused as nested.
    XADSTRANS = 0;
    data::show_message({"No se pudo iniciar la transacción. No se grabó ningún dato.", "Error",
                        data::MessageIcon::Stop});
    return false;
  }
  // The step names the line here, not the library's that constructs it.
  data::posting_step().emplace("Transacción ", id ? std::to_string(*id) : std::string("sin id"),
                               std::source_location::current());
  return true;
}

}  // namespace

// Since it passes always as true, a true answer means a transaction was really begun, never that
// none was wanted. It has no id, so its LOG_ROLL row gets no TRANS_ID.
Transaction::Transaction(int type) : open_(start_transaction(type, std::nullopt, true)) {}

Transaction::~Transaction() { rollback(); }

void Transaction::rollback() {
  if (!open_) return;
  // Cleared before the call, so the destructor does not undo the same transaction twice.
  open_ = false;
  ROLLBACK_TRANSACTION();
}

bool Transaction::commit() {
  if (!open_) return false;
  // Cleared whatever the outcome, because END_TRANSACTION has already rolled back a commit that
  // failed. A second commit() answers false.
  open_ = false;
  return END_TRANSACTION();
}

}  // namespace data

bool START_TRANSACTION(int type, std::optional<int> id) { return data::start_transaction(type, id, false); }

bool END_TRANSACTION() {
  if (XADSTRANS != 1) return true;
  data::posting_step().reset();
  XADSTRANS = 0;
  std::string error;
  if (data::commit(error)) {
    // The numbers are now kept for good, so they must not be handed back by a later roll-back.
    XSERIALS_TAKEN.clear();
    data::finish();
    return true;
  }
  data::roll_back();
  data::serials_rolled_back();
  data::finish();
  XADS_T_ERR = "No se pudo confirmar la transacción: " + error;
  // Logged only after the roll-back, which would otherwise undo the row together with the posting.
  data::log_roll_back();
  return false;
}

// A caller that wants its reason in the log sets XADS_T_ERR beforehand; the start left it empty.
void ROLLBACK_TRANSACTION() {
  if (XADSTRANS != 1) return;
  data::posting_step().reset();
  XADSTRANS = 0;
  data::roll_back();
  data::serials_rolled_back();
  data::finish();
  data::log_roll_back();
}
