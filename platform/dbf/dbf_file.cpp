/*
 * Reads and writes the table file of an xBase database: a header with field descriptors, then
 * fixed-size records, then an end marker. DbfFile keeps header values, fields and record count in
 * memory from open on, and later calls compute offsets and lock bytes from them, so open has to
 * succeed first. Records travel as raw byte buffers; the free functions at the end turn single
 * fields of such a buffer into values and back, using the offsets worked out in open or
 * normalized_structure. The cached count_ is only as fresh as the last open, refresh_count or own
 * write, which matters when other programs append to the same file.
 */
#include "platform/dbf/dbf_file.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace dbf {

using namespace coding;

namespace {

// The header's date of last update: years since 1900, month, day.
void stamp_update_date(std::uint8_t* yymmdd) {
  const xb::Date now = xb::today();
  // One byte holds the year, so 2024 is stored as 124 and the last year that fits is 2155.
  yymmdd[0] = std::uint8_t(xb::year(now) - 1900);
  yymmdd[1] = std::uint8_t(xb::month(now));
  yymmdd[2] = std::uint8_t(xb::day(now));
}

// One hook for the whole process, null when none is set. DbfFile::open calls it between reading
// the header and asking for the file size.
os::WriteObserver g_open_observer = nullptr;

constexpr int kDescriptorSize = 32;
constexpr std::uint8_t kLanguage1252 = 0x03;

bool valid_name(const std::string& name) {
  // Ten characters at most, because a descriptor has 11 bytes for the name and create leaves at
  // least one zero behind it.
  if (name.empty() || name.size() > 10) return false;
  if (!(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  // The cast to unsigned char is needed: isalnum is undefined for negative values, which a plain
  // char above 127 can be.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The number in a numeric field's text, blanks left out. A sign, at most 15 digits and at most 15
// of them after the point (every field but the widest) is its digits as a whole number divided by
// a power of ten: both are exact in a double and one division rounds to the nearest double as
// strtod rounds the text, so that the answer is strtod's, faster. Any other text, and a floating
// point that keeps more bits than a double between operations (x87), goes to strtod.
double field_number(const char* text, std::size_t n) {
#if FLT_EVAL_METHOD == 0
  // Indexed by the digits after the point. These are at most 15 on the fast path, so the 16
  // entries cover each case.
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = n > 0 && text[0] == '-';
  if (n > 0 && (text[0] == '-' || text[0] == '+')) ++i;
  std::uint64_t digits = 0;
  // after stays -1 until a point is seen, then counts the digits behind it. This also makes a
  // second point end the loop and sends the text to strtod.
  int count = 0, after = -1;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // A long run of digits may wrap here, which does no harm: with more than 15 digits the
      // result is not used.
      digits = digits * 10 + std::uint64_t(c - '0');
      ++count;
      if (after >= 0) ++after;
    } else if (c == '.' && after < 0) {
      after = 0;
    } else {
      break;
    }
  }
  // For "-12.50" digits is 1250, count 4 and after 2, so 1250 / 100 gives 12.5 and the sign makes
  // it -12.5. Empty text or a lone sign has count 0 and falls through to strtod.
  if (i == n && count > 0 && count <= 15) {
    const double v = after > 0 ? double(digits) / kTens[after] : double(digits);
    return negative ? -v : v;
  }
#else
  (void)n;
#endif
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // Text that strtod cannot start on, such as a field filled with asterisks, counts as 0, and so
  // do infinities and NaN. strtod needs the zero byte that decode_field puts behind the text.
  return end == text || !std::isfinite(v) ? 0.0 : v;
}

}  // namespace

// Checks a field list for create and returns a copy with upper-case names and types, the widths
// that a type dictates, and offsets. Any offsets in the input are ignored. The first violation
// ends it through fail, before a file is touched.
Structure normalized_structure(const Structure& input, const std::string& file) {
  Structure out;
  // Byte 0 of a record is its deletion mark, so the first field starts at 1.
  int offset = 1;
  for (const FieldDef& f0 : input) {
    FieldDef f = f0;
    f.name = xb::upper(f.name);
    f.type = xb::to_upper(f.type);
    if (!valid_name(f.name)) fail(xb::EG_ARG, "DBCREATE", file, "Invalid field name " + f.name);
    // The names in out are already in upper case, so this finds duplicates that differ only in
    // case.
    for (const FieldDef& g : out)
      if (g.name == f.name) fail(xb::EG_ARG, "DBCREATE", file, "Duplicate field name " + f.name);
    switch (f.type) {
      case 'C':
        if (f.len < 1 || f.len > 254) fail(xb::EG_ARG, "DBCREATE", file, "Invalid width of " + f.name);
        f.dec = 0;
        break;
      case 'N':
      case 'F':
        // Decimals need room for the point and one digit before it: width 5 allows at most 3
        // decimals, as in 9.999. With no decimals a width of 1 is enough.
        if (f.len < 1 || f.len > 20 || f.dec < 0 || (f.dec > 0 && f.dec > f.len - 2))
          fail(xb::EG_ARG, "DBCREATE", file, "Invalid width of " + f.name);
        break;
      case 'D': f.len = 8; f.dec = 0; break;
      case 'L': f.len = 1; f.dec = 0; break;
      case 'M': f.len = 10; f.dec = 0; break;
      case 'I': f.len = 4; f.dec = 0; break;
      case 'B': f.len = 8; break;
      case 'Y': f.len = 8; f.dec = 4; break;
      case 'T': f.len = 8; f.dec = 0; break;
      default: fail(xb::EG_ARG, "DBCREATE", file, std::string("Invalid field type ") + f.type);
    }
    f.offset = offset;
    offset += f.len;
    out.push_back(f);
  }
  if (out.empty() || out.size() > 255) fail(xb::EG_ARG, "DBCREATE", file, "Invalid field count");
  // After the loop offset equals the record length, deletion mark included, and the header has 16
  // bits for it.
  if (offset > 65535) fail(xb::EG_ARG, "DBCREATE", file, "Record too long");
  return out;
}

// Returns the previous hook so that the caller can put it back afterwards.
os::WriteObserver set_open_observer(os::WriteObserver observer) {
  return std::exchange(g_open_observer, observer);
}

// Start of the range that locks the whole file under the indexed scheme. It reserves one byte for
// each record that could fit below 2 GB, counted down from 0x7FFFFFFF. With a header of 66 and
// records of 11 bytes that is 2147483580 / 12 = 178956965 records, so the range starts at
// 1968526682.
std::uint64_t file_lock_start(int header_size, int record_size) {
  std::uint64_t max_records = (0x80000000ULL - std::uint64_t(header_size) - 2) /
                              (std::uint64_t(record_size) + 1);
  return 0x7FFFFFFFULL - max_records;
}

// Opens the file and checks the header against itself and the file size before anything relies on
// it. A file that fails a check is closed again before the error is raised.
void DbfFile::open(const std::string& path, bool writable, bool exclusive) {
  close();
  path_ = path;
  if (int err = file_.open(path, writable, exclusive))
    fail(xb::EG_OPEN, "DBUSEAREA", path, "Cannot open file (" + os::error_text(err) + ")", err);
  writable_ = writable;
  // The header before the size: an appender writes its record before the count, so a size
  // taken after the count always holds the records it names.
  std::uint8_t head[32];
  if (file_.read_at(0, head, 32) != 32) {
    file_.close();
    corrupt(path, "header too short");
  }
  if (g_open_observer) g_open_observer();
  std::uint64_t size = file_.size();
  version_ = head[0];
  header_size_ = get_le16(head + 8);
  record_size_ = get_le16(head + 10);
  flags_ = head[28];
  count_ = get_le32(head + 4);
  static constexpr std::uint8_t kKnownVersions[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63,
                                                     0x83, 0x8B, 0xCB, 0xF5, 0xFB};
  // The smallest header is 65 bytes: the fixed 32, one descriptor and the terminator. The smallest
  // record is 2 bytes, the deletion mark and a one-byte field; this also keeps record_size_ from
  // being zero in the divisions by it.
  if (std::find(std::begin(kKnownVersions), std::end(kKnownVersions), version_) ==
          std::end(kKnownVersions) ||
      header_size_ < 32 + kDescriptorSize + 1 || record_size_ < 2 || std::uint64_t(header_size_) > size) {
    file_.close();
    corrupt(path, "invalid header");
  }
  std::vector<std::uint8_t> descriptors(static_cast<std::size_t>(header_size_) - 32);
  if (file_.read_at(32, descriptors.data(), descriptors.size()) != descriptors.size()) {
    file_.close();
    corrupt(path, "header truncated");
  }
  fields_.clear();
  int offset = 1;
  std::size_t pos = 0;
  for (;;) {
    if (pos >= descriptors.size()) {
      file_.close();
      corrupt(path, "field list not terminated");
    }
    // The terminator ends the list wherever it stands; header bytes after it are ignored, so
    // headers with extra data behind the fields still open.
    if (descriptors[pos] == 0x0D) break;
    if (pos + kDescriptorSize > descriptors.size()) {
      file_.close();
      corrupt(path, "field list truncated");
    }
    const std::uint8_t* d = descriptors.data() + pos;
    FieldDef f;
    // The name may fill all 11 bytes without a zero, so its length is bounded rather than left to
    // a terminator.
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    f.name = xb::upper(f.name);
    f.type = xb::to_upper(char(d[11]));
    f.len = d[16];
    f.dec = d[17];
    if (f.type == 'C') {  // wide character fields keep the high byte of the width in decimals
      // A width byte of 44 with a decimals byte of 1 gives 44 + 256 = 300 characters.
      f.len |= f.dec << 8;
      f.dec = 0;
    }
    // Offsets are summed from the widths; the offset stored in the descriptor is not consulted.
    f.offset = offset;
    offset += f.len;
    // strchr also finds the terminating zero of its string, so type 0 needs the separate test.
    // More types are accepted here than create can make; decode_field returns those it has no case
    // for as raw bytes.
    bool known = std::strchr("CNFDLMIBYTGQVW0", f.type) != nullptr && f.type != 0;
    if (!known || f.len == 0 || f.name.empty()) {
      file_.close();
      corrupt(path, "invalid field descriptor " + f.name);
    }
    // decode_field and encode_field read and write these types at fixed sizes or through small
    // buffers, so a different width would take them outside the field or the buffer.
    if ((f.type == 'D' && f.len != 8) || (f.type == 'L' && f.len != 1) ||
        (f.type == 'I' && f.len != 4) || ((f.type == 'B' || f.type == 'Y' || f.type == 'T') && f.len != 8) ||
        (f.type == 'M' && f.len != 10 && f.len != 4) || ((f.type == 'N' || f.type == 'F') && f.len > 20)) {
      file_.close();
      corrupt(path, "invalid width of field " + f.name);
    }
    fields_.push_back(f);
    pos += kDescriptorSize;
  }
  // The fields may fill less than the record, but must not reach past it, or decoding would run
  // off the record buffer.
  if (fields_.empty() || offset > record_size_) {
    file_.close();
    corrupt(path, "record size does not match the fields");
  }
  // A file of 100 bytes with a 66-byte header and 11-byte records has room for 34 / 11 = 3
  // records. The end marker cannot pass for a record, since records have at least 2 bytes.
  std::uint64_t room = (size - std::uint64_t(header_size_)) / std::uint64_t(record_size_);
  if (count_ > room) {
    file_.close();
    corrupt(path, "record count beyond the end of the file");
  }
  known_size_ = size;
  // Fixes which lock bytes this object uses. Locking and unlocking both compute their offsets from
  // it, so it must not change while a lock is held.
  index_locks_ = structural_cdx();
}

// Writes an empty table in one go: header, descriptors and end marker. The members of this object
// stay as they were, so the new table still has to be opened before use.
void DbfFile::create(const std::string& path, const Structure& input, bool structural_cdx) {
  Structure fields = normalized_structure(input, path);
  bool memo = false;
  int record_size = 1;
  for (const FieldDef& f : fields) {
    memo = memo || f.type == 'M';
    record_size += f.len;
  }
  // The two extra bytes are the terminator and a zero. Two fields give 32 + 64 + 2 = 98, with the
  // terminator at 96 and the end marker at 98.
  int header_size = 32 + int(fields.size()) * kDescriptorSize + 2;
  // Filled with zeros, so the record count starts at 0 and short names are padded without further
  // code.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(header_size) + 1, 0);
  head[0] = memo ? 0xF5 : 0x03;
  stamp_update_date(&head[1]);
  put_le16(&head[8], unsigned(header_size));
  put_le16(&head[10], unsigned(record_size));
  head[28] = structural_cdx ? 0x01 : 0x00;
  head[29] = kLanguage1252;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::uint8_t* d = &head[32 + i * kDescriptorSize];
    std::memcpy(d, fields[i].name.data(), fields[i].name.size());
    d[11] = std::uint8_t(fields[i].type);
    put_le32(d + 12, std::uint32_t(fields[i].offset));
    d[16] = std::uint8_t(fields[i].len);
    d[17] = std::uint8_t(fields[i].dec);
  }
  head[32 + fields.size() * kDescriptorSize] = 0x0D;
  head[header_size] = 0x1A;  // end-of-file marker after the (empty) records
  os::File out;
  if (int err = out.create(path))
    fail(xb::EG_CREATE, "DBCREATE", path, "Cannot create file (" + os::error_text(err) + ")", err);
  if (!out.write_at(0, head.data(), head.size()))
    fail(xb::EG_WRITE, "DBCREATE", path, "Write error");
}

void DbfFile::close() {
  file_.close();
  fields_.clear();
  count_ = 0;
}

bool DbfFile::has_memo_fields() const {
  for (const FieldDef& f : fields_)
    if (f.type == 'M') return true;
  return false;
}

// Number of whole records that fit in a file of this size. A size below the header gives 0, as the
// unsigned subtraction would otherwise wrap to a huge number.
std::uint64_t DbfFile::room(std::uint64_t size) const {
  return size < std::uint64_t(header_size_) ? 0 : (size - std::uint64_t(header_size_)) / std::uint64_t(record_size_);
}

// Rereads the count that other programs may have raised. count_ changes only after the new value
// has passed the check against the size.
std::uint32_t DbfFile::refresh_count() {
  std::uint32_t count = 0;
  if (!file_.read_le32(4, count)) corrupt(path_, "header truncated");
  // The file's size is asked only when the count goes past the size seen last: a program that
  // shortens the file lowers the count first, and the records below the count were there.
  if (count > room(known_size_)) {
    known_size_ = file_.size();
    if (count > room(known_size_)) corrupt(path_, "record count beyond the end of the file");
  }
  count_ = count;
  return count_;
}

void DbfFile::read_record(std::uint32_t recno, std::uint8_t* buffer) const {
  // Record numbers start at 1: with a 66-byte header and 11-byte records, record 3 is at 66 + 22 =
  // 88. For 0 the offset is meaningless, but the test for 0 comes first and prevents the read.
  std::uint64_t at = std::uint64_t(header_size_) + std::uint64_t(recno - 1) * record_size_;
  if (recno == 0 || file_.read_at(at, buffer, std::size_t(record_size_)) != std::size_t(record_size_))
    fail(xb::EG_READ, "DBGOTO", path_, "Read error at record " + std::to_string(recno));
}

// Reads a run of neighbouring records in one call; the buffer must hold count times record_size_
// bytes. A run that goes past the end of the file fails as a whole.
void DbfFile::read_records(std::uint32_t first, std::uint32_t count, std::uint8_t* buffer) const {
  std::uint64_t at = std::uint64_t(header_size_) + std::uint64_t(first - 1) * record_size_;
  std::size_t bytes = std::size_t(count) * std::size_t(record_size_);
  if (first == 0 || file_.read_at(at, buffer, bytes) != bytes)
    fail(xb::EG_READ, "DBGOTO", path_, "Read error at record " + std::to_string(first));
}

// Replaces the whole record, deletion mark included. The count and date in the header are not
// updated here.
void DbfFile::write_record(std::uint32_t recno, const std::uint8_t* buffer) {
  std::uint64_t at = std::uint64_t(header_size_) + std::uint64_t(recno - 1) * record_size_;
  if (!file_.write_at(at, buffer, std::size_t(record_size_)))
    fail(xb::EG_WRITE, "DBWRITE", path_, "Write error at record " + std::to_string(recno));
}

// Adds n records behind record count_ and returns the new count, which is the number of the last
// one added. In a shared file count_ must be current and the header lock held, or the records of
// another appender would be overwritten.
std::uint32_t DbfFile::append_records(const std::uint8_t* records, std::uint32_t n) {
  std::size_t bytes = std::size_t(n) * std::size_t(record_size_);
  std::vector<std::uint8_t> data(records, records + bytes);
  data.push_back(0x1A);
  // This is where the old end marker stands; the first new record overwrites it and data brings a
  // new marker along.
  std::uint64_t at = std::uint64_t(header_size_) + std::uint64_t(count_) * record_size_;
  if (!file_.write_at(at, data.data(), data.size()))
    fail(xb::EG_WRITE, "DBAPPEND", path_, "Write error");
  known_size_ = std::max(known_size_, at + data.size());
  count_ += n;
  // Comes after the records, so a reader who sees the new count finds them already in the file.
  write_header_counts();
  return count_;
}

void DbfFile::set_count(std::uint32_t count) {
  count_ = count;
  // With a 66-byte header and 2 records of 11 bytes the marker goes to 88 and the file is cut to
  // 89 bytes.
  std::uint64_t end = std::uint64_t(header_size_) + std::uint64_t(count) * record_size_;
  std::uint8_t eof = 0x1A;
  if (!file_.write_at(end, &eof, 1) || !file_.truncate(end + 1))
    fail(xb::EG_WRITE, "DBPACK", path_, "Write error");
  known_size_ = end + 1;
  write_header_counts();
}

// Changes only the header; records, end marker and file size stay as they are.
void DbfFile::write_count(std::uint32_t count) {
  count_ = count;
  write_header_counts();
}

void DbfFile::set_structural_cdx(bool on) {
  // Only the lowest bit changes and the other flags are kept. index_locks_ is not touched, so
  // locks already held can still be released at the same bytes.
  std::uint8_t flags = on ? std::uint8_t(flags_ | 0x01) : std::uint8_t(flags_ & ~0x01);
  if (flags == flags_) return;
  flags_ = flags;
  if (!file_.write_at(28, &flags_, 1)) fail(xb::EG_WRITE, "ORDCREATE", path_, "Write error");
}

// Writes the first 8 header bytes together: version, date and count. The version is the one read
// in open, so it goes back unchanged.
void DbfFile::write_header_counts() {
  std::uint8_t head[8];
  head[0] = version_;
  stamp_update_date(&head[1]);
  put_le32(head + 4, count_);
  if (!file_.write_at(0, head, 8)) fail(xb::EG_WRITE, "DBWRITE", path_, "Write error in header");
}

bool DbfFile::flush() { return file_.flush(); }

std::uint64_t DbfFile::record_lock_at(std::uint32_t recno) const {
  return index_locks_ ? record_lock_offset(recno)
                      : plain_record_lock_offset(header_size_, record_size_, recno);
}

std::uint64_t DbfFile::header_lock_at() const { return index_locks_ ? kLockBase : kPlainLockBase; }

std::pair<std::uint64_t, std::uint64_t> DbfFile::file_lock_range() const {
  if (!index_locks_) return {kPlainFileLockStart, kPlainFileLockLength};
  std::uint64_t start = file_lock_start(header_size_, record_size_);
  // The length includes the byte at kLockBase, the one lock_header takes, so this range shuts out
  // appends as well.
  return {start, kLockBase + 1 - start};
}

bool DbfFile::lock_record(std::uint32_t recno) { return file_.lock(record_lock_at(recno), 1); }
void DbfFile::unlock_record(std::uint32_t recno) { file_.unlock(record_lock_at(recno), 1); }
bool DbfFile::lock_header() { return file_.lock(header_lock_at(), 1); }
void DbfFile::unlock_header() { file_.unlock(header_lock_at(), 1); }
bool DbfFile::lock_file() {
  // The plain range leaves out the header byte; it is taken too, so that no append gets in
  // under the file lock, as under the indexed range, which covers it.
  if (!index_locks_ && !lock_header()) return false;
  auto [start, length] = file_lock_range();
  if (file_.lock(start, length)) return true;
  // Gives back the header byte taken above, so that a failed attempt leaves no lock behind.
  if (!index_locks_) unlock_header();
  return false;
}
void DbfFile::unlock_file() {
  auto [start, length] = file_lock_range();
  file_.unlock(start, length);
  if (!index_locks_) unlock_header();
}

// Turns one field of a record buffer into a value. The buffer must hold the full record, since the
// field is found by its offset from the deletion mark.
xb::Value decode_field(const FieldDef& f, const std::uint8_t* record) {
  const std::uint8_t* p = record + f.offset;
  const char* s = reinterpret_cast<const char*>(p);
  switch (f.type) {
    case 'N':
    case 'F': {
      char buf[32];
      std::size_t n = 0;
      // Blanks are dropped wherever they stand, and the last place in buf is kept for the zero
      // byte. An all-blank field leaves empty text, which reads as 0.
      for (int i = 0; i < f.len && n < sizeof buf - 1; ++i)
        if (s[i] != ' ') buf[n++] = s[i];
      buf[n] = 0;
      return xb::Value::make_number(field_number(buf, n), f.len, f.dec);
    }
    case 'D': {
      bool blank = true;
      for (int i = 0; i < 8; ++i) blank = blank && (s[i] == ' ' || s[i] == 0);
      if (blank) return xb::Value(xb::Date());
      return xb::Value(xb::stod(std::string_view(s, 8)));
    }
    // Anything else, including a blank or a question mark, reads as false.
    case 'L': return xb::Value(s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
    case 'I': return xb::Value::make_number(double(std::int32_t(get_le32(p))), 11, 0);
    case 'B': {
      double v;
      std::memcpy(&v, p, 8);
      if (!std::isfinite(v)) v = 0;
      return xb::Value::make_number(v, 20, f.dec);
    }
    case 'Y': {
      std::int64_t v = std::int64_t(get_le64(p));
      // Whole part and ten-thousandths are converted apart, so large amounts lose less to
      // rounding. Both parts carry the sign: -12345 gives -1 and -0.2345, together -1.2345.
      return xb::Value::make_number(double(v / 10000) + double(v % 10000) / 10000.0, 20, 4);
    }
    case 'T': {
      // Only the day number in the first four bytes is used; the time of day in the other four is
      // dropped.
      std::int32_t day = std::int32_t(get_le32(p));
      return xb::Value(day > 0 ? xb::Date(day) : xb::Date());
    }
    case 'M': return xb::Value(double(memo_block(f, record)));
    default: return xb::Value(std::string(s, std::size_t(f.len)));
  }
}

// Block number of a memo field, stored either as 4 binary bytes or as digits. Blanks give 0, the
// same value that set_memo_block writes as blanks, and so does text with any other character.
std::uint32_t memo_block(const FieldDef& f, const std::uint8_t* record) {
  const std::uint8_t* p = record + f.offset;
  if (f.len == 4) return get_le32(p);
  std::uint64_t n = 0;
  for (int i = 0; i < f.len; ++i) {
    if (p[i] >= '0' && p[i] <= '9') n = n * 10 + std::uint64_t(p[i] - '0');
    else if (p[i] != ' ' && p[i] != 0) return 0;
  }
  // Ten digits can exceed 32 bits; such a pointer must not wrap onto another record's memo.
  return n > kDamagedMemoBlock ? kDamagedMemoBlock : std::uint32_t(n);
}

void set_memo_block(const FieldDef& f, std::uint8_t* record, std::uint32_t block) {
  std::uint8_t* p = record + f.offset;
  if (f.len == 4) {
    put_le32(p, block);
    return;
  }
  if (block == 0) {
    std::memset(p, ' ', std::size_t(f.len));
    return;
  }
  char buf[16];
  // Right-aligned, so block 8 becomes nine blanks and an 8. A 32-bit number has at most ten digits
  // and thus fits the ten-byte field.
  std::snprintf(buf, sizeof buf, "%*u", f.len, block);
  std::memcpy(p, buf, std::size_t(f.len));
}

// Fills a field with the empty form of its type: zeros for binary types, blanks for text.
// decode_field reads these back as 0, an empty date, false or blank text.
void blank_field(const FieldDef& f, std::uint8_t* record) {
  std::uint8_t* p = record + f.offset;
  switch (f.type) {
    case 'I':
    case 'B':
    case 'Y':
    case 'T': std::memset(p, 0, std::size_t(f.len)); break;
    case 'M':
      if (f.len == 4) std::memset(p, 0, 4);
      else std::memset(p, ' ', std::size_t(f.len));
      break;
    default: std::memset(p, ' ', std::size_t(f.len));
  }
}

void encode_field(const FieldDef& f, std::uint8_t* record, const xb::Value& value,
                  const std::string& file) {
  std::uint8_t* p = record + f.offset;
  // The cases call this and then go straight on to use the value, so they count on fail not
  // returning.
  auto wrong_type = [&]() {
    fail(xb::EG_DATATYPE, "FIELDPUT", file, "Data type error in field " + f.name);
  };
  switch (f.type) {
    case 'C': {
      if (!value.is_text()) wrong_type();
      const std::string& t = value.text();
      // Longer text is cut to the field width without an error; shorter text is padded with
      // blanks.
      std::size_t n = std::min(t.size(), std::size_t(f.len));
      std::memcpy(p, t.data(), n);
      std::memset(p + n, ' ', std::size_t(f.len) - n);
      break;
    }
    case 'N':
    case 'F': {
      if (!value.is_number()) wrong_type();
      double v = value.number();
      if (!std::isfinite(v))
        fail(xb::EG_DATAWIDTH, "FIELDPUT", file, "Numeric overflow in field " + f.name);
      double r = xb::round(v, f.dec);
      if (r == 0) r = 0;  // no "-0.00"
      char buf[64];
      int n = std::snprintf(buf, sizeof buf, "%*.*f", f.len, f.dec, r);
      // The width given to snprintf is only a minimum, so a longer result means the number does
      // not fit: 123.45 needs 6 characters and fails in a field of 5 with 2 decimals. The record
      // is still unchanged at this point.
      if (n < 0 || n > f.len)
        fail(xb::EG_DATAWIDTH, "FIELDPUT", file,
             "Numeric overflow in field " + f.name + " (" + std::to_string(f.len) + "," +
                 std::to_string(f.dec) + ")");
      std::memcpy(p, buf, std::size_t(f.len));
      break;
    }
    case 'D': {
      if (!value.is_date()) wrong_type();
      std::string s = xb::dtos(value.date());
      // A date that does not come out as eight characters is stored as blanks, which decode_field
      // reads as the empty date.
      if (s.size() != 8) s = "        ";
      std::memcpy(p, s.data(), 8);
      break;
    }
    case 'L':
      if (!value.is_logical()) wrong_type();
      p[0] = value.logical() ? 'T' : 'F';
      break;
    case 'I': {
      if (!value.is_number()) wrong_type();
      double r = xb::round(value.number(), 0);
      // Written as a negated range test so that NaN, for which each comparison is false, is
      // refused too.
      if (!(r >= -2147483648.0 && r <= 2147483647.0))
        fail(xb::EG_DATAWIDTH, "FIELDPUT", file, "Numeric overflow in field " + f.name);
      put_le32(p, std::uint32_t(std::int32_t(r)));
      break;
    }
    case 'B': {
      if (!value.is_number()) wrong_type();
      double v = value.number();
      std::memcpy(p, &v, 8);
      break;
    }
    case 'Y': {
      if (!value.is_number()) wrong_type();
      // Ten-thousandths in 64 bits, from the whole and the fraction apart so that the
      // largest amounts keep their last digits.
      double r = xb::round(value.number(), 4);
      double whole = std::trunc(r);
      constexpr double kMaxWhole = 922337203685477.0;  // INT64_MAX / 10000
      std::int64_t fraction = std::llround(std::fabs(r - whole) * 10000.0);
      // The largest 64-bit value is 9223372036854775807, so at the largest whole part only
      // fractions up to 5807 fit.
      if (!(std::fabs(whole) <= kMaxWhole) ||
          (std::fabs(whole) == kMaxWhole && fraction > 5807))
        fail(xb::EG_DATAWIDTH, "FIELDPUT", file, "Numeric overflow in field " + f.name);
      // Built from absolute values, with the sign put back afterwards: -1.25 has whole part 1 and
      // fraction 2500, giving 12500 and then -12500.
      std::int64_t magnitude = std::int64_t(std::fabs(whole)) * 10000 + fraction;
      std::int64_t v = r < 0 ? -magnitude : magnitude;
      put_le64(p, std::uint64_t(v));
      break;
    }
    case 'T': {
      if (!value.is_date()) wrong_type();
      put_le32(p, std::uint32_t(value.date().day));
      // The value carries only a date, so the time of day is set to zero, and any time stored
      // before is lost.
      put_le32(p + 4, 0);
      break;
    }
    // Memo fields end up here as well; their block number is written through set_memo_block.
    default: fail(xb::EG_UNSUPPORTED, "FIELDPUT", file, "Field type not writable: " + f.name);
  }
}

}  // namespace dbf
