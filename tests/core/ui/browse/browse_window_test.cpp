/*
 * Runs the browse control in a dialog, over a table of forty records or an array, drives it with
 * keys, mouse messages and direct calls, and compares what it then shows, stores and reports. Most
 * tests open the window once and push a list of cases through it, so a case often starts from the
 * row, order or scope its predecessor left and the order of cases matters. Results are read back
 * from the row texts, the painted pixels, the table's record pointer and the messages the dialog
 * collected. The second fixture switches the grid to cell editing and checks storing, refusing and
 * moving on. Runtime settings and the INI file name are process-wide, so they are put back after
 * use.
 */
#include "core/ui/browse/browse_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/framework/app.h"
#include "core/framework/gdi.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/system.h"
#include "core/ui/grid/cell_edit_mode.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"
#include "tests/core/ui/browse/browse_window_fixture.h"

namespace {

using browsetest::kListId;

// Brings the shared fixture into this namespace under its short name, which the cell-edit fixture
// further down derives from. It adds nothing of its own.
class BrowseWindowTest : public browsetest::BrowseWindowTest {};

// The deleted switch for a scope.
class ShowDeleted {
 public:
  // False lets deleted records stay visible. The old value is taken in the initialiser, before the
  // body overwrites it.
  ShowDeleted() : saved_(xb::settings().deleted) { xb::settings().deleted = false; }
  ~ShowDeleted() { xb::settings().deleted = saved_; }
  // A copy would put the saved value back a second time, at a moment nobody expects.
  ShowDeleted(const ShowDeleted&) = delete;
  ShowDeleted& operator=(const ShowDeleted&) = delete;

 private:
  bool saved_;
};

// With a dialog font the row height follows the font and the application's height is ignored,
// which is why 13 and 40 expect the same result. Without one the application's height is used as
// it stands, here 25.
TEST_F(BrowseWindowTest, RowHeightAndNubWidth) {
  struct Case {
    const char* name;
    const char* templ;
    int app_height;
  } cases[] = {{"dialog font", "BROWSEPRUEBA", 13}, {"dialog font, application asks more", "BROWSEPRUEBA", 40},
               {"no dialog font: the application's height", "BROWSESINFUENTE", 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before InitTable, since the row height is compared straight after the window is built.
    fw::oApp->nHoeBrZe = c.app_height;
    fw::QZ_WDIALOG dlg;
    ui::QZ_BROWSE browse;
    ASSERT_TRUE(dlg.Init(nullptr, c.templ));
    ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), table_columns(), {}));
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg.hwnd, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a window that draws with the system font, so the nub is then
    // measured with that stock font.
    const HFONT measured = font ? font : HFONT(GetStockObject(SYSTEM_FONT));
    // A text height of 13 gives 13 + 4 = 17, raised to the minimum of 20; a height of 18 gives 22.
    const int height = font ? std::max(20, int(fw::text_extent(dlg.hwnd, font, "W").cy) + 4) : c.app_height;
    EXPECT_EQ(browse.row_height(), height);
    EXPECT_EQ(SendMessageA(browse.hWnd(), LB_GETITEMHEIGHT, 0, 0), height);
    EXPECT_EQ(browse.nub_width(), fw::text_extent(dlg.hwnd, measured, ">").cx + 4);
    DestroyWindow(dlg.hwnd);
  }
  // The application object outlives this test, so the height must not stay at the last case's 25.
  fw::oApp->nHoeBrZe = 20;
}

TEST_F(BrowseWindowTest, RowTextsCarryNoCellColoursAndGreyDeletedRecords) {
  // Record 3 is deleted below and has to keep its row on the page to be seen in grey.
  ShowDeleted shown;
  dbf::Table& t = table_.table();
  t.go_to(3);
  t.delete_record();
  t.go_to(5);
  // The explicit length keeps the zero byte; built from the plain literal the string would end
  // after "A".
  t.put("CODE", xb::Value(std::string("A\0B", 3)));
  t.go_to(6);
  t.put("CODE", xb::Value("A\tB"));
  t.commit();
  // In record order row n shows record n + 1, whatever the changed codes would do to a sorted
  // page.
  t.set_order(0);
  t.go_top();
  auto cols = table_columns();
  // These colours are given so that the test can show they do not reach the row text: the parsed
  // cell colours must all be 0.
  cols[0].background = [](const ui::KX_BROWSE&, int) { return RGB(1, 2, 3); };
  cols[0].text_colour = [](const ui::KX_BROWSE&, int) { return RGB(4, 5, 6); };
  ui::grid::ColumnDesc callback;
  callback.type = 'B';
  callback.width = 60;
  callback.title = "Saldo";
  callback.value = [](dbf::Table*) { return xb::Value(-5.0); };
  cols.push_back(callback);
  open_table(cols);
  // Row 2 holds the deleted record. Row 4 shows that a zero byte is dropped, "A\0B" becoming "AB",
  // and row 5 that a tab becomes a blank, so neither can upset the row text.
  struct Case {
    int row;
    std::string code;
    bool grey;
  } cases[] = {{0, "C00001", false}, {2, "C00003", true}, {4, "AB", false}, {5, "A B", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string text = row_text(c.row);
    const auto row = ui::grid::parse_row_text(text);
    // Three table columns, the callback column and the filler make five.
    ASSERT_EQ(row.cells.size(), 5u);  // with the filler
    EXPECT_EQ(row.cells[0].text, c.code);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // The grey belongs to the row as a whole, and a row that is not deleted carries no row colour
    // at all.
    EXPECT_EQ(row.row_colour.has_value(), c.grey);
    if (c.grey) {
      EXPECT_EQ(*row.row_colour, GetSysColor(COLOR_GRAYTEXT));
    }
    for (const auto& colours : row.colours) {
      EXPECT_EQ(colours.background, 0u);
      EXPECT_EQ(colours.text, 0u);
    }
    // A caller's number is formatted with "@X": negatives end in "DB".
    EXPECT_NE(row.cells[3].text.find("DB"), std::string::npos) << row.cells[3].text;
  }
  const std::string log = error_log();
  EXPECT_NE(log.find("Datenfehler in der Method ELEMENT() in QZ_BROWSE:("), std::string::npos) << log;
  // The grey row is painted grey.
  const int y = 2 * browse_.row_height();
  // The rectangle lies inside the first cell of row 2, a few pixels in from its edges, so that
  // lines and neighbouring cells are not sampled.
  EXPECT_TRUE(has_colour(browse_.hWnd(), {4, y + 2, browse_.column_starts()[1] - 2, y + browse_.row_height() - 2},
                         GetSysColor(COLOR_GRAYTEXT)));
}

// A number from a callback column shows its digits as the picture lays them out, within the
// column, not the blanks STR pads it with.
TEST_F(BrowseWindowTest, CallbackNumbersShowTheirFormattedDigits) {
  // The expected texts end in one blank. Leading blanks go from the numbers but stay in a text: "
  // abc" is shown as "  abc ". Under "@E" the separators change places, so 1234.5 reads
  // "1.234,50".
  struct Case {
    const char* name;
    char type;
    xb::Value value;
    std::string picture;
    std::string shown;
  };
  const Case cases[] = {
      {"positive, default picture", 'B', xb::Value(5.0), "", "5.00 "},
      {"negative, default picture", 'B', xb::Value(-5.0), "", "5.00 DB "},
      {"with its own picture", 'B', xb::Value(1234.5), "@E 9,999.99", "1.234,50 "},
      {"right-aligned", 'R', xb::Value(-12.0), "", "12.00 DB "},
      {"a text stays as given", 'B', xb::Value("  abc"), "", "  abc "},
  };
  auto cols = table_columns();
  for (const auto& c : cases) {
    ui::grid::ColumnDesc callback;
    callback.type = c.type;
    callback.width = 60;
    callback.title = "Saldo";
    callback.picture = c.picture;
    // Captures a copy of the value, so the callback does not depend on the loop's reference.
    callback.value = [v = c.value](dbf::Table*) { return v; };
    cols.push_back(callback);
  }
  open_table(cols);
  const auto row = ui::grid::parse_row_text(row_text(0));
  HDC dc = GetDC(browse_.hWnd());
  // The widths must be measured in the list's own font; a fresh device context has another one
  // selected.
  HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(browse_.hWnd(), WM_GETFONT, 0, 0)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // Cells 0 to 2 are the table's columns, so case i is found in cell 3 + i.
    ASSERT_GT(row.cells.size(), 3 + i);
    const std::string& text = row.cells[3 + i].text;
    EXPECT_EQ(text, c.shown);
    SIZE sz{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &sz);
    // 60 is the width each callback column was given, and the text has to fit with room to spare.
    EXPECT_LT(sz.cx, 60) << text;
  }
  // The old font goes back before the context is released, as GDI asks for objects selected into
  // it.
  SelectObject(dc, old);
  ReleaseDC(browse_.hWnd(), dc);
}

TEST_F(BrowseWindowTest, TitlesAreRaisedBoxesWithTheSortColumnTinted) {
  ui::QZ_BROWSE::Options o;
  // Pairs a column with the orders its title can choose: column 1 with order 1, column 2 with
  // order 2. Column 3 has none, so its title stays untinted throughout.
  o.col_sort = {{1, {1}}, {2, {2}}};
  open_table(table_columns(), o);
  const RECT l = browse_.list_rect();
  const auto& starts = browse_.column_starts();
  const int top = l.top - browse_.header_height() + 3;
  // Positions count from 1 while the starts count from 0, so title p runs from start p - 1 to
  // start p. The 3 pixels taken off both sides keep the raised edges out of the sample.
  auto title = [&](int position) {
    return RECT{l.left + starts[std::size_t(position - 1)] + 3, top + 2, l.left + starts[std::size_t(position)] - 3,
                l.top - 2};
  };
  struct Case {
    const char* name;
    int click;  // 0: none
    int tinted;
  } cases[] = {{"first order at the start", 0, 1}, {"a click on the second", 2, 2}, {"and back", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.click) click_title(c.click);
    // Paints at once instead of waiting for the queue, so the pixels read below belong to this
    // case's order.
    RedrawWindow(dlg_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_paint();
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
      // One comparison checks both directions: the sort column is tinted and the other titles are
      // not.
      EXPECT_EQ(has_colour(dlg_.hwnd, title(p), ui::kSortTitleColour), p == c.tinted);
      // No band along the top, no frame colour: a plain raised box.
      EXPECT_FALSE(has_colour(dlg_.hwnd, {title(p).left - 2, top, title(p).right + 2, top + 3}, RGB(255, 200, 60)));
      EXPECT_FALSE(has_colour(dlg_.hwnd, {title(p).left - 3, top, title(p).right + 3, l.top}, ui::kTitleFrameColour));
    }
  }
}

TEST_F(BrowseWindowTest, TitleClicksCycleATablesOrders) {
  ui::QZ_BROWSE::Options o;
  o.col_sort = {{1, {1}}, {2, {2}}};
  dbf::Table& t = table_.table();
  // Created before the window opens. It sorts NUM downwards, so record 40 comes first under it.
  t.create_tag("NUMD", "NUM", "", true);  // order 3
  // Two orders on one title: repeated clicks on column 2 alternate between orders 2 and 3.
  o.col_sort[1].orders = {2, 3};
  open_table(table_columns(), o);
  // Clicks on column 2 go from order 1 to 2, on to 3 and round to 2 again. Column 1 has a single
  // order, so its second click lands on order 1 once more and nothing has changed.
  struct Case {
    int click;
    int order;
    std::uint32_t first;
    bool changed;
  } cases[] = {{2, 2, 1, true}, {2, 3, 40, true}, {2, 2, 1, true}, {1, 1, 1, true}, {1, 1, 1, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(++n);
    // The current record comes first in the rebuilt page: go to the top for a readable case.
    browse_.scroll(ui::grid::ScrollMode::Absolute, 1);
    dlg_.received.clear();
    click_title(c.click);
    EXPECT_EQ(t.order_number(), c.order);
    // This message is sent for a click even when the order stays the same; the one for a changed
    // order comes only when it really differs.
    ASSERT_EQ(dlg_.of(ui::kMsgBrowseOrder).size(), 1u);
    EXPECT_EQ(int(dlg_.of(ui::kMsgBrowseOrder)[0].w), c.order);
    const auto changed = dlg_.of(ui::kMsgBrowseOrderChanged);
    ASSERT_EQ(changed.size(), c.changed ? 1u : 0u);
    if (c.changed) {
      EXPECT_EQ(int(changed[0].w), kListId);
      // The low word carries the new order and the high word the column that was clicked.
      EXPECT_EQ(LOWORD(changed[0].l), c.order);
      EXPECT_EQ(HIWORD(changed[0].l), c.click);
    }
    browse_.scroll(ui::grid::ScrollMode::Absolute, 1);
    EXPECT_EQ(page().front(), c.first);
  }
}

TEST_F(BrowseWindowTest, AnArrayWithTitleClicksCyclingUpAndDown) {
  open_dialog();
  // The first inner row is no data: "6" would sort ahead of "alfa", yet the page expected below
  // starts with "alfa".
  const std::vector<std::vector<std::string>> rows = {{"6", "4"}, {"delta", "2"}, {"alfa", "9"}, {"charly", "1"}};
  ui::QZ_BROWSE::Options o;
  // Over an array these numbers are directions within the clicked column, 1 upwards and 2
  // downwards, not orders of a table. Column 2 with {1} therefore sorts upwards by its own values.
  o.col_sort = {{1, {1, 2}}, {2, {1}}};
  std::vector<ui::grid::ColumnDesc> cols = {gridtest::field_column("F1", 'C', 80, "Nombre"),
                                            gridtest::field_column("F2", 'C', 40, "Nº")};
  cols[0].value = nullptr;  // read from the field
  ASSERT_TRUE(browse_.InitArray(dlg_, kListId, rows, false, cols, o));
  pump_paint();
  EXPECT_FALSE(browse_.data().TempName().empty());
  // Scrolls to the top before reading, because a rebuilt page starts at the current record and not
  // at the first one.
  auto codes = [&] {
    browse_.scroll(ui::grid::ScrollMode::Absolute, 1);
    std::vector<std::string> out;
    for (int r = 0; r < 3; ++r) out.push_back(ui::grid::parse_row_text(row_text(r)).cells.at(0).text);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(codes(), (V{"alfa", "charly", "delta"}));
  // Finding the prefix at position 0 means the title starts with it: the sort column is marked in
  // its text.
  EXPECT_EQ(browse_.columns()[0].title.rfind(" * ", 0), 0u) << browse_.columns()[0].title;
  struct Case {
    // The second column holds 1 for charly, 2 for delta and 9 for alfa, which gives the third
    // case's sequence.
    int click;
    V shown;
  } cases[] = {{1, {"delta", "charly", "alfa"}}, {1, {"alfa", "charly", "delta"}}, {2, {"charly", "delta", "alfa"}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(++n);
    click_title(c.click);
    EXPECT_EQ(codes(), c.shown);
  }
}

// The bar's range runs from 1 to the number of records in the scope, and its position is the
// current record's place within that scope, not the record number.
TEST_F(BrowseWindowTest, ScrollBarCountsTheScope) {
  open_table(table_columns());
  struct Case {
    const char* name;
    const char* first;
    const char* last;
    // The scope "C0001" takes in the codes beginning with it, C00010 to C00019, so ten. "C0004"
    // leaves just C00040.
    int count;
  } cases[] = {{"whole table", "", "", 40}, {"C0001..", "C0001", "C0001", 10}, {"C0004", "C0004", "C0004", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    browse_.set_scope(xb::Value(c.first), xb::Value(c.last));
    int low = 0, high = 0;
    GetScrollRange(browse_.scroll_bar(), SB_CTL, &low, &high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, c.count);
    EXPECT_EQ(GetScrollPos(browse_.scroll_bar(), SB_CTL), 1);
    key(VK_DOWN);
    // Down has nowhere to go in a scope of one record, so the position stays at 1 there.
    EXPECT_EQ(GetScrollPos(browse_.scroll_bar(), SB_CTL), std::min(2, c.count));
    key(VK_END, true);
    EXPECT_EQ(GetScrollPos(browse_.scroll_bar(), SB_CTL), c.count);
    key(VK_PRIOR);
    key(VK_HOME, true);
    EXPECT_EQ(GetScrollPos(browse_.scroll_bar(), SB_CTL), 1);
  }
}

// The filter the tests hide the odd records with.
std::function<bool(std::uint32_t)> even_records() {
  return [](std::uint32_t r) { return r % 2 == 0; };
}

// A key the grid leaves to the list, as the list hands it to its dialog.
int key_to_item(ui::QZ_BROWSE& b, WORD vk, bool ctrl = false) {
  // Ctrl is set in the thread's keyboard state because the key message itself says nothing of it.
  // It is cleared again afterwards, or later keys would count as pressed with Ctrl.
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(state);
  const int answer = b.VKEYTOITEM(MAKEWPARAM(vk, 0), LPARAM(b.hWnd()));
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  return answer;
}

// Answers follow WM_VKEYTOITEM: -2 means the key has been dealt with, -1 leaves it to the list's
// default action.
TEST_F(BrowseWindowTest, KeysTheListHandsOn) {
  open_table(table_columns());
  // The columns are 70, 60 and 80 wide, 210 together, so a list of 120 has something to scroll
  // sideways.
  SetWindowPos(browse_.hWnd(), nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
  int doubles = 0;
  browse_.Double_Block = [&](std::uint32_t, int) { ++doubles; };
  // Moves to record 2, the one Space marks and unmarks below.
  key(VK_DOWN);
  const HWND list = browse_.hWnd();
  struct Case {
    const char* name;
    WORD vk;
    bool ctrl;
    int answer;
    int sideways;  // the list's horizontal position afterwards: 1 scrolled, 0 at the left
    // The marks expected after the case. They carry over, which is why the second Space finds
    // record 2 marked and empties the set.
    std::set<std::uint32_t> selected;
  } cases[] = {
      {"Ctrl+Right pages sideways", VK_RIGHT, true, -2, 1, {}},
      {"Right alone is the list's", VK_RIGHT, false, -1, 1, {}},
      {"Ctrl+Left pages back", VK_LEFT, true, -2, 0, {}},
      {"F5 is taken", VK_F5, false, -2, 0, {}},
      {"Space marks the row", VK_SPACE, false, -2, 0, {2}},
      {"Space again takes the mark away", VK_SPACE, false, -2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dlg_.commands.clear();
    // Double_Block may have run in earlier cases, so one more call is what counts, not the total.
    const int before = doubles;
    EXPECT_EQ(key_to_item(browse_, c.vk, c.ctrl), c.answer);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ) > 0, c.sideways == 1);
    EXPECT_EQ(browse_.data().SelectedRecords(), c.selected);
    if (c.vk == VK_SPACE) {
      // The block runs from the message queue and not inside VKEYTOITEM, so the queue has to be
      // pumped until it has been called.
      EXPECT_TRUE(testsupport::pump_until([&] { return doubles > before; }, std::chrono::seconds(3)));
      EXPECT_NE(std::find(dlg_.commands.begin(), dlg_.commands.end(), WORD(1)), dlg_.commands.end());
    }
  }
  // The window in the second argument is compared with the list; a key from elsewhere is answered
  // with 0 and changes nothing.
  EXPECT_EQ(browse_.VKEYTOITEM(MAKEWPARAM('A', 0), LPARAM(dlg_.hwnd)), 0) << "another list's key";
  EXPECT_EQ(browse_.current_record(), 2u);
  // Ctrl+Right pressed on the list itself pages sideways too.
  key(VK_RIGHT, true);
  EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
}

TEST_F(BrowseWindowTest, TypeAheadSeeksAndStartsAnewAfterAPause) {
  open_table(table_columns());
  SetFocus(browse_.hWnd());
  // The typed characters add up to one search text, and the page is rebuilt with the record found
  // in its first row.
  for (char c : std::string("C00015")) key(WPARAM(c));
  EXPECT_EQ(browse_.seek_text(), "C00015");
  EXPECT_EQ(browse_.current_record(), 15u);
  EXPECT_EQ(page().front(), 15u);
  // The pause empties the text. Without that the next characters would be looked up as
  // "C00015C0003" and find nothing.
  EXPECT_TRUE(testsupport::pump_until([&] { return browse_.seek_text().empty(); }, std::chrono::seconds(5)));
  // Part of a code is enough: the first one beginning with "C0003" is C00030, record 30.
  for (char c : std::string("C0003")) key(WPARAM(c));
  EXPECT_EQ(browse_.current_record(), 30u);
}

TEST_F(BrowseWindowTest, VLSeekConvertsTheValueAndKeepsToTheScope) {
  dbf::Table& t = table_.table();
  // Made before the window opens, as the third order, so that a search by date can be tried.
  t.create_tag("FECHA", "FECHA");  // order 3
  open_table(table_columns());
  // Text in whatever date format is set at the moment, so the case does not depend on one format.
  const std::string date12 = xb::dtoc(xb::Date(2460000 + 120));
  // In record n NUM is 10n and FECHA is day 2460000 + 10n, so "200" finds record 20 and a soft 125
  // stops at 130, record 13. A soft search that settles on a neighbour still returns false
  // although it moves. A landing place outside the scope is pulled to the scope's edge, record 10
  // or 19, and a filtered one goes on to the next shown record.
  struct Case {
    const char* name;
    int order;
    xb::Value value;
    bool soft;
    const char* scope;
    bool even_only;
    bool found;
    std::uint32_t current;  // 0: stays where it was
  } cases[] = {
      {"a code", 1, xb::Value("C00012"), false, "", false, true, 12},
      {"a missing code", 1, xb::Value("X"), false, "", false, false, 0},
      {"soft: the next code", 1, xb::Value("C0001Z"), true, "", false, false, 20},
      {"text into a number", 2, xb::Value("200"), false, "", false, true, 20},
      {"soft number", 2, xb::Value(125.0), true, "", false, false, 13},
      {"number into a date", 3, xb::Value(double(2460000 + 70)), false, "", false, true, 7},
      {"text into a date", 3, xb::Value(date12), false, "", false, true, 12},
      {"outside the scope: its first record", 1, xb::Value("C00005"), false, "C0001", false, false, 10},
      {"inside the scope", 1, xb::Value("C00017"), false, "C0001", false, true, 17},
      {"soft past the scope: its last record", 1, xb::Value("C0001Z"), true, "C0001", false, false, 19},
      {"filtered out: the next shown", 1, xb::Value("C00013"), false, "", true, false, 14},
      {"no order", 0, xb::Value("C00001"), false, "", false, false, 0},
  };
  // None of the cases ends on 18, so a search that should stay put cannot be mistaken for one that
  // moved here.
  constexpr std::uint32_t kFrom = 18;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filter, order and scope come first and the starting record last, since setting them may move
    // the table.
    browse_.set_filter(c.even_only ? even_records() : nullptr);
    t.set_order(c.order);
    browse_.set_scope(xb::Value(c.scope), xb::Value(c.scope));
    t.go_to(kFrom);
    EXPECT_EQ(browse_.VLSeek(c.value, c.soft), c.found);
    // A search with nowhere to go leaves the record pointer alone; the page is not compared in
    // that case.
    if (c.current == 0) {
      EXPECT_EQ(t.recno(), kFrom);
      continue;
    }
    EXPECT_EQ(t.recno(), c.current);
    EXPECT_EQ(browse_.current_record(), c.current);
    EXPECT_EQ(page().front(), c.current);
  }
}

TEST_F(BrowseWindowTest, SearchesRefuseQuotesAndAccents) {
  open_table(table_columns());
  // The acute accent is written as the single byte B4. Its literal is split before the "1" because
  // a hex escape would otherwise swallow that digit too.
  struct Case {
    const char* name;
    bool locate;
    const char* text;
  } cases[] = {{"seek, double quote", false, "C0\"1"}, {"seek, grave", false, "C0`1"}, {"seek, acute", false, "C0\xB4" "1"},
               {"locate, double quote", true, "\"1"}, {"locate, grave", true, "a`b"}, {"locate, acute", true, "\xB4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = frame_.boxes.messages().size();
    // Gives the refused search a known place, record 5, that it must not leave.
    browse_.VLGoTo(5);
    EXPECT_FALSE(c.locate ? browse_.VLLocate(c.text, "CODE") : browse_.VLSeek(xb::Value(c.text), true));
    EXPECT_EQ(browse_.current_record(), 5u);
    // One box for a refused search, counted against the number before it because the boxes pile up
    // over the cases.
    ASSERT_EQ(frame_.boxes.messages().size(), before + 1);
    const std::string expected = std::string("Unzulässiges Zeichen im Suchfeld für ") + (c.locate ? "VLLocate()" : "VLSEEK()");
    EXPECT_EQ(frame_.boxes.messages().back().text, expected + "\r\n" + c.text);
  }
}

// Flag 1 ignores case and flag 2 goes on after the current record. The text may stand anywhere in
// the field: "0001" is part of C00001, C00010 and C00011, hence records 1, 10 and 11. With flag 2
// and no match further down the search starts once more at the top, so "C00025" finds record 25
// again.
TEST_F(BrowseWindowTest, VLLocateFindsGoesOnAndRestartsOnce) {
  open_table(table_columns());
  struct Case {
    const char* name;
    const char* text;
    int flags;
    bool select;
    bool found;
    std::uint32_t current;
  } cases[] = {
      {"from the top", "0001", 0, true, true, 1},
      {"on from the current", "0001", 2, true, true, 10},
      {"on again", "0001", 2, true, true, 11},
      {"from the top again", "0001", 0, true, true, 1},
      {"case differs", "c00025", 0, true, false, 1},
      {"case ignored", "c00025", 1, true, true, 25},
      {"past the last: round from the top", "C00025", 2, true, true, 25},
      {"without selecting", "C00033", 0, false, true, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dlg_.commands.clear();
    EXPECT_EQ(browse_.VLLocate(c.text, "CODE", c.flags, c.select), c.found);
    // A search that fails returns to where it began, record 1 in the fifth case.
    EXPECT_EQ(table_.table().recno(), c.current);
    if (c.found) {
      EXPECT_EQ(page().front(), c.current);
      // The dialog hears of a new selection when selecting was asked for. Without it the record
      // still moves and the page is rebuilt.
      EXPECT_EQ(std::count(dlg_.commands.begin(), dlg_.commands.end(), WORD(LBN_SELCHANGE)) > 0, c.select);
    }
  }
}

// A record already on the page is selected where it stands; one that is off the page becomes the
// first row. Refused targets leave the row the scope started on.
TEST_F(BrowseWindowTest, VLGoToSelectsOnThePageOrRebuildsIt) {
  open_table(table_columns());
  struct Case {
    const char* name;
    std::uint32_t record;
    const char* scope;
    bool ok;
    std::uint32_t first;
    std::uint32_t current;
  } cases[] = {
      {"on the page", 5, "", true, 1, 5},
      {"off the page", 30, "", true, 30, 30},
      {"outside the scope", 5, "C0003", false, 30, 30},
      {"inside the scope", 33, "C0003", true, 30, 33},
      {"no such record", 99, "", false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the scope restarts the page at its first record. The case of record 30 is left out,
    // so that it continues from the page the first case left.
    if (std::string(c.scope) != "" || c.record == 99 || c.record == 5) browse_.set_scope(xb::Value(c.scope), xb::Value(c.scope));
    EXPECT_EQ(browse_.VLGoTo(c.record), c.ok);
    EXPECT_EQ(page().front(), c.first);
    EXPECT_EQ(browse_.current_record(), c.current);
  }
}

TEST_F(BrowseWindowTest, SelectionOfRecords) {
  open_table(table_columns());
  int told = 0;
  browse_.data().bSelectChange = [&] { ++told; };
  using S = std::set<std::uint32_t>;
  // Marks can be set this way for rows on the page, so 38 is dropped. SelectAll below goes beyond
  // the page and takes the whole scope.
  browse_._Set_aSelRecords({2, 5, 38});
  EXPECT_EQ(browse_.data().SelectedRecords(), (S{2, 5})) << "38 is not on the page";
  // The scope C0001 holds records 10 to 19; with the odd ones hidden 10, 12, 14, 16 and 18 remain,
  // so five.
  struct Case {
    const char* name;
    const char* scope;
    bool even_only;
    std::size_t count;
  } cases[] = {{"the whole table", "", false, 40}, {"a scope", "C0001", false, 10}, {"scope and filter", "C0001", true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    browse_.set_filter(c.even_only ? even_records() : nullptr);
    browse_.set_scope(xb::Value(c.scope), xb::Value(c.scope));
    // Taken after filter and scope are set, so that only the notice from SelectAll is counted: one
    // for the whole operation, not one for each record.
    const int before = told;
    browse_.SelectAll();
    EXPECT_EQ(browse_.data().SelectedRecords().size(), c.count);
    EXPECT_EQ(told, before + 1);
    browse_.SelectNone();
    EXPECT_TRUE(browse_.data().SelectedRecords().empty());
  }
}

// The result is the number of shown records really passed, which can be less than asked. With
// scope and filter the shown ones are 10, 12, 14, 16 and 18.
TEST_F(BrowseWindowTest, SkipFilterKeepsToScopeAndFilter) {
  open_table(table_columns());
  dbf::Table& t = table_.table();
  browse_.set_filter(even_records());
  browse_.set_scope(xb::Value("C0001"), xb::Value("C0001"));
  struct Case {
    const char* name;
    std::uint32_t from;
    long n;
    long moved;
    std::uint32_t at;
    bool past_the_end;
  } cases[] = {{"forwards", 12, 2, 2, 16, false},
               {"backwards", 16, -2, -2, 12, false},
               {"to the end and one past it", 16, 5, 1, 20, true},
               {"back to the top", 12, -5, -1, 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.go_to(c.from);
    EXPECT_EQ(browse_.SkipFilter(c.n), c.moved);
    EXPECT_EQ(t.recno(), c.at);
    EXPECT_EQ(browse_.navigator().after_last(), c.past_the_end);
  }
  EXPECT_TRUE(frame_.boxes.messages().empty());
}

TEST_F(BrowseWindowTest, SkipFilterReportsADamagedIndex) {
  open_table(table_columns());
  dbf::Table& t = table_.table();
  // Skipping from record 3 meets 4, 5 and then 6, where the filter throws the error a broken index
  // would raise.
  browse_.set_filter([](std::uint32_t r) -> bool {
    if (r == 6) throw xb::Error(xb::EG_CORRUPTION, "DBFCDX", 1012, "SKIP", "Index");
    return true;
  });
  t.go_to(3);
  // The error must not come out of this call. The browse handles it: the order is dropped, the
  // table goes to record 1, and the user and the log are told.
  browse_.SkipFilter(5);
  EXPECT_EQ(t.order_number(), 0);
  EXPECT_EQ(t.recno(), 1u);
  ASSERT_EQ(frame_.boxes.messages().size(), 1u);
  EXPECT_EQ(frame_.boxes.messages()[0].text, "Indexschaden in " + t.alias() + ", Index 1");
  EXPECT_EQ(frame_.boxes.messages()[0].title, "Fehler");
  EXPECT_NE(error_log().find("Fehler(1) in QZ_BROWSE"), std::string::npos);
}

TEST_F(BrowseWindowTest, NewSizeFollowsTheList) {
  open_table(table_columns());
  const int rows = browse_.rows();
  // One step fewer than there are rows puts the cursor on the last row, the one a smaller list
  // loses first.
  for (int i = 0; i < rows - 1; ++i) key(VK_DOWN);
  const std::uint32_t current = browse_.current_record();
  ASSERT_EQ(current, std::uint32_t(rows));
  struct Case {
    const char* name;
    int rows;
  } cases[] = {{"higher", rows + 4}, {"lower than the current row", rows - 5}, {"as before", rows}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT w{};
    GetWindowRect(browse_.hWnd(), &w);
    RECT client{};
    GetClientRect(browse_.hWnd(), &client);
    // The borders and any scroll bar take up this much height. Adding it to a whole number of rows
    // makes the client area hold exactly those rows.
    const int frame = int(w.bottom - w.top) - int(client.bottom);
    SetWindowPos(browse_.hWnd(), nullptr, 0, 0, w.right - w.left, c.rows * browse_.row_height() + frame,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The browse does not have to notice the new size by itself in this test; it is told, and then
    // refits its rows.
    browse_.NewSize();
    pump_paint();
    EXPECT_EQ(browse_.rows(), c.rows);
    // The list holds one item for each visible row, not one for each record of the table.
    EXPECT_EQ(SendMessageA(browse_.hWnd(), LB_GETCOUNT, 0, 0), c.rows);
    // Even when the current row no longer fits, the current record is kept and gets another row.
    EXPECT_EQ(browse_.current_record(), current);
    EXPECT_EQ(table_.table().recno(), current);
    for (int r = 0; r < c.rows; ++r) EXPECT_EQ(browse_.row_state(r), 1) << r;
  }
}

TEST_F(BrowseWindowTest, DeletingARecordAsksTellsAndTakesItsRow) {
  open_table(table_columns());
  dbf::Table& t = table_.table();
  std::vector<std::pair<int, std::uint32_t>> asked;
  bool allow = true;
  // The permission block: its answer decides whether the deletion goes ahead. Its arguments are
  // noted to show that it is asked once with the right record.
  browse_.bDelAdd = [&](int key, std::uint32_t rec) {
    asked.push_back({key, rec});
    return allow;
  };
  key(VK_DOWN);
  key(VK_DOWN);  // record 3 on row 2
  struct Case {
    const char* name;
    bool allow;
    std::uint32_t record;
    bool deleted;
    // The first four records on the page afterwards. Index 2 is the current row, so once record 3
    // is gone it is record 4 that stands there.
    std::vector<std::uint32_t> first_rows;
  } cases[] = {
      {"refused", false, 3, false, {1, 2, 3, 4}},
      {"allowed", true, 3, true, {1, 2, 4, 5}},
      {"a record off the page", true, 30, true, {1, 2, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    allow = c.allow;
    asked.clear();
    dlg_.received.clear();
    EXPECT_EQ(browse_.DeleteRecord(c.record), c.deleted);
    EXPECT_EQ(t.recno(), c.first_rows[2]) << "the table stays on the current row";
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::pair<int, std::uint32_t>{46, c.record}));
    // The list's identifier is part of the message number. The message goes out after permission
    // has been given, so a refusal sends none.
    const auto told = dlg_.of(ui::kMsgBrowseDelAdd + kListId);
    ASSERT_EQ(told.size(), c.allow ? 1u : 0u);
    if (c.allow) {
      EXPECT_EQ(told[0].w, WPARAM(46));
      EXPECT_EQ(told[0].l, LPARAM(c.record));
    }
    // The deleted mark is read from the record itself, so the table has to leave the current row
    // for a moment.
    t.go_to(c.record);
    EXPECT_EQ(t.deleted(), c.deleted);
    const auto shown = page();
    EXPECT_EQ(std::vector<std::uint32_t>(shown.begin(), shown.begin() + 4), c.first_rows);
    EXPECT_EQ(browse_.navigator().current_row(), 2);
    EXPECT_EQ(browse_.current_record(), c.first_rows[2]);
    // Brings the table back to the current row, where the next case expects it.
    t.go_to(browse_.current_record());
  }
  // Forty records less the two deleted ones.
  EXPECT_EQ(browse_.logical_count(), 38u);
}

// The per-user INI file, where the grid keeps its column layouts, for a scope.
class UserIni {
 public:
  // The previous name is saved before the new one takes effect, so the destructor can bring it
  // back.
  explicit UserIni(const std::string& file) : saved_(fw::DLGGETINIFILENAME()) { fw::DLGSETINIFILENAME(file); }
  ~UserIni() { fw::DLGSETINIFILENAME(saved_); }
  UserIni(const UserIni&) = delete;
  UserIni& operator=(const UserIni&) = delete;

 private:
  std::string saved_;
};

// Puts a column's original number in the low 16 bits and its width in the high 16, as the layout
// entries keep them: packed(3, 80) is 80 * 65536 + 3 = 5242883.
std::uint32_t packed(int initial, int width) { return std::uint32_t(initial) | (std::uint32_t(width) << 16); }

TEST_F(BrowseWindowTest, ExportChoosesAmongTheWindowsColumns) {
  const std::string ini = (frame_.dir.path() / "USER.INI").string();
  UserIni user(ini);
  wb::WRITEPVPROFSTRING("EXPORTE", "Spalten", "101", ini);  // the second column hidden
  // Entry k describes the column at screen position k. Column 3 therefore comes first and column 1
  // second, and both are written before the window opens and reads them.
  wb::WRITEPVPROFSTRING("EXPORTE", "SpalteX1", std::to_string(packed(3, 80)), ini);
  wb::WRITEPVPROFSTRING("EXPORTE", "SpalteX2", std::to_string(packed(1, 70)), ini);
  ui::QZ_BROWSE::Options o;
  // The name is the INI section the layout is read from.
  o.name = "EXPORTE";
  open_table(table_columns(), o);
  // Titles and fields in the order the caller gives them, which differs from the screen order so
  // that the flags have a visible effect.
  const std::vector<fw::ExportColumn> defs = {{"Código", "CODE"}, {"Monto", "NUM"}, {"Fecha", "FECHA"}};
  struct Case {
    const char* name;
    int flags;
    const char* header;
  } cases[] = {{"as given", 0, "Código;Monto;Fecha"},
               {"all initial columns", ui::kExportAllColumns, "Código;Monto;Fecha"},
               {"the shown ones in screen order", ui::kExportShownColumns, "Fecha;Código"},
               {"the shown ones first", ui::kExportShownFirst, "Fecha;Código;Monto"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::ExportOptions eo;
    eo.target = (frame_.dir.path() / "OUT.CSV").string();
    // Returns the number of records exported. The flags choose and arrange columns, never records,
    // so it is 40 throughout.
    EXPECT_EQ(browse_.DBF_EXPORT(defs, eo, c.flags), 40);
    // Binary mode leaves the carriage return in the line, and it is taken off by hand before
    // comparing.
    std::ifstream in(eo.target, std::ios::binary);
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    EXPECT_EQ(first, c.header);
  }
}

TEST_F(BrowseWindowTest, ColumnLayoutIsWrittenBack) {
  const std::string ini = (frame_.dir.path() / "USER.INI").string();
  UserIni user(ini);
  struct Case {
    const char* name;
    // The entries present before the window opens. With none the columns keep their given order
    // and widths, and that is what gets written.
    std::vector<std::uint32_t> saved;
    std::vector<std::uint32_t> written;
  } cases[] = {
      {"as first given", {}, {packed(1, 70), packed(2, 60), packed(3, 80)}},
      {"moved and resized", {packed(3, 50), packed(1, 90), packed(2, 40)}, {packed(3, 50), packed(1, 90), packed(2, 40)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the section, so that a case starts without entries from the one before.
    wb::WRITEPVPROFSTRING(xb::Value("LAYOUT"), xb::Value(), xb::Value(), ini);
    for (std::size_t k = 0; k < c.saved.size(); ++k)
      wb::WRITEPVPROFSTRING("LAYOUT", "SpalteX" + std::to_string(k + 1), std::to_string(c.saved[k]), ini);
    fw::QZ_WDIALOG dlg;
    ASSERT_TRUE(dlg.Init(nullptr, "BROWSEPRUEBA"));
    ui::QZ_BROWSE browse;
    ui::QZ_BROWSE::Options o;
    o.name = "LAYOUT";
    ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), table_columns(), o));
    // Cleared once more after the window has read it. What is found below can then have come from
    // SaveColumnLayout alone.
    wb::WRITEPVPROFSTRING(xb::Value("LAYOUT"), xb::Value(), xb::Value(), ini);
    browse.SaveColumnLayout();
    for (std::size_t k = 0; k < c.written.size(); ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_EQ(wb::GETPVPROFSTRING("LAYOUT", "SpalteX" + std::to_string(k + 1), "", ini), std::to_string(c.written[k]));
    }
    EXPECT_EQ(wb::GETPVPROFSTRING("LAYOUT", "SpalteX4", "none", ini), "none") << "the filler is not saved";
    DestroyWindow(dlg.hwnd);
  }
}

TEST_F(BrowseWindowTest, AColumnResizedByMouseIsWrittenBack) {
  const std::string ini = (frame_.dir.path() / "USER.INI").string();
  UserIni user(ini);
  fw::QZ_WDIALOG dlg;
  ASSERT_TRUE(dlg.Init(nullptr, "BROWSEPRUEBA"));
  ui::QZ_BROWSE browse;
  ui::QZ_BROWSE::Options o;
  o.name = "ANCHOS";
  ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), table_columns(), o));
  wb::WRITEPVPROFSTRING(xb::Value("ANCHOS"), xb::Value(), xb::Value(), ini);
  // Pressed 3 pixels left of the first border, let go 20 pixels further right.
  const RECT l = browse.list_rect();
  const int border = browse.column_starts()[1];
  // Turns a position within the list into the dialog's coordinates, allowing for the list's
  // border. Four pixels above the list lies in the title row, where columns are resized.
  const auto at = [&](int list_x) { return MAKELPARAM(l.left + GetSystemMetrics(SM_CYBORDER) + list_x, l.top - 4); };
  SendMessageA(dlg.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(border - 3));
  // A press this near a border has to start resizing; otherwise the moves that follow would test
  // something else.
  ASSERT_TRUE(browse.col_drag.resizing);
  SendMessageA(dlg.hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(border + 17));
  SendMessageA(dlg.hwnd, WM_LBUTTONUP, 0, at(border + 17));
  // Pressed at border - 3 and let go at border + 17, which is 20 further right: 70 + 20 = 90. The
  // neighbour keeps its 60.
  EXPECT_EQ(wb::GETPVPROFSTRING("ANCHOS", "SpalteX1", "", ini), std::to_string(packed(1, 90)));
  EXPECT_EQ(wb::GETPVPROFSTRING("ANCHOS", "SpalteX2", "", ini), std::to_string(packed(2, 60)));
  DestroyWindow(dlg.hwnd);
}

// The browse with its cells editable in the grid's cell-edit mode: CODE, NUM, FECHA and
// ACTIVO into their fields, a note through its own callback; the boxes kept.
class BrowseWindowCellEditTest : public BrowseWindowTest {
 protected:
  // Columns count from 1, as Col_Pos and the edit mode do.
  enum Col { kCode = 1, kNum, kFecha, kActivo, kNota };
  void SetUp() override {
    BrowseWindowTest::SetUp();
    // Fixes how dates are typed and read. With a two-digit year and epoch 1980, "24" means 2024.
    xb::settings().date_format = "dd/mm/yy";
    xb::settings().century = false;
    xb::settings().epoch = 1980;
    auto cols = table_columns();
    for (auto& c : cols) c.edit_mode = 1;
    cols.push_back(gridtest::field_column("ACTIVO", 'L', 40, "Activo"));
    cols.back().edit_mode = 1;
    ui::grid::ColumnDesc nota;
    nota.type = 'C';
    nota.width = 80;
    nota.title = "Nota";
    // Runs for any record being drawn. Looking up a record without a note creates an empty one,
    // which shows as an empty cell.
    nota.value = [this](dbf::Table* t) { return xb::Value(notes_[t->recno()]); };
    // Takes the typed text and answers whether it was stored. The attempt is noted before the
    // decision, so refused ones are recorded too.
    nota.edit_block = [this](const std::string& text) {
      noted_.push_back({table_.table().recno(), text});
      if (!accept_note_) return false;
      notes_[table_.table().recno()] = text;
      return true;
    };
    cols.push_back(nota);
    open_table(std::move(cols));
    SetFocus(browse_.hWnd());
    // Comes last: edit mode needs the columns and the open window, and it opens an edit in the
    // current cell.
    ASSERT_TRUE(browse_._Set_lEdit(true));
  }
  void TearDown() override {
    BrowseWindowTest::TearDown();
    // Restores the whole settings object, once the base fixture has finished with its own
    // teardown.
    xb::settings() = saved_settings_;
  }
  // Asked for afresh at each use, because moving to another cell may put a different edit window
  // in place.
  HWND edit() { return browse_.cell_edit_mode()->edit(); }
  // Row and column are only noted by the first two steps; selecting the current row is what makes
  // the edit follow.
  void to_cell(int row, int col) {
    browse_.navigator().set_current_row(row);
    browse_.Col_Pos = col;
    browse_.select_current_row();
  }
  // A key pressed in the open edit.
  void edit_key(WPARAM vk, bool ctrl = false) { gridtest::press_key(edit(), vk, ctrl); }
  void type(const std::string& text) { SetWindowTextA(edit(), text.c_str()); }
  // A field as text, to compare values of any type.
  std::string field(std::uint32_t recno, const char* name) {
    // Moves the table to that record and leaves it there, so a caller that relies on the current
    // row has to go back.
    table_.table().go_to(recno);
    return xb::transform(table_.table().get(name), "");
  }
  static std::string as_text(const xb::Value& v) { return xb::transform(v, ""); }
  std::string notice() { return wb::GETPVPROFSTRING("DBF_Rec_Change", "Change", "", fw::DLGGETCENTINIFILENAME()); }
  void clear_notice() { wb::WRITEPVPROFSTRING("DBF_Rec_Change", "Change", "", fw::DLGGETCENTINIFILENAME()); }

  // Initialised when the fixture is constructed, before SetUp changes the settings.
  xb::Settings saved_settings_ = xb::settings();
  std::map<std::uint32_t, std::string> notes_;
  std::vector<std::pair<std::uint32_t, std::string>> noted_;
  bool accept_note_ = true;
  std::vector<std::string> boxes_;
  // Answers boxes in the user's place, since a real one would hold up the test until someone
  // closed it. Declared after boxes_, so it is removed before the list it writes to is destroyed.
  ui::ScopedMessageBoxHook box_hook_{[this](HWND, const std::string& text, const std::string&, UINT) {
    boxes_.push_back(text);
    return IDOK;
  }};
};

TEST_F(BrowseWindowCellEditTest, TheTypedTextIsStoredByTheColumnsType) {
  const xb::Date day(2460123);
  struct Case {
    const char* name;
    int col;
    std::string typed;
    const char* field;  // null: the note's callback
    // The value as the field returns it: "ZZ9" comes back filled with blanks to the field's width
    // of 6.
    xb::Value stored;
  } cases[] = {
      {"text", kCode, "ZZ9", "CODE", xb::Value("ZZ9   ")},
      {"number with thousands", kNum, "1,234", "NUM", xb::Value(1234.0)},
      {"date", kFecha, xb::dtoc(day), "FECHA", xb::Value(day)},
      {"logical J", kActivo, "J", "ACTIVO", xb::Value(true)},
      {"logical W", kActivo, "W", "ACTIVO", xb::Value(true)},
      {"logical y", kActivo, "y", "ACTIVO", xb::Value(true)},
      {"logical T", kActivo, "T", "ACTIVO", xb::Value(true)},
      {"logical N", kActivo, "N", "ACTIVO", xb::Value(false)},
      {"the column's own callback", kNota, "revisar", nullptr, xb::Value("revisar")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the cell first, so that going to the tested column opens it anew with the field's
    // present value.
    to_cell(1, kCode);
    if (c.col == kActivo) {
      // From a true field, so that a false one shows as a change.
      table_.table().go_to(browse_.current_record());
      table_.table().put("ACTIVO", xb::Value(!c.stored.logical()));
      table_.table().commit();
    }
    to_cell(1, c.col);
    const std::uint32_t recno = browse_.current_record();
    ASSERT_NE(edit(), nullptr);
    noted_.clear();
    type(c.typed);
    edit_key(VK_DOWN);
    // The move to the next row comes through the queue, and reaching row 2 shows that the store
    // succeeded, since a failed one keeps the cell.
    ASSERT_TRUE(testsupport::pump_until([&] { return browse_.navigator().current_row() == 2; }, std::chrono::seconds(2)));
    // Numbers are compared as numbers because their text depends on the field's width and
    // decimals.
    if (c.field && c.stored.is_number()) {
      table_.table().go_to(recno);
      EXPECT_EQ(table_.table().get(c.field).number(), c.stored.number());
    } else if (c.field) {
      EXPECT_EQ(field(recno, c.field), as_text(c.stored));
    } else {
      EXPECT_EQ(noted_, (std::vector<std::pair<std::uint32_t, std::string>>{{recno, c.typed}}));
      EXPECT_EQ(notes_[recno], c.stored.text());
    }
    EXPECT_TRUE(boxes_.empty());
    // Reading the stored field moved the table, so it is brought back to the current row.
    table_.table().go_to(browse_.current_record());
  }
}

TEST_F(BrowseWindowTest, StoredAmountsAreReadUnderTheColumnsPicture) {
  auto monto = gridtest::field_column("MONTO", 'N', 90, "Monto");
  // Under "@E" the point separates thousands and the comma decimals, so "1.234,50" is read as
  // 1234.5.
  monto.picture = "@E 999,999.99";
  monto.edit_mode = 1;
  open_table({monto, gridtest::field_column("CODE", 'C', 70, "Código")});
  ASSERT_TRUE(browse_._Set_lEdit(true));  // the whole table locked, as the mode keeps it
  dbf::Table& t = table_.table();
  constexpr std::uint32_t kRecord = 4;
  // A refused text leaves the amount alone, which is why the last two cases still expect the -12.5
  // stored before them.
  struct Case {
    const char* name;
    const char* typed;
    bool stored;
    double monto;
  } cases[] = {
      {"thousands and decimals as the picture writes them", "1.234,50", true, 1234.5},
      {"decimals alone", "0,75", true, 0.75},
      {"a negative amount", "-12,5", true, -12.5},
      {"a number with text after it", "12abc", false, -12.5},
      {"the runtime's separators are not this picture's", "1,234.50", false, -12.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stores by record and column number without going through an edit.
    EXPECT_EQ(browse_.SpeichereElement(kRecord, 1, c.typed), c.stored);
    t.go_to(kRecord);
    EXPECT_DOUBLE_EQ(t.get("MONTO").number(), c.monto);
  }
}

TEST_F(BrowseWindowCellEditTest, AChangeIsAnnouncedToTheOtherPrograms) {
  frame_.app._NetworkRefresh(true);
  // The third case repeats the first one's text in the same column, so there is nothing new to
  // store and nothing to announce.
  struct Case {
    const char* name;
    int col;
    std::string typed;
    bool announced;
  } cases[] = {
      {"a field", kCode, "NUEVO", true},
      {"the column's callback", kNota, "visto", true},
      {"nothing changed", kCode, "NUEVO", false},
      {"a failed store", kNum, "doce", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    to_cell(1, c.col);
    const std::uint32_t recno = browse_.current_record();
    // Emptied after the move into the cell, which may itself store something, so that what is read
    // next comes from this commit.
    clear_notice();
    type(c.typed);
    browse_.CommitLine();
    if (!c.announced) {
      EXPECT_EQ(notice(), "");
      continue;
    }
    std::vector<std::string> parts;
    // The notice is one line divided by backslashes: the sender's stamp, the time in seconds, the
    // table's alias, the record number and a last fixed part.
    std::stringstream in(notice());
    for (std::string part; std::getline(in, part, '\\');) parts.push_back(part);
    ASSERT_EQ(parts.size(), 5u) << notice();
    EXPECT_EQ(parts[0], frame_.app.aEVars.instance_stamp);
    EXPECT_FALSE(parts[0].empty());
    // The clock moves on between writing and checking, so five seconds either way are allowed.
    EXPECT_NEAR(std::stod(parts[1]), xb::seconds(), 5.0);
    EXPECT_EQ(parts[2], table_.table().alias());
    EXPECT_EQ(parts[3], std::to_string(recno));
    EXPECT_EQ(parts[4], "1000");
  }
  frame_.app._NetworkRefresh(false);
}

TEST_F(BrowseWindowCellEditTest, AFailedStoreLosesNothing) {
  // Text that only begins like a number is refused as a whole, not stored as 12. "1.234,5" fails
  // because this column has no "@E" picture, 31 February is no day, and "S" is not among the
  // letters accepted for a logical.
  struct Case {
    const char* name;
    int col;
    std::string typed;
    bool note_refuses;
  } cases[] = {
      {"no number", kNum, "doce", false},
      {"a number with text after it", kNum, "12x", false},
      {"a european number under a plain picture", kNum, "1.234,5", false},
      {"no date", kFecha, "31/02/24", false},
      {"a letter that is no logical", kActivo, "S", false},
      {"the column's callback refuses", kNota, "tarde", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    to_cell(1, c.col);
    const std::uint32_t recno = browse_.current_record();
    // Taken before typing, so that a partial or misplaced store in a neighbouring field would show
    // up as well.
    const std::string num = field(recno, "NUM"), fecha = field(recno, "FECHA"), activo = field(recno, "ACTIVO");
    accept_note_ = !c.note_refuses;
    boxes_.clear();
    type(c.typed);
    edit_key(VK_DOWN);
    // The box appears once the queued move has tried to store, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(testsupport::pump_until([&] { return !boxes_.empty(); }, std::chrono::seconds(2)));
    EXPECT_NE(boxes_[0].find("No se pudo guardar"), std::string::npos) << boxes_[0];
    EXPECT_EQ(browse_.navigator().current_row(), 1) << "the cell is not left";
    // The text stays in the edit for the user to correct; it is not replaced by the old value.
    EXPECT_EQ(browse_.cell_edit_mode()->typed(), c.typed);
    EXPECT_EQ(field(recno, "NUM"), num);
    EXPECT_EQ(field(recno, "FECHA"), fecha);
    EXPECT_EQ(field(recno, "ACTIVO"), activo);
    EXPECT_EQ(notes_[recno], "");
    // Put right, the cell can be left.
    accept_note_ = true;
    // An empty text can be stored in these columns, so the cell can be left and the next case
    // starts without a pending failure.
    type("");
    EXPECT_TRUE(browse_.CommitLine());
  }
}

TEST_F(BrowseWindowCellEditTest, TheEditsKeysMoveBetweenCellsAndRows) {
  // Left and Right leave the cell only from the edge of the text; elsewhere they just move the
  // caret. From the last cell Enter goes to the next row's first, and from the first cell Left
  // goes to the previous row's last.
  struct Case {
    const char* name;
    int row, col;
    WPARAM key;
    const char* text;  // null: the cell's own text
    int caret;         // -1: at the text's end
    int to_row, to_col;
  } cases[] = {
      {"Enter: the next cell", 1, kCode, VK_RETURN, nullptr, 0, 1, kNum},
      {"Enter in the last cell: the next row's first", 1, kNota, VK_RETURN, "x", 0, 2, kCode},
      {"Right at the text's end", 1, kNum, VK_RIGHT, "7", -1, 1, kFecha},
      {"Right inside the text stays", 1, kNum, VK_RIGHT, "77", 1, 1, kNum},
      {"Left inside the text stays", 1, kNum, VK_LEFT, "77", 1, 1, kNum},
      {"Left at the text's start", 1, kFecha, VK_LEFT, nullptr, 0, 1, kNum},
      {"Left in the first cell: the previous row's last", 2, kCode, VK_LEFT, nullptr, 0, 1, kNota},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    to_cell(c.row, c.col);
    ASSERT_NE(edit(), nullptr);
    const std::string text = c.text ? c.text : browse_.cell_edit_mode()->typed();
    type(text);
    const int caret = c.caret < 0 ? int(text.size()) : c.caret;
    // Start and end are equal, so this places the caret without selecting anything.
    SendMessageA(edit(), EM_SETSEL, WPARAM(caret), LPARAM(caret));
    edit_key(c.key);
    // The move is queued, and row and column can change one after the other, so both have to match
    // before going on.
    ASSERT_TRUE(testsupport::pump_until(
        [&] { return browse_.navigator().current_row() == c.to_row && browse_.cell_edit_mode()->column() == c.to_col; },
        std::chrono::seconds(2)))
        << "row " << browse_.navigator().current_row() << " column " << browse_.cell_edit_mode()->column();
    EXPECT_EQ(browse_.Col_Pos, c.to_col);
    EXPECT_TRUE(boxes_.empty());
    const bool moved = c.to_row != c.row || c.to_col != c.col;
    if (moved) {
      const auto cells = ui::grid::parse_row_text(row_text(c.row)).cells;
      // The row text carries blanks around the value, so it is trimmed before the comparison.
      EXPECT_EQ(xb::alltrim(cells.at(std::size_t(c.col - 1)).text), text) << "the cell left shows what was typed";
    } else {
      EXPECT_EQ(browse_.cell_edit_mode()->typed(), text);
    }
  }
}

// Escape goes back to the value last stored, not to the one the cell was opened with: after
// "guardado" has been committed, "a medias" gives way to "guardado".
TEST_F(BrowseWindowCellEditTest, EscapePutsBackWhatTheCellShows) {
  struct Case {
    const char* name;
    bool stored_first;
  } cases[] = {{"as opened", false}, {"as last stored", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    to_cell(1, kNota);
    const std::string shown = browse_.cell_edit_mode()->typed();
    std::string expected = shown;
    if (c.stored_first) {
      type("guardado");
      ASSERT_TRUE(browse_.CommitLine());
      expected = "guardado";
    }
    type("a medias");
    edit_key(VK_ESCAPE);
    EXPECT_EQ(browse_.cell_edit_mode()->typed(), expected);
    EXPECT_EQ(browse_.cell_edit_mode()->column(), kNota);
    EXPECT_TRUE(IsWindow(dlg_.hwnd)) << "the dialog does not take Escape";
  }
  // By this answer the edit asks the dialog for all keys. Otherwise the dialog manager would take
  // Enter and Escape for its own buttons.
  EXPECT_EQ(SendMessageA(edit(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

// A column's own picture is kept, and a number's gets "@K" in front. Without a picture a date is
// given "@D" and a logical "!", while text and numbers have none.
TEST_F(BrowseWindowCellEditTest, SetPictureByTypeAndPicture) {
  struct Case {
    const char* name;
    char type;
    const char* picture;
    const char* expected;
  } cases[] = {
      {"text", 'C', "", ""},
      {"text with a picture", 'C', "@!", "@!"},
      {"amount: the first key replaces it", 'N', "999,999.99", "@K 999,999.99"},
      {"number without a picture", 'N', "", ""},
      {"date", 'D', "", "@D"},
      {"logical", 'L', "", "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The field is CODE throughout, so the picture can follow only the column's declared type and
    // not the field's.
    ui::grid::ColumnDesc col = gridtest::field_column("CODE", c.type, 60, "X");
    col.picture = c.picture;
    fw::QZ_WDIALOG dlg;
    ASSERT_TRUE(dlg.Init(nullptr, "BROWSEPRUEBA"));
    ui::QZ_BROWSE browse;
    ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), {col}, {}));
    EXPECT_EQ(browse.SetPicture(1), c.expected);
    DestroyWindow(dlg.hwnd);
  }
}

TEST_F(BrowseWindowCellEditTest, InsertStoresTheCellAppendsAndOpensTheNewRecord) {
  dbf::Table& t = table_.table();
  std::vector<std::uint32_t> filled;
  // Fills the new record right after it is appended. "A0001" sorts ahead of the codes beginning
  // with C, so in code order the browse has to find the record away from the table's end.
  browse_.bAppend = [&](std::uint32_t recno) {
    filled.push_back(recno);
    t.put("CODE", xb::Value("A0001"));  // first in the CODE order
  };
  bool allow = true;
  browse_.bDelAdd = [&](int, std::uint32_t) { return allow; };
  struct Case {
    const char* name;
    bool edit_mode, allow, by_key;
    bool appended;
  } cases[] = {
      {"Insert in the edit", true, true, true, true},
      {"called", true, true, false, true},
      {"refused by the permission", true, false, false, false},
      {"edit mode off", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    allow = c.allow;
    ASSERT_TRUE(browse_._Set_lEdit(true));
    to_cell(3, kNum);
    const std::uint32_t typed_on = browse_.current_record();
    const std::string num_before = field(typed_on, "NUM");
    type("55");
    if (!c.edit_mode) {
      // Switching the mode off stores the open cell as well, which is why "55" is expected in that
      // case too.
      ASSERT_TRUE(browse_._Set_lEdit(false));
    }
    // Counted anew for each case, because records deleted at the end of earlier ones still belong
    // to the table.
    const std::uint32_t before = t.record_count();
    filled.clear();
    dlg_.received.clear();
    if (c.by_key) {
      edit_key(VK_INSERT);
    } else {
      // Called directly, it returns whether a record was appended. With the key pressed in the
      // edit there is no result to check.
      EXPECT_EQ(browse_.Edit_DelAdd(VK_INSERT, typed_on), c.appended);
    }
    EXPECT_EQ(field(typed_on, "NUM"), c.allow ? std::string("    55") : num_before) << "the open cell is stored";
    EXPECT_EQ(t.record_count(), before + (c.appended ? 1 : 0));
    // Follows the permission, not the outcome: with edit mode off the dialog is told although
    // nothing is appended.
    EXPECT_EQ(dlg_.of(ui::kMsgBrowseDelAdd + kListId).size(), c.allow ? 1u : 0u);
    if (!c.appended) {
      EXPECT_TRUE(filled.empty());
      EXPECT_EQ(browse_.current_record(), typed_on);
      continue;
    }
    // The block is called once, with the number of the table's last record.
    ASSERT_EQ(filled, std::vector<std::uint32_t>{t.record_count()});
    EXPECT_EQ(field(filled[0], "CODE"), "A0001 ");
    EXPECT_EQ(browse_.current_record(), filled[0]);
    EXPECT_EQ(browse_.cell_edit_mode()->record(), filled[0]);
    EXPECT_EQ(browse_.cell_edit_mode()->column(), kCode) << "the first editable column";
    EXPECT_EQ(GetFocus(), edit());
    // Takes the new record away again and rebuilds the page, so that the next case finds its rows
    // as this one did.
    t.go_to(filled[0]);
    t.delete_record();
    t.commit();
    browse_.REFRESHALL();
  }
}

TEST_F(BrowseWindowCellEditTest, CtrlDeleteInTheEditTakesTheRow) {
  dbf::Table& t = table_.table();
  struct Case {
    const char* name;
    bool ctrl;
    bool deleted;
  } cases[] = {{"Delete alone stays the edit's", false, false}, {"Ctrl+Delete", true, true}};
  // Delete alone works on the text, so it must leave the record untouched. With Ctrl the record is
  // deleted and another one moves up into row 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    to_cell(2, kNota);
    const std::uint32_t recno = browse_.current_record();
    edit_key(VK_DELETE, c.ctrl);
    t.go_to(recno);
    EXPECT_EQ(t.deleted(), c.deleted);
    EXPECT_EQ(browse_.navigator().row_recno(2) != recno, c.deleted);
  }
}

}  // namespace
