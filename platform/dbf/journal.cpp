#include "platform/dbf/journal.h"

#include <cstring>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"
#include "platform/dbf/workarea.h"

namespace dbf {

namespace journal {

namespace {

constexpr char kMagic[8] = {'D', 'B', 'F', 'J', 'R', 'N', 'L', '1'};
constexpr char kComplete[8] = {'C', 'O', 'M', 'P', 'L', 'E', 'T', 'E'};
constexpr std::size_t kTrailer = 16;

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(char(v)); }
  void u32(std::uint32_t v) {
    std::uint8_t b[4];
    coding::put_le32(b, v);
    out_.append(reinterpret_cast<const char*>(b), 4);
  }
  void u64(std::uint64_t v) {
    std::uint8_t b[8];
    coding::put_le64(b, v);
    out_.append(reinterpret_cast<const char*>(b), 8);
  }
  void bytes(const std::vector<std::uint8_t>& b) {
    u32(std::uint32_t(b.size()));
    out_.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  void text(const std::string& s) {
    u32(std::uint32_t(s.size()));
    out_ += s;
  }
  void raw(const char* p, std::size_t n) { out_.append(p, n); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads what Writer wrote; every read checks the bounds, so a damaged journal is refused.
class Reader {
 public:
  Reader(const std::string& in, std::size_t end) : in_(in), end_(end) {}
  bool ok() const { return ok_; }
  std::uint8_t u8() { return need(1) ? std::uint8_t(in_[pos_++]) : 0; }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = coding::get_le32(at());
    pos_ += 4;
    return v;
  }
  std::uint64_t u64() {
    if (!need(8)) return 0;
    std::uint64_t v = coding::get_le64(at());
    pos_ += 8;
    return v;
  }
  std::vector<std::uint8_t> bytes() {
    std::uint32_t n = u32();
    if (!need(n)) return {};
    std::vector<std::uint8_t> b(in_.begin() + long(pos_), in_.begin() + long(pos_ + n));
    pos_ += n;
    return b;
  }
  std::string text() {
    std::uint32_t n = u32();
    if (!need(n)) return {};
    std::string s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  bool at_end() const { return pos_ == end_; }
  void skip(std::size_t n) {
    if (need(n)) pos_ += n;
  }

 private:
  bool need(std::size_t n) {
    if (!ok_ || n > end_ - pos_) ok_ = false;
    return ok_;
  }
  const std::uint8_t* at() const { return reinterpret_cast<const std::uint8_t*>(in_.data()) + pos_; }
  const std::string& in_;
  std::size_t end_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::uint32_t checksum(const char* p, std::size_t n) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < n; ++i) {
    h ^= std::uint8_t(p[i]);
    h *= 16777619u;
  }
  return h;
}

}  // namespace

std::string encode_body(const Journal& j) {
  Writer w;
  w.raw(kMagic, sizeof kMagic);
  w.text(j.owner);
  w.u32(std::uint32_t(j.tables.size()));
  for (const TableEntry& t : j.tables) {
    w.text(t.dbf_path);
    w.u32(t.base_count);
    w.u32(t.appended);
    w.u32(std::uint32_t(t.records.size()));
    for (const RecordImage& r : t.records) {
      w.u32(r.recno);
      w.u8(r.appended ? 1 : 0);
      w.bytes(r.before);
      w.bytes(r.after);
    }
    w.u8(t.index_held ? 1 : 0);
    w.u64(t.index.size);
    w.u32(t.index.counter);
    w.u32(std::uint32_t(t.index.pages.size()));
    for (const CdxFile::PageImage& p : t.index.pages) {
      w.u32(p.offset);
      w.bytes(p.bytes);
    }
  }
  return w.take();
}

std::string encode_trailer(const std::string& body) {
  Writer w;
  w.u32(std::uint32_t(body.size()));
  w.u32(checksum(body.data(), body.size()));
  w.raw(kComplete, sizeof kComplete);
  return w.take();
}

bool decode(const std::string& bytes, Journal& out) {
  if (bytes.size() < sizeof kMagic + kTrailer) return false;
  const std::size_t body = bytes.size() - kTrailer;
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  if (std::memcmp(bytes.data() + body + 8, kComplete, sizeof kComplete) != 0) return false;
  const std::string tail = bytes.substr(body);
  Reader trailer(tail, kTrailer);
  if (trailer.u32() != body || trailer.u32() != checksum(bytes.data(), body)) return false;
  Reader r(bytes, body);
  r.skip(sizeof kMagic);
  out = {};
  out.owner = r.text();
  std::uint32_t tables = r.u32();
  for (std::uint32_t i = 0; r.ok() && i < tables; ++i) {
    TableEntry t;
    t.dbf_path = r.text();
    t.base_count = r.u32();
    t.appended = r.u32();
    std::uint32_t records = r.u32();
    for (std::uint32_t k = 0; r.ok() && k < records; ++k) {
      RecordImage image;
      image.recno = r.u32();
      image.appended = r.u8() != 0;
      image.before = r.bytes();
      image.after = r.bytes();
      t.records.push_back(std::move(image));
    }
    t.index_held = r.u8() != 0;
    t.index.size = r.u64();
    t.index.counter = r.u32();
    std::uint32_t pages = r.u32();
    for (std::uint32_t k = 0; r.ok() && k < pages; ++k) {
      CdxFile::PageImage p;
      p.offset = r.u32();
      p.bytes = r.bytes();
      t.index.pages.push_back(std::move(p));
    }
    out.tables.push_back(std::move(t));
  }
  return r.ok() && r.at_end();
}

namespace {

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

std::string hex(std::uint64_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[std::size_t(i)] = digits[v & 0xF];
  return s;
}

}  // namespace

JournalFile::JournalFile(const std::string& folder, const Journal& j) {
  path_ = in_folder(folder, hex(os::unique_value()) + kSuffix);
  // Opened for this program alone: while it lasts no recovery can take the journal for an
  // orphan's.
  if (int err = file_.create(path_))
    fail(xb::EG_CREATE, "COMMIT", path_, "Cannot create the transaction journal (" + os::error_text(err) + ")", err);
  // A journal that could not be written whole goes: no table has changed yet.
  auto discard = [this] {
    file_.close();
    os::remove_file(path_);
  };
  std::string body = encode_body(j);
  std::string trailer = encode_trailer(body);
  bool written;
  try {
    written = file_.write_at(0, body.data(), body.size()) &&
              file_.write_at(body.size(), trailer.data(), trailer.size()) && file_.flush();
  } catch (...) {
    discard();
    throw;
  }
  if (!written) {
    discard();
    fail(xb::EG_WRITE, "COMMIT", path_, "Cannot write the transaction journal");
  }
}

JournalFile::~JournalFile() {
  // Still here: the commit failed after the journal was written. The caller has put the
  // before-images back; what is left is a journal of nothing.
  if (file_.is_open()) retire();
}

void JournalFile::abandon() { file_.close(); }

void JournalFile::retire() {
  // Emptied before it goes: a program that opens it between the close and the removal finds
  // nothing to roll back.
  file_.truncate(0);
  file_.close();
  os::remove_file(path_);
}

}  // namespace journal

namespace {

std::string g_journal_folder;
std::string g_journal_owner;
std::vector<RecoveryReport> g_reports;
bool g_recovering = false;

}  // namespace

void set_journal_folder(const std::string& folder) { g_journal_folder = folder; }
const std::string& journal_folder() { return g_journal_folder; }
void set_journal_owner(const std::string& owner) { g_journal_owner = owner; }
const std::string& journal_owner_text() { return g_journal_owner; }

std::vector<RecoveryReport> take_recovery_reports() {
  std::vector<RecoveryReport> out;
  out.swap(g_reports);
  return out;
}

void recover_journals(const std::string& folder) {
  if (g_recovering) return;  // the tables a recovery opens do not look again
  struct Guard {
    Guard() { g_recovering = true; }
    ~Guard() { g_recovering = false; }
  } guard;
  for (const std::string& name : os::list_files(folder, journal::kSuffix)) {
    std::string path = folder.empty() ? name : folder + "/" + name;
    os::File file;
    // Only a journal whose owner is gone can be opened, and only by one program at a time.
    if (file.open(path, true, true) != 0) continue;
    std::string bytes(std::size_t(file.size()), '\0');
    if (!bytes.empty() && file.read_at(0, bytes.data(), bytes.size()) != bytes.size()) continue;
    RecoveryReport report;
    report.journal = path;
    journal::Journal j;
    if (journal::decode(bytes, j)) {
      report.complete = true;
      report.owner = j.owner;
      Workspace ws;
      for (const journal::TableEntry& t : j.tables) {
        ws.use(t.dbf_path);
        ws.current().undo_commit(t);
        ws.close();
        report.tables.push_back(t.dbf_path);
      }
    }
    file.truncate(0);
    file.close();
    os::remove_file(path);
    g_reports.push_back(std::move(report));
  }
}

}  // namespace dbf
