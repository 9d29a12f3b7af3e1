// The report-structure designer "Definición Reportes Flujos de Caja" driven by messages: its two
// trees and combos, the refusals of its buttons and of the tree's popup, "<-" and Up/Down with
// what follows the codes, the item editors (the formula builder's buttons, the ID rename, the
// spacer), the delete cascade, the report headers, "Guardar Forma", the coverage results in
// "CHK_C", the structure printed on "PDF", and a picture of the window.
#include "app/cashflow/designer_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/winbridge/handles.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "platform/xbase/text.h"
#include "tests/support/picture_file.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/table_rows.h"
#include "tests/support/tree_click.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;
using testsupport::Row;
using W = cashflow::B_FLUJO;
using Kind = cashflow::NodeKind;

// Fixture for the designer. The base class fills the tables with the worked example (groups 1 and
// 2, formulas 3 and 4, accounts hung as codes 10 and 11) before a test body runs. Tests that need
// more rows add them before open_with_report(), so the structure loaded on the report's choice
// holds them.
class DesignerWindowTest : public FlowFrameTest {
 protected:
  // Besides w_, it sets window_, which the base class's click() presses buttons on and its
  // TearDown() closes. An ASSERT_ here leaves just this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void open() {
    w_ = cashflow::open_B_FLUJO(frame_.hwnd, kCompany);
    ASSERT_NE(w_, nullptr);
    window_ = w_->hwnd;
  }
  // Index 0 is the seeded report R1, unless a test adds another header row to ENC_FLUJ.
  void open_with_report() {
    ASSERT_NO_FATAL_FAILURE(open());
    choose_combo(W::kReports, 0);
    ASSERT_TRUE(w_->structure().has_value());
  }
  // A choice in a combo of a window, as the user's pick tells it.
  static void choose_combo(HWND window, int id, int at) {
    // CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE that a
    // user's pick would cause is sent by hand on the next line. Without it the window would not
    // react to the choice.
    SendDlgItemMessageA(window, id, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(window, id)));
  }
  void choose_combo(int id, int at) { choose_combo(w_->hwnd, id, at); }
  static std::vector<std::string> combo_texts(HWND window, int id) {
    std::vector<std::string> out;
    const LRESULT n = SendDlgItemMessageA(window, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[256] = {};
      SendDlgItemMessageA(window, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static std::string text_of(HWND window, int id) { return wb::window_text(GetDlgItem(window, id)); }
  static void set_text(HWND window, int id, const std::string& text) { SetDlgItemTextA(window, id, text.c_str()); }
  // Takes any window, so it serves the editors, whereas click() of the base class is tied to
  // window_. A disabled button ignores BM_CLICK, so a control must be enabled before it is
  // pressed.
  static void press(HWND window, int id) { SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }
  // The texts of the direct children in tree order; deeper levels are left out.
  static std::vector<std::string> texts(const ui::TreeNode& node) {
    std::vector<std::string> out;
    for (const auto& c : node->Children()) out.push_back(c->TreeItem().GetText());
    return out;
  }
  // A click on the node's text where the tree painted it; the branches above it are opened first.
  void click_node(ui::TREEVIEW& tree, const ui::TreeNode& node) {
    // chart_node() and node() give null when nothing matches, so a wrong code or account stops
    // here and not in the dereference below.
    ASSERT_NE(node, nullptr);
    for (ui::TREELINK* up = node->GetParent(); up && !up->IsRoot(); up = up->GetParent())
      tree.OPEN_ITEM(up->shared_from_this());
    ASSERT_TRUE(testsupport::click_node_text(tree, node)) << node->TreeItem().GetText();
    // The mark is waited for while messages are pumped, because the tests go on to buttons that
    // act on the marked node.
    ASSERT_TRUE(testsupport::pump_until([&] { return node->TreeItem().Marked(); }, std::chrono::seconds(5)));
  }
  // Looks the node up at the time of the call. Codes change when an item moves, and items and hung
  // accounts may share a number, so both the kind and a fresh lookup are needed: after "Up" on
  // group 2, the same group is found as group 1.
  ui::TreeNode node(Kind kind, int code) { return w_->find(kind, code); }
  // The account node of the right tree.
  ui::TreeNode chart_node(const std::string& account) {
    // Depth-first search by the node's cargo, which holds the bare account, and not by its text.
    // The first match is kept, since later ones fail the !found test; the walk itself runs to the
    // end. The result is null when the account is not in the tree.
    ui::TreeNode found;
    std::function<void(const ui::TreeNode&)> walk = [&](const ui::TreeNode& n) {
      for (const auto& c : n->Children()) {
        if (!found && c->TreeItem().Getcargo().text_or("") == account) found = c;
        walk(c);
      }
    };
    walk(w_->accounts_tree().GetRoot());
    return found;
  }
  // The editor the designer opened, as its window.
  HWND editor() {
    // Null stands for "no editor open", which the refusal tests rely on to show that a refused
    // command opened nothing.
    ui::WDIAG* e = w_->editor();
    return e ? e->hwnd : nullptr;
  }
  // "Aceptar" of the open editor; true once it is gone and the designer is enabled again.
  bool accept(HWND e) {
    // If the editor refuses its input it stays open, the wait runs out and the result is false.
    // Both conditions are waited for, since the next step of a test may need the designer to take
    // input again.
    press(e, IDOK);
    return testsupport::pump_until([&] { return !IsWindow(e) && IsWindowEnabled(w_->hwnd); });
  }
  static std::vector<Row> own(const std::string& table, std::vector<std::string> fields) {
    return own_rows(table, std::move(fields));
  }

  W* w_ = nullptr;
};

TEST_F(DesignerWindowTest, TreesCombosAndTheShownAccount) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(w_->reports, std::vector<std::string>{"R1"});
  EXPECT_FALSE(w_->structure().has_value()) << "no report is chosen at the start";
  // The top level holds the accounts whose POINTER is empty: 1, 2 and Z.
  EXPECT_EQ(texts(w_->accounts_tree().GetRoot()), (std::vector<std::string>{"Activo", "Gastos", "Otros"}));
  choose_combo(W::kReports, 0);
  const ui::TreeNode root = w_->structure_tree().GetRoot();
  EXPECT_EQ(texts(root), (std::vector<std::string>{"Ingresos", "Gastos", "Neto", "Margen"}));
  const ui::TreeNode bancos = root->Children()[0]->Children()[0];
  EXPECT_EQ(bancos->TreeItem().GetText(), "Bancos (11)");
  EXPECT_EQ(cashflow::node_kind(bancos), Kind::Account);
  // 10 is the CODIGO of the row in DET_FLC2, given by hang(10, 1, "11"); the account itself is 11.
  EXPECT_EQ(cashflow::node_code(bancos), 10);
  EXPECT_EQ(texts(bancos), (std::vector<std::string>{"Banco Uno (111)", "Banco Dos (112)"}));
  // 111 and 112 have no row in DET_FLC2. They appear because their POINTER in the chart is 11, the
  // account that is hung, and that makes them sub-accounts and not accounts of the report.
  EXPECT_EQ(cashflow::node_kind(bancos->Children()[0]), Kind::SubAccount);
  EXPECT_EQ(cashflow::node_kind(root->Children()[2]), Kind::Formula);

  // The formulas of combo 601, the groups of 602 with the report's base chosen.
  EXPECT_EQ(combo_texts(w_->hwnd, W::kFlujoBal), (std::vector<std::string>{"Neto", "Margen"}));
  EXPECT_EQ(combo_texts(w_->hwnd, W::kGrupoDist), (std::vector<std::string>{"Ingresos", "Gastos"}));
  // The seeded GRUPO_DIST is 1, the code of Ingresos, which is at index 0 of the list.
  EXPECT_EQ(SendDlgItemMessageA(w_->hwnd, W::kGrupoDist, CB_GETCURSEL, 0, 0), 0);

  // The account of a clicked account node, the code of a sub-account, nothing for a group.
  const struct {
    ui::TreeNode node;
    const char* shown;
  } clicks[] = {{bancos, "11"}, {bancos->Children()[1], "112"}, {root->Children()[1], ""}};
  // The order matters: the group comes last, so the empty text shows that the "112" of the click
  // before was cleared and not merely never set.
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.node->TreeItem().GetText());
    ASSERT_NO_FATAL_FAILURE(click_node(w_->structure_tree(), c.node));
    EXPECT_EQ(text_of(w_->hwnd, W::kAccountShown), c.shown);
  }

  // A choice in either combo is stored at once.
  choose_combo(W::kGrupoDist, 1);
  choose_combo(W::kFlujoBal, 1);
  // What is stored is the item's code, not its place in the list: index 1 of the groups is Gastos,
  // code 2, and index 1 of the formulas is Margen, code 4.
  EXPECT_EQ(own("ENC_FLUJ", {"GRUPO_DIST", "FLUJO_BAL"}), (std::vector<Row>{{"2", "4"}}));
}

TEST_F(DesignerWindowTest, EveryButtonAsksForAReportFirst) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int id : {W::kUp, W::kDown, W::kHang, W::kSpace, W::kPrintStructure, W::kSaveShape, W::kDefaultShape,
                 W::kMissing, W::kRepeated}) {
    SCOPED_TRACE(id);
    // boxes_ gathers the texts of the message boxes as they come, so it is emptied before each
    // button to tie one refusal to one press.
    boxes_.clear();
    click(id);
    EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kChooseFlowReport});
  }
  EXPECT_EQ(own("DET_FLUJ", {"CODIGO"}).size(), 4u) << "nothing was written";
}

TEST_F(DesignerWindowTest, RefusalsOfTheButtonsAndThePopup) {
  // The TIPO 4 given here comes after the TIPO 0 that item() writes by itself. The later value has
  // to win, as node(Kind::Spacer, 5) further down finds the row as a spacer.
  item(ItemRow{5, 2, "Espacio", "", nullptr, 1, {{"TIPO", n(4)}}});
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  // "<-" without a group, with a group but no account, on the root.
  click(W::kHang);
  // Each of the three presses lacks something else: first nothing is marked, then group 2 is
  // marked without an account, then account 9 is marked but the place is the root. boxes_ is not
  // emptied between them, so the refusals are compared in that order.
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Group, 2)));
  click(W::kHang);
  tree.CLEAR_ALL();
  tree.MARK_ROOT();
  ASSERT_NO_FATAL_FAILURE(click_node(w_->accounts_tree(), chart_node("9")));
  click(W::kHang);
  EXPECT_EQ(boxes_, (std::vector<std::string>{cashflow::kChooseGroup, cashflow::kChooseAccount,
                                               cashflow::kNotAtLevelZero}));

  // Up and Down: the first and the last sibling, a sub-account.
  const struct {
    Kind kind;
    int code;
    int button;
    const char* refusal;
  } moves[] = {{Kind::Group, 1, W::kUp, cashflow::kCannotMoveUp},
               {Kind::Formula, 4, W::kDown, cashflow::kCannotMoveDown},
               {Kind::Account, 10, W::kDown, cashflow::kCannotMoveDown}};
  // Account 10 is the sole child of group 1, so it is the last of its siblings and cannot go down,
  // just as formula 4 cannot at the top level.
  for (const auto& m : moves) {
    SCOPED_TRACE(m.code);
    boxes_.clear();
    ASSERT_NO_FATAL_FAILURE(click_node(tree, node(m.kind, m.code)));
    click(m.button);
    EXPECT_EQ(boxes_, std::vector<std::string>{m.refusal});
  }
  boxes_.clear();
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Account, 10)->Children()[0]));
  click(W::kUp);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kOnlyItemsMove});

  // The popup: nothing added under an account, a sub-account neither edited nor deleted.
  boxes_.clear();
  // The popup's code blocks are run directly with the tree and a node, so no menu has to be shown
  // and answered.
  const ui::TreeNode sub = node(Kind::Account, 10)->Children()[0];
  tree.ADD_BLK(tree, node(Kind::Account, 10));
  tree.MOD_BLK(tree, sub);
  tree.DEL_BLK(tree, sub);
  EXPECT_EQ(boxes_, (std::vector<std::string>{cashflow::kNoGroupUnderAccount, cashflow::kNotEditable,
                                               cashflow::kInheritedAccount}));
  EXPECT_EQ(editor(), nullptr);

  // An account hangs under a group or a formula, a spacer goes under an item or the top:
  // anywhere else the table would hold a row the structure never loads.
  boxes_.clear();
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Spacer, 5)));
  ASSERT_NO_FATAL_FAILURE(click_node(w_->accounts_tree(), chart_node("9")));
  click(W::kHang);
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Account, 10)));
  click(W::kSpace);
  EXPECT_EQ(boxes_, (std::vector<std::string>{cashflow::kChooseGroup, cashflow::kChooseGroup}));
  // Two hung accounts and five items, the four seeded ones and the spacer added above: the counts
  // from before the refusals.
  EXPECT_EQ(own("DET_FLC2", {"CODIGO"}).size(), 2u);
  EXPECT_EQ(own("DET_FLUJ", {"CODIGO"}).size(), 5u);
}

TEST_F(DesignerWindowTest, HangAnAccountThenMoveItsGroupUp) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Group, 2)));
  ASSERT_NO_FATAL_FAILURE(click_node(w_->accounts_tree(), chart_node("9")));
  click(W::kHang);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(own("DET_FLC2", {"CODIGO", "CUENTA", "POINTER", "P_EXPANDE"}),
            (std::vector<Row>{{"10", "11", "1", "1"}, {"11", "21", "2", "1"}, {"5", "9", "2", "1"}}));
  // The new account gets code 5, one above the highest item code, 4, even though the hung accounts
  // already reach 11.
  const ui::TreeNode hung = node(Kind::Account, 5);
  ASSERT_NE(hung, nullptr);
  EXPECT_EQ(hung->TreeItem().GetText(), "Varios (9)");
  EXPECT_TRUE(hung->TreeItem().Marked()) << "the new account is the one chosen";
  // 81 belongs under 9 by its POINTER in the chart. The digits of an account say nothing about its
  // parent.
  EXPECT_EQ(texts(hung), std::vector<std::string>{"Varios hijo (81)"});

  // Gastos up: it takes code 1 with its accounts, Ingresos code 2, the percentage base follows.
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Group, 2)));
  // The branch is opened before the move so that the IsOpened() check afterwards has a state to
  // find again.
  tree.OPEN_ITEM(node(Kind::Group, 2));
  click(W::kUp);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(texts(tree.GetRoot()), (std::vector<std::string>{"Gastos", "Ingresos", "Neto", "Margen"}));
  // Looked up again under its new code: the move swaps codes 1 and 2, so group 1 is now Gastos.
  const ui::TreeNode moved = node(Kind::Group, 1);
  EXPECT_EQ(moved->TreeItem().GetText(), "Gastos");
  EXPECT_TRUE(moved->TreeItem().Marked());
  EXPECT_TRUE(moved->IsOpened()) << "the opened state moved with the node";
  // The hung accounts follow their group through POINTER: 11 goes from 1 to 2 with Ingresos, while
  // 21 and the newly hung 9 go from 2 to 1 with Gastos. GRUPO_DIST turns from 1 into 2 for the
  // same reason, and so still means Ingresos.
  EXPECT_EQ(own("DET_FLC2", {"CUENTA", "POINTER"}), (std::vector<Row>{{"11", "2"}, {"21", "1"}, {"9", "1"}}));
  EXPECT_EQ(own("ENC_FLUJ", {"GRUPO_DIST"}), std::vector<Row>{{"2"}});
  EXPECT_EQ(combo_texts(w_->hwnd, W::kGrupoDist), (std::vector<std::string>{"Gastos", "Ingresos"}));
  EXPECT_EQ(SendDlgItemMessageA(w_->hwnd, W::kGrupoDist, CB_GETCURSEL, 0, 0), 1) << "still Ingresos";
}

// Follows one new line from the popup's add command, through the builder and a refused "Aceptar",
// to the row in DET_FLUJ, its node in the tree and its entry in the formula combo.
TEST_F(DesignerWindowTest, TheFormulaEditorBuildsANewLine) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  tree.ADD_BLK(tree, tree.GetRoot());
  const HWND e = editor();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(IsWindowEnabled(w_->hwnd)) << "the designer waits for its editor";
  using E = cashflow::E_FLUJO;
  // The group list holds the groups with an ID.
  EXPECT_EQ(SendDlgItemMessageA(e, E::kGroupList, LB_GETCOUNT, 0, 0), 2);
  // Not a formula: the builder is off; a formula of the editable kind turns it on, another kind off.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, E::kFormula)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, E::kKind)));
  press(e, E::kIsFormula);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(e, E::kFormula)));
  choose_combo(e, E::kKind, 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, E::kPlus)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(e, E::kOpposite)));
  // Back to the first kind, which enables the builder again. The steps below need that, as a press
  // on a disabled button would do nothing.
  choose_combo(e, E::kKind, 0);

  // The builder's buttons, each step with the formula it leaves or the refusal it shows.
  const auto pick_group = [&](int at) { SendDlgItemMessageA(e, E::kGroupList, LB_SETCURSEL, WPARAM(at), 0); };
  // The steps build on one another: each starts from the formula the one before left, so a step
  // cannot be moved or dropped alone. A refused press leaves the formula as it was. The typed
  // "2.50" is appended as 2.5, and the erase button takes away a whole piece: "(<ING>+2.5" becomes
  // "(<ING>+".
  const struct {
    // Sets up the pick or the number the button is to use; null when the button needs neither.
    std::function<void()> before;
    int button;
    const char* formula;
    // Null when the press must be accepted, in which case the loop also requires that no message
    // box appeared.
    const char* refusal;
  } steps[] = {
      {nullptr, E::kPlus, "", "Sintáxis errónea\rNo puede comenzar una fórmula con un operador"},
      {nullptr, E::kOpen, "(", nullptr},
      {[&] { pick_group(0); }, E::kAppendGroup, "(<ING>", nullptr},
      {nullptr, E::kPlus, "(<ING>+", nullptr},
      {nullptr, E::kTimes, "(<ING>+", "Sintáxis errónea\rDebe haber un grupo o un número entre operadores"},
      {[&] { set_text(e, E::kNumber, "2.50"); }, E::kAppendNumber, "(<ING>+2.5", nullptr},
      {[&] { pick_group(1); }, E::kAppendGroup, "(<ING>+2.5", "Sintáxis errónea\rDebe haber operador antes de un grupo"},
      {nullptr, E::kClose, "(<ING>+2.5)", nullptr},
      {nullptr, E::kErase, "(<ING>+2.5", nullptr},
      {nullptr, E::kErase, "(<ING>+", nullptr},
      {nullptr, E::kMinus, "(<ING>+", "Sintáxis errónea\rDebe haber un grupo o un número entre operadores"},
      {[&] { pick_group(1); }, E::kAppendGroup, "(<ING>+<GAS>", nullptr},
      {nullptr, E::kClose, "(<ING>+<GAS>)", nullptr},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.formula) + (s.refusal ? " refused" : ""));
    boxes_.clear();
    if (s.before) s.before();
    press(e, s.button);
    EXPECT_EQ(text_of(e, E::kFormula), s.formula);
    EXPECT_EQ(boxes_, s.refusal ? std::vector<std::string>{s.refusal} : std::vector<std::string>{});
  }

  // A description is needed; then the line is written under the root and shown chosen.
  boxes_.clear();
  press(e, IDOK);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kNeedDescription});
  EXPECT_TRUE(IsWindow(e));
  set_text(e, E::kDescription, "Total");
  press(e, E::kOppositeAmount);
  // The two combos are stored differently: index 2 of the highlight becomes T_RESALTA 3, while
  // index 2 of the distribution becomes DISTRIBUYE 2, the code of Gastos.
  choose_combo(e, E::kHighlight, 2);
  choose_combo(e, E::kDistribution, 2);  // Gastos
  ASSERT_TRUE(accept(e));
  const auto rows = own("DET_FLUJ", {"REPORTE", "CODIGO", "POINTER", "DESCRIP", "IS_FORMULA", "T_FORMULA", "FORMULA",
                                     "OPUESTO2", "T_RESALTA", "DISTRIBUYE", "DISTRIB2"});
  ASSERT_EQ(rows.size(), 5u);
  // The code is 5 because the seeded items end at 4, and POINTER 0 puts the line at the top level,
  // where the popup was used. T_FORMULA 1 is the first kind of the combo.
  EXPECT_EQ(rows.back(), (Row{"R1", "5", "0", "Total", "1", "1", "(<ING>+<GAS>)", "1", "3", "2", "0"}));
  const ui::TreeNode added = node(Kind::Formula, 5);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->TreeItem().Marked());
  // The designer reloads its combos when told the editor closed.
  EXPECT_TRUE(testsupport::pump_until([&] { return combo_texts(w_->hwnd, W::kFlujoBal).size() == 3; }));
  EXPECT_EQ(combo_texts(w_->hwnd, W::kFlujoBal), (std::vector<std::string>{"Neto", "Margen", "Total"}));
}

TEST_F(DesignerWindowTest, ANewIdReachesTheReportsFormulasAndABadOneIsRefused) {
  // A formula of another report that uses the same ID. It has no header in ENC_FLUJ, so R1 remains
  // the first entry of the reports combo.
  testsupport::add_row("DET_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R2")}, {"CODIGO", n(1)},
                                    {"DESCRIP", t("Otro")}, {"IS_FORMULA", n(1)}, {"T_FORMULA", n(1)},
                                    {"FORMULA", t("<ING>*2")}});
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  tree.MOD_BLK(tree, node(Kind::Group, 1));
  const HWND e = editor();
  ASSERT_NE(e, nullptr);
  using E = cashflow::E_FLUJO;
  EXPECT_EQ(text_of(e, E::kDescription), "Ingresos");
  EXPECT_EQ(text_of(e, E::kId), "ING");
  // In a formula an ID stands between < and >, so it cannot contain either of them; both kinds of
  // quote are refused too. The editor stays open after each refusal, so the same handle serves the
  // whole loop and the good ID after it.
  for (const char* bad : {"A>B", "<X", "O'K", "Q\"T"}) {
    SCOPED_TRACE(bad);
    boxes_.clear();
    set_text(e, E::kId, bad);
    press(e, IDOK);
    EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kBadId});
  }
  set_text(e, E::kId, "VENTAS");
  ASSERT_TRUE(accept(e));
  std::vector<std::string> formulas;
  for (const Row& r : own("DET_FLUJ", {"FORMULA"})) formulas.push_back(r[0]);
  // The rows come in the order they were added. Both formulas of R1 now name VENTAS, while
  // "<ING>*2" of R2 is untouched, because an ID counts within its own report.
  EXPECT_EQ(formulas, (std::vector<std::string>{"", "", "<VENTAS>+<GAS>", "<GAS>/<VENTAS>*100", "<ING>*2"}));
}

TEST_F(DesignerWindowTest, ASpacerAndAnAccountsFlags) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  // The marked node becomes the parent of the spacer, hence POINTER 2 in the row checked below.
  ASSERT_NO_FATAL_FAILURE(click_node(tree, node(Kind::Group, 2)));
  click(W::kSpace);
  HWND e = editor();
  ASSERT_NE(e, nullptr);
  using E3 = cashflow::E_FLUJO3;
  set_text(e, E3::kSpaces, "2.5");
  choose_combo(e, E3::kKind, 2);
  set_text(e, E3::kLine1, "Subtotal");
  ASSERT_TRUE(accept(e));
  // Index 2 of the kind combo is stored as T_ESPACIO 3. TIPO 4 marks the row as a spacer, and
  // "Espaciador" is filled in although no description was typed.
  EXPECT_EQ(own("DET_FLUJ", {"CODIGO", "POINTER", "TIPO", "DESCRIP", "ESPACIOS", "T_ESPACIO", "LINEA1"}).back(),
            (Row{"5", "2", "4", "Espaciador", "2.5", "3", "Subtotal"}));
  const ui::TreeNode spacer = node(Kind::Spacer, 5);
  ASSERT_NE(spacer, nullptr);
  EXPECT_EQ(spacer->TreeItem().GetText(), "Espaciador");

  tree.MOD_BLK(tree, node(Kind::Account, 11));
  e = editor();
  ASSERT_NE(e, nullptr);
  using E2 = cashflow::E_FLUJO2;
  EXPECT_EQ(text_of(e, E2::kDescription), "Sueldos (21)");
  // hang() writes P_EXPANDE 1, and the box shows checked for it. The press below therefore clears
  // it, and the row ends with 0.
  EXPECT_EQ(IsDlgButtonChecked(e, E2::kNoExpanded), BST_CHECKED);
  press(e, E2::kNoExpanded);
  press(e, E2::kOnlyTitle);
  ASSERT_TRUE(accept(e));
  EXPECT_EQ(own("DET_FLC2", {"CODIGO", "P_EXPANDE", "P_TITULO"})[1], (Row{"11", "0", "1"}));
}

TEST_F(DesignerWindowTest, DeletingAGroupTakesItsItemsAndRetiresItsId) {
  // Adds a second level to the cascade: item 5 lies under group 1 and account 112 hangs under item
  // 5, so deleting Ingresos has to reach rows that do not point to it directly.
  item(5, 1, "Sub", "SUB");
  hang(6, 5, "112");
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  tree.DEL_BLK(tree, node(Kind::Group, 1));
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Desea borrar el ítem: Ingresos",
                                               "Este ítem tiene ítems menores.\rLos ítems menores también serán borradas."}));
  std::vector<std::string> left;
  for (const Row& r : own("DET_FLUJ", {"DESCRIP", "FORMULA"})) left.push_back(r[0] + " " + r[1]);
  EXPECT_EQ(left, (std::vector<std::string>{"Gastos ", "Neto <\?\?\?\?>+<GAS>", "Margen <GAS>/<\?\?\?\?>*100"}));
  EXPECT_EQ(own("DET_FLC2", {"CUENTA"}), std::vector<Row>{{"21"}});
  EXPECT_EQ(texts(tree.GetRoot()), (std::vector<std::string>{"Gastos", "Neto", "Margen"}));

  // A hung account: its entry alone.
  boxes_.clear();
  // Nothing lies under account 21, so there is one question and no warning about lower items.
  tree.DEL_BLK(tree, node(Kind::Account, 11));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Desea borrar el ítem: Sueldos (21)"});
  EXPECT_TRUE(own("DET_FLC2", {"CUENTA"}).empty());
  EXPECT_EQ(own("DET_FLUJ", {"DESCRIP"}).size(), 3u);
}

TEST_F(DesignerWindowTest, ReportHeadersAddedRefusedRecodedAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  using B2 = cashflow::B_FLUJO2;
  // Add: an existing code is refused, a new one is written and chosen.
  w_->ADD_REPORTE();
  HWND e = editor();
  ASSERT_NE(e, nullptr);
  set_text(e, B2::kCode, "R1");
  set_text(e, B2::kDescription, "Anual");
  set_text(e, B2::kAdjustment, "1.5");
  press(e, IDOK);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kReportExists});
  // The refused editor keeps what was typed, so a new code is enough for the second try.
  set_text(e, B2::kCode, "R2");
  ASSERT_TRUE(accept(e));
  // The designer moves to the new report after its editor has closed, so the choice is waited for
  // and not read at once.
  ASSERT_TRUE(testsupport::pump_until([&] { return w_->report() == "R2"; }));
  EXPECT_EQ(own("ENC_FLUJ", {"REPORTE", "DESCRIP", "AJUSTE"}), (std::vector<Row>{{"R1", "Flujo", "0"}, {"R2", "Anual", "1.5"}}));
  EXPECT_TRUE(texts(w_->structure_tree().GetRoot()).empty());

  // Modify: the code fixed, the second title reserved.
  choose_combo(W::kReports, 1);  // "Flujo" after "Anual"
  ASSERT_EQ(w_->report(), "R1");
  w_->MOD_REPORTE();
  e = editor();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, B2::kCode)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, B2::kTitle2)));
  EXPECT_EQ(text_of(e, B2::kTitle2), cashflow::kReservedTitle);
  set_text(e, B2::kTitle1, "Flujo mensual");
  ASSERT_TRUE(accept(e));
  EXPECT_EQ(own("ENC_FLUJ", {"TITULO1", "TITULO2"})[0], (Row{"Flujo mensual", cashflow::kReservedTitle}));

  // Recode: onto an existing code refused, onto a new one everything follows.
  boxes_.clear();
  // RECOD_REPORTE takes no argument and works on the chosen report, so the designer must be back
  // on R1 before it is called.
  ASSERT_TRUE(testsupport::pump_until([&] { return w_->report() == "R1"; }));
  w_->RECOD_REPORTE();
  e = editor();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e, B2::kDescription)));
  set_text(e, B2::kCode, "R2");
  press(e, IDOK);
  EXPECT_EQ(boxes_, std::vector<std::string>{cashflow::kReportExists});
  set_text(e, B2::kCode, "R9");
  ASSERT_TRUE(accept(e));
  ASSERT_TRUE(testsupport::pump_until([&] { return w_->report() == "R9"; }));
  EXPECT_EQ(texts(w_->structure_tree().GetRoot()), (std::vector<std::string>{"Ingresos", "Gastos", "Neto", "Margen"}));
  for (const Row& r : own("DET_FLC2", {"REPORTE"})) EXPECT_EQ(r[0], "R9");

  // Delete: the header, its items and its accounts.
  boxes_.clear();
  // The chosen report is R9 by now. R2 never had items, so both detail tables end up empty while
  // its header stays.
  w_->DEL_REPORTE();
  EXPECT_EQ(boxes_, std::vector<std::string>{"Desea borrar este reporte?"});
  EXPECT_EQ(own("ENC_FLUJ", {"REPORTE"}), std::vector<Row>{{"R2"}});
  EXPECT_TRUE(own("DET_FLUJ", {"REPORTE"}).empty());
  EXPECT_TRUE(own("DET_FLC2", {"REPORTE"}).empty());
  EXPECT_EQ(w_->reports, std::vector<std::string>{"R2"});
}

TEST_F(DesignerWindowTest, SavedShapeComesBack) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  auto& tree = w_->structure_tree();
  tree.OPEN_ITEM(node(Kind::Group, 1));
  tree.OPEN_ITEM(node(Kind::Account, 10));
  click(W::kSaveShape);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Desea guardar la configuración del Arbol?"});
  // The open state is saved per row in EXPANDIDO: 1 for group 1 and account 10, opened above, and
  // 0 for those left closed.
  EXPECT_EQ(own("DET_FLUJ", {"CODIGO", "EXPANDIDO"})[0], (Row{"1", "1"}));
  EXPECT_EQ(own("DET_FLUJ", {"CODIGO", "EXPANDIDO"})[1], (Row{"2", "0"}));
  EXPECT_EQ(own("DET_FLC2", {"CODIGO", "EXPANDIDO"}), (std::vector<Row>{{"10", "1"}, {"11", "0"}}));
  // Closes the branches again, and the assertion after it makes sure of that. Otherwise the opened
  // nodes found later would prove nothing about the restored shape.
  tree.EXPAND(1);
  ASSERT_FALSE(node(Kind::Group, 1)->IsOpened());
  click(W::kDefaultShape);
  EXPECT_TRUE(node(Kind::Group, 1)->IsOpened());
  EXPECT_TRUE(node(Kind::Account, 10)->IsOpened());
  EXPECT_FALSE(node(Kind::Group, 2)->IsOpened());
}

TEST_F(DesignerWindowTest, FaltanAndSobranShowTheirRows) {
  // Account 81 has a total in 2026 and lies under 9 and Z, neither of which is in the report, so
  // it is the one missing.
  month_total("81", 2026, 1, 5, 0);  // Z is hung nowhere
  hang(12, 2, "111");                // 111 also reached through 11
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  const struct {
    int button;
    const char* text;
  } cases[] = {{W::kMissing, "81 Varios hijo \r\n"},
               {W::kRepeated, "111 Banco Uno Ingresos\r\n111 Banco Uno Gastos\r\n"}};
  // 111 is listed twice, once with each group that reaches it, while 112 is reached through 11
  // alone and is left out. For a missing account there is no group to name, so its line ends after
  // the space.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    std::string shown;
    // The hand is set up before the click, because it has to deal with the dialog while the click
    // is still being handled. It reads the text first and then presses the button, after which the
    // dialog's controls may be gone.
    printtest::DialogHand hand(cashflow::kCoverageCaption, [&](HWND dlg) {
      shown = text_of(dlg, 501);
      printtest::press(dlg, 2);
    });
    click(c.button);
    EXPECT_TRUE(hand.acted);
    EXPECT_EQ(shown, c.text);
  }
}

TEST_F(DesignerWindowTest, TheStructurePrints) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  // Taken before printing, so that the new file can be told from those already there.
  const auto before = testsupport::printed_files();
  {
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    click(W::kPrintStructure);
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  // The expected order is that of the tree from top to bottom, each group followed by its accounts
  // and their sub-accounts.
  printtest::expect_in_order(text, {"Estructura Flujo de Caja", "Negocio: Alfa S.A.", "Grupos y Flujos", "Ingresos",
                                    "Bancos (11)", "Banco Uno (111)", "Banco Dos (112)", "Gastos", "Sueldos (21)",
                                    "Neto", "Margen"});
}

// On a spreadsheet each level has its column, headed "Nivel 2" on from the second.
TEST_F(DesignerWindowTest, TheStructureInAWorkbookHasAColumnPerLevel) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is not installed";
  // No window is opened here: the structure is loaded from the tables and handed straight to
  // print_structure().
  const auto s = cashflow::load_structure(kCompany, "R1");
  ASSERT_TRUE(s.has_value());
  const std::vector<std::string> written = workbooks_of([&](prn::PrinterFunction& p) {
    cashflow::print_structure(p, s->root, "Alfa S.A.");
    return true;
  });
  ASSERT_EQ(written.size(), 1u);
  const testsupport::ReadWorkbook book = testsupport::read_with_xlrd(written.back());
  ASSERT_TRUE(book.error.empty()) << book.error;
  const auto text = [&](int row, int column) {
    const testsupport::ReadCell* cell = book.cell(0, row, column);
    return cell ? xb::alltrim(cell->value) : std::string();
  };
  // The heading is searched for in the first column, so the test does not depend on how many title
  // lines stand above it.
  int heading = -1;
  for (int r = 0; r < book.rows[0] && heading < 0; ++r)
    if (text(r, 0) == "Grupos y Flujos") heading = r;
  ASSERT_GE(heading, 0);
  EXPECT_EQ(text(heading, 1), "Nivel 2");
  // Columns count from 0 and levels from 1, so column 20 is headed with level 21.
  EXPECT_EQ(text(heading, 20), "Nivel 21");
  // Row by row: the text in its level's column.
  const struct {
    int column;
    const char* text;
  } lines[] = {{0, "Ingresos"}, {1, "Bancos (11)"}, {2, "Banco Uno (111)"}, {2, "Banco Dos (112)"},
               {0, "Gastos"},   {1, "Sueldos (21)"}, {0, "Neto"},          {0, "Margen"}};
  int row = heading;
  // For each line, goes down to the next row with text in that level's column and compares it.
  // After "Banco Dos (112)" in column 2, the search for "Gastos" looks in column 0. The row is not
  // reset between lines, so the order is checked as well.
  for (const auto& l : lines) {
    SCOPED_TRACE(l.text);
    do ++row;
    while (row < book.rows[0] && text(row, l.column).empty());
    EXPECT_EQ(text(row, l.column), l.text);
  }
}

// The designer with a report chosen and a branch opened, as a picture to look at after a run.
TEST_F(DesignerWindowTest, PictureOfTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_with_report());
  w_->structure_tree().OPEN_ITEM(node(Kind::Group, 1));
  w_->structure_tree().OPEN_ITEM(node(Kind::Account, 10));
  w_->structure_tree().REFRESH();
  w_->accounts_tree().EXPAND(2);
  w_->accounts_tree().REFRESH();
  // picture() checks that the file was written and is larger than 1000 bytes; what the window
  // looks like is left to the eye.
  picture(w_->hwnd, "B_FLUJO");
}

}  // namespace
