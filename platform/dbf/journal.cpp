#include "platform/dbf/journal.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"
#include "platform/dbf/workarea.h"

namespace dbf {

namespace journal {

namespace {

constexpr char kMagic[8] = {'D', 'B', 'F', 'J', 'R', 'N', 'L', '2'};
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
  w.text(j.link);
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
    w.u64(t.index_after_size);
    w.u32(std::uint32_t(t.index_after.size()));
    for (const CdxFile::PageImage& p : t.index_after) {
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
  out.link = r.text();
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
    t.index_after_size = r.u64();
    pages = r.u32();
    for (std::uint32_t k = 0; r.ok() && k < pages; ++k) {
      CdxFile::PageImage p;
      p.offset = r.u32();
      p.bytes = r.bytes();
      t.index_after.push_back(std::move(p));
    }
    out.tables.push_back(std::move(t));
  }
  return r.ok() && r.at_end();
}

std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

namespace {

std::string hex(std::uint64_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[std::size_t(i)] = digits[v & 0xF];
  return s;
}

}  // namespace

std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

JournalFile::JournalFile(const std::string& folder, const Journal& j,
                         const std::vector<std::string>& other_folders) {
  const std::string name = hex(os::unique_value());
  write_part(folder, name, j);
  for (const std::string& other : other_folders) {
    Journal mark;
    mark.owner = j.owner;
    mark.link = path();
    for (const TableEntry& t : j.tables)
      if (os::identity(folder_of(t.dbf_path)) == os::identity(other)) {
        TableEntry named;
        named.dbf_path = t.dbf_path;
        mark.tables.push_back(std::move(named));
      }
    write_part(other, name, mark);
  }
}

void JournalFile::write_part(const std::string& folder, const std::string& name, const Journal& j) {
  const std::string path = in_folder(folder, name + kSuffix);
  const std::string writing = in_folder(folder, name + kWritingSuffix);
  parts_.push_back(std::make_unique<Part>());
  Part& part = *parts_.back();
  part.path = writing;
  if (int err = part.file.create_new(writing))
    fail(xb::EG_CREATE, "COMMIT", path, "Cannot create the transaction journal (" + os::error_text(err) + ")", err);
  // The owner's lock is held before the journal bears its name, so that no program ever sees a
  // journal of a live commit without it.
  if (!part.file.lock(kOwnerLock, 1))
    fail(xb::EG_CREATE, "COMMIT", path, "Cannot lock the transaction journal");
  std::string body = encode_body(j);
  std::string trailer = encode_trailer(body);
  if (!part.file.write_at(0, body.data(), body.size()) ||
      !part.file.write_at(body.size(), trailer.data(), trailer.size()) || !part.file.flush())
    fail(xb::EG_WRITE, "COMMIT", path, "Cannot write the transaction journal");
  // Fails when a recovery took the unnamed file for a dead program's (it was not locked yet).
  if (!os::rename_file(writing, path))
    fail(xb::EG_CREATE, "COMMIT", path, "Cannot name the transaction journal");
  part.path = path;
  // The name reaches the disk before any table is written.
  if (!os::sync_folder(folder)) fail(xb::EG_WRITE, "COMMIT", path, "Cannot write the transaction journal");
}

JournalFile::Part::~Part() {
  if (!file.is_open()) return;
  // Emptied before it goes: a program that opens it between the close and the removal finds
  // nothing to roll back.
  file.truncate(0);
  file.close();
  os::remove_file(path);
}

// Still here: the commit failed after the journal was written, and the caller has put the
// before-images back; what is left is a journal of nothing.
JournalFile::~JournalFile() { retire(); }

void JournalFile::abandon() {
  for (auto& part : parts_) part->file.close();
  parts_.clear();
}

// The journal first, its marks after it.
void JournalFile::retire() {
  for (auto& part : parts_) part.reset();
  parts_.clear();
}

}  // namespace journal

namespace {

std::string g_journal_folder;
std::string g_journal_owner;
std::vector<RecoveryReport> g_reports;
std::vector<std::string> g_refusals_reported;
bool g_recovering = false;

// How long a program waits for another's recovery of a journal that names its table.
constexpr int kRecoveryWaitMs = 3000;
// How long a program waits for another's test of a journal's owner (a lock and an unlock).
constexpr int kProbeWaitMs = 1000;

// While it lives, the locks that recovery takes look at no journal.
class Recovering {
 public:
  Recovering() : saved_(g_recovering) { g_recovering = true; }
  ~Recovering() { g_recovering = saved_; }
  Recovering(const Recovering&) = delete;
  Recovering& operator=(const Recovering&) = delete;

 private:
  bool saved_;
};

std::string read_all(const dbf::os::File& file) {
  std::string bytes(std::size_t(file.size()), '\0');
  if (!bytes.empty() && file.read_at(0, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
  return bytes;
}

bool names_any(const journal::Journal& j, const std::vector<std::string>* identities) {
  if (!identities) return true;
  for (const journal::TableEntry& t : j.tables)
    for (const std::string& id : *identities)
      if (os::identity(t.dbf_path) == id) return true;
  return false;
}

enum class Outcome { Live, Gone, RolledBack, Stays };

enum class Owner { Alive, Gone, Unknown };

// Whether the journal's owner lives, tested by taking its byte for a moment under the probe
// byte: every other tester holds the probe byte while it holds the owner's, so the owner's byte
// found taken is the owner's own. Unknown when another test does not end in time.
Owner owner_of(os::File& file) {
  for (std::uint64_t start = os::tick_ms(); !file.lock(journal::kProbeLock, 1);) {
    if (os::tick_ms() - start > kProbeWaitMs) return Owner::Unknown;
    os::sleep_ms(1);
  }
  const bool alive = !file.lock(journal::kOwnerLock, 1);
  if (!alive) file.unlock(journal::kOwnerLock, 1);
  file.unlock(journal::kProbeLock, 1);
  return alive ? Owner::Alive : Owner::Gone;
}

// Rolls back the tables of a complete journal: every lock of every table first, then the check
// of every table, then the writes. False when it cannot be done now (why in refused, when it
// never can without someone looking).
bool roll_back(const journal::Journal& j, std::string& refused) {
  std::vector<std::unique_ptr<journal::TableUndo>> undos;
  try {
    for (const journal::TableEntry& t : j.tables) undos.push_back(std::make_unique<journal::TableUndo>(t));
  } catch (const xb::Error& e) {
    refused = e.what();  // a table that cannot be opened
    return false;
  }
  for (auto& u : undos)
    if (!u->lock()) return false;
  for (auto& u : undos) {
    refused = u->check();
    if (!refused.empty()) return false;
  }
  for (auto& u : undos) u->write();
  return true;
}

// One journal: left alone while its owner lives; else rolled back under the recovery lock,
// after any other program's recovery of it has ended. With identities, only a journal that
// names one of those tables.
Outcome recover_one(const std::string& path, const std::vector<std::string>* identities) {
  os::File file;
  if (file.open_shared(path) != 0) return Outcome::Gone;
  switch (owner_of(file)) {
    case Owner::Alive: return Outcome::Live;  // its tables are under its locks
    case Owner::Unknown: return Outcome::Stays;
    case Owner::Gone: break;
  }
  journal::Journal j;
  bool complete = journal::decode(read_all(file), j);
  if (complete && !names_any(j, identities)) return Outcome::Live;
  // One recovery at a time; a program that finds one under way waits for it to end.
  for (std::uint64_t start = os::tick_ms(); !file.lock(journal::kRecoveryLock, 1);) {
    if (file.size() == 0) return Outcome::Gone;
    if (os::tick_ms() - start > kRecoveryWaitMs) return Outcome::Stays;
    os::sleep_ms(2);
  }
  std::string bytes = read_all(file);
  RecoveryReport report;
  report.journal = path;
  if (!bytes.empty()) {
    complete = journal::decode(bytes, j);
    report.complete = complete;
    report.owner = j.owner;
    if (complete && !j.link.empty()) {
      // The mark of a journal in another folder: that journal is the one to roll back.
      Outcome target = recover_one(j.link, nullptr);
      if (target == Outcome::Stays || target == Outcome::Live) return target;
      file.truncate(0);
      file.close();
      os::remove_file(path);
      return target;
    }
    if (complete) {
      std::string refused;
      Recovering recovering;
      if (!roll_back(j, refused)) {
        if (!refused.empty() && std::find(g_refusals_reported.begin(), g_refusals_reported.end(), path) ==
                                    g_refusals_reported.end()) {
          g_refusals_reported.push_back(path);
          report.refused = refused;
          for (const journal::TableEntry& t : j.tables) report.tables.push_back(t.dbf_path);
          g_reports.push_back(std::move(report));
        }
        return Outcome::Stays;
      }
      for (const journal::TableEntry& t : j.tables) report.tables.push_back(t.dbf_path);
    }
  }
  file.truncate(0);
  file.close();
  os::remove_file(path);
  if (!bytes.empty()) g_reports.push_back(std::move(report));
  return Outcome::RolledBack;
}

}  // namespace

namespace journal {

namespace {

// The last look at a folder. A look that found no journal at all, with the folder's stamp
// taken before it, stands for the next ones while the stamp stays: a journal comes into the
// folder by a rename, which changes its stamp. A journal found, live or not naming the tables,
// is looked at again every time (its owner may have died since).
struct Look {
  bool clean = false;
  os::FolderStamp stamp;
  // The folder had changed too recently for its stamp to tell: it is stamped again once that
  // stamp is old enough, each look until then listing the folder.
  bool unsettled = false;
};

std::map<std::string, Look>& looks() {
  static std::map<std::string, Look> by_folder;
  return by_folder;
}

}  // namespace

Settled settle(const std::string& folder, const std::vector<std::string>& identities) {
  if (g_recovering) return Settled::Clear;
  Look& look = looks()[folder];
  os::FolderStamp stamp;
  bool stamped = false;
  if (!look.unsettled || os::stamp_settled(look.stamp)) {
    stamped = os::folder_stamp(folder, stamp);
    look.unsettled = !stamped && stamp.node != 0;
    if (stamped && look.clean && look.stamp == stamp) return Settled::Clear;
  } else {
    stamp = look.stamp;
  }
  Settled result = Settled::Clear;
  const std::vector<std::string> names = os::list_files(folder, kSuffix);
  for (const std::string& name : names) {
    Outcome o = recover_one(journal::in_folder(folder, name), &identities);
    if (o == Outcome::Stays) result = Settled::Stays;
    else if (o == Outcome::RolledBack && result == Settled::Clear) result = Settled::RolledBack;
  }
  look.clean = stamped && names.empty();
  look.stamp = stamp;
  return result;
}

bool settle_table(const std::string& identity, const std::string& path) {
  return settle(folder_of(path), {identity}) != Settled::Stays;
}

}  // namespace journal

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
  if (g_recovering) return;
  for (const std::string& name : os::list_files(folder, journal::kSuffix))
    recover_one(journal::in_folder(folder, name), nullptr);
  remove_unnamed_journals(folder);
}

void remove_unnamed_journals(const std::string& folder) {
  // A journal still under its writing name whose owner is gone never reached a table.
  for (const std::string& name : os::list_files(folder, journal::kWritingSuffix)) {
    std::string path = journal::in_folder(folder, name);
    os::File file;
    if (file.open_shared(path) != 0 || owner_of(file) != Owner::Gone) continue;
    file.close();
    os::remove_file(path);
  }
}

}  // namespace dbf
