/*
 * Tests the single string that carries a whole grid row: cell texts, tooltips, colours and record
 * number. Rows are built into text and parsed back, then the exact layout and the answer to text
 * of another kind are checked.
 */
#include "core/ui/grid/row_text.h"

#include <gtest/gtest.h>

namespace {

using ui::grid::Cell;
using ui::grid::RowText;

// Cell data may contain the characters the format itself uses, such as tab, bar or the chr(255)
// marker, and must still come back whole. Numbers wider than their usual column must not be cut
// either.
TEST(RowTextTest, BuildAndParseGiveTheRowBack) {
  struct Case {
    const char* name;
    RowText row;
  } cases[] = {
      {"plain cells", {{{"BANCO", "", false}, {"1,234.50 ", "", false}}, std::nullopt, {{1, 2}, {3, 4}}, 42}},
      {"data holding a tab", {{{"A\tB", "", false}, {"C", "", false}}, std::nullopt, {{5, 6}, {7, 8}}, 7}},
      {"data holding a bar", {{{"A|B", "", false}}, std::nullopt, {{0, 0}}, 1}},
      {"data holding chr(255)", {{{"\xFF\xFF\xFF\xFF\xFF" "1", "", false}, {"x", "", false}}, std::nullopt,
                                  {{9, 9}, {1, 1}}, 3}},
      {"data starting like a row colour", {{{"!C255", "", false}}, std::nullopt, {{0, 0}}, 4}},
      {"a cell with its tooltip", {{{"Juan", "Juan P\xE9rez|Jr", true}}, std::nullopt, {{0, 0}}, 5}},
      {"a row colour", {{{"X", "", false}}, 255u, {{0, 0}}, 6}},
      {"a record number of seven digits", {{{"X", "", false}}, std::nullopt, {{0, 0}}, 9999999}},
      {"a record number beyond seven digits", {{{"X", "", false}}, std::nullopt, {{0, 0}}, 123456789}},
      {"colours of ten digits", {{{"X", "", false}}, std::nullopt, {{4294967295u, 16777215u}}, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ui::grid::build_row_text(c.row);
    const RowText back = ui::grid::parse_row_text(text);
    ASSERT_EQ(back.cells.size(), c.row.cells.size());
    for (std::size_t i = 0; i < back.cells.size(); ++i) {
      EXPECT_EQ(back.cells[i].text, c.row.cells[i].text);
      EXPECT_EQ(back.cells[i].has_tip, c.row.cells[i].has_tip);
      EXPECT_EQ(back.cells[i].tip, c.row.cells[i].tip);
      // Colours go by cell index, so at() fails the test if parsing gives back fewer colours than
      // cells.
      EXPECT_EQ(back.colours.at(i).background, c.row.colours[i].background);
      EXPECT_EQ(back.colours.at(i).text, c.row.colours[i].text);
    }
    EXPECT_EQ(back.row_colour, c.row.row_colour);
    EXPECT_EQ(back.recno, c.row.recno);
    // row_record() has to agree with the full parse, also for record number 123456789, which
    // exceeds seven digits.
    EXPECT_EQ(ui::grid::row_record(text), c.row.recno);
  }
}

TEST(RowTextTest, LayoutOfTheText) {
  RowText row{{{"A", "", false}, {"B", "tip", true}}, std::nullopt, {{1, 2}, {3, 4}}, 12};
  const std::string text = ui::grid::build_row_text(row);
  // Each cell ends in a tab, with a tip following its text after a bar. Then come five chr(255)
  // and a "1", background and text colour of each cell in ten places, and the record number in
  // seven. The literal is split so that the "1" does not join the hex escape.
  EXPECT_EQ(text, std::string("A\tB|tip\t\xFF\xFF\xFF\xFF\xFF" "1") + "         1         2         3         4" +
                      "     12");
}

TEST(RowTextTest, AnEmptyOrForeignTextIsAnEmptyRow) {
  // Without the marker nothing is taken for a cell, even if there is a tab, and record number 0
  // stands for none.
  for (const char* text : {"", "no marker here\t"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ui::grid::parse_row_text(text).cells.empty());
    EXPECT_EQ(ui::grid::row_record(text), 0u);
  }
}

}  // namespace
