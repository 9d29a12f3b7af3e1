/*
 * Drives the navigator over a database table and checks which records the page shows, which row is
 * current and where the table is left. Each test fills a table, builds a Grid on it, sets the
 * order and scope keys if it needs them, fills the page with refresh_all() and then scrolls or
 * refreshes. The navigator writes row texts into a list, and the tests parse them back into codes
 * to compare. Table and navigator share one record position, so a test that moves the table itself
 * also moves it under the grid.
 */
#include "core/ui/grid/navigator.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/ui/grid/row_text.h"
#include "tests/core/ui/grid/grid_fixture.h"
#include "tests/core/ui/grid/navigator_cases.h"

namespace {

using gridtest::GridTable;
using ui::grid::Navigator;
using ui::grid::ScrollMode;
using ui::grid::VectorRowList;

// A grid of `visible` rows whose row text is the record's CODE.
struct Grid {
  // The callback holds the table by reference, so the table must outlive the Grid. It takes no
  // record argument: it describes whichever record the table stands on, which the navigator has to
  // position first.
  Grid(dbf::Table& t, int visible)
      : nav(&t, list, visible, [&t] {
          ui::grid::RowText r;
          // The field comes back padded with blanks to its width, so they are trimmed here to let
          // the tests compare with bare codes.
          std::string code = t.get("CODE").text();
          while (!code.empty() && code.back() == ' ') code.pop_back();
          r.cells.push_back({code, "", false});
          r.recno = t.recno();
          return ui::grid::build_row_text(r);
        }) {}
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& s : list.rows) out.push_back(ui::grid::parse_row_text(s).cells.at(0).text);
    return out;
  }
  // Throws through at() when no row is current, since -1 turns into a huge index.
  std::string current_code() const { return codes().at(std::size_t(nav.current_row())); }
  VectorRowList list;
  Navigator nav;
};

std::vector<std::string> code_range(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", i);
    out.push_back(code);
  }
  return out;
}

// The result is the smallest step up in plain byte order: the last byte goes up by one. A last
// byte of 255 cannot, so it is dropped and the one before goes up, as "A\xFF" gives "B". If
// nothing is left to raise, the result is empty, meaning that no key follows.
TEST(NavigatorTest, KeyAfterIsTheNextCodeInByteOrder) {
  struct Case {
    const char* name;
    std::string last, after;
  } cases[] = {
      {"digit", "0101", "0102"},
      {"u goes to v, not to an umlaut", "CU", "CV"},
      {"a goes to b", "ba", "bb"},
      {"an umlaut goes to the next code", "C\xFC", "C\xFD"},
      {"chr(255) carries to the character before", "A\xFF", "B"},
      {"nothing after chr(255) alone", "\xFF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::grid::key_after(c.last), c.after);
  }
}

TEST(NavigatorTest, GoBottomFindsTheLastRecordOfTheScope) {
  // The literal "C\xFC" "A" is split because a hex escape swallows every hex digit after it, and A
  // is one. The number beside each code is its NUM key, so the numeric scope 2 to 6 ends on CUZ.
  GridTable t({{"0100AA", 1}, {"0101AA", 2}, {"0101BB", 3}, {"0102AA", 4},
               {"CUA", 5}, {"CUZ", 6}, {"CV0", 7}, {"CW", 8}, {"C\xFC" "A", 9}, {"C\xFD", 10}});
  struct Case {
    const char* name;
    const char* order;
    xb::Value first, last;
    std::string bottom_code;
  } cases[] = {
      {"text scope 0101", "CODE", xb::Value("0101"), xb::Value("0101"), "0101BB"},
      {"text scope ending in U", "CODE", xb::Value("CU"), xb::Value("CU"), "CUZ"},
      {"text scope ending in an umlaut", "CODE", xb::Value("C\xFC"), xb::Value("C\xFC"), "C\xFC" "A"},
      {"numeric scope", "NUM", xb::Value(2), xb::Value(6), "CUZ"},
      {"no scope", "CODE", xb::Value(), xb::Value(), "C\xFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The order comes first, as the scope keys must be of its type: text for CODE, numbers for
    // NUM. A text key is matched as a prefix: "0101" takes in 0101AA and 0101BB but not 0102AA.
    t.table().set_order(c.order);
    Grid g(t.table(), 12);
    g.nav.set_first_key(c.first);
    g.nav.set_last_key(c.last);
    g.nav.go_bottom();
    ASSERT_FALSE(g.nav.after_last());
    // The expected code is padded to the six characters that get() returns, so "C\xFD" gets four
    // blanks. A case's code may not be longer than six, or the unsigned subtraction wraps.
    EXPECT_EQ(t.table().get("CODE").text(), std::string(c.bottom_code).append(6 - c.bottom_code.size(), ' '));
  }
}

TEST(NavigatorTest, PageShowsOnlyTheScope) {
  std::vector<gridtest::Row> rows;
  // 201 and 250 lie just past the numeric scope 100 to 200 and 50 before it. The text rows below
  // carry the number 1, which keeps them out of that scope too.
  for (int n : {50, 100, 150, 200, 201, 250}) rows.push_back({"N" + std::to_string(n), double(n)});
  rows.push_back({"0101AA", 1});
  rows.push_back({"0101BB", 1});
  rows.push_back({"0102AA", 1});
  GridTable t(rows);
  struct Case {
    const char* name;
    const char* order;
    xb::Value first, last;
    std::vector<std::string> codes;
  } cases[] = {
      {"text 0101", "CODE", xb::Value("0101"), xb::Value("0101"), {"0101AA", "0101BB"}},
      {"numeric 100..200", "NUM", xb::Value(100), xb::Value(200), {"N100", "N150", "N200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.table().set_order(c.order);
    Grid g(t.table(), 12);
    g.nav.set_first_key(c.first);
    g.nav.set_last_key(c.last);
    g.nav.refresh_all(0, -1);
    EXPECT_EQ(g.codes(), c.codes);
    // Moves at both edges stay inside the scope.
    for (auto mode : {ScrollMode::LineDown, ScrollMode::LineDown, ScrollMode::LineDown, ScrollMode::PageDown,
                      ScrollMode::LineUp, ScrollMode::LineUp, ScrollMode::LineUp, ScrollMode::PageUp}) {
      // Both scopes fit in the twelve rows, so no move has anything to scroll to. Three line moves
      // each way are enough to run against the edge of the scope, where a neighbouring record
      // would show up if the scope were not respected.
      g.nav.scroll(mode);
      EXPECT_EQ(g.codes(), c.codes);
    }
  }
}

TEST(NavigatorTest, TenRecordsInTwelveRows) {
  GridTable t(gridtest::numbered_rows(10));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, -1);
  ASSERT_EQ(g.codes(), code_range(1, 10));
  for (const auto& s : gridtest::ten_in_twelve_steps()) {
    SCOPED_TRACE(s.name);
    g.nav.scroll(s.mode);
    EXPECT_EQ(g.nav.current_row(), s.row_after);
    EXPECT_EQ(g.codes(), code_range(1, 10));
    EXPECT_LE(g.nav.position(), ui::grid::kLogicalCount);
  }
  // The shared steps leave row 0 current; nine moves reach the last record and three more must
  // neither move the row nor run the table past its end.
  for (int i = 0; i < 12; ++i) g.nav.scroll(ScrollMode::LineDown);
  EXPECT_EQ(g.nav.current_row(), 9);
  EXPECT_EQ(g.codes(), code_range(1, 10));
  EXPECT_EQ(t.table().get("CODE").text(), "C00010");
}

TEST(NavigatorTest, LineMovesReadOneRecordAtTheEdges) {
  GridTable t(gridtest::numbered_rows(30));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, -1);
  for (const auto& s : gridtest::thirty_in_twelve_steps()) {
    SCOPED_TRACE(s.name);
    for (int i = 0; i < s.times; ++i) g.nav.scroll(s.mode);
    EXPECT_EQ(g.codes().front(), code_range(s.first, s.first).front());
    EXPECT_EQ(g.nav.current_row(), s.row);
    // Filling a page reads other records, so the table has to be brought back to the current row's
    // record after each move. Callers can then read the selected record straight from the table.
    EXPECT_EQ(t.table().recno(), g.nav.row_recno(g.nav.current_row()));
  }
}

TEST(NavigatorTest, ThumbBeyondTheRecordsShowsTheLastPage) {
  GridTable t(gridtest::numbered_rows(60));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, -1);
  for (const auto& c : gridtest::sixty_in_twelve_thumbs()) {
    SCOPED_TRACE(c.name);
    // Each case assumes row 0. The page cannot start after 49, so position 500000 shows 49 to 60
    // with the last row current, while position 20 is a valid page start and keeps row 0.
    g.nav.set_current_row(0);
    g.nav.scroll(ScrollMode::Absolute, c.position);
    EXPECT_EQ(g.codes().front(), code_range(c.first, c.first).front());
    EXPECT_EQ(g.nav.current_row(), c.row);
  }
}

TEST(NavigatorTest, RefreshKeepsTheCurrentRecordOnItsRow) {
  GridTable t(gridtest::numbered_rows(30));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, 5);  // C00005 on the first row
  // Three moves from C00005 on row 0 give C00008 on row 3, the pair that each refresh must
  // preserve.
  for (int i = 0; i < 3; ++i) g.nav.scroll(ScrollMode::LineDown);
  ASSERT_EQ(g.current_code(), "C00008");
  struct Case {
    const char* name;
    std::vector<gridtest::Row> added;
  } cases[] = {
      {"nothing changed", {}},
      {"records added above", {{"C00005A", 1}, {"C00006A", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The new codes sort before C00008, between the first row and the current one. Keeping the
    // first row's record in place would push C00008 down, so the refresh has to go by the current
    // record. Both cases use the same table and grid, so additions stay.
    for (const auto& r : c.added) t.append(r);
    g.nav.refresh_keeping_row();
    EXPECT_EQ(g.nav.current_row(), 3);
    EXPECT_EQ(g.current_code(), "C00008");
  }
}

TEST(NavigatorTest, RefreshAfterTheFirstRowWasDeletedShowsThePreviousRecord) {
  GridTable t(gridtest::numbered_rows(30));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, 5);
  ASSERT_EQ(g.codes().front(), "C00005");
  // In the numbered rows the record number equals the number in the code, so this deletes C00005,
  // which is both the first and the current row. The page must then start one record earlier, and
  // C00006 follows directly because the deleted record is skipped.
  t.table().go_to(5);
  t.table().delete_record();
  g.nav.refresh_keeping_row();
  EXPECT_EQ(g.codes().front(), "C00004");
  EXPECT_EQ(g.codes().at(1), "C00006");
}

TEST(NavigatorTest, RefreshRecordRebuildsOnlyItsRow) {
  GridTable t(gridtest::numbered_rows(20));
  Grid g(t.table(), 12);
  g.nav.refresh_all(0, -1);
  t.table().go_to(3);
  // The change is made behind the navigator's back, so the page still shows the old code.
  // Refreshing record 15 must not bring it in; only refreshing record 3 may, on index 2.
  t.table().put("CODE", xb::Value("C0003X"));
  std::vector<std::string> expected = code_range(1, 12);
  expected[2] = "C0003X";
  struct Case {
    const char* name;
    std::uint32_t recno;
    std::vector<std::string> codes;
  } cases[] = {
      {"a record off the page changes nothing", 15, code_range(1, 12)},
      {"the record's row is rebuilt", 3, expected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g.nav.refresh_record(c.recno);
    EXPECT_EQ(g.codes(), c.codes);
  }
}

}  // namespace
