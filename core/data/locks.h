#pragma once
// Writes to shared tables: append or lock on the current area, write the fields, unlock. The
// helpers never give up outside a transaction (100 ms retries; after 5 s the busy message
// "El dato se encuentra bloqueado: " + alias on every further failure); inside one they end the
// caller's guarded sequence (xb::Break) after 5 s, and their unlocks wait for its end.

#include "core/data/tables.h"

// Appends a blank record to the current area; it is current and locked. `plain`: without any
// message.
void ADD_NEW_REC(const TableRef& table = nullptr, bool plain = false);
// Locks the current record of the current area (nothing with `skip`).
void LOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// Releases the record locks of the current area, or defers them inside a transaction (nothing
// with `skip`).
void UNLOCK_FOR_MODIFY(const TableRef& table = nullptr, bool skip = false);
// The unlocks used after ADD_NEW_REC: the same as UNLOCK_FOR_MODIFY.
void UNLOCK_NEW_REC(const TableRef& table = nullptr);
void UNLOCK_NEW(const TableRef& table = nullptr);
// Append with the same retries and messages; answers true.
bool ADD_WITHOUT_LOG(const TableRef& table = nullptr);
// Locks the current record (nothing at the end of the file), retrying without messages.
void LOCK_WITHOUT_LOG(const TableRef& table = nullptr);
// Releases the current area's locks at once, whatever transaction is open.
void UNLOCK_WITHOUT_LOG(const TableRef& table = nullptr);

namespace data {

// The busy message of the current area.
std::string busy_message();

}  // namespace data
