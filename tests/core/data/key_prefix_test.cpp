// The walk over one key prefix, against a plain scan of the whole order.

#include "core/data/key_prefix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/tables.h"
#include "tests/core/data/tables_fixture.h"

namespace {

using KeyPrefixTest = data_test::DataSetTest;

// The records of the active order whose key starts with the prefix, by a scan from the top.
std::vector<std::uint32_t> scanned(dbf::Table& t, const std::string& prefix) {
  std::vector<std::uint32_t> records;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (t.key_value().text_or("").rfind(prefix, 0) == 0) records.push_back(t.recno());
  }
  return records;
}

TEST_F(KeyPrefixTest, WalkVisitsTheRecordsOfThePrefixInKeyOrder) {
  const std::string demo = "DEMO" + std::string(11, ' ');
  struct Case {
    const char* name;
    std::string prefix;
    bool some;  // the demo company has such rows
  } cases[] = {
      {"company", demo, true},
      {"company and currency", demo + "02", true},
      {"one pair", demo + "0201", true},
      {"unknown company", "NADIE", false},
      {"past every key", "\xFF", false},
  };
  TableRef rates = USE(nullptr, "T_CAMBIO", "T_CAMB2");
  dbf::Table& t = rates->table();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint32_t> expected = scanned(t, c.prefix);
    EXPECT_EQ(!expected.empty(), c.some);
    std::vector<std::uint32_t> walked;
    data::walk_key_prefix(t, c.prefix, [&] {
      EXPECT_TRUE(data::key_starts_with(t, c.prefix));
      walked.push_back(t.recno());
      return true;
    });
    EXPECT_EQ(walked, expected);
    EXPECT_FALSE(data::key_starts_with(t, c.prefix)) << "the walk ended inside the prefix";
    if (expected.size() < 2) continue;
    // A visit that answers false stops the walk on its record.
    std::size_t visits = 0;
    data::walk_key_prefix(t, c.prefix, [&] { return ++visits < 2; });
    EXPECT_EQ(visits, 2u);
    EXPECT_EQ(t.recno(), expected[1]);
  }
  KILLTABLA(rates);
}

}  // namespace
