#pragma once
// The commit journal of a transaction: before a transaction's changes reach its tables, their
// before-images are written to a journal file beside the data and pushed to the disk. The
// journal goes once the tables are flushed. A journal still present whose owner is gone marks a
// commit that was cut off: recovery puts the before-images back. Private to the engine: the
// session uses the recovery entry points of recovery.h.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/os.h"
#include "platform/dbf/recovery.h"

namespace dbf {

class TableFiles;

namespace journal {

struct RecordImage {
  std::uint32_t recno = 0;
  bool appended = false;             // a record the transaction added: no before-image
  std::vector<std::uint8_t> before;  // the record as it was on disk
  std::vector<std::uint8_t> after;   // what the commit writes
};

struct TableEntry {
  std::string dbf_path;
  std::uint32_t base_count = 0;  // records before the transaction's appends
  std::uint32_t appended = 0;
  std::vector<RecordImage> records;
  bool index_held = false;  // the commit writes index pages, whose images follow
  CdxFile::HeldBefore index;
  std::uint64_t index_after_size = 0;            // of the index file once the commit wrote it
  std::vector<CdxFile::PageImage> index_after;  // the pages as the commit writes them
};

struct Journal {
  std::string owner;  // who committed: user, computer, process
  // Set in the mark a commit leaves in every other folder whose tables it changes: the path of
  // the journal itself. The mark's tables name only the paths of that folder's tables.
  std::string link;
  std::vector<TableEntry> tables;
};

// The journal's bytes: the body, then a trailer with its length and checksum. A journal without
// a valid trailer was cut off while being written: nothing of its commit reached the tables.
std::string encode_body(const Journal& j);
std::string encode_trailer(const std::string& body);
// False when the bytes are not a complete journal.
bool decode(const std::string& bytes, Journal& out);

constexpr const char* kSuffix = ".JNL";
// A journal being written, not yet named as one (see recovery.h).
constexpr const char* kWritingSuffix = ".JNT";
// Lock bytes in a journal file, past every byte a table lock scheme uses (and past the byte
// the POSIX side holds for an open): the owner holds the first while it lives, a recovery the
// second while it rolls the journal back. Whoever tests the owner's byte (by taking it for a
// moment) holds the third meanwhile, so that a tester that finds the owner's byte taken knows it
// is the owner's and not another tester's.
constexpr std::uint64_t kOwnerLock = 0x80000010;
constexpr std::uint64_t kRecoveryLock = 0x80000011;
constexpr std::uint64_t kProbeLock = 0x80000012;

// The journal files of one commit, held by their owner while it lasts: the journal in folder
// and a mark in each of other_folders.
class JournalFile {
 public:
  // Writes and flushes them; throws EG_CREATE or EG_WRITE.
  JournalFile(const std::string& folder, const Journal& j, const std::vector<std::string>& other_folders);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  const std::string& path() const { return parts_.front()->path; }
  // The commit is complete and flushed: the journal goes, then its marks.
  void retire();
  // Leaves the journal on disk for a later recovery (its before-images could not be put back).
  void abandon();

 private:
  // One file; one still open when it goes is emptied and removed (a commit that could not
  // write all of its journal changed no table).
  struct Part {
    os::File file;
    std::string path;
    Part() = default;
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    ~Part();
  };
  // Writes one file: under its writing name until it is whole, flushed and owned.
  void write_part(const std::string& folder, const std::string& name, const Journal& j);
  std::vector<std::unique_ptr<Part>> parts_;
};

// How the orphaned journals that name some tables stand.
enum class Settled {
  Clear,       // none is left
  RolledBack,  // at least one was rolled back now
  Stays,       // one stays: its tables are locked, it is being rolled back too long, or refused
};
// The hot-journal rule (recovery.h) for tables of one folder (their os::identity).
Settled settle(const std::string& folder, const std::vector<std::string>& identities);
// For one table: its path and identity.
bool settle_table(const std::string& identity, const std::string& path);
// The folder of a file's path ("." for none).
std::string folder_of(const std::string& path);

// One table's part of a rollback: every lock first, then the check that every record and page
// still holds what the commit wrote (or already its before-image), then the writes.
class TableUndo {
 public:
  explicit TableUndo(const TableEntry& entry);
  ~TableUndo();
  TableUndo(const TableUndo&) = delete;
  TableUndo& operator=(const TableUndo&) = delete;
  // Takes every lock a writer of the table's records, appends and index needs, waiting a while
  // for each; false when one stays taken.
  bool lock();
  // Empty when the rollback can go ahead; else why not (a later change it cannot tell from the
  // commit's own).
  std::string check();
  void write();

 private:
  const TableEntry& entry_;
  std::shared_ptr<TableFiles> files_;
  std::vector<std::uint32_t> taken_;  // record locks to give back
  bool header_taken_ = false;
  bool index_scope_ = false;
  std::vector<bool> restore_;        // per record: its before-image goes back
  std::vector<bool> restore_page_;   // per page of index_after
  bool cut_tail_ = false;
  bool cut_index_ = false;
};

}  // namespace journal


}  // namespace dbf
