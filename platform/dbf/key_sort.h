#pragma once
// The keys of a tag being built, sorted by key and record within a bound of memory: what passes
// the bound is sorted and written to a scratch file as a run, and the runs are merged as the keys
// are read back. Private to the engine.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dbf/keys.h"
#include "platform/dbf/os.h"

namespace dbf {

// Keys in order of key and record, one at a time.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key; its bytes stay valid until the next call. False after the last.
  virtual bool next(KeyRef& out) = 0;
};

// Keys already sorted, kept by the caller.
class SortedKeys : public KeySource {
 public:
  explicit SortedKeys(std::span<const KeyRef> keys) : keys_(keys) {}
  bool next(KeyRef& out) override {
    if (at_ == keys_.size()) return false;
    out = keys_[at_++];
    return true;
  }

 private:
  std::span<const KeyRef> keys_;
  std::size_t at_ = 0;
};

class KeySorter : public KeySource {
 public:
  // bound: bytes of keys held in memory; scratch: the file the runs go to, made only when the
  // keys pass the bound and removed with the sorter. A unique tag keeps the first record of
  // each key.
  KeySorter(int key_len, bool unique, std::string scratch, std::size_t bound);
  ~KeySorter() override;
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Adds a key of key_len bytes; throws EG_WRITE when a run cannot be written.
  void add(const char* key, std::uint32_t recno);
  // The keys in order; the first call ends the adding.
  bool next(KeyRef& out) override;
  // Runs written so far to the scratch file.
  std::size_t runs() const { return runs_.size(); }
  // What a held key costs in memory: its bytes and its place in the order.
  static std::size_t held_bytes(int key_len) { return std::size_t(key_len) + sizeof(Held); }

 private:
  // The bytes of a set of keys that can tell two of them apart: a byte that is the same in
  // every key of the set orders none of them, so the first eight bytes that differ, read as one
  // integer, order most pairs; keys that agree on them compare on from `tail`.
  class Columns {
   public:
    Columns() = default;
    // differs: for each byte of the key, nonzero where some keys of the set differ.
    Columns(const std::uint8_t* differs, std::size_t key_len);
    std::uint64_t prefix(const char* key) const;
    // The prefix alone orders the keys (with their records): no byte after it differs.
    bool whole() const { return tail_ == key_len_; }
    // Below zero when key a (with its prefix and record) comes before key b.
    int compare(std::uint64_t pa, const char* a, std::uint32_t ra, std::uint64_t pb, const char* b,
                std::uint32_t rb) const;

   private:
    std::size_t key_len_ = 0;
    std::size_t tail_ = 0;       // the bytes after the eighth that differs; key_len_ when none
    std::size_t count_ = 0;      // bytes read into the prefix
    std::size_t run_from_ = 0;   // the prefix's bytes follow each other from here (count_ == 8)
    bool run_ = false;
    std::uint8_t at_[8] = {};
  };

  struct Run;
  struct Head;
  // A held key in the order: its prefix, where its bytes are, its record.
  struct Held {
    std::uint64_t prefix;
    std::uint32_t index;
    std::uint32_t recno;
  };
  void sort_held();
  void write_run();
  void start_merge();
  void refill(Run& r);
  void advance(std::size_t run);
  bool beats(std::size_t a, std::size_t b) const;
  bool next_merged(KeyRef& out);

  std::size_t key_len_;
  bool unique_;
  std::string scratch_path_;
  std::size_t bound_;
  os::File scratch_;
  std::uint64_t scratch_end_ = 0;
  std::vector<char> held_;             // bytes of the keys not yet in a run
  std::vector<Held> order_;            // their order once sorted
  std::size_t count_ = 0;              // keys held
  std::size_t room_ = 0;               // keys held at most
  Columns columns_;                    // of the held keys once sorted, of all the runs when merging
  std::vector<std::uint8_t> held_differs_;  // bytes where the held keys differ from the first
  std::vector<std::uint8_t> differs_;  // bytes where the runs' keys differ from the first run's first
  std::string first_;                  // the first run's first key
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<Head> heads_;            // merge: each run's key
  std::vector<std::size_t> tree_;      // merge: tree_[0] the run whose key is least, above it losers
  std::size_t pending_ = 0;            // merge: the run whose key was handed out last, to move on
  bool handed_ = false;
  std::size_t per_run_ = 0;            // merge: bytes read into a run's buffer at a time
  bool reading_ = false;
  std::size_t at_ = 0;                 // next held key in order (no runs)
  std::string last_;                   // unique: the key handed out last
  bool any_ = false;
};

// The bound of memory of the keys of one rebuild, shared by its tags (the tests lower it to make
// runs of a few keys). Returns the bound it replaced.
std::size_t set_sort_bound(std::size_t bytes);
std::size_t sort_bound();
// A bound that holds while the scope lives; the one before comes back after.
class SortBoundScope {
 public:
  explicit SortBoundScope(std::size_t bytes) : previous_(set_sort_bound(bytes)) {}
  ~SortBoundScope() { set_sort_bound(previous_); }
  SortBoundScope(const SortBoundScope&) = delete;
  SortBoundScope& operator=(const SortBoundScope&) = delete;

 private:
  std::size_t previous_;
};

}  // namespace dbf
