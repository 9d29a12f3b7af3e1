#pragma once
// Values by page offset within a bound of bytes: the one used longest ago goes first. The
// values sit in blocks that never move (a value stays where it was put until it goes, whatever
// else is put), found through a flat table of offsets: a lookup reads a slot of the table and
// the value's entry, not a chain of nodes, which is what keeps a search through a large index's
// kept pages from waiting on memory at every level.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace dbf {

template <class Value>
class BoundedCache {
 public:
  explicit BoundedCache(std::size_t bound) : bound_(bound) {}
  BoundedCache(const BoundedCache&) = delete;
  BoundedCache& operator=(const BoundedCache&) = delete;

  // The value, now the one used last; null when it is not kept.
  Value* find(std::uint32_t offset) {
    if (count_ == 0) return nullptr;
    const std::uint32_t e = slots_[slot_of(offset)].entry;
    if (e == kNil) return nullptr;
    make_newest(e);
    return &entry(e).value;
  }
  // Keeps value (bytes: what it holds) in place of the one kept for offset, and lets the
  // oldest go while the bound is passed; the value as kept.
  Value& put(std::uint32_t offset, Value value, std::size_t bytes) {
    erase(offset);
    if (2 * (count_ + 1) > slots_.size()) grow();
    const std::uint32_t e = take_entry();
    Entry& n = entry(e);
    n.value = std::move(value);
    n.offset = offset;
    n.bytes = std::uint32_t(bytes);
    link_newest(e);
    slots_[slot_of(offset)] = {offset, e};
    ++count_;
    bytes_ += bytes;
    // The newest is never the oldest while two are kept: what was just put stays.
    while (bytes_ > bound_ && count_ > 1) erase(entry(oldest_).offset);
    return n.value;
  }
  void erase(std::uint32_t offset) {
    if (count_ == 0) return;
    std::size_t hole = slot_of(offset);
    const std::uint32_t e = slots_[hole].entry;
    if (e == kNil) return;
    // Linear probing without tombstones: each later slot of the run moves into the hole when
    // its home lies at or before the hole, so every offset stays reachable from its home.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j].entry != kNil; j = (j + 1) & mask) {
      if (((j - home(slots_[j].offset)) & mask) >= ((j - hole) & mask)) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole].entry = kNil;
    unlink(e);
    Entry& n = entry(e);
    bytes_ -= n.bytes;
    n.value = Value();
    n.older = free_;
    free_ = e;
    --count_;
  }
  // Lets every value go; the table keeps its size for what comes next.
  void clear() {
    for (Slot& s : slots_) s.entry = kNil;
    blocks_.clear();
    handed_ = 0;
    free_ = newest_ = oldest_ = kNil;
    count_ = 0;
    bytes_ = 0;
  }
  bool empty() const { return count_ == 0; }

 private:
  static constexpr std::uint32_t kNil = 0xFFFFFFFF;
  static constexpr std::uint32_t kBlockShift = 5;  // entries per block: 32
  struct Entry {
    Value value{};
    std::uint32_t offset = 0;
    // Towards the one used last and towards the one used longest ago; older also links the
    // entries let go, to be used again.
    std::uint32_t newer = kNil, older = kNil;
    std::uint32_t bytes = 0;
  };
  struct Slot {
    std::uint32_t offset;
    std::uint32_t entry;  // kNil: empty
  };

  Entry& entry(std::uint32_t e) { return blocks_[e >> kBlockShift][e & ((1u << kBlockShift) - 1)]; }
  // Page offsets are multiples of the page: a multiplicative hash spreads them over the table.
  std::size_t home(std::uint32_t offset) const { return std::size_t(std::uint32_t(offset * 0x9E3779B1u) >> shift_); }
  // The slot that holds offset, or the empty one where it would go.
  std::size_t slot_of(std::uint32_t offset) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(offset);
    while (slots_[i].entry != kNil && slots_[i].offset != offset) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 16 : 2 * old.size();
    slots_.assign(size, Slot{0, kNil});
    shift_ = 32 - std::countr_zero(size);
    for (const Slot& s : old)
      if (s.entry != kNil) slots_[slot_of(s.offset)] = s;
  }
  std::uint32_t take_entry() {
    if (free_ != kNil) {
      const std::uint32_t e = free_;
      free_ = entry(e).older;
      return e;
    }
    if ((handed_ >> kBlockShift) == blocks_.size())
      blocks_.push_back(std::make_unique<Entry[]>(std::size_t(1) << kBlockShift));
    return handed_++;
  }
  void unlink(std::uint32_t e) {
    Entry& n = entry(e);
    if (n.newer != kNil) entry(n.newer).older = n.older;
    else newest_ = n.older;
    if (n.older != kNil) entry(n.older).newer = n.newer;
    else oldest_ = n.newer;
  }
  void link_newest(std::uint32_t e) {
    Entry& n = entry(e);
    n.newer = kNil;
    n.older = newest_;
    if (newest_ != kNil) entry(newest_).newer = e;
    else oldest_ = e;
    newest_ = e;
  }
  void make_newest(std::uint32_t e) {
    if (e == newest_) return;
    unlink(e);
    link_newest(e);
  }

  std::size_t bound_;
  std::size_t bytes_ = 0;
  std::uint32_t count_ = 0;
  std::vector<Slot> slots_;  // a power of two, at most half full
  int shift_ = 32;
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  std::uint32_t handed_ = 0;  // entries of the blocks ever handed out
  std::uint32_t free_ = kNil, newest_ = kNil, oldest_ = kNil;
};

}  // namespace dbf
