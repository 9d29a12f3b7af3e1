// The compound index's tags as other engines see them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "platform/dbf/cdx_file.h"
#include "platform/xbase/error.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Keys "0000000000", "0000000001"... of ten bytes (or of format), in order.
std::vector<std::string> numbered_keys(int count, const char* format = "%010d") {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, i);
    keys.push_back(buf);
  }
  return keys;
}

TEST(CdxFileTest, OrdersAreNumberedAsTheTagsWereMade) {
  struct Case {
    std::vector<std::string> made;
  } cases[] = {
      {{"ZETA", "ALFA", "MEDIO"}},
      {{"B", "A"}},
      {{"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made.front());
    testsupport::TempDir dir;
    std::string path = (dir / "ORDENES.DBF").string();
    dbf::Workspace::create(path, {{"ID", 'N', 4, 0}, {"NOMBRE", 'C', 10, 0}});
    {
      dbf::Workspace ws;
      ws.use(path, dbftest::opening(false));
      for (const std::string& tag : c.made) ws.current().create_tag(tag, "NOMBRE");
      for (std::size_t i = 0; i < c.made.size(); ++i) {
        ASSERT_TRUE(ws.current().set_order(int(i) + 1));
        EXPECT_EQ(ws.current().order_name(), c.made[i]) << "as made";
      }
    }
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(true, true));
    dbf::Table& t = ws.current();
    ASSERT_EQ(t.order_count(), int(c.made.size()));
    for (std::size_t i = 0; i < c.made.size(); ++i) {
      ASSERT_TRUE(t.set_order(int(i) + 1));
      EXPECT_EQ(t.order_name(), c.made[i]) << "opened again";
    }
  }
}

// A search that ended in a leaf, then the removal that empties and unlinks that leaf: the key
// is not found there again.
TEST(CdxFileTest, AKeyRemovedWithItsLeafIsNotFoundAgain) {
  struct Case {
    const char* name;
    bool from_first;  // removes from the first key on (else from the last one back)
  } cases[] = {
      {"from the first key", true},
      {"from the last key", false},
  };
  constexpr int kKeys = 2000;  // several leaves under one interior page
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    std::string path = (dir / "CLAVES.CDX").string();
    dbf::CdxFile::create(path);
    dbf::CdxFile cdx;
    cdx.open(path, true, true);
    ASSERT_TRUE(cdx.begin(true));
    const std::vector<std::string> keys = numbered_keys(kKeys);
    std::vector<dbf::KeyRef> sorted;
    for (int i = 0; i < kKeys; ++i) sorted.push_back({keys[std::size_t(i)].data(), std::uint32_t(i + 1)});
    dbf::TagInfo tag;
    tag.name = "CLAVE";
    tag.key_len = 10;
    tag = cdx.add_tag(tag, sorted);
    for (int n = 0; n < kKeys; ++n) {
      int i = c.from_first ? n : kKeys - 1 - n;
      dbf::KeyEntry entry{keys[std::size_t(i)], std::uint32_t(i + 1)};
      dbf::KeyEntry found;
      bool ok = c.from_first ? cdx.lower_bound(tag, entry, false, found)
                             : cdx.floor(tag, entry, false, found);
      ASSERT_TRUE(ok && found.recno == entry.recno) << "key " << i << " before its removal";
      ASSERT_TRUE(cdx.remove(tag, entry)) << "key " << i;
      ok = c.from_first ? cdx.lower_bound(tag, entry, false, found) : cdx.floor(tag, entry, false, found);
      if (n + 1 == kKeys) {
        EXPECT_FALSE(ok) << "the last key removed";
      } else {
        ASSERT_TRUE(ok) << "key " << i << " after its removal";
        ASSERT_EQ(found.recno, c.from_first ? entry.recno + 1 : entry.recno - 1) << "key " << i;
      }
    }
    cdx.end();
  }
}

}  // namespace

namespace {

// A full cache lets go of the values used longest ago, one at a time, until it is within its
// bound again; what was used since stays, and nothing else goes.
TEST(CdxFileBoundedCacheTest, AFullCacheLetsTheLeastRecentlyUsedGo) {
  struct Case {
    const char* name;
    std::size_t bound;
    std::vector<std::uint32_t> put;   // kept in this order, 100 bytes each
    std::vector<std::uint32_t> used;  // then found, in this order
    std::uint32_t added;              // then kept, 100 bytes
    std::vector<std::uint32_t> kept;  // what is found after
    std::vector<std::uint32_t> gone;
  } cases[] = {
      {"room for all", 1000, {1, 2, 3}, {}, 4, {1, 2, 3, 4}, {}},
      {"the oldest goes", 300, {1, 2, 3}, {}, 4, {2, 3, 4}, {1}},
      {"a use keeps it", 300, {1, 2, 3}, {1}, 4, {1, 3, 4}, {2}},
      {"two uses", 300, {1, 2, 3}, {2, 1}, 4, {1, 2, 4}, {3}},
      {"a value in place of one kept", 300, {1, 2, 3}, {}, 1, {1, 2, 3}, {}},
      {"room for one", 150, {1, 2}, {}, 3, {3}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::BoundedCache<std::uint32_t> cache(c.bound);
    for (std::uint32_t at : c.put) cache.put(at, at * 10, 100);
    for (std::uint32_t at : c.used) ASSERT_NE(cache.find(at), nullptr) << at;
    cache.put(c.added, c.added * 10 + 1, 100);
    for (std::uint32_t at : c.kept) {
      const std::uint32_t* v = cache.find(at);
      ASSERT_NE(v, nullptr) << at;
      EXPECT_EQ(*v, at == c.added ? at * 10 + 1 : at * 10) << at;
    }
    for (std::uint32_t at : c.gone) EXPECT_EQ(cache.find(at), nullptr) << at;
  }
}

// Over a long run of puts, finds and erases of offsets that crowd the same slots, the cache
// keeps exactly what a plain list in order of use keeps within the bound; a value stays where
// it was put while it is kept, and one let go is released at once.
TEST(CdxFileBoundedCacheTest, KeepsWhatAListInOrderOfUseKeeps) {
  constexpr std::size_t kBound = 4000;
  dbf::BoundedCache<std::shared_ptr<int>> cache(kBound);
  struct Kept {
    std::shared_ptr<int> value;
    std::size_t bytes;
    const std::shared_ptr<int>* where;
  };
  std::list<std::uint32_t> order;  // the one used last first
  std::map<std::uint32_t, Kept> kept;
  std::size_t bytes = 0;
  auto use = [&](std::uint32_t at) {
    order.remove(at);
    order.push_front(at);
  };
  auto forget = [&](std::uint32_t at) {
    EXPECT_EQ(kept[at].value.use_count(), 1) << "offset " << at << " still held";
    bytes -= kept[at].bytes;
    kept.erase(at);
    order.remove(at);
  };
  std::mt19937 rng(7);
  // Page offsets, a few apart by a power of two that folds onto the same slots, and odd ones.
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < 96; ++i) offsets.push_back(512 * i);
  for (std::uint32_t i = 1; i < 16; ++i) offsets.push_back(i << 24);
  for (std::uint32_t i = 0; i < 8; ++i) offsets.push_back(12 + 7 * i);
  for (int step = 0; step < 20000; ++step) {
    const std::uint32_t at = offsets[rng() % offsets.size()];
    const unsigned what = rng() % 100;
    if (what < 45) {
      const std::size_t size = 40 + rng() % 200;
      auto value = std::make_shared<int>(step);
      const std::shared_ptr<int>* where = &cache.put(at, value, size);
      if (kept.count(at)) forget(at);
      kept[at] = {value, size, where};
      order.push_front(at);
      bytes += size;
      while (bytes > kBound && order.size() > 1) forget(order.back());
    } else if (what < 90) {
      std::shared_ptr<int>* found = cache.find(at);
      ASSERT_EQ(found != nullptr, kept.count(at) == 1) << "step " << step << " offset " << at;
      if (found) {
        ASSERT_EQ(found, kept[at].where) << "step " << step << ": the value moved";
        ASSERT_EQ(*found, kept[at].value);
        use(at);
      }
    } else if (what < 99) {
      cache.erase(at);
      if (kept.count(at)) forget(at);
    } else {
      cache.clear();
      while (!order.empty()) forget(order.back());
    }
    for (const auto& [offset, k] : kept) ASSERT_EQ(k.value.use_count(), 2) << "step " << step;
  }
  EXPECT_EQ(cache.empty(), kept.empty());
}

}  // namespace

namespace {

// Keys added one at a time, each past the last of the tag (numbers that grow), fill their
// pages as a tag built from the sorted keys does: the file grows no more than that tag's, its
// tree is no deeper, and every key is found in order. Keys added in no order are found too.
TEST(CdxFileTest, KeysAddedInOrderFillTheirPages) {
  struct Case {
    const char* name;
    bool in_order;
  } cases[] = {
      {"in order", true},
      {"in no order", false},
  };
  constexpr int kKeys = 20000;  // a tree of three levels
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::vector<std::string> keys = numbered_keys(kKeys);
    std::vector<int> adding(kKeys);
    for (int i = 0; i < kKeys; ++i) adding[std::size_t(i)] = i;
    if (!c.in_order) std::shuffle(adding.begin(), adding.end(), std::mt19937(5));
    dbf::TagInfo tag;
    tag.name = "CLAVE";
    tag.key_len = 10;
    const std::string added_path = (dir / "ADDED.CDX").string();
    dbf::CdxFile::create(added_path);
    dbf::CdxFile added;
    added.open(added_path, true, true);
    ASSERT_TRUE(added.begin(true));
    dbf::TagInfo added_tag = added.add_tag(tag, std::span<const dbf::KeyRef>());
    for (int i : adding) added.insert(added_tag, {keys[std::size_t(i)], std::uint32_t(i + 1)});
    const std::string built_path = (dir / "BUILT.CDX").string();
    dbf::CdxFile::create(built_path);
    dbf::CdxFile built;
    built.open(built_path, true, true);
    ASSERT_TRUE(built.begin(true));
    std::vector<dbf::KeyRef> sorted;
    for (int i = 0; i < kKeys; ++i) sorted.push_back({keys[std::size_t(i)].data(), std::uint32_t(i + 1)});
    dbf::TagInfo built_tag = built.add_tag(tag, sorted);
    if (c.in_order) {
      EXPECT_LE(added.depth(added_tag), built.depth(built_tag));
      // A few pages more: the roots the tree grew through.
      EXPECT_LE(added.raw().size(), built.raw().size() + 8 * 512);
    }
    dbf::KeyEntry e;
    bool ok = added.first(added_tag, e);
    for (int i = 0; i < kKeys; ++i) {
      ASSERT_TRUE(ok) << "key " << i;
      ASSERT_EQ(e.key, keys[std::size_t(i)]);
      ASSERT_EQ(e.recno, std::uint32_t(i + 1));
      ok = added.lower_bound(added_tag, e, true, e);
    }
    EXPECT_FALSE(ok) << "past the last key";
    added.end();
    built.end();
  }
}

}  // namespace

namespace {

// Keys of six digits padded with blanks to ten bytes (their pads compress).
std::vector<std::string> padded_keys(int count) { return numbered_keys(count, "%06d    "); }

bool same_entry(bool ok_a, const dbf::KeyEntry& a, bool ok_b, const dbf::KeyEntry& b) {
  return ok_a == ok_b && (!ok_a || (a.key == b.key && a.recno == b.recno));
}

// Each key on two records: key i on records 2i + 1 and 2i + 2.
std::vector<dbf::KeyEntry> on_two_records(const std::vector<std::string>& keys) {
  std::vector<dbf::KeyEntry> entries;
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::uint32_t r : {2 * std::uint32_t(i) + 1, 2 * std::uint32_t(i) + 2}) entries.push_back({keys[i], r});
  return entries;
}

// A shared index whose tag holds the given entries (sorted).
struct SharedIndex {
  testsupport::TempDir dir;
  dbf::CdxFile cdx;
  dbf::TagInfo tag;
  explicit SharedIndex(const std::vector<dbf::KeyEntry>& entries) {
    const std::string path = (dir / "COMPARTE.CDX").string();
    dbf::CdxFile::create(path);
    cdx.open(path, true, false);
    std::vector<dbf::KeyRef> sorted;
    for (const dbf::KeyEntry& e : entries) sorted.push_back({e.key.data(), e.recno});
    tag.name = "CLAVE";
    tag.key_len = 10;
    EXPECT_TRUE(cdx.begin(true));
    tag = cdx.add_tag(tag, sorted);
    cdx.end();
  }
  // Every leaf read under the lock, as a walk over the whole tag reads it.
  void read_all() {
    ASSERT_TRUE(cdx.begin(false));
    dbf::KeyEntry e;
    for (bool ok = cdx.first(tag, e); ok; ok = cdx.lower_bound(tag, e, true, e)) {
    }
    cdx.end();
  }
  bool locked_lower_bound(const dbf::KeyEntry& target, bool strict, dbf::KeyEntry& out) {
    EXPECT_TRUE(cdx.begin(false));
    const bool ok = cdx.lower_bound(tag, target, strict, out);
    cdx.end();
    return ok;
  }
  bool locked_floor(const dbf::KeyEntry& target, dbf::KeyEntry& out) {
    EXPECT_TRUE(cdx.begin(false));
    const bool ok = cdx.floor(tag, target, true, out);
    cdx.end();
    return ok;
  }
};

// With every page of the tag kept, a seek without the lock answers, and as the search under
// the lock does: on each key (first and second of its records), past its records, between two
// keys, before the first and past the last; a step from its answer either way, taken in the
// leaf it ended in, gives the neighbour the search under the lock gives.
TEST(CdxFileTest, ASeekWithoutTheLockAnswersAsTheSearchUnderIt) {
  constexpr int kKeys = 3000;  // dozens of leaves
  const std::vector<std::string> keys = padded_keys(kKeys);
  SharedIndex index(on_two_records(keys));
  index.read_all();
  struct Case {
    const char* name;
    dbf::KeyEntry (*target)(const std::string& key, std::uint32_t first);
  } cases[] = {
      {"the key", [](const std::string& k, std::uint32_t) { return dbf::KeyEntry{k, 0}; }},
      {"its first record", [](const std::string& k, std::uint32_t r) { return dbf::KeyEntry{k, r}; }},
      {"its second record", [](const std::string& k, std::uint32_t r) { return dbf::KeyEntry{k, r + 1}; }},
      {"past its records", [](const std::string& k, std::uint32_t) { return dbf::KeyEntry{k, 0xFFFFFFFF}; }},
      {"between two keys", [](const std::string& k, std::uint32_t) { return dbf::KeyEntry{k.substr(0, 6) + "5", 0}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kKeys; ++i) {
      const dbf::KeyEntry target = c.target(keys[std::size_t(i)], 2 * std::uint32_t(i) + 1);
      dbf::KeyEntry expected, got;
      const bool expected_ok = index.locked_lower_bound(target, false, expected);
      const bool got_ok = index.cdx.seek_unlocked(index.tag, target, got);
      if (expected_ok) {
        ASSERT_TRUE(got_ok) << "key " << i << ": every page is kept";
      }
      ASSERT_TRUE(same_entry(got_ok, got, expected_ok, expected)) << "key " << i << ": " << got.key << " " << got.recno;
      if (!got_ok) continue;
      dbf::KeyEntry step, next;
      if (index.cdx.step_unlocked(index.tag, got, true, step)) {
        const bool next_ok = index.locked_lower_bound(got, true, next);
        ASSERT_TRUE(same_entry(true, step, next_ok, next)) << "key " << i << ": step forward";
      }
      ASSERT_TRUE(index.cdx.seek_unlocked(index.tag, target, got));
      if (index.cdx.step_unlocked(index.tag, got, false, step)) {
        const bool previous_ok = index.locked_floor(got, next);
        ASSERT_TRUE(same_entry(true, step, previous_ok, next)) << "key " << i << ": step back";
      }
    }
  }
  dbf::KeyEntry got;
  EXPECT_TRUE(index.cdx.seek_unlocked(index.tag, {"", 0}, got) && got.recno == 1) << "before the first key";
  EXPECT_FALSE(index.cdx.seek_unlocked(index.tag, {"999999", 0}, got)) << "past the last key";
}

// Steps without the lock one after the other, as a walk takes them, forward, back and turning
// round, each from the entry the step before gave or from another: every one gives the
// neighbour the search under the lock gives, until the leaf ends.
TEST(CdxFileTest, StepsWithoutTheLockOneAfterAnotherWalkAsTheSearchUnderIt) {
  constexpr int kKeys = 600;
  const std::vector<std::string> keys = padded_keys(kKeys);
  SharedIndex index(on_two_records(keys));
  index.read_all();
  struct Case {
    const char* name;
    const char* moves;  // f: a step forward, b: a step back, from the entry the last one gave
    bool restart;       // each step from the seek's answer again instead
  } cases[] = {
      {"forward to the leaf's end", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false},
      {"back to the leaf's start", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", false},
      {"turning round", "fffbbfbbbbffffbfbfbf", false},
      {"each from the seek's answer", "fbfbff", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kKeys; i += 37) {
      dbf::KeyEntry start;
      ASSERT_TRUE(index.cdx.seek_unlocked(index.tag, {keys[std::size_t(i)], 2 * std::uint32_t(i) + 2}, start));
      // The walk first, then the searches under the lock (which start from a leaf of their own).
      struct Move {
        dbf::KeyEntry from, to;
        bool forward;
      };
      std::vector<Move> walked;
      dbf::KeyEntry at = start;
      for (const char* m = c.moves; *m; ++m) {
        Move move{at, {}, *m == 'f'};
        if (!index.cdx.step_unlocked(index.tag, at, move.forward, move.to)) break;  // the leaf ends
        walked.push_back(move);
        at = c.restart ? start : move.to;
      }
      ASSERT_FALSE(walked.empty());
      for (std::size_t k = 0; k < walked.size(); ++k) {
        const Move& m = walked[k];
        dbf::KeyEntry expected;
        const bool expected_ok = m.forward ? index.locked_lower_bound(m.from, true, expected) : index.locked_floor(m.from, expected);
        ASSERT_TRUE(same_entry(true, m.to, expected_ok, expected))
            << "key " << i << ", move " << k << ": " << m.to.key << " " << m.to.recno;
      }
    }
  }
}

// Keys added and removed by this program, some splitting their leaves, some emptying them,
// between seeks and steps without the lock: each answer is the one the entries held then
// give, and a walk under the lock meets them all in order.
TEST(CdxFileTest, SeeksWithoutTheLockFollowThisProgramsChanges) {
  constexpr int kKeys = 4000;
  const std::vector<std::string> keys = padded_keys(kKeys);
  std::set<std::pair<std::string, std::uint32_t>> held;
  std::vector<dbf::KeyEntry> entries;
  for (int i = 0; i < kKeys; i += 2) {
    entries.push_back({keys[std::size_t(i)], std::uint32_t(i + 1)});
    held.insert({keys[std::size_t(i)], std::uint32_t(i + 1)});
  }
  SharedIndex index(entries);
  index.read_all();
  std::mt19937 rng(11);
  int answered = 0;
  for (int n = 0; n < 6000; ++n) {
    // Runs of neighbouring keys, so that leaves fill and split, and empty.
    const int i = int(rng() % kKeys);
    const bool adding = (n / 500) % 3 != 2;
    ASSERT_TRUE(index.cdx.begin(true));
    for (int k = i; k < std::min(kKeys, i + 8); ++k) {
      const dbf::KeyEntry e{keys[std::size_t(k)], std::uint32_t(k + 1)};
      const bool there = held.count({e.key, e.recno}) != 0;
      if (adding && !there) {
        index.cdx.insert(index.tag, e);
        held.insert({e.key, e.recno});
      } else if (!adding && there) {
        ASSERT_TRUE(index.cdx.remove(index.tag, e)) << "key " << k;
        held.erase({e.key, e.recno});
      }
    }
    index.cdx.end();
    const dbf::KeyEntry target{keys[rng() % kKeys], 0};
    auto expect = held.lower_bound({target.key, target.recno});
    dbf::KeyEntry got;
    if (!index.cdx.seek_unlocked(index.tag, target, got)) continue;
    ++answered;
    ASSERT_NE(expect, held.end()) << "change " << n;
    ASSERT_EQ(got.key, expect->first) << "change " << n;
    ASSERT_EQ(got.recno, expect->second) << "change " << n;
    dbf::KeyEntry step;
    if (index.cdx.step_unlocked(index.tag, got, true, step)) {
      auto next = std::next(expect);
      ASSERT_NE(next, held.end()) << "change " << n;
      ASSERT_EQ(step.key, next->first) << "change " << n << ": step forward";
      ASSERT_EQ(step.recno, next->second) << "change " << n << ": step forward";
    }
    if (n % 250 == 0) {
      ASSERT_TRUE(index.cdx.begin(false));
      dbf::KeyEntry e;
      bool ok = index.cdx.first(index.tag, e);
      for (const auto& [key, recno] : held) {
        ASSERT_TRUE(ok && e.key == key && e.recno == recno) << "change " << n << ": walk at " << key;
        ok = index.cdx.lower_bound(index.tag, e, true, e);
      }
      EXPECT_FALSE(ok) << "change " << n << ": past the last key";
      index.cdx.end();
    }
  }
  // The pages this program wrote are kept: most seeks answer without the lock.
  EXPECT_GT(answered, 3000);
}

// A leaf whose keys are out of order is refused whenever a search reaches it, and a seek
// without the lock never answers from it: a damaged page is never kept.
TEST(CdxFileTest, ADamagedLeafIsRefusedAndNeverKept) {
  constexpr int kKeys = 2000;
  const std::vector<std::string> keys = numbered_keys(kKeys);
  std::vector<dbf::KeyEntry> entries;
  for (int i = 0; i < kKeys; ++i) entries.push_back({keys[std::size_t(i)], std::uint32_t(i + 1)});
  SharedIndex index(entries);
  // The first leaf of the tag (a leaf page that is no root): its second key, whose one fresh
  // byte comes just before the first key's ten at the page's end, made less than the first.
  const std::string path = index.cdx.path();
  std::string bytes = dbftest::read_all(path);
  std::size_t leaf = 0;
  for (std::size_t at = 1024; at + 512 <= bytes.size() && !leaf; at += 512)
    if (bytes[at] == 2 && bytes[at + 1] == 0) leaf = at;
  ASSERT_NE(leaf, 0u);
  bytes[leaf + 512 - 11] = '/';
  dbftest::write_all(path, bytes);
  index.cdx.drop_cache();
  const dbf::KeyEntry target{keys[5], 0};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The descent to it reads and keeps the interior pages above it.
    ASSERT_TRUE(index.cdx.begin(false));
    dbf::KeyEntry got;
    try {
      index.cdx.lower_bound(index.tag, target, false, got);
      ADD_FAILURE() << "no error";
    } catch (const xb::Error& e) {
      EXPECT_EQ(e.gen_code, xb::EG_CORRUPTION) << e.what();
    }
    index.cdx.end();
    EXPECT_FALSE(index.cdx.seek_unlocked(index.tag, target, got)) << got.key;
  }
  // The leaves after it are sound, and found with and without the lock.
  dbf::KeyEntry got;
  EXPECT_TRUE(index.locked_lower_bound({keys[kKeys - 1], 0}, false, got));
  EXPECT_TRUE(index.cdx.seek_unlocked(index.tag, {keys[kKeys - 1], 0}, got) && got.recno == kKeys);
}

}  // namespace
