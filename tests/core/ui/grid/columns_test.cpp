/*
 * Checks how grid columns are prepared for display: the text of a cell by column type, the layout
 * computed from column descriptors and saved settings, and the splitting of a title into text and
 * colour. The layout tests share three_columns(), whose total width of 240 pixels explains the
 * filler and start positions they expect. Saved settings come from a map through a reader
 * callback, so no file is read. The tests work on plain values without a window or table.
 */
#include "core/ui/grid/columns.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"

namespace {

using ui::grid::ColumnDesc;

// The table argument is ignored, which is why the test can pass a null table to cell_text.
ui::grid::ValueBlock constant(xb::Value v) {
  return [v](dbf::Table*) { return v; };
}

TEST(ColumnsTest, CellTextByType) {
  // Dates as the program shows them (a framework frame of another test switches to German).
  const xb::Settings saved = xb::settings();
  // The settings are global, so they are changed here and put back after the loop. The loop uses
  // only EXPECT checks, since a failing ASSERT would return before the restore.
  xb::settings().date_format = "dd/mm/yy";
  xb::settings().century = false;
  struct Case {
    const char* name;
    char type;
    xb::Value value;
    std::string picture;
    std::string text;
    std::optional<std::string> tip;
  } cases[] = {
      {"text loses trailing blanks", 'C', xb::Value("BANCO   "), "", "BANCO", std::nullopt},
      {"text keeps a bar as data", 'C', xb::Value("A|B"), "", "A|B", std::nullopt},
      {"number through its picture", 'N', xb::Value(1234.5), "999,999.99", "  1,234.50", std::nullopt},
      {"picture with a # part is cut before the blank", 'N', xb::Value(7), "999 #x", "  7", std::nullopt},
      {"date", 'D', xb::Value(xb::make_date(2024, 3, 9)), "", "09/03/24", std::nullopt},
      {"logical true", 'L', xb::Value(true), "", "T", std::nullopt},
      {"logical false", 'L', xb::Value(false), "", "F", std::nullopt},
      {"caller's number with a blank after", 'R', xb::Value(12), "999", " 12 ", std::nullopt},
      {"caller's text with its tooltip", 'B', xb::Value("Juan|Juan P\xE9rez"), "", "Juan ", "Juan P\xE9rez"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnDesc col;
    col.type = c.type;
    col.value = constant(c.value);
    col.picture = c.picture;
    // Type 'R' appends a blank to the formatted number: 12 through "999" gives " 12" and then " 12
    // ". Type 'B' splits at the bar, with a blank added to the text and the rest becoming the
    // tooltip, while type 'C' keeps the bar as data.
    const auto cell = ui::grid::cell_text(col, nullptr);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.tip, c.tip);
  }
  xb::settings() = saved;
  EXPECT_TRUE(ui::grid::is_right_aligned('N'));
  EXPECT_TRUE(ui::grid::is_right_aligned('R'));
  EXPECT_FALSE(ui::grid::is_right_aligned('C'));
}

std::vector<ColumnDesc> three_columns() {
  std::vector<ColumnDesc> cols(3);
  // The carriage return in the third title makes the header two lines high. The second title
  // already has its leading blank, so it must not get another.
  const char* titles[] = {"Fecha", " Cuenta", "Monto\rUS$"};
  const int widths[] = {60, 80, 100};
  for (int i = 0; i < 3; ++i) {
    cols[std::size_t(i)].title = titles[i];
    cols[std::size_t(i)].width = widths[i];
    cols[std::size_t(i)].edit_mode = 1;
  }
  cols[1].type = 'P';  // pictures are never edited
  cols[2].edit_mode = 7;
  return cols;
}

struct Shown {
  std::vector<int> initial;
  std::vector<int> widths;
};
Shown shown(const ui::grid::ColumnSetup& s) {
  Shown out;
  // Leaves out the last column, the filler added by setup_columns. Writing i + 1 < size() rather
  // than i < size() - 1 avoids unsigned wrap-around when there are no columns.
  for (std::size_t i = 0; i + 1 < s.columns.size(); ++i) {
    out.initial.push_back(s.columns[i].initial);
    out.widths.push_back(s.columns[i].width);
  }
  return out;
}

TEST(ColumnsTest, SetUpFromTheDescriptors) {
  const auto s = ui::grid::setup_columns(three_columns(), {"", 0, 300}, {});
  ASSERT_EQ(s.columns.size(), 4u);
  EXPECT_EQ(s.columns[0].title, " Fecha");
  EXPECT_EQ(s.columns[1].title, " Cuenta");
  EXPECT_EQ(s.title_lines, 2);
  EXPECT_EQ(s.columns[0].edit_mode, 1);
  EXPECT_EQ(s.columns[1].edit_mode, 0);
  EXPECT_EQ(s.columns[2].edit_mode, 3);
  EXPECT_EQ(s.columns[3].width, 60);  // the filler takes the rest of the list
  EXPECT_EQ(s.columns[3].initial, 4);
  // Each start is the sum of the widths before it, with the list's end as the last entry: 60 + 80
  // + 100 = 240, and the filler takes 300 - 240 = 60.
  EXPECT_EQ(s.starts, (std::vector<int>{0, 60, 140, 240, 300}));
  // A list of 100 pixels is narrower than the 240 of the columns, so the filler stops at 0 instead
  // of going negative.
  EXPECT_EQ(ui::grid::setup_columns(three_columns(), {"", 0, 100}, {}).columns[3].width, 0);
}

TEST(ColumnsTest, LayoutFromTheIni) {
  // A saved entry holds the width in the upper 16 bits and the column's original number, from 1,
  // in the lower ones. Width 50 and column 2 give 50 * 65536 + 2 = 3276802, the number that the
  // fraction case writes out by hand.
  auto packed = [](int initial, int width) { return std::to_string((width << 16) | initial); };
  struct Case {
    const char* name;
    std::map<std::string, std::string> keys;
    int frozen;
    Shown expected;
  } cases[] = {
      {"no keys", {}, 0, {{1, 2, 3}, {60, 80, 100}}},
      {"a hidden column", {{"Spalten", "101"}}, 0, {{1, 3}, {60, 100}}},
      {"missing characters count as shown", {{"Spalten", "0"}}, 0, {{2, 3}, {80, 100}}},
      {"saved order and widths",
       {{"SpalteX1", packed(3, 50)}, {"SpalteX2", packed(1, 40)}, {"SpalteX3", packed(2, 30)}}, 0,
       {{3, 1, 2}, {50, 40, 30}}},
      {"a width with a fraction", {{"SpalteX1", "3276802.25"}}, 0, {{2, 1, 3}, {50, 60, 100}}},
      {"a frozen column keeps its place",
       {{"SpalteX1", packed(3, 50)}, {"SpalteX2", packed(1, 40)}, {"SpalteX3", packed(2, 30)}}, 1,
       {{1, 3, 2}, {60, 50, 30}}},
      {"a column out of range drops the whole entry",
       {{"SpalteX1", packed(3, 50)}, {"SpalteX2", packed(4, 40)}}, 0, {{1, 2, 3}, {60, 80, 100}}},
      {"column 0 drops the whole entry", {{"SpalteX1", packed(0, 50)}, {"SpalteX2", packed(2, 40)}}, 0,
       {{1, 2, 3}, {60, 80, 100}}},
      {"no width at all drops the entry", {{"SpalteX1", packed(2, 0)}}, 0, {{1, 2, 3}, {60, 80, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto keys = c.keys;
    ui::grid::IniReader ini = [keys](const std::string& section, const std::string& key) -> std::optional<std::string> {
      EXPECT_EQ(section, "BANCOS1");
      const auto it = keys.find(key);
      // A missing key is reported as nullopt, which is distinct from a key that holds an empty
      // string.
      if (it == keys.end()) return std::nullopt;
      return it->second;
    };
    const auto s = ui::grid::setup_columns(three_columns(), {"BANCOS1", c.frozen, 300}, ini);
    const Shown got = shown(s);
    EXPECT_EQ(got.initial, c.expected.initial);
    EXPECT_EQ(got.widths, c.expected.widths);
  }
}

TEST(ColumnsTest, TitleTextAndColour) {
  struct Case {
    const char* name;
    std::string title, text;
    std::optional<std::uint32_t> colour;
  } cases[] = {
      {"gets a leading blank", "Banco", " Banco", std::nullopt},
      {"keeps its own", " Banco", " Banco", std::nullopt},
      {"a tab and a colour", "Banco\t255", " Banco", 255u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::grid::title_text(c.title), c.text);
    EXPECT_EQ(ui::grid::title_colour(c.title), c.colour);
  }
}

}  // namespace
