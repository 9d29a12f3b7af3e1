/*
 * Stores an account's bank reconciliations: a header, the items matched, and rows for movements
 * still open at the statement date. The savings and the deletion open a SavingTables and work
 * through in_transaction, where a thrown Refused rolls the work back before its message is shown.
 * They share the CONSOLIDA flag of ENC_LIB, which has to change together with the DET_CONC items;
 * the D_CONC2 rows are worked out from it afterwards. field_refusal and date_refusal only read,
 * and the savings do not call them, so the caller has to run them first. The other functions
 * mostly find headers and turn stored rows back into ENC_LIB record numbers.
 */
#include "app/bankbook/reconciliation.h"

#include <algorithm>
#include <set>
#include <utility>

#include "app/bankbook/movement_posting.h"
#include "app/bankbook/running_balance.h"
#include "app/masters/entry_fields.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/serial_format.h"
#include "core/data/serials.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace bankbook {

namespace {

constexpr int kCodeWidth = 15;
constexpr int kLimitYear = 2090;
constexpr char kReconciled[] = "1";
// Also appended to the account key to reach the open movements in the ENC_LIB4 order, so it must
// stay equal to what is stored in CONSOLIDA.
constexpr char kUnreconciled[] = "0";

std::string pad15(std::string_view s) { return xb::padr(s, kCodeWidth); }
// Company key, then bank and account filled to 15 each. Further parts such as a code, a movement
// number or a date are appended to it, so the widths must match the index keys.
std::string account_key(const std::string& banco, const std::string& cuenta) {
  return data::company_key() + pad15(banco) + pad15(cuenta);
}
std::string text(const dbf::Table& t, const char* field) { return data::field_text(t, field); }
std::string trimmed(const dbf::Table& t, const char* field) { return xb::alltrim(text(t, field)); }

void error(const std::string& message) { data::show_message({message, "Error", data::MessageIcon::Stop}); }

// One hook for the whole program, created on first use and empty until
// set_reconciliation_step_hook fills it.
ReconciliationStepHook& step_hook() {
  static ReconciliationStepHook hook;
  return hook;
}
void step(ReconciliationStep s) {
  if (step_hook()) step_hook()(s);
}

// The table must already stand on the header. The codes come back trimmed, so they need padding
// again before they go into a key.
StoredReconciliation read_header(const dbf::Table& t) {
  StoredReconciliation r;
  r.recno = t.recno();
  r.banco = trimmed(t, "BANCO");
  r.cuenta = trimmed(t, "CUENTA");
  r.codigo = trimmed(t, "CODIGO");
  r.hora = trimmed(t, "HORA");
  r.fecha = t.get("FECHA").date_or({});
  r.fecha_ban = t.get("FECHA_BAN").date_or({});
  r.saldo_ban = data::field_number(t, "SALDO_BAN");
  return r;
}

// The header's bank and account key.
std::string header_account(const dbf::Table& t) { return account_key(text(t, "BANCO"), text(t, "CUENTA")); }

// The D_CONC2 records of reconciliation `codigo` that belong to the account of `key`: their
// movement is one of its movements and not an item of the same reconciliation (a movement of
// another account with the same number may be). `rows` in D_CONC2 order, `items` in DET_CONC
// order; `movements` is moved.
std::vector<std::uint32_t> own_outstanding_rows(dbf::Table& rows, dbf::Table& items, dbf::Table& movements,
                                                const std::string& key, const std::string& codigo) {
  std::vector<std::uint32_t> out;
  // The seek below passes company, bank, account and movement number, which only fits this order;
  // a caller may have left another one active.
  movements.set_order("ENC_LIB");
  for (const std::uint32_t r : data::records_under(rows, data::company_key() + pad15(codigo))) {
    rows.go_to(r);
    const std::string movimiento = pad15(text(rows, "MOVIMIENTO"));
    // A D_CONC2 row holds no bank or account. Say accounts A and B both have a reconciliation 7
    // and a movement 45: a row "7, 45" fits either. If 45 is an item of A's reconciliation 7 it
    // cannot be open there, so the row is not taken as A's.
    if (movements.seek(xb::Value(key + movimiento)) && !items.seek(xb::Value(key + pad15(codigo) + movimiento)))
      out.push_back(r);
  }
  return out;
}

// A refusal found inside a saving's transaction: the transaction is undone before it is said.
struct Refused {
  std::string text;
};

// The tables of a saving, opened for it; closed after its transaction ends.
struct SavingTables {
  data::ScopedTable accounts{USE(nullptr, "CUEN_LIB", "CUEN_LIB")};
  data::ScopedTable movements{USE(nullptr, "ENC_LIB", "ENC_LIB")};
  data::ScopedTable headers{USE(nullptr, "ENC_CONC", "ENC_CONC2")};
  data::ScopedTable items{USE(nullptr, "DET_CONC", "DET_CONC")};
  data::ScopedTable outstanding{USE(nullptr, "D_CONC2", "D_CONC2")};

  dbf::Table& m() { return movements->table(); }
  // The movement of this bank and account with this number; whether found.
  bool seek_movement(const std::string& key, const std::string& movimiento) {
    // add_outstanding leaves the table in the ENC_LIB4 order, so the order is set again for each
    // seek.
    m().set_order("ENC_LIB");
    return m().seek(xb::Value(key + pad15(movimiento)));
  }
  // The series number of the account's reconciliations, taken inside the transaction.
  std::string take_number(const std::string& banco, const std::string& cuenta) {
    dbf::Table& a = accounts->table();
    if (!a.seek(xb::Value(account_key(banco, cuenta)))) throw Refused{missing_series_text("SERIAL_CON")};
    const std::string series = trimmed(a, "SERIAL_CON");
    // A blank SERIAL_CON and a series that yields no number end the same way: the refusal is
    // thrown and the whole saving is undone.
    const std::string number = series.empty() ? data::no_serial : GET_NXSERIAL(nullptr, XU_COMP, series);
    if (number == data::no_serial) throw Refused{missing_series_text("SERIAL_CON")};
    return number;
  }
  // Sets the reconciled flag of the movement on which ENC_LIB stands.
  void flag(const char* state) {
    const data::RecordLock lock(movements);
    m().put("CONSOLIDA", xb::Value(std::string(state)));
  }
  // ENC_LIB must stand on the movement being added, since its number and concept are copied from
  // there. The number is stored as it is read, which lets the edit compare items and movements as
  // plain text.
  void append_item(const std::string& key_banco, const std::string& key_cuenta, const std::string& codigo,
                   const std::string& num_doc) {
    const data::NewRecord row(items);
    dbf::Table& d = items->table();
    d.put("CODIGO", xb::Value(codigo));
    d.put("MOVIMIENTO", xb::Value(text(m(), "MOVIMIENTO")));
    d.put("NEGOCIO", xb::Value(data::company_key()));
    d.put("BANCO", xb::Value(key_banco));
    d.put("CUENTA", xb::Value(key_cuenta));
    d.put("CONCEPTO", xb::Value(text(m(), "CONCEPTO")));
    d.put("NUM_DOC", xb::Value(num_doc));
  }
  // Fills the header on which ENC_CONC stands and neither appends nor locks: append_header adds a
  // record first, and the edit locks the existing one. F_LIMITE and H_LIMITE are left alone, so an
  // edit keeps the stored limits.
  void write_header(const ReconciliationFields& f, const std::string& codigo) {
    dbf::Table& h = headers->table();
    h.put("CODIGO", xb::Value(codigo));
    h.put("FECHA", xb::Value(xb::ctod(f.fecha)));
    h.put("HORA", xb::Value(f.hora));
    h.put("BANCO", xb::Value(f.banco));
    h.put("CUENTA", xb::Value(f.cuenta));
    h.put("NEGOCIO", xb::Value(data::company_key()));
    h.put("FECHA_BAN", xb::Value(xb::ctod(f.fecha_ban)));
    h.put("SALDO_BAN", xb::Value(masters::typed_amount(f.saldo_ban)));
  }
  void append_header(const ReconciliationFields& f, const std::string& codigo) {
    const data::NewRecord row(headers);
    write_header(f, codigo);
    headers->table().put("F_LIMITE", xb::Value(xb::make_date(kLimitYear, 1, 1)));
    headers->table().put("H_LIMITE", xb::Value(std::string(kLimitTime)));
  }
  // The D_CONC2 records of reconciliation `codigo` of the account (see own_outstanding_rows).
  std::vector<std::uint32_t> own_outstanding(const std::string& key, const std::string& codigo) {
    return own_outstanding_rows(outstanding->table(), items->table(), m(), key, codigo);
  }
  // A D_CONC2 row for each unreconciled movement of the account dated on or before the
  // statement date that has none yet.
  void add_outstanding(const std::string& key, const std::string& codigo, xb::Date statement) {
    dbf::Table& o = outstanding->table();
    m().set_order("ENC_LIB4");
    // The open movements are gathered first and the rows appended after the walk. The flag is part
    // of this key, so movements flagged "1" earlier in the same saving no longer come up.
    std::vector<std::pair<std::string, xb::Date>> open;
    data::walk_key_prefix(m(), key + kUnreconciled, [&] {
      open.emplace_back(text(m(), "MOVIMIENTO"), m().get("FECHA").date_or({}));
      return true;
    });
    for (const auto& [movimiento, fecha] : open) {
      // The statement date itself counts: a statement of the 30th takes in a movement of the 30th
      // and leaves out one of the 31st. A movement without a date gets no row, and an empty
      // statement date gives no rows at all.
      if (fecha.empty() || statement.empty() || fecha > statement) continue;
      const data::NewRecord row(outstanding);
      o.put("NEGOCIO", xb::Value(data::company_key()));
      o.put("CODIGO", xb::Value(codigo));
      o.put("MOVIMIENTO", xb::Value(movimiento));
    }
  }
  void delete_current(const TableRef& t) {
    const data::RecordLock lock(t);
    t->Delete();
  }
};

// Runs a saving in one transaction: a refusal or an error undoes all of it; the refusal is said
// after. Whether it was kept.
template <class Write>
bool in_transaction(SavingTables& tables, Write&& write) {
  (void)tables;  // declared before the transaction so that they close after it
  // Begins only once the tables are open; if it cannot begin, the write is never run.
  data::Transaction transaction;
  if (!transaction.ok()) return false;
  try {
    write();
  } catch (const Refused& refused) {
    // Undone before the message, so that no transaction or lock waits while the user reads it.
    transaction.rollback();
    error(refused.text);
    return false;
  }
  // Success is what the commit reports, not merely that the write ran to its end.
  return transaction.commit();
}

}  // namespace

// The swap hands back the hook that was set before, so a caller can restore it later; an empty
// hook switches the calls off.
ReconciliationStepHook set_reconciliation_step_hook(ReconciliationStepHook hook) {
  std::swap(step_hook(), hook);
  return hook;
}

std::optional<StoredReconciliation> latest_reconciliation(const std::string& banco, const std::string& cuenta) {
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC"));
  dbf::Table& h = headers->table();
  const std::string key = account_key(banco, cuenta);
  // The seek may stop on a key of another account, hence the prefix check. The single entry it
  // lands on is taken, so what counts as latest rests on the ENC_CONC order.
  if (!h.seek(xb::Value(key), true) || !data::key_starts_with(h, key)) return std::nullopt;
  return read_header(h);
}

StoredReconciliation stored_reconciliation(std::uint32_t recno) {
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC2"));
  headers->table().go_to(recno);
  return read_header(headers->table());
}

namespace {

// The record next to `recno` in statement-date order (`direction` 1 or -1) of the same account.
std::optional<StoredReconciliation> neighbour(std::uint32_t recno, long direction) {
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC5"));
  dbf::Table& h = headers->table();
  h.go_to(recno);
  if (h.eof()) return std::nullopt;
  // Kept before the skip, because the next record in this order may belong to another account;
  // that counts as having no neighbour.
  const std::string key = header_account(h);
  h.skip(direction);
  if (h.eof() || h.bof() || header_account(h) != key) return std::nullopt;
  return read_header(h);
}

}  // namespace

std::optional<StoredReconciliation> previous_reconciliation(std::uint32_t recno) { return neighbour(recno, -1); }

// Judged by statement date in ENC_CONC5, not by the ENC_CONC order that latest_reconciliation
// uses.
bool is_latest_reconciliation(std::uint32_t recno) { return !neighbour(recno, 1).has_value(); }

// An account without any reconciliation starts from 0, so its first statement is compared with the
// marked movements alone.
double last_reconciled_balance(const std::string& banco, const std::string& cuenta) {
  const std::optional<StoredReconciliation> latest = latest_reconciliation(banco, cuenta);
  return latest ? latest->saldo_ban : 0;
}

// Deposits go to debitos and the rest to creditos. Marking a deposit of 300 adds 300 to debitos,
// and unmarking it takes the same 300 off, so amount must be passed with the same sign both times.
void MarkTotals::change(double amount, bool deposit, bool marked) {
  const double signed_amount = marked ? amount : -amount;
  (deposit ? debitos : creditos) += signed_amount;
}

// Zero means the marks explain the statement. With a last balance of 1,000, marked deposits of 300
// and marked payments of 100, a statement of 1,200 gives 1,200 - 1,000 + 100 - 300 = 0.
double reconciliation_difference(double statement, double last, const MarkTotals& totals) {
  return statement - last + totals.creditos - totals.debitos;
}

bool balances_agree(double expected, double statement) {
  return xb::str(expected, 20, 4) == xb::str(statement, 20, 4);
}

// Returns the first refusal only, together with the field it concerns. The bank is checked before
// the account because the account key contains it, and marks matter only when need_marks is set.
std::optional<Refusal> field_refusal(const ReconciliationFields& f, bool need_marks, std::size_t marked) {
  using F = ReconciliationField;
  if (xb::ctod(f.fecha).empty()) return Refusal{"Debe escribir la fecha", F::Date};
  if (xb::alltrim(f.hora).empty()) return Refusal{"Debe escribir la HORA", F::Time};
  {
    data::ScopedTable banks(USE(nullptr, "ENTIDA", "ENTIDA"));
    if (xb::alltrim(f.banco).empty() || !banks->table().seek(xb::Value(data::company_key() + pad15(f.banco))))
      return Refusal{"El código del banco es incorrecto ", F::Bank};
  }
  {
    data::ScopedTable accounts(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    if (xb::alltrim(f.cuenta).empty() || !accounts->table().seek(xb::Value(account_key(f.banco, f.cuenta))))
      return Refusal{"El código de la cuenta  es incorrecta ", F::Account};
  }
  // Text that is no valid date converts to an empty one, so it is refused just like a blank field.
  if (xb::ctod(f.fecha_ban).empty())
    return Refusal{"Debe escribir la fecha proporcionada por el Banco ", F::StatementDate};
  // Only a blank is refused; a typed "0" is a valid statement balance.
  if (xb::alltrim(f.saldo_ban).empty())
    return Refusal{"Debe escribir el saldo proporcionado por el Banco ", F::StatementBalance};
  if (need_marks && marked == 0) return Refusal{"No seleccionó ningún movimiento", F::Grid};
  return std::nullopt;
}

// `self` is the code of the reconciliation being edited, so that it does not clash with itself.
// Returns the first refusal, or nullopt when the dates can stand.
std::optional<std::string> date_refusal(const ReconciliationFields& f, const std::string& self) {
  const xb::Date fecha = xb::ctod(f.fecha);
  const xb::Date fecha_ban = xb::ctod(f.fecha_ban);
  const std::string own = xb::alltrim(self);
  const std::optional<StoredReconciliation> latest = latest_reconciliation(f.banco, f.cuenta);
  // A date equal to the latest one passes here and is caught by the ENC_CONC3 check below. When
  // the latest is the one being edited there is nothing to compare with.
  if (latest && latest->codigo != own && !fecha.empty() && fecha < latest->fecha)
    return "La Fecha de la Conciliación no puede ser inferior a la última fecha conciliada ";
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC5"));
  dbf::Table& h = headers->table();
  const std::string key = account_key(f.banco, f.cuenta);
  // Another reconciliation of the account under the key `date`, in the active order.
  const auto other_on = [&](xb::Date date) {
    bool found = false;
    if (date.empty()) return false;
    data::walk_key_prefix(h, key + xb::dtos(date), [&] {
      // The walk goes on past the edited reconciliation itself and stops at the first other one.
      found = trimmed(h, "CODIGO") != own;
      return !found;
    });
    return found;
  };
  if (other_on(fecha_ban)) return "Ya Existe una Conciliación con la Misma Fecha de Estado del Banco ";
  // The helper searches whichever order is active: ENC_CONC5 serves the statement date above,
  // ENC_CONC3 the reconciliation date. Swapping the order and the checks would look up one date
  // among the other.
  h.set_order("ENC_CONC3");
  if (other_on(fecha)) return "Ya Existe una Conciliación para esta fecha. ";
  return std::nullopt;
}

// Returns the record number of the new header, or nullopt when the saving was refused or could not
// be committed; nothing is kept then. One unusable movement refuses the whole set.
std::optional<std::uint32_t> save_reconciliation(const ReconciliationFields& f,
                                                 const std::vector<std::uint32_t>& marked) {
  SavingTables t;
  const std::string key = account_key(f.banco, f.cuenta);
  std::uint32_t header = 0;
  const bool saved = in_transaction(t, [&] {
    // Taken first because the items, the header and the outstanding rows all carry it.
    const std::string codigo = t.take_number(f.banco, f.cuenta);
    for (const std::uint32_t record : marked) {
      t.m().go_to(record);
      const data::RecordLock lock(t.movements);
      // Read again under the lock: another workstation may have reconciled it since the list
      // was shown.
      const std::string number = trimmed(t.m(), "MOVIMIENTO");
      if (t.m().eof() || account_key(text(t.m(), "BANCO"), text(t.m(), "CUENTA")) != key)
        throw Refused{"El movimiento " + number + " no pertenece a la cuenta"};
      if (trimmed(t.m(), "CONSOLIDA") == kReconciled)
        throw Refused{"El movimiento " + number + " ya se encuentra conciliado"};
      t.m().put("CONSOLIDA", xb::Value(std::string(kReconciled)));
      t.append_item(f.banco, f.cuenta, codigo, text(t.m(), "DOCUMENTO"));
    }
    step(ReconciliationStep::ItemsWritten);
    t.append_header(f, codigo);
    header = t.headers->table().recno();
    step(ReconciliationStep::HeaderWritten);
    // Has to follow the loop over the marks: before it, the movements just reconciled would still
    // be flagged "0" and would get outstanding rows too.
    t.add_outstanding(key, codigo, xb::ctod(f.fecha_ban));
  });
  if (!saved) return std::nullopt;
  return header;
}

// Writes a header alone, with no items, flags or outstanding rows. Its statement balance can then
// serve as the last balance for the next reconciliation.
std::optional<std::uint32_t> save_opening_reconciliation(const ReconciliationFields& f) {
  SavingTables t;
  std::uint32_t header = 0;
  const bool saved = in_transaction(t, [&] {
    t.append_header(f, t.take_number(f.banco, f.cuenta));
    header = t.headers->table().recno();
  });
  if (!saved) return std::nullopt;
  return header;
}

// Compares the stored items with the marks. With items 10 and 11 stored and 11 and 12 marked, 10
// returns to "0" and loses its item, 11 stays as it is, and 12 is checked, flagged and added.
bool save_reconciliation_edit(std::uint32_t recno, const ReconciliationFields& f,
                              const std::vector<std::uint32_t>& marked) {
  SavingTables t;
  return in_transaction(t, [&] {
    dbf::Table& h = t.headers->table();
    h.go_to(recno);
    const std::string codigo = text(h, "CODIGO");
    // Bank and account come from the stored header, not from the form, so an edit cannot move a
    // reconciliation to another account.
    const std::string banco = text(h, "BANCO"), cuenta = text(h, "CUENTA");
    const std::string key = account_key(banco, cuenta);
    // The outstanding rows as stored, before the items change.
    const std::vector<std::uint32_t> stale = t.own_outstanding(key, codigo);
    // The movements marked now, by number.
    std::set<std::string> kept;
    for (const std::uint32_t record : marked) {
      t.m().go_to(record);
      kept.insert(text(t.m(), "MOVIMIENTO"));
    }
    // Items no longer marked go back to unreconciled.
    dbf::Table& d = t.items->table();
    std::set<std::string> stored;
    // The record numbers are listed before the loop, since it deletes items from the same index
    // range.
    for (const std::uint32_t r : data::records_under(d, key + pad15(codigo))) {
      d.go_to(r);
      const std::string movimiento = text(d, "MOVIMIENTO");
      if (kept.count(movimiento)) {
        stored.insert(movimiento);
        continue;
      }
      // An item whose movement no longer exists is still deleted; there is just no flag to set
      // back.
      if (t.seek_movement(key, movimiento)) t.flag(kUnreconciled);
      d.go_to(r);
      t.delete_current(t.items);
    }
    for (const std::uint32_t record : marked) {
      t.m().go_to(record);
      const data::RecordLock lock(t.movements);
      const std::string movimiento = text(t.m(), "MOVIMIENTO");
      const std::string number = xb::alltrim(movimiento);
      if (t.m().eof() || account_key(text(t.m(), "BANCO"), text(t.m(), "CUENTA")) != key)
        throw Refused{"El movimiento " + number + " no pertenece a la cuenta"};
      const bool own = stored.count(movimiento) > 0;
      // A movement that is already an item here carries "1" because of this reconciliation, so the
      // flag refuses only those taken by others.
      if (!own && trimmed(t.m(), "CONSOLIDA") == kReconciled)
        throw Refused{"El movimiento " + number + " ya se encuentra conciliado"};
      t.m().put("CONSOLIDA", xb::Value(std::string(kReconciled)));
      if (!own) t.append_item(banco, cuenta, codigo, text(t.m(), "DOCUMENTO"));
    }
    step(ReconciliationStep::ItemsWritten);
    h.go_to(recno);
    {
      const data::RecordLock lock(t.headers);
      // A copy of the typed fields in which the stored bank and account replace whatever the form
      // held.
      ReconciliationFields typed = f;
      typed.banco = banco;
      typed.cuenta = cuenta;
      t.write_header(typed, codigo);
    }
    step(ReconciliationStep::HeaderWritten);
    // The outstanding rows are rebuilt: a statement date moved earlier leaves none after it.
    for (const std::uint32_t r : stale) {
      t.outstanding->table().go_to(r);
      t.delete_current(t.outstanding);
    }
    // Runs after the flags are settled, so a movement unmarked in this edit gets a row if its date
    // falls within the statement.
    t.add_outstanding(key, codigo, xb::ctod(f.fecha_ban));
  });
}

bool delete_reconciliation(std::uint32_t recno) {
  SavingTables t;
  return in_transaction(t, [&] {
    dbf::Table& h = t.headers->table();
    h.go_to(recno);
    const std::string codigo = text(h, "CODIGO");
    const std::string key = header_account(h);
    // Listed while the items still exist: own_outstanding uses them to tell this account's rows
    // from those of another account with the same numbers. After the loop below, foreign rows
    // could be taken for its own.
    const std::vector<std::uint32_t> outstanding = t.own_outstanding(key, codigo);
    dbf::Table& d = t.items->table();
    for (const std::uint32_t r : data::records_under(d, key + pad15(codigo))) {
      d.go_to(r);
      if (t.seek_movement(key, text(d, "MOVIMIENTO"))) t.flag(kUnreconciled);
      d.go_to(r);
      t.delete_current(t.items);
    }
    step(ReconciliationStep::ItemsWritten);
    for (const std::uint32_t r : outstanding) {
      t.outstanding->table().go_to(r);
      t.delete_current(t.outstanding);
    }
    h.go_to(recno);
    t.delete_current(t.headers);
    step(ReconciliationStep::HeaderWritten);
  });
}

// Sets the flag without adding an item, so the movement leaves the open list and later outstanding
// rows, and saving it as a mark is refused. Deleting a reconciliation does not release it, because
// flags are reset only through items.
void hide_from_reconciliation(std::uint32_t record) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  movements->table().go_to(record);
  const data::RecordLock lock(movements);
  movements->table().put("CONSOLIDA", xb::Value(std::string(kReconciled)));
}

// Returns ENC_LIB record numbers in DET_CONC2 order. Items whose movement is gone are left out, so
// the list can be shorter than the stored items.
std::vector<std::uint32_t> reconciled_movements(std::uint32_t recno) {
  const StoredReconciliation r = stored_reconciliation(recno);
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC2"));
  headers->table().go_to(recno);
  const std::string key = header_account(headers->table());
  data::ScopedTable items(USE(nullptr, "DET_CONC", "DET_CONC2"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  std::vector<std::uint32_t> out;
  data::walk_key_prefix(items->table(), key + pad15(r.codigo), [&] {
    if (movements->table().seek(xb::Value(key + pad15(text(items->table(), "MOVIMIENTO")))))
      out.push_back(movements->table().recno());
    return true;
  });
  return out;
}

std::vector<std::uint32_t> outstanding_movements(std::uint32_t recno) {
  const StoredReconciliation r = stored_reconciliation(recno);
  data::ScopedTable headers(USE(nullptr, "ENC_CONC", "ENC_CONC2"));
  headers->table().go_to(recno);
  const std::string key = header_account(headers->table());
  data::ScopedTable rows(USE(nullptr, "D_CONC2", "D_CONC2"));
  data::ScopedTable items(USE(nullptr, "DET_CONC", "DET_CONC"));
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB"));
  std::vector<std::uint32_t> out;
  for (const std::uint32_t row : own_outstanding_rows(rows->table(), items->table(), movements->table(), key, r.codigo)) {
    rows->table().go_to(row);
    // The helper returns D_CONC2 records, not movements, so the seek it made is repeated here. It
    // also left ENC_LIB in the order this key needs.
    movements->table().seek(xb::Value(key + pad15(text(rows->table(), "MOVIMIENTO"))));
    out.push_back(movements->table().recno());
  }
  return out;
}

// Only a stored "0" matches the prefix; a movement whose flag is blank is not listed.
std::vector<std::uint32_t> unreconciled_movements(const std::string& banco, const std::string& cuenta) {
  data::ScopedTable movements(USE(nullptr, "ENC_LIB", "ENC_LIB4"));
  return data::records_under(movements->table(), account_key(banco, cuenta) + kUnreconciled);
}

}  // namespace bankbook
