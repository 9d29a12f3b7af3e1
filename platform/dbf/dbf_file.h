#pragma once
// The DBF table file: header, field descriptors, fixed-size records, the lock scheme's offsets.
// Private to the engine: the rest of the program uses workarea.h.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/os.h"
#include "platform/dbf/structure.h"
#include "platform/xbase/value.h"

namespace dbf {

// Checks a structure before a table is made of it and fills in offsets and the fixed widths;
// throws EG_ARG naming the file for a bad name, type or width.
Structure normalized_structure(const Structure& fields, const std::string& file);

// Byte offsets of the Visual FoxPro lock scheme, used for tables with a structural index: the
// header counts as record 0.
constexpr std::uint64_t kLockBase = 0x7FFFFFFE;
inline std::uint64_t record_lock_offset(std::uint32_t recno) { return kLockBase - recno; }
// The file lock covers every record a table of this layout can hold, and the header.
std::uint64_t file_lock_start(int header_size, int record_size);

// The positions the other FoxPro-family engines lock in a table without a structural index:
// the header byte, each record's first byte shifted by the base, and one range for the file.
constexpr std::uint64_t kPlainLockBase = 0x40000000;
constexpr std::uint64_t kPlainFileLockStart = 0x40000001;
constexpr std::uint64_t kPlainFileLockLength = 0x3FFFFFFD;
inline std::uint64_t plain_record_lock_offset(int header_size, int record_size,
                                              std::uint32_t recno) {
  return kPlainLockBase + std::uint64_t(header_size) + std::uint64_t(recno - 1) * std::uint64_t(record_size);
}

// Called by every open of a table between its read of the header and its look at the file's
// size, where another program's append may come between the two; the tests let one come
// there. Nothing else sets it. Returns the observer it replaced.
os::WriteObserver set_open_observer(os::WriteObserver observer);
using OpenObserverScope = os::ObserverScope<set_open_observer>;

class DbfFile {
 public:
  // Opens and checks the header; throws EG_OPEN (with the system's code) or EG_CORRUPTION.
  void open(const std::string& path, bool writable, bool exclusive);
  // Writes a new empty table (code page 1252); throws EG_CREATE.
  static void create(const std::string& path, const Structure& fields, bool structural_cdx);
  void close();

  const std::string& path() const { return path_; }
  const Structure& fields() const { return fields_; }
  int record_size() const { return record_size_; }
  int header_size() const { return header_size_; }
  bool has_memo_fields() const;
  bool structural_cdx() const { return (flags_ & 0x01) != 0; }
  bool writable() const { return writable_; }

  // Record count as last read or written.
  std::uint32_t record_count() const { return count_; }
  // Reads the count from the header again (other processes may have appended); also checks it
  // against the file's size.
  std::uint32_t refresh_count();

  // Reads record recno (1-based) into buffer; throws EG_READ past the end of the file.
  void read_record(std::uint32_t recno, std::uint8_t* buffer) const;
  // Reads count records from first on into buffer in one call (a pass over the whole table).
  void read_records(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer) const;
  void write_record(std::uint32_t recno, const std::uint8_t* buffer);
  // Appends n records (one after the other in records) after the last one as the count was
  // last read, with the end-of-file marker, in one write, and then the header; the number of
  // the last. In shared use the caller holds the header lock and has read the count under it.
  std::uint32_t append_records(const std::uint8_t* records, std::uint32_t n);
  // Sets the count (pack, zap) and cuts the file after the last record.
  void set_count(std::uint32_t count);
  // Writes only the header's count, leaving the file's tail alone (the first step of a cut that
  // must survive being cut off).
  void write_count(std::uint32_t count);
  // Marks the table as having (or not) a structural index.
  void set_structural_cdx(bool on);
  bool flush();

  // Locks of the scheme the table had when it was opened (with or without a structural index),
  // so that an unlock always frees what its lock took; each tries once.
  bool lock_record(std::uint32_t recno);
  void unlock_record(std::uint32_t recno);
  bool lock_header();
  void unlock_header();
  bool lock_file();
  void unlock_file();

 private:
  void write_header_counts();
  // Records a file of that size holds.
  std::uint64_t room(std::uint64_t size) const;
  std::uint64_t record_lock_at(std::uint32_t recno) const;
  std::uint64_t header_lock_at() const;
  // First byte and length of the file lock.
  std::pair<std::uint64_t, std::uint64_t> file_lock_range() const;

  os::File file_;
  std::string path_;
  Structure fields_;
  std::uint8_t version_ = 0x03;
  std::uint8_t flags_ = 0;
  int header_size_ = 0;
  int record_size_ = 0;
  std::uint32_t count_ = 0;
  std::uint64_t known_size_ = 0;  // the file's size as last seen or made
  bool writable_ = false;
  bool index_locks_ = false;  // the Visual FoxPro positions (structural index at open)
};

// Value of a field of a record buffer (memos give their block number as a number).
xb::Value decode_field(const FieldDef& field, const std::uint8_t* record);
// Block number a memo field refers to (0 for none); digits beyond 32 bits give
// kDamagedMemoBlock, past the end of every memo file.
constexpr std::uint32_t kDamagedMemoBlock = 0xFFFFFFFF;
std::uint32_t memo_block(const FieldDef& field, const std::uint8_t* record);
void set_memo_block(const FieldDef& field, std::uint8_t* record, std::uint32_t block);
// Writes a value into a field of a record buffer: texts are cut to the field, numbers that do
// not fit the width throw EG_DATAWIDTH, a value of the wrong kind throws EG_DATATYPE.
void encode_field(const FieldDef& field, std::uint8_t* record, const xb::Value& value,
                  const std::string& file);
// The field blank, as a blank record holds it.
void blank_field(const FieldDef& field, std::uint8_t* record);

}  // namespace dbf
