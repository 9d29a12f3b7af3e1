// The pickers with a tree, driven by messages with a test parent: the account pickers refuse
// blocked accounts and accounts with sub-accounts with their messages and report 1044/1034;
// the budget-item picker writes the current item on every close and posts only after
// "Seleccionar".

#include "app/masters/tree_pickers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/masters/picker_parent.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/tree_click.h"

namespace {

using masters_test::add;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;
using masters_test::TestParent;
using Written = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Each test starts from the same account rows and opens its pickers against parent_, which records
// what they write and post. A test runs several cases on one fixture, so new_case() or
// parent_.clear() separates what each case recorded.
class TreePickersTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    // The base must run first: it builds the demo folder and makes it current, and the rows below
    // go into that folder.
    MastersWindowTest::SetUp();
    // 1 > 11, 12 (blocked), 13 > 131; 2; 3 hidden; another company's 9.
    account("1", "", "ACTIVO");
    account("11", "1", "CAJA");
    // The fourth argument sets BLOQUEADO and the fifth NOSHOW, so 12 is blocked and 3 is hidden.
    account("12", "1", "BANCOS", 1);
    account("13", "1", "CLIENTES");
    account("131", "13", "CLIENTES LOCALES");
    account("2", "", "PASIVO");
    account("3", "", "OCULTA", 0, 1);
    account("9", "", "OTRA", 0, 0, kOtherCompany);
  }
  // The result identifies the new row, so a test can read back fields that opening a picker fills
  // in, as the levels test does with 1311.
  static std::uint32_t account(const char* code, const char* parent, const char* name, double blocked = 0,
                               double noshow = 0, const char* company = kCompany) {
    return testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(company)},
                                            {"CUENTA", xb::Value(code)},
                                            {"POINTER", xb::Value(parent)},
                                            {"DESCRIP", xb::Value(name)},
                                            {"BLOQUEADO", xb::Value(blocked)},
                                            {"NOSHOW", xb::Value(noshow)}});
  }
  // The tree painted again, so that its hit targets are those shown.
  static void repaint(ui::TREEVIEW& tree) {
    // The first drain handles what the refresh queued, UpdateWindow then forces any pending paint,
    // and the second drain handles what painting queued.
    tree.REFRESH();
    drain();
    UpdateWindow(tree.hWnd);
    drain();
  }
  // The shown node of the account, none when it is not shown.
  static const ui::TREEVIEW::Target* target(ui::TREEVIEW& tree, const std::string& code) {
    // The result points into the tree's own list of targets, so use it before the next paint. An
    // account under a collapsed node gives none, because only painted nodes are listed.
    repaint(tree);
    for (const auto& t : tree.positions())
      if (t.kind == ui::TREEVIEW::Kind::Text && !t.node->IsRoot() &&
          xb::rtrim(t.node->TreeItem().Getcargo(1).text_or("")) == code)
        return &t;
    return nullptr;
  }
  static const ui::TREEVIEW::Target* root(ui::TREEVIEW& tree) {
    repaint(tree);
    for (const auto& t : tree.positions())
      if (t.kind == ui::TREEVIEW::Kind::Text && t.node->IsRoot()) return &t;
    return nullptr;
  }
  static void double_click(ui::TREEVIEW& tree, const ui::TREEVIEW::Target& t) {
    // A copy of the node survives the first click, while t may not.
    const ui::TreeNode node = t.node;  // the click renews the targets
    ASSERT_TRUE(testsupport::click_node_text(tree, node));
    // The point is looked up after the first click, since that click may have repainted or moved
    // the node.
    const std::optional<LPARAM> at = testsupport::node_text_point(tree, node);
    ASSERT_TRUE(at);
    // Windows sends a double click as down, up, double-click, up. The single click above stands
    // for the first pair, and these two messages complete it.
    SendMessageA(tree.hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, *at);
    SendMessageA(tree.hWnd, WM_LBUTTONUP, 0, *at);
    drain();
  }
  static void click(ui::TREEVIEW& tree, const ui::TREEVIEW::Target& t) {
    ASSERT_TRUE(testsupport::click_node_text(tree, t.node));
    drain();
  }
  // The texts of the nodes below the root, depth first.
  static std::vector<std::string> nodes(const ui::TreeNode& n) {
    // Each node is added before its own subtree, so 13 is followed at once by 131. The root is
    // left out, and an empty tree gives an empty list.
    std::vector<std::string> out;
    for (const ui::TreeNode& c : n->Children()) {
      out.push_back(xb::rtrim(c->TreeItem().Getcargo(1).text_or("")));
      for (const std::string& below : nodes(c)) out.push_back(below);
    }
    return out;
  }
  // The messages since the case began.
  std::vector<std::string> box_texts() const {
    std::vector<std::string> t;
    // The log keeps growing through the whole test. If it holds one message when a case begins,
    // reading starts at index 1 and the earlier one is not counted again.
    for (std::size_t i = first_message_; i < messages_.messages().size(); ++i) t.push_back(messages_.messages()[i].text);
    return t;
  }
  void new_case() {
    parent_.clear();
    first_message_ = messages_.messages().size();
  }
  std::size_t first_message_ = 0;
  // CODIGO is filled in here and the other fields are numeric. An empty list still adds the
  // company's row, with nothing but its code.
  void set_company(std::initializer_list<std::pair<const char*, double>> fields) {
    std::vector<std::pair<std::string, xb::Value>> values{{"CODIGO", xb::Value(kCompany)}};
    for (const auto& [f, v] : fields) values.emplace_back(f, xb::Value(v));
    testsupport::add_row("NEGOCIOS", values);
  }
  // TearDown destroys windows still open before the fixture's members go, so the parent outlives
  // the pickers that report to it.
  TestParent parent_;
};

// 1044 goes with a written account and 1034 with every close, in that order. A refusal writes and
// posts nothing and leaves the window open; for an account with sub-accounts this picker does so
// without a message.
TEST_F(TreePickersTest, TheChartTreeRefusesBlockedAccountsAndReportsEveryClose) {
  // With NOSHOW set on the company the tree lacks account 3. The levels test adds no company row
  // and expects 3 to be shown.
  set_company({{"NOSHOW", 1}});
  struct Case {
    const char* name;
    const char* account;  // double-clicked, "" closes with the close box
    std::vector<std::string> boxes;
    bool stays;
    Written written;
    std::vector<UINT> posted;
  } const cases[] = {
      {"a leaf", "11", {}, false, {{"S_CUENTA", "11"}}, {1044, 1034}},
      {"a deeper leaf", "131", {}, false, {{"S_CUENTA", "131"}}, {1044, 1034}},
      {"a blocked leaf", "12", {"Esta Cuenta se encuentra bloqueada!"}, true, {}, {}},
      {"an account with sub-accounts", "1", {}, true, {}, {}},
      {"the close box", "", {}, false, {}, {1034}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_case();
    masters::VIEW_CAT* w = opened(masters::open_VIEW_CAT(parent_, kCompany));
    ASSERT_NE(w, nullptr);
    // The handle is kept because w must not be used once the picker has closed.
    const HWND h = w->hwnd;
    EXPECT_EQ(wb::window_text(h), "Catálogo Contable");
    // The hidden account left out, another company's too; the levels were kept.
    EXPECT_EQ(nodes(w->tree().GetRoot()), (std::vector<std::string>{"1", "11", "12", "13", "131", "2"}));
    // The branches must be open before target() searches, or 131, two levels below 1, would have
    // no painted text to click.
    w->tree().EXPAND(9);
    if (*c.account) {
      const auto* t = target(w->tree(), c.account);
      ASSERT_NE(t, nullptr);
      double_click(w->tree(), *t);
      // Only a closing window is waited for; for a refused account the wait could only run out.
      if (!c.stays) {
        EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
      }
    } else {
      SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    }
    drain();
    EXPECT_EQ(box_texts(), c.boxes);
    EXPECT_EQ(IsWindow(h) != FALSE, c.stays);
    EXPECT_EQ(parent_.writes, c.written);
    EXPECT_EQ(parent_.posted, c.posted);
    // The parent was not cleared after the refusal, so finding exactly one 1034 shows both that
    // the refusal posted nothing and that closing afterwards still reports.
    if (IsWindow(h)) {
      SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
      drain();
      EXPECT_EQ(parent_.posted, (std::vector<UINT>{1034}));
    }
  }
}

TEST_F(TreePickersTest, TheLevelsPickerShowsTheAccountsUnderANodeAndRefusesWhatCannotBeChosen) {
  // This fourth-level account turns 131 into a parent, which is why choosing 131 is refused below.
  const std::uint32_t deep = account("1311", "131", "CLIENTES CENTRO");
  struct Case {
    const char* name;
    const char* node;     // clicked in the levels tree, "" none, "<" the root
    std::vector<std::string> shown;
    const char* row;      // the grid row chosen, "" none
    bool clear_marks;
    std::vector<std::string> boxes;
    Written written;
    std::vector<UINT> posted;
  } const cases[] = {
      {"a leaf of the whole chart", "", {"1", "11", "12", "13", "131", "1311", "2", "3"}, "11", false, {},
       {{"S_CUENTA", "11"}}, {1044, 1034}},
      {"a blocked account", "", {"1", "11", "12", "13", "131", "1311", "2", "3"}, "12", false,
       {"Esta Cuenta Contable se encuentra bloqueada..."}, {}, {}},
      {"a top account with children", "", {"1", "11", "12", "13", "131", "1311", "2", "3"}, "1", false,
       {"La cuenta seleccionada tiene sub-cuentas"}, {}, {}},
      {"under a first-level node", "1", {"11", "12", "13", "131", "1311"}, "131", false,
       {"La cuenta seleccionada tiene sub-cuentas"}, {}, {}},
      {"under a second-level node", "13", {"131", "1311"}, "1311", false, {}, {{"S_CUENTA", "1311"}},
       {1044, 1034}},
      {"the root again", "<", {"1", "11", "12", "13", "131", "1311", "2", "3"}, "2", false, {},
       {{"S_CUENTA", "2"}}, {1044, 1034}},
      {"no grid row: the marked node", "11", {}, "", false, {}, {{"S_CUENTA", "11"}}, {1044, 1034}},
      {"no grid row and no mark", "11", {}, "", true, {"Debe seleccionar una Cuenta válida..."}, {}, {}},
  };
  // A clicked node fills the grid with all its descendants but not itself: 13 gives 131 and 1311.
  // A leaf such as 11 leaves the grid empty, and the button then takes the marked node instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    new_case();
    masters::VIEW_CAT2* w = opened(masters::open_VIEW_CAT2(parent_, kCompany));
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    // The levels and their search fields were kept on opening.
    EXPECT_EQ(number("CUENTAS", deep, "NIVEL"), 4);
    // The path to 1311 is 1, 13, 131, so its level is 4 and its second-level ancestor is 13.
    EXPECT_EQ(masters_test::field("CUENTAS", deep, "SEARCH_N2"), "13");
    // The tree holds the first two levels.
    EXPECT_EQ(nodes(w->tree().GetRoot()), (std::vector<std::string>{"1", "11", "12", "13", "2", "3"}));
    w->tree().EXPAND(2);
    if (*c.node) {
      // The root needs its own lookup because target() skips it.
      const auto* t = std::string(c.node) == "<" ? root(w->tree()) : target(w->tree(), c.node);
      ASSERT_NE(t, nullptr);
      click(w->tree(), *t);
      // The grid may refill only after later messages, so the rows are awaited. The check after
      // this block compares them again, to print both lists if they differ.
      EXPECT_TRUE(pump_until([&] { return shown_codes(*w) == c.shown; }));
    }
    EXPECT_EQ(shown_codes(*w), c.shown);
    if (*c.row) {
      const std::vector<std::string> rows = shown_codes(*w);
      const auto at = std::find(rows.begin(), rows.end(), c.row);
      ASSERT_NE(at, rows.end());
      w->grid().GOTOP();
      // The row is reached by its distance from the top: under node 1 the rows are 11, 12, 13,
      // 131, so 131 takes a skip of 3.
      if (at != rows.begin()) w->grid().SKIP(int(at - rows.begin()));
      drain();
    }
    // Marks are cleared last, after the click that set one, so that neither a grid row nor a
    // marked node is left to choose.
    if (c.clear_marks) w->tree().CLEAR_ALL();
    SendMessageA(GetDlgItem(h, masters::kSelectButton), BM_CLICK, 0, 0);
    // In this table a case expects a message exactly when the choice is refused, so an empty list
    // also means that the window closes.
    const bool closes = c.boxes.empty();
    if (closes) {
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    }
    drain();
    EXPECT_EQ(box_texts(), c.boxes);
    EXPECT_EQ(IsWindow(h) == FALSE, closes);
    EXPECT_EQ(parent_.writes, c.written);
    EXPECT_EQ(parent_.posted, c.posted);
    if (IsWindow(h)) {
      SendMessageA(GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0);
      EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
      drain();
      EXPECT_EQ(parent_.posted, (std::vector<UINT>{1034}));
      EXPECT_TRUE(parent_.writes.empty());
    }
  }
}

TEST_F(TreePickersTest, TheItemPickerWritesTheItemOnEveryCloseAndPostsOnlyAfterSelecting) {
  set_company({});
  // The item rows below name no kind; only the first letter of their code ties them to one, as G01
  // to G and I01 to I.
  add("CLAS_PAR", {{"NEGOCIO", kCompany}, {"CODIGO", "G"}, {"DESCRIP", "GASTOS"}});
  add("CLAS_PAR", {{"NEGOCIO", kCompany}, {"CODIGO", "I"}, {"DESCRIP", "INVERSIONES"}});
  add("PARTIDAS", {{"NEGOCIO", kCompany}, {"ANO", "2024"}, {"CODIGO", "G01"}, {"DESCRIP", "SUELDOS"}});
  add("PARTIDAS", {{"NEGOCIO", kCompany}, {"ANO", "2024"}, {"CODIGO", "G02"}, {"DESCRIP", "LUZ"}});
  add("PARTIDAS", {{"NEGOCIO", kCompany}, {"ANO", "2024"}, {"CODIGO", "I01"}, {"DESCRIP", "EDIFICIO"}});
  // Same year and same first letter, but another company: it must not appear in the grid.
  add("PARTIDAS", {{"NEGOCIO", kOtherCompany}, {"ANO", "2024"}, {"CODIGO", "G09"}, {"DESCRIP", "OTRA"}});
  // The details are crossed on purpose: X1 belongs to the second item and X2 to the first, so
  // following the wrong item would show X2.
  add("DET_PART", {{"NEGOCIO", kCompany}, {"PARTIDA", "G02"}, {"CODIGO", "X1"}, {"DESCRIP", "AUMENTO"}});
  add("DET_PART", {{"NEGOCIO", kCompany}, {"PARTIDA", "G01"}, {"CODIGO", "X2"}, {"DESCRIP", "OTRO"}});
  struct Case {
    const char* name;
    const char* kind;  // clicked, "" none
    std::vector<std::string> shown;
    std::vector<std::string> extraordinary;  // of the second item shown, or the only one
    bool select;       // "Seleccionar", else the close box
    Written written;
    std::vector<UINT> posted;
  } const cases[] = {
      {"Seleccionar", "", {"G01", "G02", "I01"}, {"X1"}, true, {{"XPARTIDA", "G02"}}, {2040}},
      {"the close box", "", {"G01", "G02", "I01"}, {"X1"}, false, {{"XPARTIDA", "G02"}}, {}},
      {"Seleccionar within a kind", "I", {"I01"}, {}, true, {{"XPARTIDA", "I01"}}, {2040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent_.clear();
    // The last argument is the message the picker posts after a selection, hence 2040 in the
    // expected lists.
    masters::VIEW_PARTIDAS* w = opened(masters::open_VIEW_PARTIDAS(parent_, kCompany, 2024, 2040));
    ASSERT_NE(w, nullptr);
    const HWND h = w->hwnd;
    // The parent's window is disabled while the picker is open and must be usable again after
    // either way of closing.
    EXPECT_FALSE(IsWindowEnabled(parent_.picker_window()));
    EXPECT_EQ(nodes(w->tree().GetRoot()), (std::vector<std::string>{"G", "I"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 601)));
    EXPECT_EQ(wb::window_text(GetDlgItem(h, 601)), "2024");
    if (*c.kind) {
      const auto* t = target(w->tree(), c.kind);
      ASSERT_NE(t, nullptr);
      click(w->tree(), *t);
      EXPECT_TRUE(pump_until([&] { return shown_codes(*w) == c.shown; }));
    }
    EXPECT_EQ(shown_codes(*w), c.shown);
    w->grid().GOTOP();
    // With three items this moves from G01 to G02, the item expected in XPARTIDA. With only I01
    // shown, the top row is already the one wanted.
    if (c.shown.size() > 1) w->grid().SKIP(1);
    drain();
    // A double click shows the item's extraordinary budgets and chooses nothing.
    w->grid().Double_Block(0, 1);
    drain();
    EXPECT_TRUE(IsWindowVisible(w->extraordinary().hWnd()));
    EXPECT_EQ(shown_codes(w->extraordinary().hWnd()), c.extraordinary);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(parent_.posted.empty());
    if (c.select) {
      SendMessageA(GetDlgItem(h, masters::kSelectButton), BM_CLICK, 0, 0);
    } else {
      SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    drain();
    EXPECT_EQ(parent_.writes, c.written);
    EXPECT_EQ(parent_.posted, c.posted);
    // Closing with the box posts nothing, so there would be no first entry in arguments to read.
    if (!c.posted.empty()) {
      EXPECT_EQ(parent_.arguments[0], (std::pair<WPARAM, LPARAM>{1, 1}));
    }
    EXPECT_TRUE(IsWindowEnabled(parent_.picker_window()));
  }
}

}  // namespace
