// The exchange-rate window and its pair window, driven as a user does: the tree's pairs scoping
// the grid, the rate dialog, "Referencia" adding and re-targeting pairs.

#include "app/masters/rate_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/rates.h"
#include "platform/xbase/dates.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/tree_click.h"

namespace {

using masters::T_CAMB_2;
using masters::T_CAMBIO;
using masters_test::add;
using masters_test::deleted;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;

// Drives the rate window over three currencies, the pair 01 → 02 with two rates and one more rate
// for 01 → 03. `open()` keeps the window in `window_`, `node()` finds a tree item by its text,
// `click()` selects it as the mouse would, and `answer_pair_window()` fills and closes
// "Referencia". The tests then compare the tree's items, the rows of the grid and the stored
// records.
class RateWindowTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    for (const char* code : {"01", "02", "03"})
      add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", code}, {"DESCRIP", std::string("MONEDA ") + code}, {"SIMBOLO", "$"}});
    // The other company's currency, which must not turn up in the tree.
    add("MONEDAS", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "09"}, {"DESCRIP", "OTRA"}});
    // The pair's description is the text of its tree item. The symbol at its end sets it apart
    // from the currency item "MONEDA 02", so `node()` can find either of them.
    pair_ = add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "02"}, {"DESCRIP", "MONEDA 02   ($)"}});
    // The rate is 500 plus the day, so the two rows read 503 and 504 and can be told apart in the
    // grid.
    for (int day : {3, 4})
      rates_.push_back(rate("01", "02", xb::make_date(2026, 5, day), 500 + day));
    // A rate for 01 → 03 without a pair row in `DET_MON`. It must survive the deletion of 01 → 02
    // and is met again when that pair is moved onto 03.
    other_pair_ = rate("01", "03", xb::make_date(2026, 5, 1), 7);
  }
  // Uses typed values because the date and the rate are not text fields.
  static std::uint32_t rate(const char* first, const char* second, xb::Date date, double cambio) {
    return testsupport::add_row("T_CAMBIO", {{"NEGOCIO", xb::Value(kCompany)}, {"MONEDA1", xb::Value(first)},
                                             {"MONEDA2", xb::Value(second)}, {"FECHA", xb::Value(date)},
                                             {"CAMBIO", xb::Value(cambio)}});
  }
  T_CAMBIO* open() { return window_ = opened(masters::open_T_CAMBIO(nullptr, kCompany)); }
  // Looks through the currencies and the pairs under each, in tree order, and gives the first item
  // whose text is exactly equal, or null. The two leading blanks that `items()` shows before a
  // pair are not part of the text.
  static ui::TreeNode node(T_CAMBIO& w, const std::string& text) {
    for (const ui::TreeNode& c : w.tree().GetRoot()->Children()) {
      if (c->TreeItem().GetText() == text) return c;
      for (const ui::TreeNode& p : c->Children())
        if (p->TreeItem().GetText() == text) return p;
    }
    return nullptr;
  }
  // A left click on the item, as the mouse gives it; done when the tree has answered it.
  static void click(T_CAMBIO& w, const ui::TreeNode& n) {
    // A null or unpainted node is reported as a failure and the helper returns, since there is
    // nothing to click; the test itself goes on from there.
    if (!n) {
      ADD_FAILURE() << "no such item";
      return;
    }
    if (!testsupport::click_node_text(w.tree(), n)) {
      ADD_FAILURE() << "not painted: " << n->TreeItem().GetText();
      return;
    }
    // The click is answered through the message queue, so the wait is for the item to be marked.
    // Reading the grid earlier could show the rows of the previous selection.
    EXPECT_TRUE(pump_until([&] { return n->TreeItem().Marked(); })) << n->TreeItem().GetText();
    drain();
  }
  // A click on the button, as the button reports it.
  static void press(HWND h, int id) { SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(h, id))); }
  void TearDown() override {
    // "Referencia" goes before the window it was opened over, as the user has to close it.
    if (window_ && window_->pair_window()) press(window_->pair_window(), IDCANCEL);
    MastersWindowTest::TearDown();
  }
  // Null once "Referencia" is closed, which is how the tests tell a refusal from an accepted
  // answer. Each time the window is found its title is checked as well.
  HWND pair_window() const {
    HWND h = window_ ? window_->pair_window() : nullptr;
    if (h) {
      EXPECT_EQ(wb::window_text(h), "Referencia");
    }
    return h;
  }
  // "Referencia" with currency `to` chosen (none: "") and "&Aceptar" or "Cancelar" pressed.
  void answer_pair_window(const std::string& to, int button) {
    HWND h = pair_window();
    // This leaves the helper and not the test that called it, so the test's own checks still run
    // after a missing window.
    ASSERT_NE(h, nullptr);
    HWND combo = GetDlgItem(h, T_CAMB_2::kTo);
    // The search for the whole text starts at -1, that is from the top of the list, so an entry
    // that merely begins with the text does not match.
    const LRESULT n = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(to.c_str()));
    // Index -1 clears the selection, which is the "no currency" answer. Setting the selection this
    // way sends no change notice to the parent, so the choice counts only when the button makes
    // the window read the combo.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(to.empty() ? -1 : n), 0);
    press(h, button);
    drain();
  }

  // Kept by `open()` so that `TearDown` and `pair_window()` can reach the window; null until a
  // test opens it.
  T_CAMBIO* window_ = nullptr;
  std::uint32_t pair_ = 0, other_pair_ = 0;
  std::vector<std::uint32_t> rates_;
};

TEST_F(RateWindowTest, TheTreeShowsCurrenciesAndPairsAndAClickedPairItsRates) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wb::window_text(w->hwnd), "Defininción de Tipos de Cambio");
  // A pair is indented under its first currency. The rate for 01 → 03 adds no item, because the
  // tree shows pairs and that one has no pair row.
  EXPECT_EQ(w->items(), (std::vector<std::string>{"MONEDA 01", "  MONEDA 02   ($)", "MONEDA 02", "MONEDA 03"}));
  // With nothing selected the grid is empty instead of showing the rates of all pairs.
  EXPECT_TRUE(shown(*w).empty());
  click(*w, node(*w, "MONEDA 02   ($)"));
  const auto rows = shown(*w);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(xb::alltrim(rows[0][1]), "503.00000");
  EXPECT_EQ(xb::alltrim(rows[1][1]), "504.00000");
}

TEST_F(RateWindowTest, RateActionsNeedASelectedPair) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  struct Case {
    // The cases share one window and a selection stays, so the case with nothing selected has to
    // come first.
    const char* name;
    const char* clicked;  // "" nothing
    std::function<void()> action;
  } const cases[] = {
      {"\"Agregar\" with nothing selected", "", [&] { press(w->hwnd, T_CAMBIO::kAdd); }},
      {"\"Agregar\" on a currency", "MONEDA 01", [&] { press(w->hwnd, T_CAMBIO::kAdd); }},
      {"\"Modificar Tipo de Cambio\" on a currency", "MONEDA 02", [&] { w->MOD_T_CAMBIO(); }},
  };
  // A rate dialog opened all the same is closed at once and noted.
  bool dialog_opened = false;
  // The script must be in place before the action, because a modal dialog would hold up the call
  // that opened it. Returning false keeps the script watching, so it covers all three cases.
  testsupport::ModalScript script([&] {
    HWND h = dialog("Tipo de Cambio");
    if (h) {
      dialog_opened = true;
      SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
    }
    return false;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.clicked) click(*w, node(*w, c.clicked));
    // The messages pile up over the loop, so each case compares with the count it started from.
    const std::size_t before = messages_.messages().size();
    c.action();
    ASSERT_EQ(messages_.messages().size(), before + 1);
    EXPECT_EQ(messages_.messages().back().text, masters::kNoPairSelected);
  }
  EXPECT_FALSE(dialog_opened);
}

TEST_F(RateWindowTest, ARateAddedToTheChosenPairAfterAZeroFirstRate) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  click(*w, node(*w, "MONEDA 02   ($)"));
  // Counts the script's visits to the dialog. The first presses OK with the rate empty. The
  // refusal leaves the dialog open, so the script meets it again and the second visit fills it in.
  // Returning true ends the script.
  int tries = 0;
  std::string date_shown;
  testsupport::ModalScript script([&] {
    HWND h = dialog("Tipo de Cambio");
    if (!h) return false;
    if (tries++ == 0) {
      date_shown = masters::item_text(h, T_CAMBIO::kDate);
      SendMessageA(h, WM_COMMAND, IDOK, 0);  // "Cambio 1:" empty
      return false;
    }
    SetDlgItemTextA(h, T_CAMBIO::kDate, xb::dtoc(xb::make_date(2026, 5, 9)).c_str());
    // Typed with a thousands separator, which the field has to accept: the row shows 1,510.25000,
    // not 1 or an error.
    testsupport::type_into(GetDlgItem(h, T_CAMBIO::kRate1), "1,510.25");
    SendMessageA(h, WM_COMMAND, IDOK, 0);
    return true;
  });
  press(w->hwnd, T_CAMBIO::kAdd);
  EXPECT_EQ(date_shown, xb::dtoc(xb::today()));
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{masters::kFirstRateZero});
  const auto rows = shown(*w);
  // The new rate is dated 9 May, after the seeded 3 and 4 May, and is therefore looked for as the
  // third row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(xb::alltrim(rows[2][1]), "1,510.25000");
  EXPECT_EQ(xb::alltrim(rows[2][6]), "SUP");
}

TEST_F(RateWindowTest, CancelAfterAddLeavesNoBlankItemAndEnablesTheWindow) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  // The add puts a blank pair under the currency before the user has answered anything. Cancelling
  // has to take it out again, or the tree would show an item that no record stands behind.
  w->add_on(node(*w, "MONEDA 03"));
  ASSERT_EQ(node(*w, "MONEDA 03")->Children().size(), 1u);  // the blank pair
  // The call has returned with "Referencia" still open, so it is no modal dialog. Disabling the
  // rate window is what keeps the user from working in both at once.
  EXPECT_FALSE(IsWindowEnabled(w->hwnd));
  ASSERT_NE(pair_window(), nullptr);
  EXPECT_EQ(masters::item_text(pair_window(), T_CAMB_2::kFrom), "MONEDA 03");
  EXPECT_EQ(masters::item_text(pair_window(), T_CAMB_2::kProjected), "0.00");
  answer_pair_window("", IDCANCEL);
  EXPECT_EQ(pair_window(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  EXPECT_EQ(w->items(), (std::vector<std::string>{"MONEDA 01", "  MONEDA 02   ($)", "MONEDA 02", "MONEDA 03"}));
}

TEST_F(RateWindowTest, APairToItselfIsRefusedAndTheWindowStaysOpen) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  w->add_on(node(*w, "MONEDA 02"));
  struct Case {
    const char* to;
    // The three answers go to the same open window, in order. No choice and 02 to itself are
    // refused with one message each and leave it open; 01 is accepted without a message and closes
    // it.
    bool closes;
  } const cases[] = {{"", false}, {"MONEDA 02", false}, {"MONEDA 01", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::size_t before = messages_.messages().size();
    answer_pair_window(c.to, IDOK);
    EXPECT_EQ(pair_window() == nullptr, c.closes);
    EXPECT_EQ(messages_.messages().size(), before + (c.closes ? 0 : 1));
    if (!c.closes) {
      EXPECT_EQ(messages_.messages().back().text, masters::kPairRefused);
    }
  }
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  // The pair 02 → 01 now stands under MONEDA 02. The opposite pair 01 → 02 did not prevent it,
  // since direction counts.
  EXPECT_EQ(w->items(), (std::vector<std::string>{"MONEDA 01", "  MONEDA 02   ($)", "MONEDA 02", "  MONEDA 01   ($)",
                                                 "MONEDA 03"}));
}

TEST_F(RateWindowTest, ARetargetMovesEveryRateRowOfThePair) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  w->modify(node(*w, "MONEDA 02   ($)"));
  ASSERT_NE(pair_window(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(w->hwnd));
  // Accepted although a rate for 01 → 03 exists already: no pair row holds that combination.
  answer_pair_window("MONEDA 03", IDOK);
  EXPECT_EQ(pair_window(), nullptr);
  EXPECT_EQ(w->items(), (std::vector<std::string>{"MONEDA 01", "  MONEDA 03   ($)", "MONEDA 02", "MONEDA 03"}));
  EXPECT_EQ(field("DET_MON", pair_, "MONEDA_2"), "03");
  // The rates carry the currency codes themselves and no link to the pair row. If they were not
  // rewritten along with it, they would drop out of the pair's grid.
  for (std::uint32_t r : rates_) EXPECT_EQ(field("T_CAMBIO", r, "MONEDA2"), "03");
  click(*w, node(*w, "MONEDA 03   ($)"));
  EXPECT_EQ(shown(*w).size(), 3u);  // the two moved and the one the pair 01 → 03 had
}

TEST_F(RateWindowTest, DeletingAPairAsksAndTakesItsRates) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  w->remove(node(*w, "MONEDA 02   ($)"));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Desea borrar la referencia?");
  EXPECT_EQ(w->items(), (std::vector<std::string>{"MONEDA 01", "MONEDA 02", "MONEDA 03"}));
  EXPECT_TRUE(deleted("DET_MON", pair_));
  for (std::uint32_t r : rates_) EXPECT_TRUE(deleted("T_CAMBIO", r));
  // This rate shares the first currency with the deleted pair. It stays, so the deletion must
  // match both currencies.
  EXPECT_FALSE(deleted("T_CAMBIO", other_pair_));
}

TEST_F(RateWindowTest, TheEditEntriesGoByTheMenusMethodNames) {
  T_CAMBIO* w = open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->nMenuContext, 2830);
  for (const char* name : {"ADD_T_CAMBIO", "MOD_T_CAMBIO", "DEL_T_CAMBIO"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bool(w->METHOD(name)));
  }
  // A name the window does not answer to gives an empty method, so a menu entry has to be tested
  // before it is called.
  EXPECT_FALSE(bool(w->METHOD("ADD_MONEDA")));
  // By its name, the add asks for a pair as the button does.
  w->METHOD("ADD_T_CAMBIO")();
  EXPECT_EQ(texts(messages_.messages()), std::vector<std::string>{masters::kNoPairSelected});
}

}  // namespace
