// The messages that a record of the grid's table changed, and the page refresh.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/framework/app.h"
#include "core/ui/grid/kx_browse.h"
#include "core/ui/grid/row_text.h"
#include "tests/core/ui/grid/grid_window.h"

namespace {

// Reads the rows through LB_GETTEXT, as the grid last built them, and not from the table. That
// lets a test change a record quietly and then see which message makes the grid build its row
// again.
class KX_BROWSERefreshTest : public gridtest::GridWindowTest {
 protected:
  // The amount column (the second) of a list row, without its leading blanks.
  std::string amount(int row) {
    const auto parsed = ui::grid::parse_row_text(row_text(row));
    // A row without a second cell gives "", so a failed read shows up as a wrong amount and not as
    // an access outside the vector.
    if (parsed.cells.size() < 2) return "";
    const std::string& text = parsed.cells[1].text;
    const auto first = text.find_first_not_of(' ');
    // Numbers are padded on the left, so "   777" becomes "777"; a cell of blanks alone gives "".
    return first == std::string::npos ? "" : text.substr(first);
  }
  std::string row_text(int row) {
    char buf[1024] = {};
    SendMessageA(grid_.hWnd(), LB_GETTEXT, WPARAM(row), LPARAM(buf));
    return buf;
  }
  std::string code(int row) {
    const auto parsed = ui::grid::parse_row_text(row_text(row));
    return parsed.cells.empty() ? "" : parsed.cells[0].text;
  }
  // A new amount for a record; the grid's rows are not told.
  void change(std::uint32_t recno, double num) {
    // Writing needs the table to stand on the record, so the position is noted and put back.
    // Without that, the tests that compare the table's record with the grid's current one would
    // fail for a reason of their own.
    dbf::Table& t = table_.table();
    const std::uint32_t here = t.recno();
    t.go_to(recno);
    t.put("NUM", xb::Value(num));
    t.commit();
    t.go_to(here);
  }
  int area() { return table_.table().area(); }
  int selected() { return int(SendMessageA(grid_.hWnd(), LB_GETCURSEL, 0, 0)); }
};

TEST_F(KX_BROWSERefreshTest, RecordMessagesOfTheGridsArea) {
  const HWND list = grid_.hWnd();
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  ASSERT_EQ(grid_.navigator().current_row(), 2);
  // Taken before the changes below, as the text that row 3 must keep until a message names record
  // 4.
  const std::string before = amount(3);  // record 4
  change(4, 777);
  change(5, 555);
  change(6, 666);
  // The expected texts are worked out while the array is built, before any message is sent. So
  // amount(4) and amount(5) here stand for the old amounts, and a step whose expected text is a
  // number such as "555" is the one that must bring the new amount in.
  struct Step {
    const char* name;
    std::function<void()> send;
    std::string row3, row4, row5;  // amounts of records 4, 5 and 6
  } steps[] = {
      {"counting the rows rebuilds none", [&] { SendMessageA(list, fw::kMsgRecordDeletedShown, WPARAM(area()), 0); },
       before, amount(4), amount(5)},
      {"another area's record", [&] { SendMessageA(list, fw::kMsgRecordChanged, WPARAM(area() + 1), 4); },
       before, amount(4), amount(5)},
      {"a record off the page", [&] { SendMessageA(list, fw::kMsgRecordChanged, WPARAM(area()), 39); },
       before, amount(4), amount(5)},
      {"the record's row is made again", [&] { SendMessageA(list, fw::kMsgRecordChanged, WPARAM(area()), 4); },
       "777", amount(4), amount(5)},
      {"posted by RefreshRecord", [&] {
         grid_.RefreshRecord(5);
         // The message is posted, so the row changes only once the queue is pumped; the wait gives
         // up after five seconds.
         EXPECT_TRUE(testsupport::pump_until([&] { return amount(4) == "555"; }, std::chrono::seconds(5)));
       }, "777", "555", amount(5)},
      {"sent to the dialog, which passes it on to its lists",
       [&] { SendMessageA(dlg_.hwnd, fw::kMsgRecordChanged, WPARAM(area()), 6); }, "777", "555", "666"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.send();
    EXPECT_EQ(amount(3), s.row3);
    EXPECT_EQ(amount(4), s.row4);
    EXPECT_EQ(amount(5), s.row5);
    // The current row stays current and selected, on its record.
    EXPECT_EQ(grid_.navigator().current_row(), 2);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(table_.table().recno(), 3u);
  }
}

TEST_F(KX_BROWSERefreshTest, RecordOnThePageRebuildsThePage) {
  const HWND list = grid_.hWnd();
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  const int last = grid_.rows() - 1;
  const std::string last_code = code(last);
  // Changes record 2 without telling the grid. Its row goes on showing 20, and turns to 222 only
  // when the whole page is rebuilt, which tells a rebuild from a message that was passed over.
  change(2, 222);
  // A record that sorts into the page (after the other C00003): it is on the page although no
  // row shows it yet.
  table_.append({"C00003", 1});
  // Read before the next line moves the table back to record 2, the grid's current one.
  const std::uint32_t added = table_.table().recno();
  table_.table().go_to(2);
  // The new record goes in at row 3, after both C00003 and its amount 1 replaces the 40 there. The
  // rows from 3 on slide down by one, so the last row then shows the code that stood on the row
  // above it, read here before the messages are sent.
  struct Step {
    const char* name;
    WPARAM area;
    LPARAM recno;
    std::string row1, row3, last;  // amounts of rows 1 and 3, code of the last row
  } steps[] = {
      {"another area's record", WPARAM(area() + 1), LPARAM(added), "20", "40", last_code},
      {"a record below the page", WPARAM(area()), 39, "20", "40", last_code},
      {"a record no row shows yet that sorts into the page", WPARAM(area()), LPARAM(added), "222", "1",
       code(last - 1)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    SendMessageA(list, fw::kMsgRecordDeleted, s.area, s.recno);
    EXPECT_EQ(amount(1), s.row1);
    EXPECT_EQ(amount(3), s.row3);
    EXPECT_EQ(code(last), s.last);
    EXPECT_EQ(grid_.navigator().current_row(), 1);
    EXPECT_EQ(selected(), 1);
  }
  // A record a row shows.
  change(1, 111);
  SendMessageA(list, fw::kMsgRecordDeleted, WPARAM(area()), 1);
  EXPECT_EQ(amount(0), "111");
}

// Each case starts from the page the one before left. Record 0 keeps 10 as the first record. Row
// 65535 keeps row 4 current, so with record 20 on top the table stands on 20 + 4 = 24. Record -1
// then takes that 24 as the new first record.
TEST_F(KX_BROWSERefreshTest, PageRefreshFromARecord) {
  const HWND list = grid_.hWnd();
  struct Case {
    const char* name;
    WPARAM row;
    LPARAM record;
    std::uint32_t first;
    int current;
  } cases[] = {
      {"from a record, row 2 current", 2, 10, 10, 2},
      {"record 0: from the first row's record", 4, 0, 10, 4},
      {"row 65535: the current row", 65535, 20, 20, 4},
      {"below 0: from the table's current record", 0, -1, 24, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageA(list, ui::kMsgGridRefreshPage, c.row, c.record);
    EXPECT_EQ(first_record(), c.first);
    EXPECT_EQ(grid_.navigator().current_row(), c.current);
    EXPECT_EQ(selected(), c.current);
  }
  // Called directly, 65535 is the current row as well.
  grid_.scroll(ui::grid::ScrollMode::LineDown);
  // The last case left row 0 current and the scroll moved to row 1, so row 1 is what 65535 has to
  // keep.
  grid_.RefreshPage(65535, 15);
  EXPECT_EQ(first_record(), 15u);
  EXPECT_EQ(grid_.navigator().current_row(), 1);
}

TEST_F(KX_BROWSERefreshTest, RowChangedMessageMakesTheRowCurrent) {
  const HWND list = grid_.hWnd();
  struct Case {
    const char* name;
    int row;
    int current;  // afterwards
  } cases[] = {{"the fourth row", 3, 3}, {"the first", 0, 0}, {"a row without an item", 40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that a record found here afterwards can only come from this message.
    selected_ = 0;
    SendMessageA(list, ui::kMsgGridRowChanged, WPARAM(c.row), 0);
    EXPECT_EQ(grid_.navigator().current_row(), c.current);
    EXPECT_EQ(selected(), c.current);
    // Row 40 has no item and the current row stays 0, so the callback is checked only for rows
    // that exist.
    if (c.row == c.current) {
      EXPECT_EQ(selected_, grid_.navigator().row_recno(c.current));
    }
  }
}

}  // namespace
