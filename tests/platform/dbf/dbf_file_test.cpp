// The DBF file's header as other programs read it.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/xbase/dates.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Bytes 1 to 3 of the header: the date of the last update.
std::string update_date(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return std::string(head + 1, 3);
}

std::string stamp_of(xb::Date d) {
  return {char(xb::year(d) - 1900), char(xb::month(d)), char(xb::day(d))};
}

TEST(DbfFileTest, HeaderDateCountsYearsFrom1900) {
  testsupport::TempDir dir;
  std::string path = (dir / "FECHAS.DBF").string();
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
  } cases[] = {
      {"made", [](const std::string& p) { dbf::Workspace::create(p, {{"ID", 'N', 4, 0}}); }},
      {"appended",
       [](const std::string& p) {
         dbf::Workspace ws;
         ws.use(p, dbftest::opening(true));
         ASSERT_TRUE(ws.current().append_blank());
         ws.current().put("ID", xb::Value(1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Either side of the change, in case the day turns meanwhile.
    xb::Date before = xb::today();
    c.change(path);
    xb::Date after = xb::today();
    std::string stamp = update_date(path);
    EXPECT_TRUE(stamp == stamp_of(before) || stamp == stamp_of(after))
        << int(std::uint8_t(stamp[0])) << "-" << int(stamp[1]) << "-" << int(stamp[2]);
  }
}

}  // namespace
