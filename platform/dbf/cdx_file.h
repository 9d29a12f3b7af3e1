#pragma once
// The compound index (CDX): a directory of tags, each a B+ tree of 512-byte pages over
// fixed-length byte keys with record numbers; leaf pages hold compressed keys. Private to the
// engine: the rest of the program uses workarea.h.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbf/bounded_cache.h"
#include "platform/dbf/key_sort.h"
#include "platform/dbf/keys.h"
#include "platform/dbf/os.h"

namespace dbf {

class CdxFile {
 public:
  CdxFile();
  ~CdxFile();
  // Opens and checks the file header; throws EG_OPEN or EG_CORRUPTION.
  void open(const std::string& path, bool writable, bool exclusive);
  // Writes a new compound index without tags; throws EG_CREATE.
  static void create(const std::string& path);
  void close();
  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return path_; }

  // Protects a sequence of reads (shared) or changes (exclusive) against other processes; the
  // pages read are trusted only within it. Nested calls count.
  bool begin(bool write);
  void end();
  // Asked when the lock of a scope was granted after a refusal, or for changes when another
  // program changed the index since this one last read it: a commit that died while writing the
  // index is rolled back before its pages are used. False: the scope is refused.
  using LockCheck = bool (*)(void* owner);
  void set_lock_check(LockCheck check, void* owner) {
    check_ = check;
    check_owner_ = owner;
  }

  // The tags in the order they were made (their headers' order in the file); their pad is ' '
  // until the caller knows the key type.
  std::vector<TagInfo> tags();
  // Adds a tag built from entries sorted by key and record (a tag of the same name goes).
  TagInfo add_tag(TagInfo tag, KeySource& sorted);
  TagInfo add_tag(TagInfo tag, std::span<const KeyRef> sorted) {
    SortedKeys keys(sorted);
    return add_tag(std::move(tag), keys);
  }

  // Smallest entry after target (strict) or at/after it; false when none.
  bool lower_bound(const TagInfo& tag, const KeyEntry& target, bool strict, KeyEntry& out);
  // Greatest entry before target (strict) or at/before it; false when none.
  bool floor(const TagInfo& tag, const KeyEntry& target, bool strict, KeyEntry& out);
  bool first(const TagInfo& tag, KeyEntry& out);
  bool last(const TagInfo& tag, KeyEntry& out);
  // The entry after from (ascending) or before it, outside any scope and without the lock:
  // only from the leaf the last search ended in, and only while the file's change counter is
  // the one its pages were read under. Writers lock, change, count; a reader that sees the
  // old count reads the index as it was before them. False: take the scope and search.
  bool step_unlocked(const TagInfo& tag, const KeyEntry& from, bool ascending, KeyEntry& out);
  // The first entry at or after target, outside any scope and without the lock, on the same
  // terms: only when every page from the tag's root to the leaf that holds the answer is kept
  // decoded, and only while the change counter is the one they were read under. The pages kept
  // then are the index as the last finished change left it (a writer counts every change
  // before it lets the lock go, and a reader keeps only pages read under the lock), so the
  // answer is the one a search under the lock would have given just before the writer that
  // may be under way now. False: take the scope and search.
  bool seek_unlocked(const TagInfo& tag, const KeyEntry& target, KeyEntry& out);
  // Inside a transaction the pages written stay in memory (and serve this program's reads) until
  // write_held(); the exclusive lock taken for the first write is kept until then, so that the
  // pages' before-images stay valid for the journal.
  void hold_writes(bool on);
  bool has_held_pages() const { return !dirty_.empty(); }
  struct PageImage {
    std::uint32_t offset;
    std::vector<std::uint8_t> bytes;
  };
  struct HeldBefore {
    std::uint64_t size = 0;       // of the file before the held pages
    std::uint32_t counter = 0;    // change counter on disk before them
    std::vector<PageImage> pages;  // before-images of the held pages inside that size
  };
  HeldBefore held_before_images() const;
  // The held pages as write_held will write them (the header's change counter aside).
  std::vector<PageImage> held_pages() const;
  // Writes the held pages: first the change counter, one up (other engines' readers see a
  // change under way), then the pages. The kept lock stays until release_held: the commit's
  // journal still covers the pages.
  void write_held();
  // Drops the held pages and releases the kept lock.
  void discard_held();
  // Ends a transaction's hold: the kept lock goes.
  void release_held();
  // Raw access for recovery, under the caller's lock.
  os::File& raw() { return file_; }
  // Recovery wrote pages behind the cache: the change counter moves on (every program's readers
  // drop what they cached) and this program's cache goes.
  void changed_behind();
  // Forgets every cached page (the file was changed behind the cache).
  void drop_cache();

  // Number of keys of the tag.
  std::uint32_t count(const TagInfo& tag);
  // Pages from the tag's root to a leaf, both counted.
  int depth(const TagInfo& tag);
  void insert(const TagInfo& tag, const KeyEntry& entry);
  // False when the entry is not in the tag.
  bool remove(const TagInfo& tag, const KeyEntry& entry);

 private:
  struct Node;
  struct Step {
    std::uint32_t page;
    int index;
  };
  // The page's bytes, kept in the cache of pages.
  const std::uint8_t* page(std::uint32_t offset);
  // The page's bytes for decoding: held or cached ones, else read into buffer past the cache.
  const std::uint8_t* page_to_decode(std::uint32_t offset, std::uint8_t* buffer);
  void write_page(std::uint32_t offset, const std::uint8_t* data);
  std::uint32_t allocate(std::uint32_t bytes);
  // A leaf kept as its page holds it: the page's head, its entries' codes and its keys' bytes
  // (the page less its free middle), checked when it was first decoded. Searched in place;
  // decoded whole only where a change or a walk needs its entries.
  struct CompactLeaf {
    std::uint64_t stamp = 0;  // which keeping of the page it is: a new one for each
    std::vector<std::uint8_t> bytes;
  };
  // A page kept decoded: an interior page whole, a leaf compact.
  struct KeptPage {
    std::shared_ptr<const Node> interior;
    CompactLeaf leaf;  // when interior is null
  };
  CompactLeaf* kept_leaf(std::uint32_t offset) {
    KeptPage* kept = nodes_.find(offset);
    return kept && !kept->interior ? &kept->leaf : nullptr;
  }
  // The decoded page: an interior one shared with the cache, a leaf decoded from its compact
  // form (or the recent leaf, when it is that page as kept now).
  std::shared_ptr<const Node> read_node(std::uint32_t offset, const TagInfo& tag);
  // Decodes the leaf page p (its bytes up to end: a page, or a compact leaf's bytes), checking
  // its layout and the order of its keys; into n's entries when n is given. Throws
  // EG_CORRUPTION naming offset. Returns where the keys' bytes start.
  int decode_leaf(std::uint32_t offset, const std::uint8_t* p, int end, const TagInfo& tag,
                  Node* n) const;
  // Keeps the leaf page p in its compact form, checked here unless keys_at says where its keys'
  // bytes start (a check found it, or this program's encoder laid the page out).
  CompactLeaf& keep_leaf(std::uint32_t offset, const std::uint8_t* p, const TagInfo& tag,
                         int keys_at = -1);
  // Keeps leaf for the page at offset under a stamp of its own, counted with its allocation.
  CompactLeaf& keep_compact(std::uint32_t offset, CompactLeaf leaf);
  // The leaf decoded from its compact form, kept among the leaves decoded last.
  std::shared_ptr<const Node> decoded(std::uint32_t offset, const CompactLeaf& leaf, const TagInfo& tag);
  // The first entry of a kept leaf at or after target, found in its compact form.
  bool leaf_lower_bound(const CompactLeaf& leaf, const TagInfo& tag, const KeyEntry& target,
                        KeyEntry& out) const;
  // Throws EG_CORRUPTION for a page whose keys are out of order.
  void check_order(const Node& n) const;
  std::uint32_t root_of(const TagInfo& tag);
  void set_root(const TagInfo& tag, std::uint32_t root);
  std::vector<Step> descend(const TagInfo& tag, const KeyEntry& target,
                            std::shared_ptr<const Node>& leaf);
  void store(const TagInfo& tag, std::vector<Step>& path, std::size_t level, Node& node,
             bool max_changed);
  void update_parent_max(const TagInfo& tag, std::vector<Step>& path, std::size_t level,
                         const KeyEntry& max);
  void remove_from_parent(const TagInfo& tag, std::vector<Step>& path, std::size_t level);
  void set_sibling(std::uint32_t page, bool right, std::uint32_t value);
  // The leaf the last search ended in, when it is still the page's current form and holds
  // the answer: a skip's next step is found there without a descent from the root.
  const Node* recent_leaf(const TagInfo& tag);
  void note_leaf(const TagInfo& tag, std::shared_ptr<const Node> leaf);
  // The same for a kept compact leaf, decoded only when a step needs it.
  void note_leaf(const TagInfo& tag, std::uint32_t offset, std::uint64_t stamp);
  // The leaf a search for target starts in: the recent leaf when target lies within its keys,
  // else the one a descent from the root finds.
  std::shared_ptr<const Node> start_leaf(const TagInfo& tag, const KeyEntry& target);
  // The leaf to the right (or left) of from; throws EG_CORRUPTION when their keys are not in
  // order across the two.
  std::shared_ptr<const Node> next_leaf(const TagInfo& tag, const Node& from, bool right);
  // Keeps a decoded interior page, within the cache's bound.
  void keep_node(std::shared_ptr<const Node> node);
  // Keeps the form of a page just written (data): interior pages decoded, leaves compact.
  void remember(Node node, const std::uint8_t* data, const TagInfo& tag);
  std::uint32_t build_tree(const TagInfo& tag, KeySource& sorted);
  // Writes whole new pages at the end of the file (a tree being built), past the cache.
  void append_pages(std::uint32_t at, const std::uint8_t* data, std::size_t pages);
  std::uint32_t max_pages() const;
  // The change counter in the header, as the file holds it now.
  std::uint32_t read_counter();
  // Whether a read outside a scope may answer from the pages kept: no scope holds the lock, the
  // file is shared, no transaction holds pages back, and pages were read under a lock before.
  bool may_read_unlocked() const;
  // Whether the change counter on disk is still the one the kept pages were read under.
  bool unchanged_on_disk();
  // Drops the cached pages when counter is not the one they were read under.
  void refresh_if_changed(std::uint32_t counter);
  // The lock was just taken (after waiting or not) and counter read under it: asks the lock
  // check when it applies, and reads the counter again after it.
  bool checked(bool write, bool waited, std::uint32_t& counter);
  TagInfo directory() const;

  os::File file_;
  std::string path_;
  bool exclusive_ = false;
  bool writable_ = false;
  int depth_ = 0;
  bool locked_write_ = false;
  std::uint64_t end_ = 0;
  bool changed_ = false;              // pages written in the current scope
  std::uint32_t seen_version_ = 0;    // change counter of the file when the cache was filled
  // The pages as read, and decoded (interior pages whole, leaves compact), each within its
  // bound of bytes.
  BoundedCache<std::vector<std::uint8_t>> cache_;
  BoundedCache<KeptPage> nodes_;
  BoundedCache<std::shared_ptr<const Node>> decoded_;  // see decoded
  std::uint64_t stamps_ = 0;            // the last stamp given to a compact leaf
  // The recent leaf (see recent_leaf): the compact leaf kept at recent_at_ under recent_stamp_,
  // and its decoded form once a step needed it.
  bool has_recent_ = false;
  std::uint32_t recent_at_ = 0;
  std::uint64_t recent_stamp_ = 0;
  std::shared_ptr<const Node> recent_;
  std::uint32_t recent_tag_ = 0;        // header of the tag it belongs to
  // The place in the recent leaf of the entry the last one-step skip gave: the next step starts
  // there most of the time.
  std::size_t recent_step_ = std::size_t(-1);
  bool hold_ = false;       // transaction: keep writes in dirty_
  bool held_lock_ = false;  // the exclusive lock is kept until write_held or discard_held
  std::unordered_map<std::uint32_t, std::vector<std::uint8_t>> dirty_;
  LockCheck check_ = nullptr;
  void* check_owner_ = nullptr;
};

// The change counter in the index file's header.
constexpr std::uint32_t kCdxCounterOffset = 8;

// Called on every retry of a scope that waits for another program's index lock, before its
// pause; the tests look at the files there, while the other program holds the lock. Nothing
// else sets it. Returns the observer it replaced.
os::WriteObserver set_index_wait_observer(os::WriteObserver observer);
using IndexWaitObserverScope = os::ObserverScope<set_index_wait_observer>;

}  // namespace dbf
