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

 private:
  struct Run;
  void sort_held();
  void write_run();
  void start_merge();
  void refill(Run& r);
  bool next_merged(KeyRef& out);
  bool less(const char* a, const char* b) const;
  // Heap order of the runs by their current slots.
  bool later(std::size_t a, std::size_t b) const;

  std::size_t key_len_;
  std::size_t slot_;  // a key and its record
  bool unique_;
  std::string scratch_path_;
  std::size_t bound_;
  os::File scratch_;
  std::uint64_t scratch_end_ = 0;
  std::vector<char> held_;             // slots not yet in a run
  std::vector<std::uint32_t> order_;   // their order once sorted
  std::vector<std::unique_ptr<Run>> runs_;
  std::vector<std::size_t> heap_;      // merge: runs by their current slot, least first
  std::size_t per_run_ = 0;            // merge: bytes read into a run's buffer at a time
  bool reading_ = false;
  std::size_t at_ = 0;                 // next held slot in order (no runs)
  std::string current_;                // merge: the slot handed out last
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
