#include "platform/dbf/key_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dbf/failure.h"

namespace dbf {

namespace {

std::size_t g_sort_bound = std::size_t(1) << 19;

// Slots written to a run a buffer at a time, and read back the same way at least.
constexpr std::size_t kIoBytes = std::size_t(1) << 16;
constexpr std::size_t kLeastReadBytes = std::size_t(1) << 12;

std::uint32_t recno_of(const char* slot, std::size_t key_len) {
  std::uint32_t r;
  std::memcpy(&r, slot + key_len, 4);
  return r;
}

}  // namespace

std::size_t set_sort_bound(std::size_t bytes) { return std::exchange(g_sort_bound, bytes); }
std::size_t sort_bound() { return g_sort_bound; }

// A run in the scratch file, read a buffer at a time.
struct KeySorter::Run {
  std::uint64_t next = 0;      // offset of the first slot not yet read
  std::uint64_t left = 0;      // slots not yet read
  std::vector<char> buffer;
  std::size_t at = 0, filled = 0;  // slot read next in the buffer, slots in it
};

KeySorter::KeySorter(int key_len, bool unique, std::string scratch, std::size_t bound)
    : key_len_(std::size_t(key_len)),
      slot_(std::size_t(key_len) + 4),
      unique_(unique),
      scratch_path_(std::move(scratch)),
      bound_(std::max(bound, 2 * (std::size_t(key_len) + 8))) {}

KeySorter::~KeySorter() {
  if (scratch_.is_open()) {
    scratch_.close();
    os::remove_file(scratch_path_);
  }
}

bool KeySorter::less(const char* a, const char* b) const {
  const int c = compare_key_bytes(a, b, key_len_);
  return c ? c < 0 : recno_of(a, key_len_) < recno_of(b, key_len_);
}

void KeySorter::add(const char* key, std::uint32_t recno) {
  // A held key costs its slot and its place in the order; the room is taken once, not grown.
  const std::size_t room = bound_ / (slot_ + 4);
  if (held_.size() / slot_ + 1 > room) write_run();
  if (held_.capacity() == 0) {
    held_.reserve(room * slot_);
    order_.reserve(room);
  }
  held_.insert(held_.end(), key, key + key_len_);
  char r[4];
  std::memcpy(r, &recno, 4);
  held_.insert(held_.end(), r, r + 4);
}

void KeySorter::sort_held() {
  order_.resize(held_.size() / slot_);
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = std::uint32_t(i);
  const char* base = held_.data();
  std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return less(base + std::size_t(a) * slot_, base + std::size_t(b) * slot_);
  });
}

void KeySorter::write_run() {
  if (held_.empty()) return;
  sort_held();
  if (!scratch_.is_open()) {
    if (int err = scratch_.create(scratch_path_))
      fail(xb::EG_CREATE, "ORDCREATE", scratch_path_, "Cannot create sort file (" + os::error_text(err) + ")", err);
  }
  auto run = std::make_unique<Run>();
  run->next = scratch_end_;
  run->left = order_.size();
  std::vector<char> out;
  out.reserve(kIoBytes + slot_);
  auto write_out = [&] {
    if (!scratch_.write_at(scratch_end_, out.data(), out.size()))
      fail(xb::EG_WRITE, "ORDCREATE", scratch_path_, "Write error");
    scratch_end_ += out.size();
    out.clear();
  };
  for (std::uint32_t i : order_) {
    const char* s = held_.data() + std::size_t(i) * slot_;
    out.insert(out.end(), s, s + slot_);
    if (out.size() >= kIoBytes) write_out();
  }
  if (!out.empty()) write_out();
  runs_.push_back(std::move(run));
  held_.clear();
  order_.clear();
}

void KeySorter::refill(Run& r) {
  std::size_t slots = std::size_t(std::min<std::uint64_t>(r.left, per_run_ / slot_));
  r.buffer.resize(slots * slot_);
  if (scratch_.read_at(r.next, r.buffer.data(), r.buffer.size()) != r.buffer.size())
    fail(xb::EG_READ, "ORDCREATE", scratch_path_, "Read error");
  r.next += r.buffer.size();
  r.left -= slots;
  r.at = 0;
  r.filled = slots;
}

bool KeySorter::later(std::size_t a, std::size_t b) const {
  return less(runs_[b]->buffer.data() + runs_[b]->at * slot_, runs_[a]->buffer.data() + runs_[a]->at * slot_);
}

void KeySorter::start_merge() {
  // The last keys join the runs, and the bound is shared by the runs' buffers.
  write_run();
  std::vector<char>().swap(held_);
  std::vector<std::uint32_t>().swap(order_);
  per_run_ = std::max(kLeastReadBytes, bound_ / runs_.size());
  per_run_ = std::max<std::size_t>(1, per_run_ / slot_) * slot_;
  heap_.clear();
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    refill(*runs_[i]);
    if (runs_[i]->filled) heap_.push_back(i);
  }
  std::make_heap(heap_.begin(), heap_.end(), [this](std::size_t a, std::size_t b) { return later(a, b); });
}

bool KeySorter::next_merged(KeyRef& out) {
  if (heap_.empty()) return false;
  auto order = [this](std::size_t a, std::size_t b) { return later(a, b); };
  std::pop_heap(heap_.begin(), heap_.end(), order);
  Run& r = *runs_[heap_.back()];
  // Copied out: the run's buffer is filled again below.
  current_.assign(r.buffer.data() + r.at * slot_, slot_);
  out = {current_.data(), recno_of(current_.data(), key_len_)};
  if (++r.at == r.filled && r.left) refill(r);
  if (r.at == r.filled) {
    std::vector<char>().swap(r.buffer);
    heap_.pop_back();
  } else {
    std::push_heap(heap_.begin(), heap_.end(), order);
  }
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
      const char* s = held_.data() + std::size_t(order_[at_++]) * slot_;
      k = {s, recno_of(s, key_len_)};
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
