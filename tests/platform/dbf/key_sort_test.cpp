// Keys sorted within a bound of memory come out as a sort of all of them in memory would give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbf/key_sort.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(KeySorterTest, RunsMergeToTheOrderOfOneSort) {
  struct Case {
    const char* name;
    std::size_t bound;
    bool unique;
    int distinct;  // keys drawn from this many values: duplicates when below the count
    bool runs;     // the keys pass the bound
  } cases[] = {
      {"in memory", std::size_t(1) << 20, false, 300, false},
      {"in memory, unique", std::size_t(1) << 20, true, 300, false},
      {"runs of a few keys", 200, false, 300, true},
      {"runs of a few keys, unique", 200, true, 300, true},
      {"runs of one key value", 200, true, 1, true},
      {"runs, every key distinct", 1000, false, 100000, true},
  };
  constexpr int kKeys = 3000;
  constexpr int kLen = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string scratch = (dir / "CLAVES.S1").string();
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    {
      dbf::KeySorter sorter(kLen, c.unique, scratch, c.bound);
      for (int i = 0; i < kKeys; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%06d", int(rng() % unsigned(c.distinct)));
        // Records out of order, so that equal keys are ordered by their records.
        std::uint32_t recno = std::uint32_t(kKeys - i);
        sorter.add(key, recno);
        expected.push_back({key, recno});
      }
      std::sort(expected.begin(), expected.end());
      if (c.unique) {
        auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
        expected.erase(std::unique(expected.begin(), expected.end(), same), expected.end());
      }
      std::vector<std::pair<std::string, std::uint32_t>> got;
      dbf::KeyRef k;
      while (sorter.next(k)) got.push_back({std::string(k.key, kLen), k.recno});
      EXPECT_EQ(sorter.runs() > 1, c.runs) << sorter.runs() << " runs";
      EXPECT_EQ(got, expected);
      EXPECT_EQ(std::filesystem::exists(scratch), c.runs);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch)) << "the scratch file goes with the sorter";
  }
}

}  // namespace
