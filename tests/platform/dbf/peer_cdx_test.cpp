// Reading a table, memo and compound index written by another CDX engine.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Walks each tag forwards and backwards and compares the record numbers with a list stored beside
// the peer files, so both key order and the order among equal keys must match.
TEST(PeerCdxTest, EveryTagWalksInTheOtherEnginesOrder) {
  testsupport::TempDir dir;
  std::string path = dbftest::copy_peer(dir);
  xb::reset_settings();
  xb::settings().deleted = false;  // the reference lists deleted records too
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true, true));
  dbf::Table& t = ws.current();
  ASSERT_EQ(t.record_count(), 5000u);
  ASSERT_EQ(t.order_count(), 7);

  std::ifstream orders(dbftest::peer_dir() / "MOVS.orders.txt");
  std::string line;
  int tags = 0;
  // Each line holds a table name, a tag name and then the record numbers in that tag's order; the
  // table name is read only to get past it.
  while (std::getline(orders, line)) {
    std::istringstream in(line);
    std::string table, tag;
    in >> table >> tag;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t r; in >> r;) expected.push_back(r);
    ASSERT_TRUE(t.set_order(tag)) << tag;
    // The list names the tags in that engine's order numbers.
    EXPECT_EQ(t.order_number(), tags + 1) << tag;
    std::vector<std::uint32_t> walked;
    for (t.go_top(); !t.eof(); t.skip()) walked.push_back(t.recno());
    EXPECT_EQ(walked, expected) << tag;
    std::vector<std::uint32_t> backwards;
    // Reversing the backward walk must give the same list, so records with equal keys have to come
    // back in exactly the opposite order.
    for (t.go_bottom(); !t.bof(); t.skip(-1)) backwards.push_back(t.recno());
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected) << tag;
    EXPECT_EQ(t.key_count(), expected.size()) << tag;
    ++tags;
  }
  // Without this count a missing or empty list would run the loop zero times and pass.
  EXPECT_EQ(tags, 7);
  xb::reset_settings();
}

TEST(PeerCdxTest, FieldsMemosAndSeeksReadBack) {
  testsupport::TempDir dir;
  std::string path = dbftest::copy_peer(dir);
  xb::reset_settings();
  dbf::Workspace ws;
  ws.use(path);
  dbf::Table& t = ws.current();
  t.go_to(1);
  EXPECT_EQ(t.get("NEGOCIO").text(), "01             ");
  EXPECT_EQ(t.get("NUMERO").text(), "0000004099");
  EXPECT_EQ(xb::dtos(t.get("FECHA").date()), "19991228");
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), -1241.25);
  EXPECT_TRUE(t.get("ACTIVO").logical());
  // Record 1 has no memo text and reads as empty; record 7 covers a memo with content.
  EXPECT_EQ(t.get("NOTA").text(), "");
  t.go_to(7);
  EXPECT_FALSE(t.get("NOTA").text().empty());

  ASSERT_TRUE(t.set_order("MOVS3"));
  // Record 1 holds this amount, so a match exists; the field is checked, not the record number,
  // since other records may share it.
  EXPECT_TRUE(t.seek(xb::Value(-1241.25)));
  EXPECT_DOUBLE_EQ(t.get("MONTO").number(), -1241.25);
  ASSERT_TRUE(t.set_order("MOVS4"));
  EXPECT_TRUE(t.seek(xb::Value(xb::make_date(1999, 12, 28))));
  EXPECT_EQ(xb::dtos(t.get("FECHA").date()), "19991228");
  ASSERT_TRUE(t.set_order("MOVS"));
  // The blanks pad 01 to the width NEGOCIO has above, so CTA01 falls where the account begins; the
  // account's own trailing blanks are left off.
  EXPECT_TRUE(t.seek(xb::Value("01             CTA01")));
  EXPECT_EQ(t.get("CUENTA").text(), "CTA01          ");
  xb::reset_settings();
}

}  // namespace
