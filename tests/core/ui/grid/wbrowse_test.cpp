/*
 * Covers the column list behind a grid without opening any window. Columns come from a field, an
 * expression or a caller's callback, are edited by position, and are finally turned into
 * descriptors with a type letter and a width in pixels. Every column gives its value through a
 * callback, so the tests call it directly to see what a cell would show. A made-up text measure of
 * 6 pixels a character keeps the widths predictable.
 */
#include "core/ui/grid/wbrowse.h"

#include <gtest/gtest.h>

#include "platform/xbase/dates.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/grid/grid_fixture.h"

namespace {

// 6 pixels a character.
int six_per_char(int n) { return 6 * n; }

// Makes a column with a fixed value, whatever table is passed. The picture is optional because a
// column with none is a case of its own, ten characters wide.
ui::WBCOLUMN column(xb::Value value, std::optional<std::string> picture, int align = 0, bool special = false,
                    bool text_block = false, std::string heading = "Columna") {
  ui::WBCOLUMN c;
  // Captures a copy, since the callback is called after this function has returned.
  c.wbBlock = [value](dbf::Table*) { return value; };
  c.wbPicture = std::move(picture);
  c.wbAlign = align;
  c.wbSpecial = special;
  c.wbTSBlock = text_block;
  c.wbHeading = std::move(heading);
  return c;
}

TEST(WBROWSETest, ConfigureTurnsColumnsIntoDescriptors) {
  struct Case {
    const char* name;
    ui::WBCOLUMN col;
    // In these cases 'R' goes with right alignment, 'P' with a caller's value that has no picture,
    // and 'B' with the rest.
    char type;
    int chars;  // the width in characters, before the 10 pixels of room
  } cases[] = {
      {"no picture: ten characters", column(xb::Value("A"), std::nullopt), 'B', 10},
      {"a right-aligned amount", column(xb::Value(5.0), "999,999.99", ui::kAlignRight), 'R', 10},
      {"an empty picture measures a text by its value", column(xb::Value("ABCDEF"), ""), 'B', 6},
      {"a date", column(xb::Value(xb::make_date(2024, 3, 1)), ""), 'B', 8},
      {"a number", column(xb::Value(12.0), ""), 'B', 14},
      {"a caller's number without picture is a picture column", column(xb::Value(3.0), "", 0, true), 'P', 2},
      {"with a picture it is right-aligned", column(xb::Value(3.0), "99.9", 0, true), 'R', 4},
      {"a caller's text holding a number: half the heading",
       column(xb::Value(" 12"), "", 0, true, false, "Conciliado"), 'P', 5},
      {"at least two characters", column(xb::Value("7"), "", 0, true, false, "Ok"), 'P', 2},
      {"finished text is right-aligned with its picture", column(xb::Value("12"), "XXXXX", 0, true, true), 'R', 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = ui::configure_columns({c.col}, nullptr, six_per_char);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].type, c.type);
    // The heading "Conciliado" has 10 letters, half is 5, and 6 * 5 + 10 gives 40 pixels. Half of
    // "Ok" would be a single character, so the minimum of two applies: 6 * 2 + 10 = 22.
    EXPECT_EQ(d[0].width, 6 * c.chars + 10);
    EXPECT_EQ(d[0].title, c.col.wbHeading);
    // The descriptor has no separate state for a missing picture; it becomes an empty one.
    EXPECT_EQ(d[0].picture, c.col.wbPicture.value_or(""));
  }
}

TEST(WBROWSETest, AgregarcolFromAFieldOrACallback) {
  gridtest::GridTable t(gridtest::numbered_rows(3));
  dbf::Table& table = t.table();
  // The field column reads whatever record the table is on, so this is what makes its value 20.
  table.go_to(2);
  ui::WBROWSE grid;
  ui::AGREGARCOL(grid, table, "Monto", "NUM", "999,999", {}, ui::kAlignRight);
  ui::AGREGARCOL(grid, table, "Estado", "", "XXXX", [](dbf::Table*) { return xb::Value("Ok"); }, std::nullopt, true);
  ASSERT_EQ(grid.COLCOUNT(), 2);
  struct Case {
    const char* name;
    // Column positions count from 1, in the order the columns were added.
    int n;
    std::string heading, cargo;
    int align;
    bool special, text_block;
    std::string value;
  } cases[] = {
      {"a field through its picture", 1, "Monto", "NUM", ui::kAlignRight, false, false,
       xb::transform(xb::Value(20.0), "999,999")},
      {"a caller's callback", 2, "Estado", "", 0, true, true, "Ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::WBCOLUMN& col = grid.GETCOLUMN(c.n);
    EXPECT_EQ(col.wbHeading, c.heading);
    EXPECT_EQ(col.wbCargo, c.cargo);
    EXPECT_EQ(col.wbAlign, c.align);
    EXPECT_EQ(col.wbSpecial, c.special);
    EXPECT_EQ(col.wbTSBlock, c.text_block);
    // The field is read from the table given, whatever table the grid passes.
    EXPECT_EQ(col.wbBlock(nullptr).text(), c.value);
  }
}

TEST(WBROWSETest, ColumnListEdits) {
  // Joins the headings. Each is one letter long, so the string shows the order and its length is
  // the number of columns.
  auto headings = [](const ui::WBROWSE& g) {
    std::string s;
    for (const auto& c : g.wbCols) s += c.wbHeading;
    return s;
  };
  auto named = [](const char* h) {
    ui::WBCOLUMN c;
    c.wbHeading = h;
    return c;
  };
  ui::WBROWSE grid;
  struct Step {
    const char* name;
    std::function<void()> edit;
    std::string headings;
  } steps[] = {
      {"added", [&] { grid.ADDCOLUMN(named("A")); grid.ADDCOLUMN(named("B")); }, "AB"},
      {"inserted first", [&] { grid.INSCOLUMN(1, named("C")); }, "CAB"},
      {"inserted past the end goes last", [&] { grid.INSCOLUMN(9, named("D")); }, "CABD"},
      {"replaced", [&] { grid.MODCOLUMN(2, named("E")); }, "CEBD"},
      {"deleted", [&] { grid.DELCOLUMN(3); }, "CED"},
      {"a position outside the list deletes nothing", [&] { grid.DELCOLUMN(0); grid.DELCOLUMN(4); }, "CED"},
  };
  // The steps edit one grid in turn. Position 9 is past the end of "CAB", so D goes last;
  // replacing position 2 turns A into E, and deleting position 3 removes B. With three columns
  // left, positions 0 and 4 are both outside the list.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.edit();
    EXPECT_EQ(headings(grid), s.headings);
    EXPECT_EQ(grid.COLCOUNT(), int(s.headings.size()));
  }
}

TEST(WBROWSETest, AgregarcolWithAFieldExpression) {
  gridtest::GridTable t(gridtest::numbered_rows(3));
  dbf::Table& table = t.table();
  ui::WBROWSE grid;
  ui::AGREGARCOL(grid, table, "Doble", "STR(NUM*2,4)", "XXXX");
  ui::AGREGARCOL(grid, table, "Código", "CODE", "@R X-XXXXX");
  struct Case {
    const char* name;
    int n;
    std::uint32_t recno;
    std::string value;
  } cases[] = {
      {"the expression as it is", 1, 2, "  40"},
      {"read on the record the table is on", 1, 3, "  60"},
      {"a field through its picture", 2, 1, "C-00001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value is worked out when the callback runs, not when the column is added, so the table
    // is moved first. On record 2 NUM is 20, and STR(NUM*2,4) gives 40 padded to four places.
    table.go_to(c.recno);
    const ui::WBCOLUMN& col = grid.GETCOLUMN(c.n);
    // Neither column was given a callback, so even the expression counts as an ordinary column.
    EXPECT_FALSE(col.wbSpecial);
    EXPECT_EQ(col.wbBlock(nullptr).text(), c.value);
  }
  // The text of the expression is kept as the cargo, just as a field's name is.
  EXPECT_EQ(grid.GETCOLUMN(1).wbCargo, "STR(NUM*2,4)");
}

}  // namespace
