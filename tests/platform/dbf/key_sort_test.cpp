// Keys sorted within a bound of memory come out as a sort of all of them in memory would give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/key_sort.h"
#include "tests/support/temp_dir.h"

namespace {

using Sorted = std::vector<std::pair<std::string, std::uint32_t>>;

// The keys as the sorter hands them out, and as a sort of them all (by unsigned bytes, then
// record) gives them.
struct Sorting {
  Sorted got, expected;
  std::size_t runs = 0;
  bool scratch = false;  // the scratch file was there while the sorter lived
};

Sorting sort_keys(const std::string& scratch, std::size_t key_len, std::size_t bound, bool unique,
                  int count, const std::function<std::string(int, std::mt19937&)>& key_for) {
  Sorting s;
  std::mt19937 rng(7);
  dbf::KeySorter sorter(int(key_len), unique, scratch, bound);
  for (int i = 0; i < count; ++i) {
    std::string key = key_for(i, rng);
    key.resize(key_len, ' ');
    // Records out of order, so that equal keys are ordered by their records.
    const std::uint32_t recno = std::uint32_t(count - i);
    sorter.add(key.data(), recno);
    s.expected.push_back({key, recno});
  }
  auto unsigned_order = [](const auto& a, const auto& b) {
    const int c = std::memcmp(a.first.data(), b.first.data(), a.first.size());
    return c ? c < 0 : a.second < b.second;
  };
  std::sort(s.expected.begin(), s.expected.end(), unsigned_order);
  if (unique) {
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    s.expected.erase(std::unique(s.expected.begin(), s.expected.end(), same), s.expected.end());
  }
  dbf::KeyRef k;
  while (sorter.next(k)) s.got.push_back({std::string(k.key, key_len), k.recno});
  s.runs = sorter.runs();
  s.scratch = std::filesystem::exists(scratch);
  return s;
}

std::string digits(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

TEST(KeySorterTest, RunsMergeToTheOrderOfOneSort) {
  auto drawn = [](int distinct) {
    return [distinct](int, std::mt19937& rng) { return digits(int(rng() % unsigned(distinct)), 6); };
  };
  struct Case {
    const char* name;
    std::size_t bound;
    bool unique;
    std::function<std::string(int, std::mt19937&)> key;
    bool runs;  // the keys pass the bound
  } cases[] = {
      {"in memory", std::size_t(1) << 20, false, drawn(300), false},
      {"in memory, unique", std::size_t(1) << 20, true, drawn(300), false},
      {"runs of a few keys", 200, false, drawn(300), true},
      {"runs of a few keys, unique", 200, true, drawn(300), true},
      {"runs of one key value", 200, true, drawn(1), true},
      {"runs, every key distinct", 1000, false, drawn(100000), true},
  };
  constexpr int kKeys = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string scratch = (dir / "CLAVES.S1").string();
    Sorting s = sort_keys(scratch, 6, c.bound, c.unique, kKeys, c.key);
    EXPECT_EQ(s.runs > 1, c.runs) << s.runs << " runs";
    EXPECT_EQ(s.got, s.expected);
    EXPECT_EQ(s.scratch, c.runs);
    EXPECT_FALSE(std::filesystem::exists(scratch)) << "the scratch file goes with the sorter";
  }
}

// The sort orders keys first by the bytes where they differ, read as one integer: keys that agree
// on the first eight of those bytes, bytes above 127 and below the blank, keys shorter than eight
// bytes, and runs whose keys agree within each run but differ from run to run all come out in
// the order of the bytes.
TEST(KeySorterTest, KeysOrderByTheirBytesWhereverTheyDiffer) {
  struct Case {
    const char* name;
    std::size_t key_len;
    std::function<std::string(int, std::mt19937&)> key;
  } cases[] = {
      {"alike in their first eight differing bytes, apart after them", 30,
       [](int i, std::mt19937& rng) {
         // Bytes 1, 3, 5 ... differ; the first eight of them take few values, the last ones many.
         std::string k(30, 'x');
         for (int j = 1; j < 30; j += 2) k[std::size_t(j)] = char('0' + (j < 17 ? int(rng() % 2) : int(rng() % 10)));
         k[29] = char('0' + i % 10);
         return k;
       }},
      {"bytes above 127 and below the blank", 12,
       [](int, std::mt19937& rng) {
         // Every other byte differs, so that the differing bytes are gathered one by one.
         std::string k(12, '-');
         for (std::size_t j = 1; j < k.size(); j += 2)
           k[j] = char(rng() % 3 == 0 ? 0 : (rng() % 2 ? 0x20 : 0x80 + rng() % 128));
         return k;
       }},
      {"one byte", 1, [](int, std::mt19937& rng) { return std::string(1, char(rng() % 256)); }},
      {"three bytes", 3, [](int, std::mt19937& rng) { return digits(int(rng() % 500), 3); }},
      {"a number's eight bytes", 8,
       [](int, std::mt19937& rng) {
         std::string k(8, '\0');
         for (char& ch : k) ch = char(rng() % 256);
         if (rng() % 4 == 0) k = "\xC0\x00\x00\x00\x00\x00\x00\x00";
         k.resize(8, '\0');
         return k;
       }},
      {"alike within a run, apart from run to run", 16,
       [](int i, std::mt19937& rng) {
         // Keys come in blocks that share their leading bytes and a byte late in the key; only
         // the blocks tell those bytes apart, and a block is about a run.
         const int block = i / 40;
         std::string k = "AB" + digits(block * 7919 % 1000, 3) + "-----" + char('a' + block % 26) +
                         digits(int(rng() % 100), 2);
         return k;
       }},
      {"all alike", 20, [](int, std::mt19937&) { return std::string("the same key"); }},
  };
  constexpr int kKeys = 2000;
  for (const Case& c : cases) {
    for (std::size_t bound : {std::size_t(1) << 20, std::size_t(40) * (c.key_len + 16)}) {
      SCOPED_TRACE(std::string(c.name) + (bound > 100000 ? ", in memory" : ", in runs"));
      testsupport::TempDir dir;
      Sorting s = sort_keys((dir / "CLAVES.S1").string(), c.key_len, bound, false, kKeys, c.key);
      EXPECT_EQ(s.runs > 1, bound < 100000);
      EXPECT_TRUE(s.got == s.expected) << "the order differs";
    }
  }
}

}  // namespace
