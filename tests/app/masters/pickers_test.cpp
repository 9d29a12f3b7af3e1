// The lookup pickers with a test parent: what each writes into the parent and posts to it on a
// choice and on every other way of closing; the account levels and the refusals of the account
// picker.

#include "app/masters/pickers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/masters/picker_parent.h"
#include "tests/app/masters/window_fixture.h"

namespace {

using masters::Picker;
using masters_test::add;
using masters_test::field;
using masters_test::kCompany;
using masters_test::kOtherCompany;
using masters_test::number;
using masters_test::TestParent;

// Runs the lookup pickers over `parent_`, which records the codes written into it, the messages
// posted to it and their arguments. Each test opens a picker, compares the codes it lists, puts
// the grid's cursor on a row, closes the window through `close()` and then reads the records. One
// parent serves all the cases of a loop, so each case clears the records before opening; otherwise
// the writes of the case before would be counted again.
class PickersTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    // The descriptions sort opposite to the codes: 100 is VENTAS and 200 ADMINISTRACION. A list
    // that shows 100 before 200 is therefore in code order. Code 900 belongs to the other company
    // and must not be listed.
    add("DET_CC", {{"NEGOCIO", kCompany}, {"CODIGO", "100"}, {"DESCRIP", "VENTAS"}});
    add("DET_CC", {{"NEGOCIO", kCompany}, {"CODIGO", "200"}, {"DESCRIP", "ADMINISTRACION"}});
    add("DET_CC", {{"NEGOCIO", kOtherCompany}, {"CODIGO", "900"}, {"DESCRIP", "OTRA"}});
    // Here too code and description disagree: by description INVERSION (F2) comes before OPERACION
    // (F1), which is the order the flow picker is expected to show.
    add("FLUJOS", {{"NEGOCIO", kCompany}, {"CODIGO", "F1"}, {"DESCRIP", "OPERACION"}});
    add("FLUJOS", {{"NEGOCIO", kCompany}, {"CODIGO", "F2"}, {"DESCRIP", "INVERSION"}});
  }
  // Closes the picker as `how` says and pumps until it is gone.
  enum class Close { Select, DoubleClick, Button2, CloseBox };
  // The handle is copied first, so that the wait after the close asks Windows about the handle and
  // no longer goes through `w`.
  void close(Picker* w, Close how) {
    const HWND h = w->hwnd;
    switch (how) {
      case Close::Select: SendMessageA(GetDlgItem(h, masters::kSelectButton), BM_CLICK, 0, 0); break;
      // Calls the grid's double-click handler directly instead of sending mouse messages. No
      // position has to be worked out, and the choice falls on the row where the cursor already
      // is.
      case Close::DoubleClick: w->grid().Double_Block(0, 1); break;
      case Close::Button2: SendMessageA(GetDlgItem(h, IDCANCEL), BM_CLICK, 0, 0); break;
      // The same system command that a click on the close box produces, so the window goes through
      // its ordinary closing path and not through a button.
      case Close::CloseBox: SendMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    // `drain()` follows the wait so that whatever the closing left in the queue is handled before
    // the caller compares what `parent_` recorded.
    EXPECT_TRUE(pump_until([&] { return !IsWindow(h); }));
    drain();
  }
  TestParent parent_;
};

TEST_F(PickersTest, TheCostCentrePickerReportsEveryWayOfClosing) {
  struct Case {
    const char* name;
    Close how;
    // The writes in order. An empty string comes first in each case, and a choice adds the code as
    // a second write: {"", "200"} against {""}. Comparing the whole list also catches a code
    // written twice or in the wrong order.
    std::vector<std::optional<std::string>> written;
  } const cases[] = {
      {"Seleccionar", Close::Select, {"", "200"}},
      {"double click", Close::DoubleClick, {"", "200"}},
      {"OK", Close::Button2, {""}},
      {"close box", Close::CloseBox, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent_.writes.clear();
    parent_.posted.clear();
    Picker* w = opened(masters::open_VIEW_CC(parent_, kCompany));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wb::window_text(w->hwnd), "Centros de Costos ");
    EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"100", "200"}));
    w->grid().GOTOP();
    // One row below the top is 200. If the picker took the first row instead of the cursor's row,
    // "100" would be written and the case would fail.
    w->grid().SKIP(1);
    close(w, c.how);
    std::vector<std::optional<std::string>> written;
    for (const auto& [property, code] : parent_.writes) {
      EXPECT_EQ(property, "S_CUENTA");
      written.push_back(code);
    }
    EXPECT_EQ(written, c.written);
    // The same single message whether or not a code was chosen, so the parent has to tell the two
    // apart by the value written.
    EXPECT_EQ(parent_.posted, (std::vector<UINT>{1055}));
  }
}

TEST_F(PickersTest, TheFlowPickerWritesNilAndDisablesItsParent) {
  struct Case {
    const char* name;
    Close how;
    // `std::nullopt` is nil, which this picker writes when it is left without a choice. It differs
    // from the empty string that the cost-centre picker writes, so the two must not be merged.
    std::optional<std::string> written;
    UINT posted;
  } const cases[] = {
      {"Seleccionar", Close::Select, "F2", 1045},  // the first by description
      {"Salir", Close::Button2, std::nullopt, 1046},
      {"close box", Close::CloseBox, std::nullopt, 1046},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent_.writes.clear();
    parent_.posted.clear();
    Picker* w = opened(masters::open_VIEW_FLUJO(parent_, kCompany));
    ASSERT_NE(w, nullptr);
    // The parent is disabled as long as the picker is open. The check after the close shows that
    // it is enabled again on each of the three ways out; a path that forgot it would leave the
    // user with a dead window.
    EXPECT_FALSE(IsWindowEnabled(parent_.picker_window()));
    EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"F2", "F1"}));
    w->grid().GOTOP();
    close(w, c.how);
    // Exactly one write, before its two halves are read by index. Unlike the cost-centre picker,
    // no empty value goes ahead of the chosen code.
    ASSERT_EQ(parent_.writes.size(), 1u);
    EXPECT_EQ(parent_.writes[0].first, "S_FLUJO");
    EXPECT_EQ(parent_.writes[0].second, c.written);
    EXPECT_EQ(parent_.posted, (std::vector<UINT>{c.posted}));
    EXPECT_TRUE(IsWindowEnabled(parent_.picker_window()));
  }
}

TEST_F(PickersTest, TheAxisPickerShowsTheItemsAxesAndPostsTheGivenMessage) {
  const std::string blank(15, ' ');
  // Five rows, of which the first two match. Each of the others breaks one condition: E9 has the
  // year 2023, E8 belongs to item P2, and E7 carries an account. A condition dropped from the
  // picker's filter would bring its row into the list.
  add("DET_PAR2", {{"NEGOCIO", kCompany}, {"TIPO", "1"}, {"ANO", "2024"}, {"PARTIDA", "P1"}, {"EJE", "E1"}});
  add("DET_PAR2", {{"NEGOCIO", kCompany}, {"TIPO", "1"}, {"ANO", "2024"}, {"PARTIDA", "P1"}, {"EJE", "E2"}});
  add("DET_PAR2", {{"NEGOCIO", kCompany}, {"TIPO", "1"}, {"ANO", "2023"}, {"PARTIDA", "P1"}, {"EJE", "E9"}});
  add("DET_PAR2", {{"NEGOCIO", kCompany}, {"TIPO", "1"}, {"ANO", "2024"}, {"PARTIDA", "P2"}, {"EJE", "E8"}});
  add("DET_PAR2", {{"NEGOCIO", kCompany}, {"TIPO", "1"}, {"ANO", "2024"}, {"PARTIDA", "P1"}, {"CUENTA", "5101"},
                   {"EJE", "E7"}});
  struct Case {
    const char* name;
    Close how;
    // A choice posts one message; leaving by the other button posts none and writes nothing, so
    // here the parent hears nothing of a cancelled choice.
    std::vector<UINT> posted;
  } const cases[] = {{"Seleccionar", Close::Select, {2041}}, {"OK", Close::Button2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parent_.writes.clear();
    parent_.posted.clear();
    parent_.arguments.clear();
    // The message number 2041 is handed in by the caller, where the other two pickers post numbers
    // of their own. The test expects that same number back.
    Picker* w = opened(masters::open_VIEW_EJES(parent_, kCompany, "P1", 2024, 2041));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown_codes(*w), (std::vector<std::string>{"E1", "E2"}));
    w->grid().GOTOP();
    w->grid().SKIP(1);
    close(w, c.how);
    EXPECT_EQ(parent_.posted, c.posted);
    if (c.posted.empty()) {
      EXPECT_TRUE(parent_.writes.empty());
    } else {
      ASSERT_EQ(parent_.writes.size(), 1u);
      EXPECT_EQ(parent_.writes[0], (std::pair<std::string, std::optional<std::string>>{"XEJE", "E2"}));
      EXPECT_EQ(parent_.arguments[0], (std::pair<WPARAM, LPARAM>{0, 0}));
    }
  }
}

// Needs no window: the account functions are called directly on the tables.
class PickersAccountLevelsTest : public masters_test::MastersTest {};

// The level is one more than the number of existing ancestors, and the two search fields hold the
// ancestors at levels 1 and 2. For 1111 the chain is 111, 11, 1, which gives level 4 with "1" and
// "11". A missing parent ends the chain at once. A loop ends at the first account met again: 7
// goes to 8, whose parent is 7, so 7 gets level 2 with "8".
TEST_F(PickersAccountLevelsTest, LevelsFollowTheParentsAndALoopEnds) {
  struct Row {
    const char* account;
    const char* pointer;
    double nivel;
    const char* n1;
    const char* n2;
  } const rows[] = {
      {"1", "", 1, "", ""},
      {"11", "1", 2, "1", ""},
      {"111", "11", 3, "1", "11"},
      {"1111", "111", 4, "1", "11"},
      {"5", "9", 1, "", ""},      // its parent does not exist
      {"7", "8", 2, "8", ""},     // 7 and 8 point at each other
      {"8", "7", 2, "7", ""},
      {"6", "6", 1, "", ""},      // its own parent
  };
  std::vector<std::uint32_t> recnos;
  for (const Row& r : rows) recnos.push_back(add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", r.account}, {"POINTER", r.pointer}}));
  // Has the same code as the first row but belongs to the other company. Its level must still be 0
  // after the update.
  const std::uint32_t other = add("CUENTAS", {{"NEGOCIO", kOtherCompany}, {"CUENTA", "1"}});
  // The levels are reported as needed before the update and no longer afterwards, so the check and
  // the update have to agree on what a finished account looks like.
  EXPECT_TRUE(masters::levels_needed(kCompany, false));
  masters::update_levels(kCompany, true);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].account);
    EXPECT_EQ(number("CUENTAS", recnos[i], "NIVEL"), rows[i].nivel);
    EXPECT_EQ(field("CUENTAS", recnos[i], "SEARCH_N1"), rows[i].n1);
    EXPECT_EQ(field("CUENTAS", recnos[i], "SEARCH_N2"), rows[i].n2);
  }
  EXPECT_EQ(number("CUENTAS", other, "NIVEL"), 0);
  EXPECT_FALSE(masters::levels_needed(kCompany, true));
}

TEST_F(PickersAccountLevelsTest, BlockedAccountsAndAccountsWithSubAccountsAreRefused) {
  add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "1"}});
  add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "11"}, {"POINTER", "1"}});
  // Written with typed values because `BLOQUEADO` is a number; `add` is given text here.
  testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value("12")},
                                  {"POINTER", xb::Value("1")}, {"BLOQUEADO", xb::Value(1.0)}});
  add("CUENTAS", {{"NEGOCIO", kOtherCompany}, {"CUENTA", "9"}, {"POINTER", "11"}});
  struct Case {
    const char* account;
    // An empty refusal means that the account may be chosen.
    const char* refusal;
  } const cases[] = {
      {"1", "La cuenta seleccionada tiene sub-cuentas"},
      {"12", "Esta Cuenta Contable se encuentra bloqueada..."},
      {"11", ""},  // another company's child does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    EXPECT_EQ(masters::account_refusal(kCompany, c.account), c.refusal);
  }
}

}  // namespace
