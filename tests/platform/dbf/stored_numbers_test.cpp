// Numbers stored into N, F, I and Y fields: rounded as the runtime's ROUND rounds, up to the
// largest value each width holds, and read back from the file.

#include <gtest/gtest.h>

#include <vector>

#include "platform/xbase/settings.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

TEST(StoredNumbersTest, RoundedAsTheRuntimeRoundsUpToEachWidthsMaximum) {
  testsupport::TempDir dir;
  xb::reset_settings();
  std::string path = (dir / "NUMEROS.DBF").string();
  dbf::Workspace::create(path, {{"N142", 'N', 14, 2},
                                {"N162", 'N', 16, 2},
                                {"N150", 'N', 15, 0},
                                {"N122", 'N', 12, 2},
                                {"N104", 'N', 10, 4},
                                {"N31", 'N', 3, 1},
                                {"F162", 'F', 16, 2},
                                {"ENTERO", 'I', 4, 0},
                                {"MONEDA", 'Y', 8, 4}});
  struct Case {
    const char* field;
    double value;
    bool fits;
    double stored;
  } cases[] = {
      {"N142", 50000000000.00, true, 50000000000.00},
      {"N142", 99999999999.99, true, 99999999999.99},
      {"N142", -9999999999.99, true, -9999999999.99},
      {"N142", 99999999999.995, false, 0},
      {"N162", 9999999999999.99, true, 9999999999999.99},
      {"N162", -999999999999.99, true, -999999999999.99},
      {"N162", 10000000000000.00, false, 0},
      {"N150", 999999999999999.0, true, 999999999999999.0},
      {"N150", -99999999999999.0, true, -99999999999999.0},
      {"N150", 1000000000000000.0, false, 0},
      {"N122", 2.675, true, 2.68},
      {"N122", -2.675, true, -2.68},
      {"N122", 1.005, true, 1.01},
      {"N122", 0.125, true, 0.13},
      {"N122", 2.674999, true, 2.67},
      {"N122", -99999999.99, true, -99999999.99},
      {"N122", -99999999.995, false, 0},
      {"N104", 99999.9999, true, 99999.9999},
      {"N104", 0.00005, true, 0.0001},
      {"N31", 9.9, true, 9.9},
      {"N31", 9.95, false, 0},
      {"N31", -0.95, false, 0},
      {"F162", 9999999999999.99, true, 9999999999999.99},
      {"F162", 50000000000.00, true, 50000000000.00},
      {"ENTERO", 2147483647.0, true, 2147483647.0},
      {"ENTERO", -2147483648.0, true, -2147483648.0},
      {"ENTERO", 2147483646.4999, true, 2147483646.0},
      {"ENTERO", 2147483646.5, true, 2147483647.0},
      {"ENTERO", 2147483647.5, false, 0},
      {"ENTERO", -2147483648.5, false, 0},
      {"MONEDA", 50000000000.00, true, 50000000000.00},
      {"MONEDA", 123.45675, true, 123.4568},
      {"MONEDA", -123.45675, true, -123.4568},
      {"MONEDA", 922337203685477.0, true, 922337203685477.0},
      {"MONEDA", -922337203685477.0, true, -922337203685477.0},
      {"MONEDA", 922337203685478.0, false, 0},
  };
  std::vector<std::uint32_t> records;
  {
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(false));
    dbf::Table& t = ws.current();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
      ASSERT_TRUE(t.append_blank());
      records.push_back(t.recno());
      try {
        t.put(c.field, xb::Value(c.value));
        EXPECT_TRUE(c.fits) << "stored";
      } catch (const xb::Error& e) {
        EXPECT_FALSE(c.fits) << e.what();
        EXPECT_EQ(e.gen_code, xb::EG_DATAWIDTH) << e.what();
      }
    }
  }
  dbf::Workspace ws;
  ws.use(path, dbftest::opening(true, true));
  dbf::Table& t = ws.current();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    if (!c.fits) continue;
    t.go_to(records[i]);
    EXPECT_DOUBLE_EQ(t.get(c.field).number(), c.stored);
  }
}

}  // namespace
