#pragma once
// The commit journal of a transaction: before a transaction's changes reach its tables, their
// before-images are written to a journal file beside the data and pushed to the disk. The
// journal goes once the tables are flushed. A journal still present whose owner is gone marks a
// commit that was cut off: recovery puts the before-images back. Private to the engine: the
// session uses the recovery entry points of recovery.h.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbf/cdx_file.h"
#include "platform/dbf/os.h"
#include "platform/dbf/recovery.h"

namespace dbf {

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
  bool index_held = false;  // the commit writes index pages, whose before-images follow
  CdxFile::HeldBefore index;
};

struct Journal {
  std::string owner;  // who committed: user, computer, process
  std::vector<TableEntry> tables;
};

// The journal's bytes: the body, then a trailer with its length and checksum. A journal without
// a valid trailer was cut off while being written: nothing of its commit reached the tables.
std::string encode_body(const Journal& j);
std::string encode_trailer(const std::string& body);
// False when the bytes are not a complete journal.
bool decode(const std::string& bytes, Journal& out);

constexpr const char* kSuffix = ".JNL";

// The journal file of one commit, held by its owner while it lasts: the file is opened so that
// no other program can open it until the owner closes it or dies.
class JournalFile {
 public:
  // Writes and flushes the journal in folder; throws EG_CREATE or EG_WRITE.
  JournalFile(const std::string& folder, const Journal& j);
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  const std::string& path() const { return path_; }
  // The commit is complete and flushed: the journal goes.
  void retire();
  // Leaves the journal on disk for a later recovery (its before-images could not be put back).
  void abandon();

 private:
  os::File file_;
  std::string path_;
};

}  // namespace journal


}  // namespace dbf
