/*
 * Covers the list control that a window sets up in steps: INIT takes the creation array, columns
 * are added, and CONFIGURE puts a grid window in place of the template's list box. The control
 * finds its table by alias among the session's work areas, so the fixture opens a real table there
 * and closes it afterwards. The tests then follow the control through a second CONFIGURE, a hidden
 * template list and the named operations that move the row and the cell. Selection changes are
 * counted through the dialog's command callback, as a window would receive them.
 */
#include "core/ui/grid/wblistbox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "core/data/tables.h"
#include "tests/core/ui/frame_fixture.h"

namespace {

constexpr int kListId = 700;
// Used both to open the table and in the creation array; the two must agree for the control to
// find its work area.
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
    // The tag exists before the first record is added, so the appends below fill it as they go.
    t.create_tag("CODE", "CODE");
    for (int i = 1; i <= rows; ++i) {
      char code[8];
      // Padding with zeros makes key order the same as record order, so row r of the unscrolled
      // grid shows record r + 1. "L", five digits and the closing null take 7 of the 8 bytes.
      std::snprintf(code, sizeof code, "L%05d", i);
      t.append_blank();
      t.put("CODE", xb::Value(std::string(code)));
      t.put("NUM", xb::Value(double(i)));
      t.commit();
    }
    t.set_order("CODE");
    t.go_top();
  }
  // The body runs before the members are destroyed, so the table is closed while its folder object
  // still exists.
  ~SessionTable() { data::workspace().close(area_); }
  // Looked up by area number on each call, so no pointer to the table is stored here.
  dbf::Table& table() { return *data::workspace().table(area_); }
  int area() const { return area_; }

 private:
  testsupport::TempDir dir_;
  int area_ = 0;
};

// The creation array of a window: the alias at 5 and 10, the dialog's name at 9.
xb::Value creation_array(const std::string& alias, const std::string& name) {
  // Positions count from 1, so ten elements are needed to reach position 10.
  xb::Value a = xb::Value::new_array(10);
  a[5] = xb::Value(alias);
  a[9] = xb::Value(name);
  a[10] = xb::Value(alias);
  return a;
}

class WBLISTBOXTest : public uitest::FrameTest {
 protected:
  void TearDown() override {
    // A test can stop before the dialog has opened, so there may be no window to destroy.
    if (dlg_.hwnd) DestroyWindow(dlg_.hwnd);
    uitest::FrameTest::TearDown();
  }
  // The grid bound to the dialog like a control, with the two columns; its selection changes
  // counted.
  bool configure(ui::WBLISTBOX& grid, int& selections) {
    grid.INIT(dlg_, kListId, creation_array(kAlias, "GRIDPRUEBA"));
    // Attached before CONFIGURE, while the control is still the template's list box. The callback
    // has to go on working for the grid that replaces it.
    dlg_.Add(&grid, [&selections](ui::WDIALOG&, ui::WControlWindow&, int code) {
      if (code == LBN_SELCHANGE) ++selections;
      return 0;
    });
    add_columns(grid);
    return grid.CONFIGURE();
  }
  void add_columns(ui::WBLISTBOX& grid) {
    ui::AGREGARCOL(grid, table_.table(), "Código", "CODE", "XXXXXX");
    ui::AGREGARCOL(grid, table_.table(), "Número", "NUM", "999999", {}, ui::kAlignRight);
  }
  std::string row_text(HWND list, int row) {
    // LB_GETTEXT is not told the size of the buffer, so the buffer must be large enough for a
    // whole row.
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
    // A new control for each case, so the second cannot keep the work area found by the first.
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
  // Taken now because CONFIGURE destroys this window; afterwards the same id leads to the new
  // list.
  const HWND templ = GetDlgItem(dlg_.hwnd, kListId);
  RECT place{};
  GetWindowRect(templ, &place);
  // GetWindowRect gives screen coordinates, while the grid's rectangle is relative to the dialog.
  // The RECT is converted as two points.
  MapWindowPoints(nullptr, dlg_.hwnd, reinterpret_cast<POINT*>(&place), 2);

  ui::WBLISTBOX grid;
  int selections = 0;
  ASSERT_TRUE(configure(grid, selections));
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
  // The number column was added with right alignment, which becomes type 'R' in the engine.
  EXPECT_EQ(grid.columns()[1].type, 'R');
  const int shown = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  EXPECT_EQ(shown, grid.rows());
  struct Row {
    const char* name;
    int row;
    std::uint32_t recno;
    // Left empty for the last row, whose text is then not compared.
    std::string code;
  } rows[] = {{"first row", 0, 1, "L00001"}, {"last row", shown - 1, std::uint32_t(shown), ""}};
  // The number of rows depends on the height of the list, so the last case is worked out from it:
  // with 12 rows, row 11 shows record 12.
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
  // Two lines down from record 1 make record 3 current, on row 2.
  grid.scroll(ui::grid::ScrollMode::LineDown);
  grid.scroll(ui::grid::ScrollMode::LineDown);

  // Takes CODE out and leaves NUM. With the filler, the engine has two columns after the second
  // CONFIGURE.
  grid.DELCOLUMN(1);
  ASSERT_TRUE(grid.CONFIGURE());
  EXPECT_EQ(grid.hWnd(), list);  // the same engine
  ASSERT_EQ(grid.columns().size(), 2u);
  EXPECT_EQ(ui::grid::title_text(grid.columns()[0].title), " Número");
  // The rows are made from the new columns and the current record keeps its row.
  EXPECT_EQ(grid.navigator().current_row(), 2);
  EXPECT_EQ(grid.current_record(), 3u);
  // Rows made from the old columns would still hold the code. The new text has the number padded
  // to the six places of its picture.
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
    // CONFIGURE uses up the template's list box, so each case opens a dialog of its own.
    uitest::TemplateDialog dlg;
    ASSERT_TRUE(dlg.open("GRIDPRUEBA"));
    // Has to come before CONFIGURE, which takes the visibility over from the template's list.
    ShowWindow(GetDlgItem(dlg.hwnd, kListId), c.visible ? SW_SHOW : SW_HIDE);
    ui::WBLISTBOX grid;
    grid.INIT(dlg, kListId, creation_array(kAlias, "GRIDPRUEBA"));
    add_columns(grid);
    ASSERT_TRUE(grid.CONFIGURE());
    // The style bit is read because IsWindowVisible also depends on the parent windows. The scroll
    // bar is a window of its own and must follow the list.
    EXPECT_EQ((GetWindowLongA(grid.hWnd(), GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    EXPECT_EQ((GetWindowLongA(grid.scroll_bar(), GWL_STYLE) & WS_VISIBLE) != 0, c.visible);
    // TearDown only destroys the fixture's dialog, so this one is destroyed here.
    DestroyWindow(dlg.hwnd);
  }
}

}  // namespace

namespace {

// The operations the windows call by name move the table, the row and the cell cursor; each
// selects the current row and tells the dialog.
TEST_F(WBLISTBOXTest, NamedOperationsMoveRowAndCell) {
  ASSERT_TRUE(dlg_.open("GRIDPRUEBA"));
  ui::WBLISTBOX grid;
  int selections = 0;
  ASSERT_TRUE(configure(grid, selections));
  struct Case {
    const char* name;
    std::function<void()> op;
    std::uint32_t record;
    int col;
  } cases[] = {
      {"DOWN", [&] { grid.DOWN(); }, 2, 1},
      {"SKIP 3", [&] { grid.SKIP(3); }, 5, 1},
      {"SKIP -2", [&] { grid.SKIP(-2); }, 3, 1},
      {"RIGHT", [&] { grid.RIGHT(); }, 3, 2},
      {"RIGHT on the last column", [&] { grid.PANRIGHT(); }, 3, 2},
      {"LEFT", [&] { grid.LEFT(); }, 3, 1},
      {"END", [&] { grid.END(); }, 3, 2},
      {"HOME", [&] { grid.PANHOME(); }, 3, 1},
      {"GOBOTTOM", [&] { grid.GOBOTTOM(); }, 30, 1},
      {"UP", [&] { grid.UP(); }, 29, 1},
      {"GOTOP after PANEND", [&] { grid.PANEND(); grid.GOTOP(); }, 1, 1},
      {"PAGEDOWN keeps the row index", [&] { grid.PAGEDOWN(); }, std::uint32_t(grid.rows() + 1), 1},
  };
  // The cases form one walk, each starting where the last ended: DOWN goes to 2, SKIP 3 to 5 and
  // SKIP -2 back to 3. PAGEDOWN starts from record 1 after GOTOP, so with 10 rows it reaches
  // record 11.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = selections;
    c.op();
    EXPECT_EQ(grid.nCrecNo(), c.record);
    EXPECT_EQ(table_.table().recno(), c.record);
    EXPECT_EQ(grid.COLPOS(), c.col);
    // Holds even where nothing moves, as with PANRIGHT on the last column.
    EXPECT_GT(selections, before);
    // rowPos counts from 1 and the navigator's row from 0.
    EXPECT_EQ(grid.rowPos(), grid.navigator().current_row() + 1);
  }
  // The current cell's value and picture.
  grid.GOTOP();
  // Moves to the NUM column, whose value comes back as text already put through its picture.
  grid.RIGHT();
  const auto data = grid.getCellData();
  EXPECT_EQ(data.picture, "999999");
  EXPECT_EQ(data.value.text_or(""), "     1");
  // Cargo and nub.
  EXPECT_EQ(grid.GETCOLCARGO(1), "CODE");
  grid.SETCOLCARGO(1, "OTRO");
  EXPECT_EQ(grid.GETCOLCARGO(1), "OTRO");
  struct Nub {
    int asked, width;
  } nubs[] = {{2, 5}, {5, 5}, {12, 12}};
  // Widths below 5 are raised to 5 and larger ones are kept: 2 gives 5, 12 stays 12.
  for (const auto& n : nubs) {
    SCOPED_TRACE(n.asked);
    grid.CHECK_NUBWIDTH(n.asked);
    EXPECT_EQ(grid.nubWidth(), n.width);
  }
  // SHOW hides and shows the list and its scroll bar together.
  struct Show {
    int n;
    bool visible;
  } shows[] = {{0, false}, {5, true}, {0, false}, {1, true}};
  // Zero hides and any other number used here shows. IsWindowVisible is only true if the dialog is
  // visible too.
  for (const auto& s : shows) {
    SCOPED_TRACE(s.n);
    grid.SHOW(s.n);
    EXPECT_EQ(IsWindowVisible(grid.hWnd()) != 0, s.visible);
    EXPECT_EQ(IsWindowVisible(grid.scroll_bar()) != 0, s.visible);
  }
}

}  // namespace
