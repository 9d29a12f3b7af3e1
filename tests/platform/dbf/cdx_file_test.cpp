// The compound index's tags as other engines see them.

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/dbf/dbf_test_util.h"

namespace {

TEST(CdxFile, OrdersAreNumberedAsTheTagsWereMade) {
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

}  // namespace
