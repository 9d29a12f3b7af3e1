// The navigator's edge cases of a table repeated over an array (the grid's array mode).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/ui/grid/navigator.h"
#include "core/ui/grid/row_text.h"
#include "tests/core/ui/grid/navigator_cases.h"

namespace {

using ui::grid::Navigator;
using ui::grid::RowSource;
using ui::grid::ScrollMode;
using ui::grid::VectorRowList;

// "A%05d" gives six characters up to 99999, and the eight bytes with the terminator still hold a
// six-digit number. snprintf would cut anything longer.
std::string code(int i) {
  char text[8];
  std::snprintf(text, sizeof text, "A%05d", i);
  return text;
}

std::vector<std::string> code_range(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(code(i));
  return out;
}

// n elements, each {code, number}.
xb::Value numbered(int n) {
  xb::Value rows = xb::Value::new_array();
  for (int i = 1; i <= n; ++i) rows.array()->push_back(xb::Value::new_array({xb::Value(code(i)), xb::Value(i)}));
  return rows;
}

// A grid of `visible` rows over an array; the row text is the element's first item.
struct ArrayGrid {
  // The navigator starts without a table and gets the array as its source in the body. The row
  // text callback asks nav for that source, so it must not run before nav is built. list is
  // declared before nav because nav's initialiser takes it, so keep that member order.
  ArrayGrid(xb::Value rows, int visible)
      : nav(nullptr, list, visible, [this] {
          ui::grid::RowText r;
          // Items count from one, so e[1] is the code that numbered() puts first and e[2] its
          // number. An element that is no array gives an empty cell.
          const xb::Value e = nav.source().element();
          r.cells.push_back({e.is_array() ? e[1].text() : "", "", false});
          r.recno = nav.source().recno();
          return ui::grid::build_row_text(r);
        }) {
    nav.set_source(RowSource(std::move(rows)));
  }
  std::vector<std::string> codes() const {
    std::vector<std::string> out;
    for (const auto& s : list.rows) out.push_back(ui::grid::parse_row_text(s).cells.at(0).text);
    return out;
  }
  // Needs a current row: at -1 the cast gives a huge index and at() throws.
  std::string current_code() const { return codes().at(std::size_t(nav.current_row())); }
  VectorRowList list;
  Navigator nav;
};

TEST(NavigatorArrayNavigatorTest, ArrayOfTenInTwelveRows) {
  ArrayGrid g(numbered(10), 12);
  // With -1 the page starts at the first element, whereas a record number there, as in the refresh
  // test below, puts that record on the first row.
  g.nav.refresh_all(0, -1);
  ASSERT_EQ(g.codes(), code_range(1, 10));
  for (const auto& s : gridtest::ten_in_twelve_steps()) {
    SCOPED_TRACE(s.name);
    g.nav.scroll(s.mode);
    EXPECT_EQ(g.nav.current_row(), s.row_after);
    EXPECT_EQ(g.codes(), code_range(1, 10));
    EXPECT_LE(g.nav.position(), ui::grid::kLogicalCount);
  }
  // The steps above end on row 0. Nine moves reach row 9, the tenth element, and the other three
  // must change nothing although two rows of the grid are still free.
  for (int i = 0; i < 12; ++i) g.nav.scroll(ScrollMode::LineDown);
  EXPECT_EQ(g.nav.current_row(), 9);
  EXPECT_EQ(g.codes(), code_range(1, 10));
  EXPECT_EQ(g.nav.source().recno(), 10u);
}

TEST(NavigatorArrayNavigatorTest, ArrayLineAndPageMovesAtTheEdges) {
  ArrayGrid g(numbered(30), 12);
  g.nav.refresh_all(0, -1);
  for (const auto& s : gridtest::thirty_in_twelve_steps()) {
    SCOPED_TRACE(s.name);
    // The steps build on one another, so their order matters. In "down to the end" the page starts
    // at 2; 17 of the 20 moves bring it to 19, which is 30 - 12 + 1, and the last three have no
    // effect.
    for (int i = 0; i < s.times; ++i) g.nav.scroll(s.mode);
    EXPECT_EQ(g.codes().front(), code(s.first));
    EXPECT_EQ(g.nav.current_row(), s.row);
    // Every step must leave the source on the element of the current row, not on the last one read
    // to fill the page.
    EXPECT_EQ(g.nav.source().recno(), g.nav.row_recno(g.nav.current_row()));
  }
}

TEST(NavigatorArrayNavigatorTest, ArrayThumbBeyondTheElementsShowsTheLastPage) {
  ArrayGrid g(numbered(60), 12);
  g.nav.refresh_all(0, -1);
  for (const auto& c : gridtest::sixty_in_twelve_thumbs()) {
    SCOPED_TRACE(c.name);
    // Without this reset a case would start from the row the one before left. Position 20 must
    // keep row 0, while a thumb past the last page start, 60 - 12 + 1 = 49, must move to row 11.
    g.nav.set_current_row(0);
    g.nav.scroll(ScrollMode::Absolute, c.position);
    EXPECT_EQ(g.codes().front(), code(c.first));
    EXPECT_EQ(g.nav.current_row(), c.row);
  }
}

TEST(NavigatorArrayNavigatorTest, ArrayRefreshesSeeTheChangedArray) {
  xb::Value rows = numbered(20);
  // The grid gets a copy of the value, but the test relies on both sharing one array: what is
  // later changed or added through rows must reach the page.
  ArrayGrid g(rows, 12);
  g.nav.refresh_all(0, 5);  // A00005 on the first row
  for (int i = 0; i < 3; ++i) g.nav.scroll(ScrollMode::LineDown);
  ASSERT_EQ(g.current_code(), "A00008");
  std::vector<std::string> changed = code_range(5, 16);
  // The page holds elements 5 to 16, so element 6 stands on the second row, index 1.
  changed[1] = "B00006";
  struct Step {
    const char* name;
    std::function<void()> refresh;
    std::vector<std::string> codes;
  } steps[] = {
      {"an element off the page changes nothing", [&] {
         rows[6][1] = xb::Value("B00006");
         // Element 6 has changed by now, but the refresh names element 18, which is off the page.
         // The old code must stay until the next step refreshes record 6 itself.
         g.nav.refresh_record(18);
       }, code_range(5, 16)},
      {"the element's row is made again", [&] { g.nav.refresh_record(6); }, changed},
      {"a full refresh keeps the current element on its row", [&] { g.nav.refresh_keeping_row(); }, changed},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.refresh();
    EXPECT_EQ(g.codes(), s.codes);
    EXPECT_EQ(g.nav.current_row(), 3);
    EXPECT_EQ(g.current_code(), "A00008");
  }
  // Elements added at the end show once the page reaches them.
  rows.array()->push_back(xb::Value::new_array({xb::Value("Z00021"), xb::Value(21)}));
  // The array now has 21 elements, so the last page runs from 10 to 21 and its last row is the new
  // one.
  g.nav.scroll(ScrollMode::Absolute, ui::grid::kBottomPosition);
  EXPECT_EQ(g.codes().back(), "Z00021");
}

TEST(NavigatorArrayNavigatorTest, EmptyArrayShowsNoRows) {
  // With no elements there is no current row to move, so each mode must leave row -1, and
  // goto_current() answers record number 0.
  ArrayGrid g(xb::Value::new_array(), 12);
  g.nav.refresh_all(0, -1);
  for (auto mode : {ScrollMode::LineDown, ScrollMode::PageDown, ScrollMode::LineUp, ScrollMode::PageUp}) {
    SCOPED_TRACE(int(mode));
    g.nav.scroll(mode);
    EXPECT_TRUE(g.codes().empty());
    EXPECT_EQ(g.nav.current_row(), -1);
    EXPECT_EQ(g.nav.goto_current(), 0u);
  }
}

}  // namespace
