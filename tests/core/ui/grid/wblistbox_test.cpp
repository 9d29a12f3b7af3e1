#include "core/ui/grid/wblistbox.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/data/tables.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

constexpr int kListId = 700;
constexpr char kAlias[] = "GRIDLB";

// A table of the session's work areas under the alias kAlias: CODE "L00001"... and NUM.
class SessionTable {
 public:
  explicit SessionTable(int rows) {
    const std::string path = (dir_.path() / "GRIDLB.DBF").string();
    dbf::Workspace::create(path, {{"CODE", 'C', 6, 0}, {"NUM", 'N', 6, 0}});
    dbf::OpenOptions o;
    o.shared = false;
    o.alias = kAlias;
    area_ = data::workspace().use(path, o);
    dbf::Table& t = table();
    t.create_tag("CODE", "CODE");
    for (int i = 1; i <= rows; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "L%05d", i);
      t.append_blank();
      t.put("CODE", xb::Value(std::string(code)));
      t.put("NUM", xb::Value(double(i)));
      t.commit();
    }
    t.set_order("CODE");
    t.go_top();
  }
  ~SessionTable() { data::workspace().close(area_); }
  dbf::Table& table() { return *data::workspace().table(area_); }
  int area() const { return area_; }

 private:
  testsupport::TempDir dir_;
  int area_ = 0;
};

// The creation array of a window: the alias at 5 and 10, the dialog's name at 9.
xb::Value creation_array(const std::string& alias, const std::string& name) {
  xb::Value a = xb::Value::new_array(10);
  a[5] = xb::Value(alias);
  a[9] = xb::Value(name);
  a[10] = xb::Value(alias);
  return a;
}

class WBLISTBOXTest : public uitest::FrameTest {
 protected:
  void TearDown() override {
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
    uitest::FrameTest::TearDown();
  }
  void add_columns(ui::WBLISTBOX& grid) {
    ui::AGREGARCOL(grid, table_.table(), "Código", "CODE", "XXXXXX");
    ui::AGREGARCOL(grid, table_.table(), "Número", "NUM", "999999", {}, ui::kAlignRight);
  }
  std::string row_text(HWND list, int row) {
    char buf[512] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(row), LPARAM(buf));
    return buf;
  }

  SessionTable table_{30};
  uitest::TemplateDialog dlg_;
};

TEST_F(WBLISTBOXTest, InitKeepsTheCreationArray) {
  ASSERT_TRUE(dlg_.open("GRIDPRUEBA"));
  struct Case {
    const char* name;
    std::string alias;
    int area;
  } cases[] = {
      {"an open alias gives its work area", kAlias, table_.area()},
      {"an alias that is not open gives none", "NOABIERTA", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::WBLISTBOX grid;
    const xb::Value data = creation_array(c.alias, "GRIDPRUEBA");
    EXPECT_EQ(&grid.INIT(dlg_, kListId, data), &grid);
    EXPECT_EQ(grid.oParent, &dlg_);
    EXPECT_EQ(grid.nID, kListId);
    EXPECT_TRUE(xb::exact_equal(grid.xData, data));  // the same array
    EXPECT_EQ(grid.wbArea, c.area);
    EXPECT_EQ(grid.ALIAS(), c.alias);
    EXPECT_EQ(grid.dialog_name(), "GRIDPRUEBA");
    // Until CONFIGURE the control is the template's list box.
    EXPECT_EQ(grid.WWindowBase::hWnd, GetDlgItem(dlg_.hwnd, kListId));
    EXPECT_EQ(grid.oKX_Browse, nullptr);
  }
}

TEST_F(WBLISTBOXTest, ConfigureCreatesTheEngineOverTheTemplateList) {
  ASSERT_TRUE(dlg_.open("GRIDPRUEBA"));
  const HWND templ = GetDlgItem(dlg_.hwnd, kListId);
  RECT place{};
  GetWindowRect(templ, &place);
  MapWindowPoints(nullptr, dlg_.hwnd, reinterpret_cast<POINT*>(&place), 2);

  ui::WBLISTBOX grid;
  grid.INIT(dlg_, kListId, creation_array(kAlias, "GRIDPRUEBA"));
  int selections = 0;
  dlg_.Add(&grid, [&selections](ui::WDIALOG&, ui::WControlWindow&, int code) {
    if (code == LBN_SELCHANGE) ++selections;
    return 0;
  });
  add_columns(grid);
  ASSERT_TRUE(grid.CONFIGURE());
  EXPECT_EQ(grid.oKX_Browse, &grid);

  const HWND list = grid.hWnd();
  ASSERT_NE(list, nullptr);
  EXPECT_NE(list, templ);
  EXPECT_FALSE(IsWindow(templ));
  EXPECT_EQ(GetDlgItem(dlg_.hwnd, kListId), list);
  EXPECT_EQ(grid.WWindowBase::hWnd, list);
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LBS_OWNERDRAWFIXED);
  const RECT r = grid.list_rect();
  EXPECT_EQ(r.left, place.left);
  EXPECT_EQ(r.top, place.top);
  EXPECT_EQ(grid.cBrowserName, "GRIDPRUEBA");

  // The two columns and the filler, titled as given; the rows are the table's first records.
  ASSERT_EQ(grid.columns().size(), 3u);
  EXPECT_EQ(ui::grid::title_text(grid.columns()[0].title), " Código");
  EXPECT_EQ(ui::grid::title_text(grid.columns()[1].title), " Número");
  EXPECT_EQ(grid.columns()[1].type, 'R');
  const int shown = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(shown, grid.rows());
  struct Row {
    const char* name;
    int row;
    std::uint32_t recno;
    std::string code;
  } rows[] = {{"first row", 0, 1, "L00001"}, {"last row", shown - 1, std::uint32_t(shown), ""}};
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid.navigator().row_recno(c.row), c.recno);
    if (!c.code.empty()) {
      EXPECT_EQ(row_text(list, c.row).substr(0, 6), c.code);
    }
  }

  // Bound like a control: the dialog's command callback sees the grid's moves.
  const int before = selections;
  grid.scroll(ui::grid::ScrollMode::LineDown);
  EXPECT_EQ(selections, before + 1);
  EXPECT_EQ(grid.current_record(), 2u);
}

TEST_F(WBLISTBOXTest, ConfigureAgainGivesTheEngineTheNewColumns) {
  ASSERT_TRUE(dlg_.open("GRIDPRUEBA"));
  ui::WBLISTBOX grid;
  grid.INIT(dlg_, kListId, creation_array(kAlias, "GRIDPRUEBA"));
  add_columns(grid);
  ASSERT_TRUE(grid.CONFIGURE());
  const HWND list = grid.hWnd();
  grid.scroll(ui::grid::ScrollMode::LineDown);
  grid.scroll(ui::grid::ScrollMode::LineDown);

  grid.DELCOLUMN(1);
  ASSERT_TRUE(grid.CONFIGURE());
  EXPECT_EQ(grid.hWnd(), list);  // the same engine
  ASSERT_EQ(grid.columns().size(), 2u);
  EXPECT_EQ(ui::grid::title_text(grid.columns()[0].title), " Número");
  // The rows are made from the new columns and the current record keeps its row.
  EXPECT_EQ(grid.navigator().current_row(), 2);
  EXPECT_EQ(grid.current_record(), 3u);
  EXPECT_EQ(row_text(list, 2).find("L00003"), std::string::npos);
  EXPECT_NE(row_text(list, 2).find("     3"), std::string::npos);
}

TEST_F(WBLISTBOXTest, TemplateVisibilityCarriesOver) {
  struct Case {
    const char* name;
    bool visible;
  } cases[] = {{"a visible template list", true}, {"a hidden template list", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uitest::TemplateDialog dlg;
    ASSERT_TRUE(dlg.open("GRIDPRUEBA"));
    ShowWindow(GetDlgItem(dlg.hwnd, kListId), c.visible ? SW_SHOW : SW_HIDE);
    ui::WBLISTBOX grid;
    grid.INIT(dlg, kListId, creation_array(kAlias, "GRIDPRUEBA"));
    add_columns(grid);
    ASSERT_TRUE(grid.CONFIGURE());
    EXPECT_EQ((GetWindowLongA(grid.hWnd(), GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    EXPECT_EQ((GetWindowLongA(grid.scroll_bar(), GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    DestroyWindow(dlg.hwnd);
  }
}

}  // namespace
