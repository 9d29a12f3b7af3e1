#include "core/ui/browse/browse_window.h"

#include <gtest/gtest.h>

#include "core/framework/app.h"
#include "core/framework/gdi.h"
#include "core/ui/grid/row_text.h"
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
  cols[0].background = [](int) { return RGB(1, 2, 3); };
  cols[0].text_colour = [](int) { return RGB(4, 5, 6); };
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

}  // namespace
