#include "platform/dbf/key_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/dbf/failure.h"

namespace dbf {

namespace {

std::size_t g_sort_bound = std::size_t(1) << 19;

// Slots written to a run a buffer at a time, and read back the same way at least.
constexpr std::size_t kIoBytes = std::size_t(1) << 16;
constexpr std::size_t kLeastReadBytes = std::size_t(1) << 12;
constexpr std::size_t kNoRun = ~std::size_t(0);

// Marks in differs the bytes where the n keys (key_len bytes each, one after the other) differ
// from first.
void mark_differences(const char* first, const char* keys, std::size_t n, std::size_t key_len,
                      std::uint8_t* differs) {
  for (std::size_t i = 0; i < n; ++i, keys += key_len)
    for (std::size_t j = 0; j < key_len; ++j) differs[j] |= std::uint8_t(keys[j] ^ first[j]);
}

// Sorts items (with a prefix and a record) by prefix and then record, a byte at a time from the
// least (each pass keeps the order of the one before), passing over the bytes that are the same
// in every item.
template <class Item>
void sort_by_prefix_and_record(std::vector<Item>& items) {
  const std::size_t n = items.size();
  constexpr int kDigits = 12;  // the record's four bytes, then the prefix's eight
  auto digit = [](const Item& h, int d) -> unsigned {
    return d < 4 ? unsigned(h.recno >> (8 * d)) & 255u : unsigned(h.prefix >> (8 * (d - 4))) & 255u;
  };
  std::vector<std::array<std::uint32_t, 256>> count(kDigits);
  for (const Item& h : items)
    for (int d = 0; d < kDigits; ++d) ++count[std::size_t(d)][digit(h, d)];
  std::vector<Item> other(n);
  Item* from = items.data();
  Item* to = other.data();
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::uint32_t, 256>& c = count[std::size_t(d)];
    if (c[digit(from[0], d)] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& x : c) sum += std::exchange(x, sum);
    for (std::size_t i = 0; i < n; ++i) to[c[digit(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != items.data()) std::copy(from, from + n, items.data());
}

}  // namespace

std::size_t set_sort_bound(std::size_t bytes) { return std::exchange(g_sort_bound, bytes); }
std::size_t sort_bound() { return g_sort_bound; }

KeySorter::Columns::Columns(const std::uint8_t* differs, std::size_t key_len)
    : key_len_(key_len), tail_(key_len) {
  for (std::size_t j = 0; j < key_len; ++j) {
    if (!differs[j]) continue;
    if (count_ == 8) {
      tail_ = std::size_t(at_[7]) + 1;
      break;
    }
    at_[count_++] = std::uint8_t(j);
  }
  // Eight bytes in a row (a number's key, or a text key that differs all along) are read at once.
  run_ = count_ == 8 && at_[7] - at_[0] == 7;
  run_from_ = at_[0];
}

std::uint64_t KeySorter::Columns::prefix(const char* key) const {
  if (run_) {
    std::uint64_t v;
    std::memcpy(&v, key + run_from_, 8);
    return __builtin_bswap64(v);
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < count_; ++i) v = (v << 8) | std::uint8_t(key[at_[i]]);
  return count_ ? v << (8 * (8 - count_)) : 0;
}

int KeySorter::Columns::compare(std::uint64_t pa, const char* a, std::uint32_t ra, std::uint64_t pb,
                                const char* b, std::uint32_t rb) const {
  if (pa != pb) return pa < pb ? -1 : 1;
  if (tail_ < key_len_) {
    const int c = compare_key_bytes(a + tail_, b + tail_, key_len_ - tail_);
    if (c) return c;
  }
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// A run in the scratch file, read a buffer at a time. A slot holds only the bytes in which the
// run's keys differ (the spans of them) and the record; the bytes they share are kept once, in
// the key the slots are read into.
struct KeySorter::Run {
  std::uint64_t next = 0;      // offset of the first slot not yet read
  std::uint64_t left = 0;      // slots not yet read
  std::vector<char> buffer;
  std::size_t at = 0, filled = 0;  // slot read next in the buffer, slots in it
  std::size_t slot = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> spans;  // where and how many bytes
  std::string key;             // the key read last
};

// A run's key in the merge, kept apart from the runs so that the tree plays on one array.
struct KeySorter::Head {
  std::uint64_t prefix = 0;
  const char* key = nullptr;  // none once the run's keys are all handed out
  std::uint32_t recno = 0;
};

KeySorter::KeySorter(int key_len, bool unique, std::string scratch, std::size_t bound)
    : key_len_(std::size_t(key_len)),
      unique_(unique),
      scratch_path_(std::move(scratch)),
      bound_(std::max(bound, 2 * held_bytes(key_len))) {}

KeySorter::~KeySorter() {
  if (scratch_.is_open()) {
    scratch_.close();
    os::remove_file(scratch_path_);
  }
}

void KeySorter::add(const char* key, std::uint32_t recno) {
  // The room is taken once, not grown.
  if (room_ == 0) {
    room_ = bound_ / held_bytes(int(key_len_));
    held_.resize(room_ * key_len_);
    order_.resize(room_);
  }
  if (count_ == room_) write_run();
  std::memcpy(held_.data() + count_ * key_len_, key, key_len_);
  order_[count_] = {0, std::uint32_t(count_), recno};
  ++count_;
}

void KeySorter::sort_held() {
  order_.resize(count_);
  if (count_ == 0) return;
  const char* base = held_.data();
  held_differs_.assign(key_len_, 0);
  mark_differences(base, base, count_, key_len_, held_differs_.data());
  const Columns columns(held_differs_.data(), key_len_);
  for (Held& h : order_) h.prefix = columns.prefix(base + std::size_t(h.index) * key_len_);
  // Keys told apart by their prefix alone are sorted by its bytes, without comparisons.
  if (columns.whole()) {
    sort_by_prefix_and_record(order_);
  } else {
    std::sort(order_.begin(), order_.end(), [&](const Held& a, const Held& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      return columns.compare(a.prefix, base + std::size_t(a.index) * key_len_, a.recno, b.prefix,
                             base + std::size_t(b.index) * key_len_, b.recno) < 0;
    });
  }
  columns_ = columns;
}

void KeySorter::write_run() {
  if (count_ == 0) return;
  sort_held();
  if (!scratch_.is_open()) {
    if (int err = scratch_.create(scratch_path_))
      fail(xb::EG_CREATE, "ORDCREATE", scratch_path_, "Cannot create sort file (" + os::error_text(err) + ")", err);
  }
  // What sets this run's keys apart joins what sets the runs apart.
  const char* base = held_.data();
  if (runs_.empty()) {
    first_.assign(base, key_len_);
    differs_.assign(key_len_, 0);
  }
  for (std::size_t j = 0; j < key_len_; ++j)
    differs_[j] |= std::uint8_t(held_differs_[j] | std::uint8_t(base[j] ^ first_[j]));
  auto run = std::make_unique<Run>();
  run->next = scratch_end_;
  run->left = order_.size();
  run->key.assign(base, key_len_);
  run->slot = 4;
  for (std::size_t j = 0; j < key_len_; ++j) {
    if (!held_differs_[j]) continue;
    if (!run->spans.empty() && run->spans.back().first + run->spans.back().second == j)
      ++run->spans.back().second;
    else
      run->spans.push_back({std::uint8_t(j), std::uint8_t(1)});
    ++run->slot;
  }
  const std::size_t slot = run->slot;
  std::vector<char> out(kIoBytes / slot * slot + slot);
  std::size_t used = 0;
  auto write_out = [&] {
    if (!scratch_.write_at(scratch_end_, out.data(), used))
      fail(xb::EG_WRITE, "ORDCREATE", scratch_path_, "Write error");
    scratch_end_ += used;
    used = 0;
  };
  for (const Held& h : order_) {
    char* s = out.data() + used;
    const char* key = base + std::size_t(h.index) * key_len_;
    for (const auto& [at, n] : run->spans) {
      std::memcpy(s, key + at, n);
      s += n;
    }
    std::memcpy(s, &h.recno, 4);
    used += slot;
    if (used + slot > out.size()) write_out();
  }
  if (used) write_out();
  runs_.push_back(std::move(run));
  count_ = 0;
  order_.resize(room_);
}

void KeySorter::refill(Run& r) {
  std::size_t slots = std::size_t(std::min<std::uint64_t>(r.left, std::max<std::size_t>(1, per_run_ / r.slot)));
  r.buffer.resize(slots * r.slot);
  if (scratch_.read_at(r.next, r.buffer.data(), r.buffer.size()) != r.buffer.size())
    fail(xb::EG_READ, "ORDCREATE", scratch_path_, "Read error");
  r.next += r.buffer.size();
  r.left -= slots;
  r.at = 0;
  r.filled = slots;
}

// The run's key moves on to its next slot, or the run is done.
void KeySorter::advance(std::size_t run) {
  Run& r = *runs_[run];
  Head& h = heads_[run];
  if (r.at == r.filled && r.left) refill(r);
  if (r.at == r.filled) {
    h.key = nullptr;
    std::vector<char>().swap(r.buffer);
    return;
  }
  const char* s = r.buffer.data() + r.at * r.slot;
  for (const auto& [at, n] : r.spans) {
    std::memcpy(r.key.data() + at, s, n);
    s += n;
  }
  std::memcpy(&h.recno, s, 4);
  h.key = r.key.data();
  h.prefix = columns_.prefix(h.key);
  ++r.at;
}

bool KeySorter::beats(std::size_t a, std::size_t b) const {
  const Head& x = heads_[a];
  const Head& y = heads_[b];
  if (!x.key || !y.key) return x.key != nullptr;
  return columns_.compare(x.prefix, x.key, x.recno, y.prefix, y.key, y.recno) < 0;
}

void KeySorter::start_merge() {
  // The last keys join the runs, and the bound is shared by the runs' buffers.
  write_run();
  std::vector<char>().swap(held_);
  std::vector<Held>().swap(order_);
  room_ = count_ = 0;
  columns_ = Columns(differs_.data(), key_len_);
  per_run_ = std::max(kLeastReadBytes, bound_ / runs_.size());
  heads_.assign(runs_.size(), Head());
  for (std::size_t i = 0; i < runs_.size(); ++i) advance(i);
  // A tree of losers: each inner node holds the run that lost there, tree_[0] the winner. The
  // runs are the leaves k..2k-1 of nodes 1..k-1; a run's first key waits at the first node free
  // on its way up, the second to come plays it.
  const std::size_t k = runs_.size();
  tree_.assign(k, kNoRun);
  for (std::size_t i = k; i-- > 0;) {
    std::size_t winner = i;
    std::size_t node = (i + k) / 2;
    for (; node > 0; node /= 2) {
      if (tree_[node] == kNoRun) {
        tree_[node] = winner;
        break;
      }
      if (beats(tree_[node], winner)) std::swap(tree_[node], winner);
    }
    if (node == 0) tree_[0] = winner;
  }
}

bool KeySorter::next_merged(KeyRef& out) {
  if (handed_) {
    // The key handed out last stays valid until now: its run moves on and plays up the tree.
    advance(pending_);
    const std::size_t k = runs_.size();
    std::size_t winner = pending_;
    for (std::size_t node = (pending_ + k) / 2; node > 0; node /= 2)
      if (beats(tree_[node], winner)) std::swap(tree_[node], winner);
    tree_[0] = winner;
  }
  const Head& h = heads_[tree_[0]];
  if (!h.key) return false;
  out = {h.key, h.recno};
  pending_ = tree_[0];
  handed_ = true;
  return true;
}

bool KeySorter::next(KeyRef& out) {
  if (!reading_) {
    reading_ = true;
    if (runs_.empty()) sort_held();
    else start_merge();
  }
  for (;;) {
    KeyRef k;
    if (runs_.empty()) {
      if (at_ == order_.size()) return false;
      const Held& h = order_[at_++];
      k = {held_.data() + std::size_t(h.index) * key_len_, h.recno};
    } else if (!next_merged(k)) {
      return false;
    }
    // Of equal keys the first, with the least record, stays.
    if (unique_) {
      if (any_ && std::memcmp(last_.data(), k.key, key_len_) == 0) continue;
      last_.assign(k.key, key_len_);
    }
    any_ = true;
    out = k;
    return true;
  }
}

}  // namespace dbf
