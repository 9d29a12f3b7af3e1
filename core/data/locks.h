#pragma once
// Writes to shared tables: append or lock on the given table (the current area when none is
// given), write the fields, unlock. The helpers never give up outside a transaction (100 ms
// retries; after 5 s the busy message "El dato se encuentra bloqueado: " + alias on every further
// failure); inside one they end the caller's guarded sequence (xb::Break) after 5 s, and their
// unlocks wait for its end. None of them changes which area is current.

#include "core/data/tables.h"

// Appends a blank record to the table; it is the table's current record and locked. `plain`:
// without any message.
void ADD_NEW_REC(const TableRef& table = nullptr, bool plain = false);
// Locks the table's current record (nothing with `skip`).
void LOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// Releases the table's record locks, or defers them inside a transaction (nothing with `skip`).
void UNLOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// The unlocks used after ADD_NEW_REC: the same as UNLOCK_FOR_MODIFY.
void UNLOCK_NEW_REC(const TableRef& table = nullptr);
void UNLOCK_NEW(const TableRef& table = nullptr);
// Append with the same retries and messages; answers true.
bool ADD_WITHOUT_LOG(const TableRef& table = nullptr);
// Locks the table's current record (nothing at the end of the file), retrying without messages.
void LOCK_WITHOUT_LOG(const TableRef& table = nullptr);
// Releases the table's locks at once, whatever transaction is open.
void UNLOCK_WITHOUT_LOG(const TableRef& table = nullptr);

// Opens TEST, appends a record when it is empty or else locks its current record, and says
// "Archivo TEST Bloqueado!".
void TEST_TRANS(xb::ObjectRef owner);

namespace data {

// The busy message of a table.
std::string busy_message(const dbf::Table& table);

}  // namespace data
