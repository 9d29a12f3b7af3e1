#include "platform/dbf/cdx_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/dbf/dbf_file.h"
#include "platform/dbf/coding.h"
#include "platform/dbf/failure.h"

namespace dbf {

using namespace coding;

namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr int kMaxDepth = 32;
constexpr int kLeafHead = 24;
constexpr int kInteriorHead = 12;
constexpr std::uint16_t kRootFlag = 1;
constexpr std::uint16_t kLeafFlag = 2;
// What each index keeps in memory: pages as read (tag headers, pages written, pages read for
// their bytes) and decoded pages: interior pages whole, leaves compact (a page read to be
// decoded is kept only in that form; a leaf kept costs about its page).
constexpr std::size_t kCachedPageBytes = std::size_t(1) << 16;
constexpr std::size_t kCachedNodeBytes = std::size_t(1) << 21;
// Leaves decoded last (for changes and walks), each valid while its compact form is kept.
constexpr std::size_t kDecodedLeafBytes = std::size_t(1) << 15;
// Bookkeeping of a kept value beside its own bytes: its entry's offset, order and size (16),
// its share of the cache's table of slots (8 bytes each, the table at least a quarter full: up
// to 32) and a shared value's control block (16).
constexpr std::size_t kKeptOverhead = 64;
// The allocator's own share of each block it hands out.
constexpr std::size_t kBlockOverhead = 16;

int bits_for(std::uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Bit layout of the compressed entries of a leaf.
struct LeafLayout {
  int record_bits, dup_bits, trail_bits, bytes;
};

LeafLayout layout_for(int key_len, std::uint32_t max_recno) {
  LeafLayout l;
  l.dup_bits = l.trail_bits = bits_for(std::uint64_t(key_len));
  int needed = std::max(bits_for(max_recno), 16) + 2 * l.dup_bits;
  l.bytes = (needed + 7) / 8;
  l.record_bits = l.bytes * 8 - 2 * l.dup_bits;
  return l;
}

os::WriteObserver g_index_wait_observer = nullptr;

// One retry's pause while another program holds the index lock.
void wait_for_the_lock() {
  if (g_index_wait_observer) g_index_wait_observer();
  os::sleep_ms(1);
}

}  // namespace

os::WriteObserver set_index_wait_observer(os::WriteObserver observer) {
  return std::exchange(g_index_wait_observer, observer);
}

namespace {

// Asks for every cache line of n bytes at p at once: a search through a kept page then waits on
// memory about once, not at each line it comes to in turn.
inline void prefetch(const void* p, std::size_t n) {
#if defined(__GNUC__)
  const char* c = static_cast<const char*>(p);
  for (std::size_t at = 0; at < n; at += 64) __builtin_prefetch(c + at);
#else
  (void)p;
  (void)n;
#endif
}

// The entries of a decoded page: their keys (all of one length) one after the other in one
// buffer, and their records.
class PackedEntries {
 public:
  explicit PackedEntries(std::size_t key_len = 0) : key_len_(key_len) {}
  std::size_t size() const { return recnos_.size(); }
  bool empty() const { return recnos_.empty(); }
  std::string_view key(std::size_t i) const { return {keys_.data() + i * key_len_, key_len_}; }
  std::uint32_t recno(std::size_t i) const { return recnos_[i]; }
  KeyEntry entry(std::size_t i) const { return {std::string(key(i)), recnos_[i]}; }
  // The entry at i against target: below zero when it comes first.
  int compare(std::size_t i, const KeyEntry& target) const {
    const int c = compare_keys(key(i), target.key);
    if (c) return c;
    return recnos_[i] < target.recno ? -1 : (recnos_[i] > target.recno ? 1 : 0);
  }
  // The first entry not before target (strict: after it).
  std::size_t lower_bound(const KeyEntry& target, bool strict) const {
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      const int c = compare(mid, target);
      if (c < 0 || (strict && c == 0)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
  void reserve(std::size_t n) {
    keys_.reserve(n * key_len_);
    recnos_.reserve(n);
  }
  // Room for n entries, to be filled in place (a page being decoded).
  void resize(std::size_t n) {
    keys_.resize(n * key_len_);
    recnos_.resize(n);
  }
  char* key_at(std::size_t i) { return keys_.data() + i * key_len_; }
  void prefetch_keys() const { prefetch(keys_.data(), keys_.size()); }
  void set_recno(std::size_t i, std::uint32_t recno) { recnos_[i] = recno; }
  // key holds at least key_len bytes.
  void push_back(const char* key, std::uint32_t recno) {
    keys_.insert(keys_.end(), key, key + key_len_);
    recnos_.push_back(recno);
  }
  void insert(std::size_t i, const KeyEntry& e) {
    keys_.insert(keys_.begin() + long(i * key_len_), key_len_, '\0');
    recnos_.insert(recnos_.begin() + long(i), 0);
    set(i, e);
  }
  void set(std::size_t i, const KeyEntry& e) {
    std::size_t n = std::min(e.key.size(), key_len_);
    std::memcpy(keys_.data() + i * key_len_, e.key.data(), n);
    std::memset(keys_.data() + i * key_len_ + n, 0, key_len_ - n);
    recnos_[i] = e.recno;
  }
  void erase(std::size_t i) {
    keys_.erase(keys_.begin() + long(i * key_len_), keys_.begin() + long((i + 1) * key_len_));
    recnos_.erase(recnos_.begin() + long(i));
  }
  PackedEntries slice(std::size_t from, std::size_t to) const {
    PackedEntries part(key_len_);
    part.keys_.assign(keys_.begin() + long(from * key_len_), keys_.begin() + long(to * key_len_));
    part.recnos_.assign(recnos_.begin() + long(from), recnos_.begin() + long(to));
    return part;
  }
  void shrink_to_fit() {
    keys_.shrink_to_fit();
    recnos_.shrink_to_fit();
  }
  // What it holds in memory.
  std::size_t bytes() const { return keys_.capacity() + recnos_.capacity() * sizeof(std::uint32_t); }

 private:
  std::size_t key_len_;
  std::vector<char> keys_;
  std::vector<std::uint32_t> recnos_;
};

}  // namespace

struct CdxFile::Node {
  std::uint32_t offset = 0;
  bool leaf = true;
  bool root = false;
  std::uint32_t left = kNone, right = kNone;
  PackedEntries entries;
  std::vector<std::uint32_t> children;  // interior nodes only, one per entry
  std::uint64_t stamp = 0;              // a leaf: the compact leaf it was decoded from
};

namespace {

const char* key_at(const KeyRef* e, std::size_t i) { return e[i].key; }
std::uint32_t recno_at(const KeyRef* e, std::size_t i) { return e[i].recno; }
const char* key_at(const PackedEntries& e, std::size_t i) { return e.key(i).data(); }
std::uint32_t recno_at(const PackedEntries& e, std::size_t i) { return e.recno(i); }

// The head of a leaf of n entries laid out as l: its kind, count, siblings and the bit layout of
// its entries (the free bytes' count aside).
void put_leaf_head(std::size_t n, bool root, std::uint32_t left, std::uint32_t right, const LeafLayout& l,
                   std::uint8_t* out) {
  put_le16(out, kLeafFlag | (root ? kRootFlag : 0));
  put_le16(out + 2, unsigned(n));
  put_le32(out + 4, left);
  put_le32(out + 8, right);
  put_le32(out + 14, l.record_bits >= 32 ? 0xFFFFFFFFu : ((1u << l.record_bits) - 1));
  out[18] = std::uint8_t((1u << l.dup_bits) - 1);
  out[19] = std::uint8_t((1u << l.trail_bits) - 1);
  out[20] = std::uint8_t(l.record_bits);
  out[21] = std::uint8_t(l.dup_bits);
  out[22] = std::uint8_t(l.trail_bits);
  out[23] = std::uint8_t(l.bytes);
}

// Encodes a leaf; false when it does not fit a page.
template <class Entries>
bool encode_leaf(const Entries& entries, std::size_t n, bool root, std::uint32_t left,
                 std::uint32_t right, int key_len, char pad, std::uint8_t* out) {
  std::uint32_t max_recno = 0;
  for (std::size_t i = 0; i < n; ++i) max_recno = std::max(max_recno, recno_at(entries, i));
  LeafLayout l = layout_for(key_len, max_recno);
  if (l.bytes > 8) return false;
  std::memset(out, 0, kPage);
  put_leaf_head(n, root, left, right, l, out);
  int info = kLeafHead;
  int keys_at = int(kPage);
  const char* previous = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    const char* key = key_at(entries, i);
    int trail = 0;
    while (trail < key_len && key[key_len - 1 - trail] == pad) ++trail;
    int dup = 0;
    if (previous) {
      while (dup < key_len - trail && previous[dup] == key[dup]) ++dup;
    }
    int fresh = key_len - dup - trail;
    if (info + l.bytes > keys_at - fresh) return false;
    keys_at -= fresh;
    std::memcpy(out + keys_at, key + dup, std::size_t(fresh));
    std::uint64_t packed = std::uint64_t(recno_at(entries, i)) | (std::uint64_t(dup) << l.record_bits) |
                           (std::uint64_t(trail) << (l.record_bits + l.dup_bits));
    for (int b = 0; b < l.bytes; ++b) out[info + b] = std::uint8_t(packed >> (8 * b));
    info += l.bytes;
    previous = key;
  }
  put_le16(out + 12, unsigned(keys_at - info));
  return true;
}

bool encode_leaf(const PackedEntries& entries, bool root, std::uint32_t left, std::uint32_t right,
                 int key_len, char pad, std::uint8_t* out) {
  return encode_leaf(entries, entries.size(), root, left, right, key_len, pad, out);
}

int interior_capacity(int key_len) { return (int(kPage) - kInteriorHead) / (key_len + 8); }

template <class Entries>
void encode_interior(const Entries& entries, std::size_t n, const std::uint32_t* children, bool root,
                     std::uint32_t left, std::uint32_t right, int key_len, std::uint8_t* out) {
  std::memset(out, 0, kPage);
  put_le16(out, root ? kRootFlag : 0);
  put_le16(out + 2, unsigned(n));
  put_le32(out + 4, left);
  put_le32(out + 8, right);
  std::uint8_t* p = out + kInteriorHead;
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(p, key_at(entries, i), std::size_t(key_len));
    put_be32(p + key_len, recno_at(entries, i));
    put_be32(p + key_len + 4, children[i]);
    p += key_len + 8;
  }
}

void encode_interior(const PackedEntries& entries, const std::vector<std::uint32_t>& children,
                     bool root, std::uint32_t left, std::uint32_t right, int key_len,
                     std::uint8_t* out) {
  encode_interior(entries, entries.size(), children.data(), root, left, right, key_len, out);
}

bool encode_node(const PackedEntries& entries,
                 const std::vector<std::uint32_t>& children, bool leaf, bool root,
                 std::uint32_t left, std::uint32_t right, const TagInfo& tag, std::uint8_t* out) {
  if (leaf) return encode_leaf(entries, root, left, right, tag.key_len, tag.pad, out);
  if (int(entries.size()) > interior_capacity(tag.key_len)) return false;
  encode_interior(entries, children, root, left, right, tag.key_len, out);
  return true;
}

}  // namespace

CdxFile::CdxFile() : cache_(kCachedPageBytes), nodes_(kCachedNodeBytes), decoded_(kDecodedLeafBytes) {}
CdxFile::~CdxFile() = default;

void CdxFile::open(const std::string& path, bool writable, bool exclusive) {
  close();
  path_ = path;
  if (int err = file_.open(path, writable, exclusive))
    fail(xb::EG_OPEN, "DBUSEAREA", path, "Cannot open index file (" + os::error_text(err) + ")", err);
  exclusive_ = exclusive;
  writable_ = writable;
  std::uint64_t size = file_.size();
  std::uint8_t head[16];
  if (size < 2 * kPage || size % kPage != 0 || file_.read_at(0, head, 16) != 16) {
    file_.close();
    corrupt(path, "index header");
  }
  if (get_le16(head + 12) != 10) {
    file_.close();
    corrupt(path, "not a compound index");
  }
  end_ = size;
}

void CdxFile::create(const std::string& path) {
  std::vector<std::uint8_t> data(3 * kPage, 0);
  put_le32(data.data(), 2 * kPage);  // directory root right after the header
  put_le16(data.data() + 12, 10);
  data[14] = 0xE0;
  data[15] = 1;
  put_le16(data.data() + 504, 1);
  put_le16(data.data() + 506, 1);
  put_le16(data.data() + 510, 1);
  encode_leaf(PackedEntries(), true, kNone, kNone, 10, ' ', data.data() + 2 * kPage);
  os::File out;
  if (int err = out.create(path))
    fail(xb::EG_CREATE, "ORDCREATE", path, "Cannot create index file (" + os::error_text(err) + ")", err);
  if (!out.write_at(0, data.data(), data.size())) fail(xb::EG_WRITE, "ORDCREATE", path, "Write error");
}

void CdxFile::close() {
  dirty_.clear();
  hold_ = held_lock_ = locked_write_ = false;
  file_.close();
  cache_.clear();
  nodes_.clear();
  decoded_.clear();
  has_recent_ = false;
  recent_.reset();
  seen_version_ = 0;
  changed_ = false;
  depth_ = 0;
}

bool CdxFile::begin(bool write) {
  if (held_lock_) {  // a transaction keeps the exclusive lock: nothing to take or to refresh
    ++depth_;
    return true;
  }
  if (depth_++ > 0) {
    if (write && !locked_write_ && !exclusive_) {
      // A write inside a read scope: trade the shared lock for the exclusive one.
      file_.unlock(kLockBase, 1);
      int tries = 0;
      for (; !file_.lock(kLockBase, 1, true); ++tries) {
        if (tries > 5000) {
          --depth_;
          return false;
        }
        wait_for_the_lock();
      }
      locked_write_ = true;
      held_lock_ = hold_;
      std::uint32_t counter = read_counter();
      if (!checked(true, tries > 0, counter)) {
        // The read scope goes on under the shared lock.
        file_.unlock(kLockBase, 1);
        file_.lock(kLockBase, 1, false);
        locked_write_ = held_lock_ = false;
        --depth_;
        return false;
      }
      refresh_if_changed(counter);
    }
    return true;
  }
  if (!exclusive_) {
    int tries = 0;
    for (; !file_.lock(kLockBase, 1, write); ++tries) {
      if (tries > 5000) {
        depth_ = 0;
        return false;
      }
      wait_for_the_lock();
    }
    locked_write_ = write;
    held_lock_ = hold_ && write;
    std::uint32_t counter = read_counter();
    if (!checked(write, tries > 0, counter)) {
      file_.unlock(kLockBase, 1);
      locked_write_ = held_lock_ = false;
      depth_ = 0;
      return false;
    }
    refresh_if_changed(counter);
  }
  return true;
}

std::uint32_t CdxFile::read_counter() {
  std::uint32_t counter = 0;
  file_.read_le32(kCdxCounterOffset, counter);
  return counter;
}

bool CdxFile::checked(bool write, bool waited, std::uint32_t& counter) {
  if (!check_) return true;
  if (!waited && (!write || (counter == seen_version_ && !cache_.empty()))) return true;
  if (!check_(check_owner_)) return false;
  counter = read_counter();  // a rollback may have written the index
  return true;
}

void CdxFile::refresh_if_changed(std::uint32_t counter) {
  // Writers count their changes in the file header, so that a reader keeps its cached pages
  // for as long as nobody wrote.
  if (counter != seen_version_ || cache_.empty()) {
    cache_.clear();
    nodes_.clear();
  decoded_.clear();
      seen_version_ = counter;
    end_ = file_.size();
  }
}

void CdxFile::end() {
  if (depth_ == 0 || --depth_ > 0) return;
  if (held_lock_) return;  // a transaction's writes: counted and written by write_held
  if (changed_) {
    std::uint8_t counter[4];
    put_le32(counter, ++seen_version_);
    file_.write_at(8, counter, 4);
    cache_.erase(0);
    changed_ = false;
  }
  if (!exclusive_) file_.unlock(kLockBase, 1);
  locked_write_ = false;
}

void CdxFile::hold_writes(bool on) { hold_ = on; }

CdxFile::HeldBefore CdxFile::held_before_images() const {
  HeldBefore b;
  b.size = file_.size();
  b.counter = seen_version_;
  for (const auto& [offset, bytes] : dirty_) {
    if (std::uint64_t(offset) + kPage > b.size) continue;
    PageImage image{offset, std::vector<std::uint8_t>(kPage)};
    if (file_.read_at(offset, image.bytes.data(), kPage) != kPage)
      corrupt(path_, "index page " + std::to_string(offset) + " truncated");
    b.pages.push_back(std::move(image));
  }
  return b;
}

void CdxFile::write_held() {
  if (!dirty_.empty()) {
    std::uint8_t counter[4];
    put_le32(counter, ++seen_version_);
    if (!file_.write_at(8, counter, 4)) fail(xb::EG_WRITE, "ORDWRITE", path_, "Write error");
    std::vector<std::uint32_t> offsets;
    for (const auto& entry : dirty_) offsets.push_back(entry.first);
    std::sort(offsets.begin(), offsets.end());
    for (std::uint32_t offset : offsets) {
      std::vector<std::uint8_t>& bytes = dirty_[offset];
      if (offset == 0) std::copy(counter, counter + 4, bytes.begin() + 8);
      if (!file_.write_at(offset, bytes.data(), kPage)) fail(xb::EG_WRITE, "ORDWRITE", path_, "Write error");
    }
    dirty_.clear();
    cache_.erase(0);
  }
}

std::vector<CdxFile::PageImage> CdxFile::held_pages() const {
  std::vector<PageImage> pages;
  for (const auto& [offset, bytes] : dirty_) pages.push_back({offset, bytes});
  std::sort(pages.begin(), pages.end(), [](const PageImage& a, const PageImage& b) { return a.offset < b.offset; });
  return pages;
}

void CdxFile::changed_behind() {
  std::uint8_t counter[4] = {};
  file_.read_at(kCdxCounterOffset, counter, 4);
  seen_version_ = get_le32(counter) + 1;
  put_le32(counter, seen_version_);
  file_.write_at(kCdxCounterOffset, counter, 4);
  drop_cache();
}

void CdxFile::discard_held() {
  dirty_.clear();
  drop_cache();
  release_held();
}

void CdxFile::release_held() {
  changed_ = false;
  if (held_lock_ && !exclusive_) file_.unlock(kLockBase, 1);
  held_lock_ = false;
  locked_write_ = false;
}

void CdxFile::drop_cache() {
  cache_.clear();
  nodes_.clear();
  decoded_.clear();
  has_recent_ = false;
  recent_.reset();
  end_ = file_.size();
}

std::uint32_t CdxFile::max_pages() const { return std::uint32_t(end_ / kPage) + 1; }

const std::uint8_t* CdxFile::page(std::uint32_t offset) {
  // Held and kept pages are found without a buffer: only a read makes one.
  auto held = dirty_.find(offset);
  if (held != dirty_.end()) return held->second.data();
  if (std::vector<std::uint8_t>* kept = cache_.find(offset)) return kept->data();
  std::vector<std::uint8_t> data(kPage);
  page_to_decode(offset, data.data());
  return cache_.put(offset, std::move(data), kPage + kKeptOverhead).data();
}

const std::uint8_t* CdxFile::page_to_decode(std::uint32_t offset, std::uint8_t* buffer) {
  auto held = dirty_.find(offset);
  if (held != dirty_.end()) return held->second.data();
  if (std::vector<std::uint8_t>* kept = cache_.find(offset)) return kept->data();
  if (offset % kPage != 0 || std::uint64_t(offset) + kPage > end_)
    corrupt(path_, "index page " + std::to_string(offset) + " out of range");
  if (file_.read_at(offset, buffer, kPage) != kPage)
    corrupt(path_, "index page " + std::to_string(offset) + " truncated");
  return buffer;
}

void CdxFile::write_page(std::uint32_t offset, const std::uint8_t* data) {
  if (!writable_) fail(xb::EG_READONLY, "ORDWRITE", path_, "Index opened read-only");
  if (hold_) {
    dirty_[offset].assign(data, data + kPage);
    cache_.erase(offset);
  } else {
    if (!file_.write_at(offset, data, kPage)) fail(xb::EG_WRITE, "ORDWRITE", path_, "Write error");
    cache_.put(offset, std::vector<std::uint8_t>(data, data + kPage), kPage + kKeptOverhead);
  }
  nodes_.erase(offset);
  changed_ = true;
  if (offset + kPage > end_) end_ = offset + kPage;
}

std::uint32_t CdxFile::allocate(std::uint32_t bytes) {
  std::uint64_t at = (end_ + kPage - 1) / kPage * kPage;
  if (at + bytes > 0x7FFFFFFFULL) fail(xb::EG_LIMIT, "ORDWRITE", path_, "Index file too large");
  std::vector<std::uint8_t> zero(bytes, 0);
  if (hold_) {
    for (std::uint32_t p = 0; p < bytes; p += kPage) dirty_[std::uint32_t(at) + p].assign(kPage, 0);
  } else if (!file_.write_at(at, zero.data(), bytes)) {
    fail(xb::EG_WRITE, "ORDWRITE", path_, "Write error");
  }
  end_ = at + bytes;
  changed_ = true;
  return std::uint32_t(at);
}

std::shared_ptr<const CdxFile::Node> CdxFile::read_node(std::uint32_t offset, const TagInfo& tag) {
  if (const KeptPage* kept = nodes_.find(offset)) {
    if (kept->interior) return kept->interior;
    const CompactLeaf* leaf = &kept->leaf;
    if (recent_ && recent_->offset == offset && recent_->stamp == leaf->stamp) return recent_;
    if (const std::shared_ptr<const Node>* d = decoded_.find(offset); d && (*d)->stamp == leaf->stamp)
      return *d;
    return decoded(offset, *leaf, tag);
  }
  std::uint8_t raw[kPage];
  const std::uint8_t* p = page_to_decode(offset, raw);
  auto made = std::make_shared<Node>();
  Node& n = *made;
  std::uint16_t attr = get_le16(p);
  if (attr > 3) corrupt(path_, "index page " + std::to_string(offset) + " of unknown kind");
  if (attr & kLeafFlag) {
    n.stamp = keep_leaf(offset, p, tag, decode_leaf(offset, p, int(kPage), tag, &n)).stamp;
    return made;
  }
  n.offset = offset;
  int count = get_le16(p + 2);
  n.leaf = false;
  n.root = (attr & kRootFlag) != 0;
  n.left = get_le32(p + 4);
  n.right = get_le32(p + 8);
  int key_len = tag.key_len;
  n.entries = PackedEntries(std::size_t(key_len));
  n.entries.reserve(std::size_t(count));
  if (count > interior_capacity(key_len))
    corrupt(path_, "index page " + std::to_string(offset) + " holds too many keys");
  const std::uint8_t* e = p + kInteriorHead;
  for (int i = 0; i < count; ++i, e += key_len + 8) {
    n.entries.push_back(reinterpret_cast<const char*>(e), get_be32(e + key_len));
    n.children.push_back(get_be32(e + key_len + 4));
  }
  check_order(n);
  keep_node(made);
  return made;
}

namespace {

// The layout of a leaf's entry codes, as its head gives it.
struct LeafCodes {
  int count, record_bits, dup_bits, trail_bits, bytes;
  std::uint32_t mask;
  LeafCodes(const std::uint8_t* p)
      : count(get_le16(p + 2)), record_bits(p[20]), dup_bits(p[21]), trail_bits(p[22]),
        bytes(p[23]),
        mask(get_le32(p + 14) &
             (record_bits >= 1 && record_bits <= 32 ? std::uint32_t((std::uint64_t(1) << record_bits) - 1) : 0)) {}
  bool sound() const {
    // Record numbers have 32 bits, so every shift of an entry's code stays under 64.
    return bytes >= 1 && bytes <= 8 && record_bits >= 1 && record_bits <= 32 &&
           record_bits + dup_bits + trail_bits <= bytes * 8 && dup_bits <= 8 && trail_bits <= 8 &&
           kLeafHead + count * bytes <= int(kPage);
  }
  // Entry i's record, and how many bytes of its key it shares with the previous one and how
  // many pads end it (p's bytes end at end).
  void entry(const std::uint8_t* p, int end, int i, std::uint32_t& recno, int& dup, int& trail) const {
    std::uint64_t packed = 0;
    const int at = kLeafHead + i * bytes;
    if (std::endian::native == std::endian::little && at + 8 <= end) {
      // One load of eight bytes, those past the code masked off.
      std::memcpy(&packed, p + at, 8);
      if (bytes < 8) packed &= (std::uint64_t(1) << (8 * bytes)) - 1;
    } else {
      for (int b = 0; b < bytes; ++b) packed |= std::uint64_t(p[at + b]) << (8 * b);
    }
    recno = std::uint32_t(packed) & mask;
    dup = int((packed >> record_bits) & ((1u << dup_bits) - 1));
    trail = int((packed >> (record_bits + dup_bits)) & ((1u << trail_bits) - 1));
  }
};

}  // namespace

int CdxFile::decode_leaf(std::uint32_t offset, const std::uint8_t* p, int end, const TagInfo& tag,
                         Node* n) const {
  const LeafCodes codes(p);
  if (!codes.sound() || kLeafHead + codes.count * codes.bytes > end)
    corrupt(path_, "index page " + std::to_string(offset) + " has a bad key layout");
  const int key_len = tag.key_len;
  if (n) {
    std::uint16_t attr = get_le16(p);
    n->offset = offset;
    n->leaf = true;
    n->root = (attr & kRootFlag) != 0;
    n->left = get_le32(p + 4);
    n->right = get_le32(p + 8);
    n->entries = PackedEntries(std::size_t(key_len));
    n->entries.resize(std::size_t(codes.count));
  }
  // Each key is the previous one's first dup bytes, its own fresh bytes (taken from the end
  // backwards), and trail pads, built in place over the previous one; it is checked against
  // that one as it comes, from the first byte it does not keep (the searches bisect the keys
  // of a page, which gives nonsense on keys out of order). Copies of a fixed sixteen bytes
  // (into the slack past a key) where the bytes are there.
  char key[256 + 16];
  char pads[16];
  std::memset(pads, tag.pad, sizeof pads);
  const std::size_t area = std::size_t(codes.count) * std::size_t(key_len);
  int keys_at = end;
  for (int i = 0; i < codes.count; ++i) {
    std::uint32_t recno;
    int dup, trail;
    codes.entry(p, end, i, recno, dup, trail);
    int fresh = key_len - dup - trail;
    if (fresh < 0 || keys_at - fresh < kLeafHead + codes.count * codes.bytes)
      corrupt(path_, "index page " + std::to_string(offset) + " has damaged keys");
    keys_at -= fresh;
    const char* bytes = reinterpret_cast<const char*>(p + keys_at);
    if (i == 0) {
      std::memset(key, tag.pad, std::size_t(dup));
    } else {
      int c = compare_key_bytes(bytes, key + dup, std::size_t(fresh));
      for (int j = dup + fresh; c == 0 && j < key_len; ++j)
        c = std::uint8_t(tag.pad) < std::uint8_t(key[j]) ? -1 : (tag.pad == key[j] ? 0 : 1);
      if (c < 0) corrupt(path_, "index page " + std::to_string(offset) + " holds keys out of order");
    }
    if (fresh <= 16 && keys_at + 16 <= end) std::memcpy(key + dup, bytes, 16);
    else std::memcpy(key + dup, bytes, std::size_t(fresh));
    if (trail <= 16) std::memcpy(key + dup + fresh, pads, 16);
    else std::memset(key + dup + fresh, tag.pad, std::size_t(trail));
    if (n) {
      char* to = n->entries.key_at(std::size_t(i));
      if (key_len <= 16 && std::size_t(i) * std::size_t(key_len) + 16 <= area) std::memcpy(to, key, 16);
      else std::memcpy(to, key, std::size_t(key_len));
      n->entries.set_recno(std::size_t(i), recno);
    }
  }
  return keys_at;
}

CdxFile::CompactLeaf& CdxFile::keep_leaf(std::uint32_t offset, const std::uint8_t* p,
                                         const TagInfo& tag, int keys_at) {
  if (keys_at < 0) keys_at = decode_leaf(offset, p, int(kPage), tag, nullptr);
  const int codes_end = kLeafHead + LeafCodes(p).count * LeafCodes(p).bytes;
  CompactLeaf leaf;
  leaf.bytes.reserve(std::size_t(codes_end) + kPage - std::size_t(keys_at));
  leaf.bytes.assign(p, p + codes_end);
  leaf.bytes.insert(leaf.bytes.end(), p + keys_at, p + kPage);
  return keep_compact(offset, std::move(leaf));
}

CdxFile::CompactLeaf& CdxFile::keep_compact(std::uint32_t offset, CompactLeaf leaf) {
  leaf.stamp = ++stamps_;
  const std::size_t bytes = sizeof(KeptPage) + kKeptOverhead + kBlockOverhead + leaf.bytes.capacity();
  return nodes_.put(offset, KeptPage{nullptr, std::move(leaf)}, bytes).leaf;
}

std::shared_ptr<const CdxFile::Node> CdxFile::decoded(std::uint32_t offset, const CompactLeaf& leaf,
                                                      const TagInfo& tag) {
  auto made = std::make_shared<Node>();
  decode_leaf(offset, leaf.bytes.data(), int(leaf.bytes.size()), tag, made.get());
  made->stamp = leaf.stamp;
  decoded_.put(offset, made, sizeof(Node) + kKeptOverhead + made->entries.bytes());
  return made;
}

bool CdxFile::leaf_lower_bound(const CompactLeaf& leaf, const TagInfo& tag, const KeyEntry& target,
                               KeyEntry& out) const {
  // The entries are read one after the other up to the first not before the target: far less
  // than a read of the page. The leaf was checked when kept, so its codes stay within it.
  // matched: how many first bytes the last key compared (before the target) shares with the
  // target. A key that keeps more of the last one's bytes than that is before the target too;
  // one that keeps fewer keeps the target's own first bytes, and is compared from there on.
  // So no key is built but the answer.
  const std::uint8_t* p = leaf.bytes.data();
  prefetch(p, leaf.bytes.size());
  const LeafCodes codes(p);
  const std::size_t key_len = std::size_t(tag.key_len);
  const std::size_t target_len = target.key.size();
  const std::size_t common = std::min(key_len, target_len);
  const char* t = target.key.data();
  const char pad = tag.pad;
  const int end = int(leaf.bytes.size());
  int keys_at = end;
  std::size_t matched = 0;
  for (int i = 0; i < codes.count; ++i) {
    std::uint32_t recno;
    int dup_bytes, trail;
    codes.entry(p, end, i, recno, dup_bytes, trail);
    const std::size_t dup = std::size_t(dup_bytes);
    const std::size_t fresh = key_len - dup - std::size_t(trail);
    keys_at -= int(fresh);
    if (i > 0 && dup > matched) continue;
    const char* f = reinterpret_cast<const char*>(p + keys_at);
    // The key: its first dup bytes (the target's; pads for the first key), fresh, pads.
    std::size_t j = i > 0 ? dup : 0;
    int c = 0;
    while (j < std::min(dup, common) && pad == t[j]) ++j;  // the first key's leading pads
    if (j < std::min(dup, common)) {
      c = std::uint8_t(pad) < std::uint8_t(t[j]) ? -1 : 1;
    } else {
      const std::size_t fresh_end = std::min(dup + fresh, common);
      while (j < fresh_end && f[j - dup] == t[j]) ++j;
      if (j < fresh_end) {
        c = std::uint8_t(f[j - dup]) < std::uint8_t(t[j]) ? -1 : 1;
      } else {
        while (j < common && pad == t[j]) ++j;
        if (j < common) c = std::uint8_t(pad) < std::uint8_t(t[j]) ? -1 : 1;
        else if (key_len != target_len) c = key_len < target_len ? -1 : 1;
        else c = recno < target.recno ? -1 : (recno > target.recno ? 1 : 0);
      }
    }
    matched = j;
    if (c >= 0) {
      out.key.assign(key_len, pad);
      if (i > 0) out.key.replace(0, dup, t, dup);
      out.key.replace(dup, fresh, f, fresh);
      out.recno = recno;
      return true;
    }
  }
  return false;
}

void CdxFile::check_order(const Node& n) const {
  // The searches bisect the keys of a page, which gives nonsense on keys out of order.
  for (std::size_t i = 1; i < n.entries.size(); ++i)
    if (compare_keys(n.entries.key(i), n.entries.key(i - 1)) < 0)
      corrupt(path_, "index page " + std::to_string(n.offset) + " holds keys out of order");
}

TagInfo CdxFile::directory() const {
  TagInfo dir;
  dir.name = "";
  dir.header = 0;
  dir.key_len = 10;
  dir.pad = ' ';
  return dir;
}

std::uint32_t CdxFile::root_of(const TagInfo& tag) { return get_le32(page(tag.header)); }

void CdxFile::set_root(const TagInfo& tag, std::uint32_t root) {
  std::uint8_t head[kPage];
  std::memcpy(head, page(tag.header), kPage);
  put_le32(head, root);
  write_page(tag.header, head);
}

std::vector<TagInfo> CdxFile::tags() {
  std::vector<TagInfo> out;
  TagInfo dir = directory();
  KeyEntry e;
  bool more = first(dir, e);
  std::uint64_t size = end_;
  while (more) {
    TagInfo t;
    t.name = e.key;
    while (!t.name.empty() && (t.name.back() == ' ' || t.name.back() == 0)) t.name.pop_back();
    t.header = e.recno;
    if (t.header % kPage != 0 || std::uint64_t(t.header) + 2 * kPage > size || t.header == 0)
      corrupt(path_, "tag " + t.name + " points past the end");
    const std::uint8_t* h = page(t.header);
    t.key_len = get_le16(h + 12);
    std::uint8_t options = h[14];
    t.unique = (options & 0x01) != 0;
    t.descending = get_le16(h + 502) != 0;
    if (t.key_len < 1 || t.key_len > 240) corrupt(path_, "tag " + t.name + " has a bad key length");
    const std::uint8_t* x = page(t.header + kPage);
    std::string pool(reinterpret_cast<const char*>(x), kPage);
    std::size_t z = pool.find('\0');
    if (z == std::string::npos) corrupt(path_, "tag " + t.name + " key expression");
    t.key_expr = pool.substr(0, z);
    if (options & 0x08) {
      std::size_t z2 = pool.find('\0', z + 1);
      if (z2 == std::string::npos) corrupt(path_, "tag " + t.name + " condition");
      t.for_expr = pool.substr(z + 1, z2 - z - 1);
    }
    out.push_back(t);
    if (out.size() > 512) corrupt(path_, "tag directory loops");
    more = lower_bound(dir, e, true, e);
  }
  // The directory is sorted by name; the engines number the orders as the tags were made, and
  // a tag's header lies after those of the tags made before it.
  std::sort(out.begin(), out.end(),
            [](const TagInfo& a, const TagInfo& b) { return a.header < b.header; });
  return out;
}

std::vector<CdxFile::Step> CdxFile::descend(const TagInfo& tag, const KeyEntry& target,
                                            std::shared_ptr<const Node>& leaf) {
  std::vector<Step> path;
  std::uint32_t at = root_of(tag);
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt(path_, "index tree too deep");
    std::shared_ptr<const Node> node = read_node(at, tag);
    const Node& n = *node;
    if (n.leaf) {
      path.push_back({at, -1});
      leaf = std::move(node);
      return path;
    }
    if (n.entries.empty()) corrupt(path_, "empty index page " + std::to_string(at));
    // First child whose greatest key is not below the target (binary search).
    int lo = 0, hi = int(n.entries.size()) - 1;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (n.entries.compare(std::size_t(mid), target) < 0) lo = mid + 1;
      else hi = mid;
    }
    int i = lo;
    path.push_back({at, i});
    at = n.children[std::size_t(i)];
  }
}

const CdxFile::Node* CdxFile::recent_leaf(const TagInfo& tag) {
  if (!has_recent_ || recent_tag_ != tag.header) return nullptr;
  // Written pages and refreshed caches replace their compact leaves, each kept under a stamp
  // of its own: an equal stamp is the page as it is now.
  const CompactLeaf* kept = kept_leaf(recent_at_);
  if (!kept || kept->stamp != recent_stamp_) return nullptr;
  if (!recent_) recent_ = decoded(recent_at_, *kept, tag);
  return recent_.get();
}

void CdxFile::note_leaf(const TagInfo& tag, std::shared_ptr<const Node> leaf) {
  has_recent_ = true;
  recent_step_ = std::size_t(-1);
  recent_at_ = leaf->offset;
  recent_stamp_ = leaf->stamp;
  recent_ = std::move(leaf);
  recent_tag_ = tag.header;
}

void CdxFile::note_leaf(const TagInfo& tag, std::uint32_t offset, std::uint64_t stamp) {
  if (has_recent_ && recent_at_ == offset && recent_stamp_ == stamp && recent_tag_ == tag.header)
    return;  // already the recent one, perhaps decoded
  has_recent_ = true;
  recent_step_ = std::size_t(-1);
  recent_at_ = offset;
  recent_stamp_ = stamp;
  recent_.reset();
  recent_tag_ = tag.header;
}

std::shared_ptr<const CdxFile::Node> CdxFile::start_leaf(const TagInfo& tag, const KeyEntry& target) {
  // The keys of the leaves before a leaf are below its first key, those after it above its
  // last: a target from the first key of the leaf the last search ended in to its last is
  // answered there or, a step from one of its ends, in the leaf beside it.
  if (const Node* recent = recent_leaf(tag); recent && !recent->entries.empty() &&
                                             recent->entries.compare(0, target) <= 0 &&
                                             recent->entries.compare(recent->entries.size() - 1, target) >= 0)
    return recent_;
  std::shared_ptr<const Node> leaf;
  descend(tag, target, leaf);
  return leaf;
}

bool CdxFile::lower_bound(const TagInfo& tag, const KeyEntry& target, bool strict, KeyEntry& out) {
  std::shared_ptr<const Node> leaf = start_leaf(tag, target);
  for (std::uint32_t hops = 0;; ++hops) {
    const std::size_t i = leaf->entries.lower_bound(target, strict);
    if (i != leaf->entries.size()) {
      out = leaf->entries.entry(i);
      note_leaf(tag, std::move(leaf));
      return true;
    }
    if (leaf->right == kNone || leaf->right == 0) return false;
    if (hops > max_pages()) corrupt(path_, "index sibling chain loops");
    leaf = next_leaf(tag, *leaf, true);
  }
}

bool CdxFile::floor(const TagInfo& tag, const KeyEntry& target, bool strict, KeyEntry& out) {
  std::shared_ptr<const Node> leaf = start_leaf(tag, target);
  for (std::uint32_t hops = 0;; ++hops) {
    // Entries before the target (strict) or not after it.
    const std::size_t i = leaf->entries.lower_bound(target, !strict);
    if (i != 0) {
      out = leaf->entries.entry(i - 1);
      note_leaf(tag, std::move(leaf));
      return true;
    }
    if (leaf->left == kNone || leaf->left == 0) return false;
    if (hops > max_pages()) corrupt(path_, "index sibling chain loops");
    leaf = next_leaf(tag, *leaf, false);
  }
}

std::shared_ptr<const CdxFile::Node> CdxFile::next_leaf(const TagInfo& tag, const Node& from,
                                                        bool right) {
  std::shared_ptr<const Node> next = read_node(right ? from.right : from.left, tag);
  if (!next->leaf) corrupt(path_, "index sibling is not a leaf");
  // Each leaf is checked in itself when read; here its keys are checked against the keys of
  // the leaf beside it. A leaf of keys in order but above all that follow (all 0xFF, say)
  // would otherwise end every walk in it, and a walk back from there would start again at the
  // tag's last key.
  if (!from.entries.empty() && !next->entries.empty() &&
      (right ? next->entries.compare(0, from.entries.entry(from.entries.size() - 1)) <= 0
             : next->entries.compare(next->entries.size() - 1, from.entries.entry(0)) >= 0))
    corrupt(path_, "index pages " + std::to_string(from.offset) + " and " +
                       std::to_string(next->offset) + " of tag " + tag.name +
                       " hold keys out of order");
  return next;
}

bool CdxFile::may_read_unlocked() const {
  // A scope already holds the lock; an exclusive file takes none; a transaction's held pages
  // are not on disk.
  return depth_ == 0 && !exclusive_ && !hold_ && !held_lock_ && dirty_.empty() && !cache_.empty();
}

bool CdxFile::unchanged_on_disk() {
  std::uint32_t counter = 0;
  return file_.read_le32(kCdxCounterOffset, counter) && counter == seen_version_;
}

namespace {

// The entry at i into out, in the room its key already has: a walk's steps allocate nothing.
void set_entry(const PackedEntries& entries, std::size_t i, KeyEntry& out) {
  out.key.assign(entries.key(i));
  out.recno = entries.recno(i);
}

}  // namespace

bool CdxFile::step_unlocked(const TagInfo& tag, const KeyEntry& from, bool ascending, KeyEntry& out) {
  if (!may_read_unlocked()) return false;
  const Node* recent = recent_leaf(tag);
  if (!recent || recent->entries.empty()) return false;
  if (!unchanged_on_disk()) return false;
  const PackedEntries& entries = recent->entries;
  // Entries are unique: when from is the entry the last step gave, the answer is beside it.
  const bool at_last_step = recent_step_ < entries.size() && entries.compare(recent_step_, from) == 0;
  std::size_t i;
  if (ascending) {
    if (at_last_step) {
      i = recent_step_ + 1;
    } else {
      if (entries.compare(0, from) > 0) return false;
      i = entries.lower_bound(from, true);
    }
    if (i == entries.size()) return false;
  } else {
    if (at_last_step) {
      i = recent_step_;
    } else {
      if (entries.compare(entries.size() - 1, from) < 0) return false;
      i = entries.lower_bound(from, false);
    }
    if (i == 0) return false;
    --i;
  }
  set_entry(entries, i, out);
  recent_step_ = i;
  return true;
}

bool CdxFile::seek_unlocked(const TagInfo& tag, const KeyEntry& target, KeyEntry& out) {
  if (!may_read_unlocked()) return false;
  const std::vector<std::uint8_t>* head = cache_.find(tag.header);
  if (!head) return false;
  std::uint32_t at = get_le32(head->data());
  // The descent of descend(), over kept pages only; a leaf whose keys all lie before the
  // target has the answer in the leaf beside it, which the scoped search finds.
  for (int depth = 0; depth <= kMaxDepth; ++depth) {
    const KeptPage* kept = nodes_.find(at);
    if (!kept) return false;
    if (!kept->interior) {
      if (!leaf_lower_bound(kept->leaf, tag, target, out) || !unchanged_on_disk()) return false;
      note_leaf(tag, at, kept->leaf.stamp);
      return true;
    }
    const Node& n = *kept->interior;
    n.entries.prefetch_keys();
    if (n.entries.empty() || n.entries.compare(n.entries.size() - 1, target) < 0) return false;
    const std::size_t i = n.entries.lower_bound(target, false);
    at = n.children[i];
  }
  return false;
}

bool CdxFile::first(const TagInfo& tag, KeyEntry& out) {
  return lower_bound(tag, {std::string(std::size_t(tag.key_len), '\0'), 0}, false, out);
}

bool CdxFile::last(const TagInfo& tag, KeyEntry& out) {
  return floor(tag, {std::string(std::size_t(tag.key_len), '\xFF'), 0xFFFFFFFF}, false, out);
}

std::uint32_t CdxFile::count(const TagInfo& tag) {
  std::uint32_t at = root_of(tag);
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) corrupt(path_, "index tree too deep");
    std::shared_ptr<const Node> n = read_node(at, tag);
    if (n->leaf) break;
    if (n->children.empty()) return 0;
    at = n->children[0];
  }
  std::uint32_t total = 0;
  for (std::uint32_t hops = 0; at != kNone && at != 0; ++hops) {
    if (hops > max_pages()) corrupt(path_, "index sibling chain loops");
    const CompactLeaf* kept = kept_leaf(at);
    const std::uint8_t* p = kept ? kept->bytes.data() : page(at);
    total += get_le16(p + 2);
    at = get_le32(p + 8);
  }
  return total;
}

int CdxFile::depth(const TagInfo& tag) {
  std::uint32_t at = root_of(tag);
  for (int depth = 1;; ++depth) {
    if (depth > kMaxDepth) corrupt(path_, "index tree too deep");
    std::shared_ptr<const Node> n = read_node(at, tag);
    if (n->leaf || n->children.empty()) return depth;
    at = n->children[0];
  }
}

void CdxFile::set_sibling(std::uint32_t at, bool right, std::uint32_t value) {
  if (at == kNone || at == 0) return;
  std::uint8_t data[kPage];
  if (const CompactLeaf* kept = kept_leaf(at)) {
    // The page as the compact leaf holds it, its free middle zero.
    const std::uint8_t* p = kept->bytes.data();
    const LeafCodes codes(p);
    const std::size_t codes_end = std::size_t(kLeafHead + codes.count * codes.bytes);
    const std::size_t keys = kept->bytes.size() - codes_end;
    std::memcpy(data, p, codes_end);
    std::memset(data + codes_end, 0, kPage - codes_end - keys);
    std::memcpy(data + kPage - keys, p + codes_end, keys);
  } else {
    std::memcpy(data, page(at), kPage);
  }
  put_le32(data + (right ? 8 : 4), value);
  KeptPage kept;
  const bool was_kept = nodes_.find(at) != nullptr;
  if (was_kept) kept = std::move(*nodes_.find(at));
  std::shared_ptr<const Node> decoded = std::move(kept.interior);
  CompactLeaf& leaf = kept.leaf;
  write_page(at, data);
  if (decoded) {
    Node patched = *decoded;
    (right ? patched.right : patched.left) = value;
    patched.entries.shrink_to_fit();
    patched.children.shrink_to_fit();
    keep_node(std::make_shared<const Node>(std::move(patched)));
  } else if (was_kept) {
    // The head of a compact leaf is its page's: patched the same way, and kept anew.
    put_le32(leaf.bytes.data() + (right ? 8 : 4), value);
    keep_compact(at, std::move(leaf));
  }
}

void CdxFile::keep_node(std::shared_ptr<const Node> node) {
  // Counted by what the decoded page holds: its keys and records, its children.
  std::size_t bytes = sizeof(Node) + kKeptOverhead + node->entries.bytes() +
                      node->children.capacity() * sizeof(std::uint32_t);
  std::uint32_t at = node->offset;
  nodes_.put(at, KeptPage{std::move(node), {}}, bytes);
}

void CdxFile::remember(Node node, const std::uint8_t* data, const TagInfo& tag) {
  if (node.leaf) {
    // Kept compact, and decoded among the leaves decoded last: the next change is often there.
    // The encoder laid the page out from entries in order, so it needs no check: its keys'
    // bytes start where its free space ends.
    const LeafCodes codes(data);
    const int keys_at = kLeafHead + codes.count * codes.bytes + int(get_le16(data + 12));
    node.stamp = keep_leaf(node.offset, data, tag, keys_at).stamp;
    node.entries.shrink_to_fit();
    const std::size_t bytes = sizeof(Node) + kKeptOverhead + node.entries.bytes();
    const std::uint32_t at = node.offset;
    decoded_.put(at, std::make_shared<const Node>(std::move(node)), bytes);
    return;
  }
  // A page changed in place grew its buffers by steps; kept, it holds only what it needs.
  node.entries.shrink_to_fit();
  node.children.shrink_to_fit();
  keep_node(std::make_shared<const Node>(std::move(node)));
}

void CdxFile::update_parent_max(const TagInfo& tag, std::vector<Step>& path, std::size_t level,
                                const KeyEntry& max) {
  while (level > 0) {
    Step& up = path[level - 1];
    Node parent = *read_node(up.page, tag);
    std::size_t i = std::size_t(up.index);
    parent.entries.set(i, max);
    std::uint8_t data[kPage];
    encode_interior(parent.entries, parent.children, parent.root, parent.left, parent.right,
                    tag.key_len, data);
    write_page(up.page, data);
    bool last = i + 1 == parent.entries.size();
    remember(std::move(parent), data, tag);
    if (!last) return;
    --level;
  }
}

void CdxFile::store(const TagInfo& tag, std::vector<Step>& path, std::size_t level, Node& node,
                    bool max_changed) {
  std::uint8_t data[kPage];
  if (encode_node(node.entries, node.children, node.leaf, node.root, node.left, node.right,
                  tag, data)) {
    write_page(node.offset, data);
    if (max_changed && level > 0 && !node.entries.empty())
      update_parent_max(tag, path, level, node.entries.entry(node.entries.size() - 1));
    remember(std::move(node), data, tag);
    return;
  }
  // Split: a new page takes the lower half, the old page keeps the upper half, so the parent's
  // pointer to the old page stays right. A key added past the last of the tag (numbers that
  // grow) leaves the lower page full and starts the upper one with it alone: keys appended in
  // order fill their pages instead of leaving each half empty.
  std::size_t n = node.entries.size();
  const bool appended = max_changed && node.right == kNone;
  std::size_t mid = appended ? n - 1 : n / 2;
  std::uint8_t left_data[kPage], right_data[kPage];
  std::uint32_t fresh = allocate(kPage);
  for (int attempt = 0;; ++attempt) {
    if (attempt > int(n) || mid == 0 || mid >= n) corrupt(path_, "index key too long for a page");
    PackedEntries lower = node.entries.slice(0, mid);
    PackedEntries upper = node.entries.slice(mid, n);
    std::vector<std::uint32_t> lower_children, upper_children;
    if (!node.leaf) {
      lower_children.assign(node.children.begin(), node.children.begin() + long(mid));
      upper_children.assign(node.children.begin() + long(mid), node.children.end());
    }
    bool lower_fits = encode_node(lower, lower_children, node.leaf, false, node.left,
                                  node.offset, tag, left_data);
    bool upper_fits = encode_node(upper, upper_children, node.leaf, false, fresh,
                                  node.right, tag, right_data);
    if (lower_fits && upper_fits) {
      write_page(fresh, left_data);
      write_page(node.offset, right_data);
      set_sibling(node.left, true, fresh);
      KeyEntry lower_max = lower.entry(lower.size() - 1), upper_max = upper.entry(upper.size() - 1);
      if (level == 0) {
        std::uint32_t root = allocate(kPage);
        PackedEntries both(std::size_t(tag.key_len));
        both.push_back(lower_max.key.data(), lower_max.recno);
        both.push_back(upper_max.key.data(), upper_max.recno);
        encode_interior(both, {fresh, node.offset}, true, kNone, kNone, tag.key_len, data);
        write_page(root, data);
        set_root(tag, root);
        return;
      }
      Step& up = path[level - 1];
      Node parent = *read_node(up.page, tag);
      std::size_t i = std::size_t(up.index);
      parent.entries.set(i, upper_max);
      parent.entries.insert(i, lower_max);
      parent.children.insert(parent.children.begin() + long(i), fresh);
      bool parent_max_changed = max_changed && i + 2 == parent.entries.size();
      store(tag, path, level - 1, parent, parent_max_changed);
      return;
    }
    if (!lower_fits) --mid;
    else ++mid;
  }
}

void CdxFile::insert(const TagInfo& tag, const KeyEntry& entry) {
  has_recent_ = false;
  recent_.reset();
  std::shared_ptr<const Node> found;
  std::vector<Step> path = descend(tag, entry, found);
  Node leaf = *found;
  const std::size_t pos = leaf.entries.lower_bound(entry, false);
  bool at_end = pos == leaf.entries.size();
  leaf.entries.insert(pos, entry);
  store(tag, path, path.size() - 1, leaf, at_end);
}

void CdxFile::remove_from_parent(const TagInfo& tag, std::vector<Step>& path, std::size_t level) {
  // The node at path[level] is empty: unlink it and drop its entry from the parent.
  Step& up = path[level - 1];
  Node parent = *read_node(up.page, tag);
  std::size_t i = std::size_t(up.index);
  parent.entries.erase(i);
  parent.children.erase(parent.children.begin() + long(i));
  std::uint8_t data[kPage];
  if (parent.entries.empty()) {
    if (parent.root) {
      encode_leaf(PackedEntries(), true, kNone, kNone, tag.key_len, tag.pad, data);
      write_page(parent.offset, data);
      return;
    }
    set_sibling(parent.left, true, parent.right);
    set_sibling(parent.right, false, parent.left);
    remove_from_parent(tag, path, level - 1);
    return;
  }
  encode_interior(parent.entries, parent.children, parent.root, parent.left, parent.right,
                  tag.key_len, data);
  write_page(parent.offset, data);
  if (i == parent.entries.size() && level - 1 > 0)
    update_parent_max(tag, path, level - 1, parent.entries.entry(parent.entries.size() - 1));
}

bool CdxFile::remove(const TagInfo& tag, const KeyEntry& entry) {
  // A leaf it empties leaves the tree unwritten, its decoded form still cached.
  has_recent_ = false;
  recent_.reset();
  std::shared_ptr<const Node> found;
  std::vector<Step> path = descend(tag, entry, found);
  Node leaf = *found;
  std::size_t pos = 0;
  while (pos < leaf.entries.size() && leaf.entries.compare(pos, entry) != 0) ++pos;
  if (pos == leaf.entries.size()) return false;
  bool was_last = pos + 1 == leaf.entries.size();
  leaf.entries.erase(pos);
  std::size_t level = path.size() - 1;
  if (leaf.entries.empty() && level > 0) {
    set_sibling(leaf.left, true, leaf.right);
    set_sibling(leaf.right, false, leaf.left);
    remove_from_parent(tag, path, level);
  } else {
    store(tag, path, level, leaf, was_last);
  }
  return true;
}

void CdxFile::append_pages(std::uint32_t at, const std::uint8_t* data, std::size_t pages) {
  if (!writable_) fail(xb::EG_READONLY, "ORDWRITE", path_, "Index opened read-only");
  std::uint64_t bytes = std::uint64_t(pages) * kPage;
  if (at + bytes > 0x7FFFFFFFULL) fail(xb::EG_LIMIT, "ORDWRITE", path_, "Index file too large");
  if (hold_) {
    for (std::size_t i = 0; i < pages; ++i) write_page(at + std::uint32_t(i * kPage), data + i * kPage);
    return;
  }
  if (!file_.write_at(at, data, std::size_t(bytes))) fail(xb::EG_WRITE, "ORDWRITE", path_, "Write error");
  changed_ = true;
  if (at + bytes > end_) end_ = at + bytes;
}

namespace {

// A key laid out in a leaf being built: its record, the bytes it shares with the key before and
// its trailing blanks.
struct LeafEntry {
  std::uint32_t recno;
  std::uint8_t dup, trail;
};

// The bytes a and b share from their start, up to limit; eight compared at a time.
std::size_t shared_prefix(const char* a, const char* b, std::size_t limit) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n + 8 <= limit; n += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a + n, 8);
      std::memcpy(&y, b + n, 8);
      if (x != y) return n + std::size_t(__builtin_ctzll(x ^ y) / 8);
    }
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The head and the packed entries of a leaf whose keys' bytes are in place from keys_at.
void pack_leaf(const std::vector<LeafEntry>& entries, const LeafLayout& l, bool root, std::uint32_t left,
               std::uint32_t right, int keys_at, std::uint8_t* out) {
  put_leaf_head(entries.size(), root, left, right, l, out);
  int info = kLeafHead;
  for (const LeafEntry& e : entries) {
    std::uint64_t packed = std::uint64_t(e.recno) | (std::uint64_t(e.dup) << l.record_bits) |
                           (std::uint64_t(e.trail) << (l.record_bits + l.dup_bits));
    for (int b = 0; b < l.bytes; ++b) out[info + b] = std::uint8_t(packed >> (8 * b));
    info += l.bytes;
  }
  put_le16(out + 12, unsigned(keys_at - info));
}

}  // namespace

std::uint32_t CdxFile::build_tree(const TagInfo& tag, KeySource& sorted) {
  std::uint8_t data[kPage];
  KeyRef key;
  if (!sorted.next(key)) {
    std::uint32_t root = allocate(kPage);
    encode_leaf(PackedEntries(), true, kNone, kNone, tag.key_len, tag.pad, data);
    write_page(root, data);
    return root;
  }
  // The pages of a level follow each other from the end of the file, written a batch at a time.
  constexpr std::size_t kBatch = 64;
  std::vector<std::uint8_t> batch(kBatch * kPage);
  auto next_page = [&] { return std::uint32_t((end_ + kPage - 1) / kPage * kPage); };
  const std::size_t key_len = std::size_t(tag.key_len);
  // The greatest entry of each leaf made.
  std::vector<char> max_keys;
  std::vector<std::uint32_t> max_recnos;
  std::vector<std::uint32_t> level_pages;
  std::uint32_t base = next_page();
  // The leaf being filled is laid out in its page as its keys come: the bytes each key does not
  // share with the one before, from the end of the page down; the record and the counts of
  // shared and trailing bytes of each are packed in front of them when the leaf is done, as
  // encode_leaf packs them.
  std::vector<LeafEntry> leaf;
  std::vector<char> previous(key_len);  // the last key placed: the source reuses its bytes
  std::uint8_t* page = batch.data();
  int keys_at = int(kPage);
  std::uint32_t max_recno = 0;
  LeafLayout layout{};
  auto start_leaf = [&] {
    page = batch.data() + (level_pages.size() % kBatch) * kPage;
    std::memset(page, 0, kPage);
    keys_at = int(kPage);
    max_recno = 0;
    layout = layout_for(tag.key_len, 0);
    leaf.clear();
  };
  auto finish_leaf = [&](bool last) {
    std::size_t i = level_pages.size();
    std::uint32_t at = base + std::uint32_t(i * kPage);
    pack_leaf(leaf, layout, last && i == 0, i ? at - kPage : kNone, last ? kNone : at + kPage, keys_at, page);
    if (i % kBatch == kBatch - 1 || last)
      append_pages(base + std::uint32_t(i / kBatch * kBatch * kPage), batch.data(), i % kBatch + 1);
    max_keys.insert(max_keys.end(), previous.begin(), previous.end());
    max_recnos.push_back(leaf.back().recno);
    level_pages.push_back(at);
  };
  // As many keys per leaf as fit, counted as they are laid out.
  start_leaf();
  do {
    const char* k = key.key;
    int trail = 0;
    while (trail < tag.key_len && k[key_len - 1 - std::size_t(trail)] == tag.pad) ++trail;
    int dup = leaf.empty() ? 0 : int(shared_prefix(previous.data(), k, std::size_t(tag.key_len - trail)));
    // The layout holds while the record fits the bits it gives records.
    const bool fits_layout = layout.record_bits >= 32 || key.recno < (std::uint32_t(1) << layout.record_bits);
    LeafLayout l = fits_layout ? layout : layout_for(tag.key_len, key.recno);
    auto fits = [&] {
      return l.bytes <= 8 && kLeafHead + int(leaf.size() + 1) * l.bytes + tag.key_len - dup - trail <= keys_at;
    };
    if (!fits()) {
      if (leaf.empty()) corrupt(path_, "index key too long for a page");
      finish_leaf(false);  // a new leaf starts with this key
      start_leaf();
      dup = 0;
      l = layout_for(tag.key_len, key.recno);
      if (!fits()) corrupt(path_, "index key too long for a page");
    }
    const int fresh = tag.key_len - dup - trail;
    keys_at -= fresh;
    std::memcpy(page + keys_at, k + dup, std::size_t(fresh));
    leaf.push_back({key.recno, std::uint8_t(dup), std::uint8_t(trail)});
    max_recno = std::max(max_recno, key.recno);
    layout = l;
    std::memcpy(previous.data(), k, key_len);
  } while (sorted.next(key));
  finish_leaf(true);
  std::vector<KeyRef> level_max(level_pages.size());
  for (std::size_t i = 0; i < level_max.size(); ++i) level_max[i] = {max_keys.data() + i * key_len, max_recnos[i]};
  int capacity = interior_capacity(tag.key_len);
  while (level_pages.size() > 1) {
    std::size_t parents = (level_pages.size() + std::size_t(capacity) - 1) / std::size_t(capacity);
    base = next_page();
    std::vector<std::uint32_t> up_pages;
    std::vector<KeyRef> up_max;
    for (std::size_t i = 0; i < parents; ++i) {
      std::size_t from = i * level_pages.size() / parents;
      std::size_t to = (i + 1) * level_pages.size() / parents;
      std::uint32_t at = base + std::uint32_t(i * kPage);
      encode_interior(level_max.data() + from, to - from, level_pages.data() + from, parents == 1,
                      i ? at - kPage : kNone, i + 1 < parents ? at + kPage : kNone, tag.key_len,
                      batch.data() + (i % kBatch) * kPage);
      if (i % kBatch == kBatch - 1 || i + 1 == parents)
        append_pages(base + std::uint32_t(i / kBatch * kBatch * kPage), batch.data(), i % kBatch + 1);
      up_pages.push_back(at);
      up_max.push_back(level_max[to - 1]);
    }
    level_pages = std::move(up_pages);
    level_max = std::move(up_max);
  }
  return level_pages[0];
}

TagInfo CdxFile::add_tag(TagInfo tag, KeySource& sorted) {
  if (tag.key_len < 1 || tag.key_len > 240)
    fail(xb::EG_LIMIT, "ORDCREATE", path_, "Invalid key length for tag " + tag.name);
  if (tag.key_expr.size() + tag.for_expr.size() + 2 > kPage)
    fail(xb::EG_LIMIT, "ORDCREATE", path_, "Expression too long for tag " + tag.name);
  TagInfo dir = directory();
  std::string dir_key = tag.name;
  dir_key.resize(10, ' ');
  for (const TagInfo& old : tags())
    if (old.name == tag.name) remove(dir, {dir_key, old.header});
  tag.header = allocate(2 * kPage);
  std::uint8_t head[kPage] = {};
  put_le16(head + 12, unsigned(tag.key_len));
  head[14] = std::uint8_t(0x60 | (tag.unique ? 0x01 : 0) | (tag.for_expr.empty() ? 0 : 0x08));
  head[15] = 1;
  put_le16(head + 502, tag.descending ? 1 : 0);
  put_le16(head + 504, unsigned(tag.key_expr.size() + 1));
  put_le16(head + 506, unsigned(tag.for_expr.size() + 1));
  put_le16(head + 510, unsigned(tag.key_expr.size() + 1));
  write_page(tag.header, head);
  std::uint8_t pool[kPage] = {};
  std::memcpy(pool, tag.key_expr.data(), tag.key_expr.size());
  std::memcpy(pool + tag.key_expr.size() + 1, tag.for_expr.data(), tag.for_expr.size());
  write_page(tag.header + kPage, pool);
  set_root(tag, build_tree(tag, sorted));
  insert(dir, {dir_key, tag.header});
  return tag;
}

}  // namespace dbf
