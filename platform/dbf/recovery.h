#pragma once
// Recovery of commits that were cut off, as the session drives it: where commits journal, who
// commits, and what the recoveries did.

#include <string>
#include <vector>

namespace dbf {

// What a recovery did, for the session's roll-back log.
struct RecoveryReport {
  std::string journal;              // the journal file
  std::string owner;                // who had committed
  std::vector<std::string> tables;  // the tables put back
  bool complete = false;            // false: the journal was cut off, no table had changed
};

// The folder where commits write their journals (the data path); empty: the folder of the first
// table the transaction changed.
void set_journal_folder(const std::string& folder);
const std::string& journal_folder();
// Who commits, written into the journals (the session's user and computer).
void set_journal_owner(const std::string& owner);
const std::string& journal_owner_text();

// Rolls back every journal in folder whose owner is gone; a journal whose tables cannot be
// locked stays for a later try. Throws only for what cannot be read or written.
void recover_journals(const std::string& folder);
// The recoveries done so far in this program, handed out once.
std::vector<RecoveryReport> take_recovery_reports();

}  // namespace dbf
