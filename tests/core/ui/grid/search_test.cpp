/*
 * Covers two ways of finding a record in a grid's table: a scan of one field record by record, and
 * a seek in the active order. The fixture writes six known records, and each test walks a list of
 * cases that compares both the result and the record the table ends on. The date settings are
 * global, so the fixture changes them for each test and puts them back afterwards.
 */
#include "core/ui/grid/search.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/grid/grid_fixture.h"

namespace {

using ui::grid::ScanDirection;

// Records 1 to 6: codes with a word in several cases and one with an accented letter, dates
// across February and March 2024.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bounds in the date cases are typed day first with a two-digit year. With the epoch at
    // 1980, year 24 is read as 2024, which matches the stored dates.
    xb::settings().date_format = "dd/mm/yy";
    xb::settings().century = false;
    xb::settings().epoch = 1980;
    const char* codes[] = {"AZUL", "rojo", "ROJO2", "verde", "xRoJo", "NIÑO"};
    // Each pair is day, then month, so the indexes are swapped when the date is made: {1, 3}
    // becomes 1 March 2024.
    const int days[][2] = {{20, 2}, {28, 2}, {1, 3}, {15, 3}, {31, 3}, {2, 4}};
    for (int i = 0; i < 6; ++i) {
      dbf::Table& t = table_.table();
      t.go_to(std::uint32_t(i + 1));
      t.put("CODE", xb::Value(codes[i]));
      t.put("FECHA", xb::Value(xb::make_date(2024, days[i][1], days[i][0])));
      t.put("MONTO", xb::Value(1000.0 * (i + 1)));
      t.commit();
    }
    // The expected stops are record numbers, so the scans have to run in record order and not by a
    // key.
    table_.table().set_order(0);
  }
  void TearDown() override { xb::settings() = saved_; }
  // Copied when the fixture is constructed, which happens before SetUp overwrites the settings.
  xb::Settings saved_ = xb::settings();
  gridtest::GridTable table_{gridtest::numbered_rows(6)};
};

TEST_F(SearchTest, ScanFieldFindsTheNextMatch) {
  struct Case {
    const char* name;
    std::uint32_t start;
    const char* field;
    std::string text, bound;
    ScanDirection direction;
    // True skips the start record: from record 2, which itself holds "rojo", the scan lands on 3.
    bool from_next;
    bool found;
    // Checked for failed scans as well, since these leave the table on the last record in the scan
    // direction: 6 going down, 1 going up.
    std::uint32_t stop;
    std::string picture = "";  // the column's
  } cases[] = {
      {"a lower-case word matches upper and mixed case", 1, "CODE", "rojo", "", ScanDirection::Down, false, true, 2},
      {"from the next record", 2, "CODE", "rojo", "", ScanDirection::Down, true, true, 3},
      {"inside a value", 4, "CODE", "ROJO", "", ScanDirection::Down, false, true, 5},
      {"upwards", 6, "CODE", "Rojo", "", ScanDirection::Up, false, true, 5},
      {"an accented letter matches its other case", 1, "CODE", "niño", "", ScanDirection::Down, false, true, 6},
      {"a month of dates from the current record", 1, "FECHA", "01/03/24", "31/03/24", ScanDirection::Down, false,
       true, 3},
      {"a month of dates later on", 4, "FECHA", "01/03/24", "31/03/24", ScanDirection::Down, true, true, 5},
      {"amounts with thousands commas", 1, "MONTO", "2,500", "4,000.00", ScanDirection::Down, false, true, 3},
      {"amounts as a european picture writes them", 1, "MONTO", "2.500", "4.000,00", ScanDirection::Down, false, true,
       3, "@E 999,999.99"},
      {"european decimals", 1, "MONTO", "1999,5", "2000,5", ScanDirection::Down, false, true, 2, "@E 999,999.99"},
      {"a bound with text after it matches no amount", 1, "MONTO", "2,500", "4,000abc", ScanDirection::Down, false,
       false, 6},
      {"nothing found stops on the last record", 1, "CODE", "gris", "", ScanDirection::Down, false, false, 6},
      {"nothing found upwards stops on the first", 6, "CODE", "gris", "", ScanDirection::Up, false, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    table_.table().go_to(c.start);
    // MONTO is 1000 times the record number, so "2,500" to "4,000.00" first fits record 3. With
    // the @E picture the separators change roles: "1999,5" to "2000,5" encloses 2000, record 2.
    EXPECT_EQ(ui::grid::scan_field(table_.table(), c.field, c.text, c.bound, c.direction, c.from_next, c.picture),
              c.found);
    EXPECT_EQ(table_.table().recno(), c.stop);
  }
}

TEST_F(SearchTest, SeekTextInTheActiveOrder) {
  table_.table().set_order("CODE");
  struct Case {
    const char* name;
    std::string prefix, text;
    bool found;
    std::uint32_t recno;
  } cases[] = {
      {"a key", "", "ROJO2  ", true, 3},
      {"with a prefix", "ver", "de", true, 4},
      {"nothing: the end of the table", "", "ZZZ", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::grid::seek_text(table_.table(), c.prefix, c.text), c.found);
    // A failed seek has no record to compare, so the case's 0 is unused and the end of the table
    // is checked instead. The prefix case joins its two parts, "ver" and "de", into "verde".
    if (c.found) {
      EXPECT_EQ(table_.table().recno(), c.recno);
    } else {
      EXPECT_TRUE(table_.table().eof());
    }
  }
}

}  // namespace
