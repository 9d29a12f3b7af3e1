#include "core/ui/browse/browse_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "core/framework/app.h"
#include "core/framework/gdi.h"
#include "core/framework/inifiles.h"
#include "core/winbridge/system.h"
#include "core/ui/grid/row_text.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "tests/core/ui/browse/browse_window_fixture.h"

namespace {

using browsetest::kListId;

class BrowseWindowTest : public browsetest::BrowseWindowTest {};

// The deleted switch for a scope.
class ShowDeleted {
 public:
  ShowDeleted() : saved_(xb::settings().deleted) { xb::settings().deleted = false; }
  ~ShowDeleted() { xb::settings().deleted = saved_; }
  ShowDeleted(const ShowDeleted&) = delete;
  ShowDeleted& operator=(const ShowDeleted&) = delete;

 private:
  bool saved_;
};

TEST_F(BrowseWindowTest, RowHeightAndNubWidth) {
  struct Case {
    const char* name;
    const char* templ;
    int app_height;
  } cases[] = {{"dialog font", "BROWSEPRUEBA", 13}, {"dialog font, application asks more", "BROWSEPRUEBA", 40},
               {"no dialog font: the application's height", "BROWSESINFUENTE", 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fw::oApp->nHoeBrZe = c.app_height;
    fw::QZ_WDIALOG dlg;
    ui::QZ_BROWSE browse;
    ASSERT_TRUE(dlg.Init(nullptr, c.templ));
    ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), table_columns(), {}));
    const HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg.hwnd, WM_GETFONT, 0, 0));
    const HFONT measured = font ? font : HFONT(GetStockObject(SYSTEM_FONT));
    const int height = font ? std::max(20, int(fw::text_extent(dlg.hwnd, font, "W").cy) + 4) : c.app_height;
    EXPECT_EQ(browse.row_height(), height);
    EXPECT_EQ(SendMessageA(browse.hWnd(), LB_GETITEMHEIGHT, 0, 0), height);
    EXPECT_EQ(browse.nub_width(), fw::text_extent(dlg.hwnd, measured, ">").cx + 4);
    DestroyWindow(dlg.hwnd);
  }
  fw::oApp->nHoeBrZe = 20;
}

TEST_F(BrowseWindowTest, RowTextsCarryNoCellColoursAndGreyDeletedRecords) {
  ShowDeleted shown;
  dbf::Table& t = table_.table();
  t.go_to(3);
  t.delete_record();
  t.go_to(5);
  t.put("CODE", xb::Value(std::string("A\0B", 3)));
  t.go_to(6);
  t.put("CODE", xb::Value("A\tB"));
  t.commit();
  t.set_order(0);
  t.go_top();
  auto cols = table_columns();
  cols[0].background = [](const ui::KX_BROWSE&, int) { return RGB(1, 2, 3); };
  cols[0].text_colour = [](const ui::KX_BROWSE&, int) { return RGB(4, 5, 6); };
  ui::grid::ColumnDesc callback;
  callback.type = 'B';
  callback.width = 60;
  callback.title = "Saldo";
  callback.value = [](dbf::Table*) { return xb::Value(-5.0); };
  cols.push_back(callback);
  open_table(cols);
  struct Case {
    int row;
    std::string code;
    bool grey;
  } cases[] = {{0, "C00001", false}, {2, "C00003", true}, {4, "AB", false}, {5, "A B", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string text = row_text(c.row);
    const auto row = ui::grid::parse_row_text(text);
    ASSERT_EQ(row.cells.size(), 5u);  // with the filler
    EXPECT_EQ(row.cells[0].text, c.code);
    EXPECT_EQ(text.find('\0'), std::string::npos);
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
  EXPECT_TRUE(has_colour(browse_.hWnd(), {4, y + 2, browse_.column_starts()[1] - 2, y + browse_.row_height() - 2},
                         GetSysColor(COLOR_GRAYTEXT)));
}

TEST_F(BrowseWindowTest, TitlesAreRaisedBoxesWithTheSortColumnTinted) {
  ui::QZ_BROWSE::Options o;
  o.col_sort = {{1, {1}}, {2, {2}}};
  open_table(table_columns(), o);
  const RECT l = browse_.list_rect();
  const auto& starts = browse_.column_starts();
  const int top = l.top - browse_.header_height() + 3;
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
    RedrawWindow(dlg_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump_paint();
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE(p);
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
  t.create_tag("NUMD", "NUM", "", true);  // order 3
  o.col_sort[1].orders = {2, 3};
  open_table(table_columns(), o);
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
    ASSERT_EQ(dlg_.of(ui::kMsgBrowseOrder).size(), 1u);
    EXPECT_EQ(int(dlg_.of(ui::kMsgBrowseOrder)[0].w), c.order);
    const auto changed = dlg_.of(ui::kMsgBrowseOrderChanged);
    ASSERT_EQ(changed.size(), c.changed ? 1u : 0u);
    if (c.changed) {
      EXPECT_EQ(int(changed[0].w), kListId);
      EXPECT_EQ(LOWORD(changed[0].l), c.order);
      EXPECT_EQ(HIWORD(changed[0].l), c.click);
    }
    browse_.scroll(ui::grid::ScrollMode::Absolute, 1);
    EXPECT_EQ(page().front(), c.first);
  }
}

TEST_F(BrowseWindowTest, AnArrayWithTitleClicksCyclingUpAndDown) {
  open_dialog();
  const std::vector<std::vector<std::string>> rows = {{"6", "4"}, {"delta", "2"}, {"alfa", "9"}, {"charly", "1"}};
  ui::QZ_BROWSE::Options o;
  o.col_sort = {{1, {1, 2}}, {2, {1}}};
  std::vector<ui::grid::ColumnDesc> cols = {gridtest::field_column("F1", 'C', 80, "Nombre"),
                                            gridtest::field_column("F2", 'C', 40, "Nº")};
  cols[0].value = nullptr;  // read from the field
  ASSERT_TRUE(browse_.InitArray(dlg_, kListId, rows, false, cols, o));
  pump_paint();
  EXPECT_FALSE(browse_.data().TempName().empty());
  auto codes = [&] {
    browse_.scroll(ui::grid::ScrollMode::Absolute, 1);
    std::vector<std::string> out;
    for (int r = 0; r < 3; ++r) out.push_back(ui::grid::parse_row_text(row_text(r)).cells.at(0).text);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(codes(), (V{"alfa", "charly", "delta"}));
  EXPECT_EQ(browse_.columns()[0].title.rfind(" * ", 0), 0u) << browse_.columns()[0].title;
  struct Case {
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

TEST_F(BrowseWindowTest, ScrollBarCountsTheScope) {
  open_table(table_columns());
  struct Case {
    const char* name;
    const char* first;
    const char* last;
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
  BYTE state[256];
  GetKeyboardState(state);
  state[VK_CONTROL] = ctrl ? 0x80 : 0;
  SetKeyboardState(state);
  const int answer = b.VKEYTOITEM(MAKEWPARAM(vk, 0), LPARAM(b.hWnd()));
  state[VK_CONTROL] = 0;
  SetKeyboardState(state);
  return answer;
}

TEST_F(BrowseWindowTest, KeysTheListHandsOn) {
  open_table(table_columns());
  SetWindowPos(browse_.hWnd(), nullptr, 0, 0, 120, 200, SWP_NOMOVE | SWP_NOZORDER);
  int doubles = 0;
  browse_.Double_Block = [&](std::uint32_t, int) { ++doubles; };
  key(VK_DOWN);
  const HWND list = browse_.hWnd();
  struct Case {
    const char* name;
    WORD vk;
    bool ctrl;
    int answer;
    int sideways;  // the list's horizontal position afterwards: 1 scrolled, 0 at the left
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
    const int before = doubles;
    EXPECT_EQ(key_to_item(browse_, c.vk, c.ctrl), c.answer);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ) > 0, c.sideways == 1);
    EXPECT_EQ(browse_.data().SelectedRecords(), c.selected);
    if (c.vk == VK_SPACE) {
      EXPECT_TRUE(testsupport::pump_until([&] { return doubles > before; }, std::chrono::seconds(3)));
      EXPECT_NE(std::find(dlg_.commands.begin(), dlg_.commands.end(), WORD(1)), dlg_.commands.end());
    }
  }
  EXPECT_EQ(browse_.VKEYTOITEM(MAKEWPARAM('A', 0), LPARAM(dlg_.hwnd)), 0) << "another list's key";
  EXPECT_EQ(browse_.current_record(), 2u);
  // Ctrl+Right pressed on the list itself pages sideways too.
  key(VK_RIGHT, true);
  EXPECT_GT(GetScrollPos(list, SB_HORZ), 0);
}

TEST_F(BrowseWindowTest, TypeAheadSeeksAndStartsAnewAfterAPause) {
  open_table(table_columns());
  SetFocus(browse_.hWnd());
  for (char c : std::string("C00015")) key(WPARAM(c));
  EXPECT_EQ(browse_.seek_text(), "C00015");
  EXPECT_EQ(browse_.current_record(), 15u);
  EXPECT_EQ(page().front(), 15u);
  EXPECT_TRUE(testsupport::pump_until([&] { return browse_.seek_text().empty(); }, std::chrono::seconds(5)));
  for (char c : std::string("C0003")) key(WPARAM(c));
  EXPECT_EQ(browse_.current_record(), 30u);
}

TEST_F(BrowseWindowTest, VLSeekConvertsTheValueAndKeepsToTheScope) {
  dbf::Table& t = table_.table();
  t.create_tag("FECHA", "FECHA");  // order 3
  open_table(table_columns());
  const std::string date12 = xb::dtoc(xb::Date(2460000 + 120));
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
  constexpr std::uint32_t kFrom = 18;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    browse_.set_filter(c.even_only ? even_records() : nullptr);
    t.set_order(c.order);
    browse_.set_scope(xb::Value(c.scope), xb::Value(c.scope));
    t.go_to(kFrom);
    EXPECT_EQ(browse_.VLSeek(c.value, c.soft), c.found);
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
  struct Case {
    const char* name;
    bool locate;
    const char* text;
  } cases[] = {{"seek, double quote", false, "C0\"1"}, {"seek, grave", false, "C0`1"}, {"seek, acute", false, "C0\xB4" "1"},
               {"locate, double quote", true, "\"1"}, {"locate, grave", true, "a`b"}, {"locate, acute", true, "\xB4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = frame_.boxes.messages().size();
    browse_.VLGoTo(5);
    EXPECT_FALSE(c.locate ? browse_.VLLocate(c.text, "CODE") : browse_.VLSeek(xb::Value(c.text), true));
    EXPECT_EQ(browse_.current_record(), 5u);
    ASSERT_EQ(frame_.boxes.messages().size(), before + 1);
    const std::string expected = std::string("Unzulässiges Zeichen im Suchfeld für ") + (c.locate ? "VLLocate()" : "VLSEEK()");
    EXPECT_EQ(frame_.boxes.messages().back().text, expected + "\r\n" + c.text);
  }
}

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
    EXPECT_EQ(table_.table().recno(), c.current);
    if (c.found) {
      EXPECT_EQ(page().front(), c.current);
      EXPECT_EQ(std::count(dlg_.commands.begin(), dlg_.commands.end(), WORD(LBN_SELCHANGE)) > 0, c.select);
    }
  }
}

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
  browse_._Set_aSelRecords({2, 5, 38});
  EXPECT_EQ(browse_.data().SelectedRecords(), (S{2, 5})) << "38 is not on the page";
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
    const int before = told;
    browse_.SelectAll();
    EXPECT_EQ(browse_.data().SelectedRecords().size(), c.count);
    EXPECT_EQ(told, before + 1);
    browse_.SelectNone();
    EXPECT_TRUE(browse_.data().SelectedRecords().empty());
  }
}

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
  browse_.set_filter([](std::uint32_t r) -> bool {
    if (r == 6) throw xb::Error(xb::EG_CORRUPTION, "DBFCDX", 1012, "SKIP", "Index");
    return true;
  });
  t.go_to(3);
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
    const int frame = int(w.bottom - w.top) - int(client.bottom);
    SetWindowPos(browse_.hWnd(), nullptr, 0, 0, w.right - w.left, c.rows * browse_.row_height() + frame,
                 SWP_NOMOVE | SWP_NOZORDER);
    browse_.NewSize();
    pump_paint();
    EXPECT_EQ(browse_.rows(), c.rows);
    EXPECT_EQ(SendMessageA(browse_.hWnd(), LB_GETCOUNT, 0, 0), c.rows);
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
    const auto told = dlg_.of(ui::kMsgBrowseDelAdd + kListId);
    ASSERT_EQ(told.size(), c.allow ? 1u : 0u);
    if (c.allow) {
      EXPECT_EQ(told[0].w, WPARAM(46));
      EXPECT_EQ(told[0].l, LPARAM(c.record));
    }
    t.go_to(c.record);
    EXPECT_EQ(t.deleted(), c.deleted);
    const auto shown = page();
    EXPECT_EQ(std::vector<std::uint32_t>(shown.begin(), shown.begin() + 4), c.first_rows);
    EXPECT_EQ(browse_.navigator().current_row(), 2);
    EXPECT_EQ(browse_.current_record(), c.first_rows[2]);
    t.go_to(browse_.current_record());
  }
  EXPECT_EQ(browse_.logical_count(), 38u);
}

// The per-user INI file, where the grid keeps its column layouts, for a scope.
class UserIni {
 public:
  explicit UserIni(const std::string& file) : saved_(fw::DLGGETINIFILENAME()) { fw::DLGSETINIFILENAME(file); }
  ~UserIni() { fw::DLGSETINIFILENAME(saved_); }
  UserIni(const UserIni&) = delete;
  UserIni& operator=(const UserIni&) = delete;

 private:
  std::string saved_;
};

std::uint32_t packed(int initial, int width) { return std::uint32_t(initial) | (std::uint32_t(width) << 16); }

TEST_F(BrowseWindowTest, ExportChoosesAmongTheWindowsColumns) {
  const std::string ini = (frame_.dir.path() / "USER.INI").string();
  UserIni user(ini);
  wb::WRITEPVPROFSTRING("EXPORTE", "Spalten", "101", ini);  // the second column hidden
  wb::WRITEPVPROFSTRING("EXPORTE", "SpalteX1", std::to_string(packed(3, 80)), ini);
  wb::WRITEPVPROFSTRING("EXPORTE", "SpalteX2", std::to_string(packed(1, 70)), ini);
  ui::QZ_BROWSE::Options o;
  o.name = "EXPORTE";
  open_table(table_columns(), o);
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
    EXPECT_EQ(browse_.DBF_EXPORT(defs, eo, c.flags), 40);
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
    std::vector<std::uint32_t> saved;
    std::vector<std::uint32_t> written;
  } cases[] = {
      {"as first given", {}, {packed(1, 70), packed(2, 60), packed(3, 80)}},
      {"moved and resized", {packed(3, 50), packed(1, 90), packed(2, 40)}, {packed(3, 50), packed(1, 90), packed(2, 40)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wb::WRITEPVPROFSTRING(xb::Value("LAYOUT"), xb::Value(), xb::Value(), ini);
    for (std::size_t k = 0; k < c.saved.size(); ++k)
      wb::WRITEPVPROFSTRING("LAYOUT", "SpalteX" + std::to_string(k + 1), std::to_string(c.saved[k]), ini);
    fw::QZ_WDIALOG dlg;
    ASSERT_TRUE(dlg.Init(nullptr, "BROWSEPRUEBA"));
    ui::QZ_BROWSE browse;
    ui::QZ_BROWSE::Options o;
    o.name = "LAYOUT";
    ASSERT_TRUE(browse.InitTable(dlg, kListId, table_.table().area(), table_columns(), o));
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
  const auto at = [&](int list_x) { return MAKELPARAM(l.left + GetSystemMetrics(SM_CYBORDER) + list_x, l.top - 4); };
  SendMessageA(dlg.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(border - 3));
  ASSERT_TRUE(browse.col_drag.resizing);
  SendMessageA(dlg.hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(border + 17));
  SendMessageA(dlg.hwnd, WM_LBUTTONUP, 0, at(border + 17));
  EXPECT_EQ(wb::GETPVPROFSTRING("ANCHOS", "SpalteX1", "", ini), std::to_string(packed(1, 90)));
  EXPECT_EQ(wb::GETPVPROFSTRING("ANCHOS", "SpalteX2", "", ini), std::to_string(packed(2, 60)));
  DestroyWindow(dlg.hwnd);
}

}  // namespace
