// The compound index's tags as other engines see them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "platform/dbf/cdx_file.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Keys "0000000000", "0000000001"... of ten bytes, in order.
std::vector<std::string> numbered_keys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010d", i);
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
