#pragma once
// The recode service of the master-data windows: a code rewritten (or a master's documents
// deleted) in a list of steps, each a table scanned by one of its orders from a sought key.
//
// Contract:
//   - every step and the master row's own write run in ONE transaction (data::Transaction,
//     on both drivers): they are all kept, or none is;
//   - each row is changed under a record lock; inside the transaction a row another
//     workstation holds past the lock wait ends the run, which is then undone whole and
//     answers false after a message;
//   - a step's scan seeks its key and runs while the order's key begins with it; before a row
//     is changed the scan takes note of the next record, and goes on from there, because the
//     changed row leaves the key;
//   - a step without an order walks every row of its table in record order (the tables that
//     have no order of the key), its key's fields matched as the others are;
//   - the progress callback hears each step's line before its rows, so a wait window shows one
//     line per table.
// Nothing here needs a window: the windows run it under their wait window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/data/tables.h"

namespace masters {

// A field and a code for it; the code is compared and sought padded to the field's width.
struct FieldCode {
  std::string field;
  std::string code;
};

enum class RowAction { Rewrite, Delete };

struct RecodeStep {
  std::string table;               // the shared table (ENC_CHEQ)
  std::string order;               // the order sought and scanned (ENC_CHE8); "" every row
  std::vector<FieldCode> key;      // the order's leading fields, in its key's sequence
  std::vector<FieldCode> match;    // further fields a row must hold to be changed
  std::vector<FieldCode> write;    // Rewrite: the fields written with their new codes
  RowAction action = RowAction::Rewrite;
  std::string progress;            // the step's progress line
};

struct RecodeRun {
  // Run first, inside the transaction: the master row's own write (it locks its row itself).
  std::function<void()> master;
  std::vector<RecodeStep> steps;
  std::function<void(const std::string&)> progress;
};

// Runs every step in one transaction. True when it was kept; false when it could not begin, a
// row stayed locked by another workstation or the commit failed: then after its message nothing
// of it is in any table. Errors other than an interrupted sequence reach the caller, the
// transaction undone.
bool RUN_RECODE(const RecodeRun& run);

// The message of a run undone because a row stayed locked elsewhere.
inline constexpr char kRecodeLocked[] =
    "Otra estación tiene bloqueado un registro de ";
inline constexpr char kRecodeUndone[] = ". No se modificó ningún dato; intente de nuevo más tarde.";

// Whether another row of the company than `except` (0: none) holds the key in `order` of an open
// table: the test of a changed code against the codes already given. The table's position and
// order are kept.
bool code_taken(dbf::Table& table, std::string_view order, const std::vector<FieldCode>& key,
                std::uint32_t except = 0);

// The key of `fields` in `table`: each code padded to its field's width.
std::string padded_key(const dbf::Table& table, const std::vector<FieldCode>& fields);

}  // namespace masters
