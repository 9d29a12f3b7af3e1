/*
 * Types into a grid of accounting lines and checks what ends up in the table, which messages are
 * shown and what the debit and credit totals per currency become. LinesForm is the host window: it
 * opens and fills a work table, binds the list box to it, then hands both to a CounterpartGrid
 * that does the editing. The fixture supplies the accounts that the typed codes are looked up in.
 * Form, grid and tests share the table's current record, so a test goes to its line before typing
 * and drains the message queue before checking.
 */
#include "app/masters/counterpart_grid.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "tests/app/masters/cell_typing.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

using masters_test::kCompany;

// A form with the line grid over five blank lines of its own TMP_AS1.
class LinesForm : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  explicit LinesForm(masters::CounterpartOptions options) : options_(std::move(options)) {}
  // Valid only after MONTARCOLUMNAS has run, because that is where the editor is created.
  masters::CounterpartGrid& editor() { return *editor_; }
  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& lines() { return work_->table(); }

 protected:
  // Leaves the new lines committed, unlocked and with the first one current. The tests address
  // them by record number, 1 and 2.
  void ABRIRBASES() override {
    work_ = Use("TMP_AS1.DBF", "", false);
    for (int i = 0; i < 5; ++i) work_->table().append_blank();
    work_->table().commit();
    work_->table().unlock_all();
    work_->table().go_top();
  }
  void BindControls() override {
    // Slots count from 1, so index 10 is the last of the ten. Slots 5 and 10 both carry the work
    // table's alias, and slot 9 the name under which open() opens the window.
    xb::Value creation = xb::Value::new_array(10);
    creation[5] = xb::Value(work_->Alias);
    creation[9] = xb::Value(std::string("CHEQUES1"));
    creation[10] = xb::Value(work_->Alias);
    grid_.INIT(*this, 700, creation);
    Add(&grid_);
  }
  void MONTARCOLUMNAS() override {
    // Takes the work table and the bound grid, so ABRIRBASES and BindControls have to come before
    // this step.
    editor_ = std::make_unique<masters::CounterpartGrid>(*this, grid_, work_, kCompany, options_);
    editor_->MONTARCOLUMNAS();
  }
  void CONFIGBROW() override {
    ui::ADD2BROWSE::BrowMarksArgs args;
    args.no_marks = true;
    args.no_search = true;
    BROWMARKS(grid_, work_->table(), args);
    editor_->attach();
  }

 private:
  masters::CounterpartOptions options_;
  TableRef work_;
  ui::WBLISTBOX grid_;
  // Declared after work_ and grid_, so it is destroyed before the table reference and the grid it
  // was built on.
  std::unique_ptr<masters::CounterpartGrid> editor_;
};

class CounterpartGridTest : public masters_test::MastersWindowTest {
 protected:
  // Builds one small account tree. Account 1 is the parent, because 11, 12 and 13 name it in
  // POINTER; 11 is an ordinary account with flow F1, 12 is blocked, and 13 has flow F2 marked as
  // fixed.
  void SetUp() override {
    MastersWindowTest::SetUp();
    testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"FLUJO", xb::Value(1.0)}});
    masters_test::add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "1"}, {"DESCRIP", "Activo"}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value("11")},
                                    {"POINTER", xb::Value("1")}, {"DESCRIP", xb::Value("Caja")},
                                    {"FLUJO", xb::Value("F1")}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value("12")},
                                    {"POINTER", xb::Value("1")}, {"DESCRIP", xb::Value("Bloqueada")},
                                    {"BLOQUEADO", xb::Value(1.0)}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value("13")},
                                    {"POINTER", xb::Value("1")}, {"DESCRIP", xb::Value("Fija")},
                                    {"FLUJO", xb::Value("F2")}, {"FLUJO_FIJO", xb::Value(1.0)}});
  }
  // Replaces whatever currency callback the caller set, so lines get currency "01", the key the
  // tests later pass to debit() and credit().
  LinesForm* open(masters::CounterpartOptions options = {}) {
    options.currency = [] { return masters::LineCurrency{"01", "Colones", 1}; };
    return opened(ui::open_kept_window<LinesForm>("CHEQUES1", {}, std::move(options)));
  }
  // Types `text` into the cell of `field` on the current line, started by its first key.
  static void type(LinesForm& w, const std::string& field, const std::string& text) {
    masters_test::type_in_cell(w.grid(), w.editor().editcell(), w.editor().position_of(field), text);
  }
  // Moves the table to `recno` and leaves it there, so a caller that goes on typing must first
  // position the grid again. A null field reads as "".
  static std::string line(LinesForm& w, std::uint32_t recno, const char* field) {
    w.lines().go_to(recno);
    return xb::alltrim(w.lines().get(field).text_or(""));
  }
  // Moves the current record in the same way as line(); a field without a number reads as 0.
  static double amount(LinesForm& w, std::uint32_t recno, const char* field) {
    w.lines().go_to(recno);
    return w.lines().get(field).number_or(0);
  }
};

TEST_F(CounterpartGridTest, EnteredValuesAreCheckedAndTotalled) {
  struct Step {
    const char* field;
    std::string text;
  };
  // The amounts default to zero, so a case spells them out only when it expects some. The case
  // that allows sub-accounts lists four zeros just to reach the last member.
  struct Case {
    const char* name;
    std::vector<Step> steps;  // typed on the first line
    std::string message;      // the last message shown, "" none
    std::string account, descrip, flujo;
    double debit = 0, credit = 0;   // the first line
    double total_debit = 0, total_credit = 0;
    bool subaccounts = false;
  } cases[] = {
      {"an account found takes its description, flow and currency", {{"CUENTA_CON", "11"}}, "", "11", "Caja", "F1"},
      {"an unknown account is cleared", {{"CUENTA_CON", "99"}}, "Este Código no se encuentra.", "", "", ""},
      {"a blocked account is cleared",
       {{"CUENTA_CON", "11"}, {"DEBITO", "50"}, {"CUENTA_CON", "12"}},
       "Esta Cuenta Contable se encuentra bloqueada...", "", "", "F1"},
      {"an account with sub-accounts is cleared", {{"CUENTA_CON", "1"}},
       "Esta cuenta tiene subcuentas.\rDebe utilizar alguna de las subcuentas.", "", "", ""},
      {"sub-accounts allowed", {{"CUENTA_CON", "1"}}, "", "1", "Activo", "", 0, 0, 0, 0, true},
      {"a debit is totalled", {{"CUENTA_CON", "11"}, {"DEBITO", "125.50"}}, "", "11", "Caja", "F1", 125.5, 0,
       125.5, 0},
      {"a credit beside a debit says Error and is zeroed",
       {{"CUENTA_CON", "11"}, {"DEBITO", "100"}, {"CREDITO", "40"}}, "Error", "11", "Caja", "F1", 100, 0, 100, 0},
      {"a debit changed replaces its old amount in the totals",
       {{"CUENTA_CON", "11"}, {"DEBITO", "100"}, {"DEBITO", "30"}}, "", "11", "Caja", "F1", 30, 0, 30, 0},
      {"an amount without account is refused", {{"DEBITO", "10"}}, "Escoja primero una cuenta", "", "", ""},
      {"an unknown flow is cleared", {{"CUENTA_CON", "11"}, {"FLUJO", "ZZ"}}, "Código de Flujo de Caja inexistente",
       "11", "Caja", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    masters::CounterpartOptions options;
    options.allow_subaccounts = c.subaccounts;
    LinesForm* w = open(options);
    ASSERT_NE(w, nullptr);
    // The recorder keeps the messages of earlier cases, so only those beyond this count belong to
    // the current one.
    const std::size_t before = messages_.messages().size();
    for (const Step& s : c.steps) {
      w->lines().go_to(1);
      w->grid().show_current_first();
      type(*w, s.field, s.text);
      drain();
    }
    // Compares only the last new message; with no new message the expected text is "".
    EXPECT_EQ(messages_.messages().size() > before ? messages_.messages().back().text : "", c.message);
    EXPECT_EQ(line(*w, 1, "CUENTA_CON"), c.account);
    EXPECT_EQ(line(*w, 1, "DESCRIP"), c.descrip);
    EXPECT_EQ(line(*w, 1, "FLUJO"), c.flujo);
    // The currency stays as long as the account or the flow does. In the blocked case 11 is
    // accepted first, then 12 empties the account, yet F1 and "01" remain. In the unknown account
    // case nothing was ever filled in, so it is blank.
    EXPECT_EQ(line(*w, 1, "MONEDA"), c.account.empty() && c.flujo.empty() ? "" : "01");
    // Clearing the account also clears the amount: the blocked case types a debit of 50 and
    // expects 0 here and in the total.
    EXPECT_DOUBLE_EQ(amount(*w, 1, "DEBITO"), c.debit);
    EXPECT_DOUBLE_EQ(amount(*w, 1, "CREDITO"), c.credit);
    // The totals follow the line instead of adding up entries: a debit of 100 retyped as 30 must
    // give 30, not 130.
    EXPECT_DOUBLE_EQ(w->editor().debit("01"), c.total_debit);
    EXPECT_DOUBLE_EQ(w->editor().credit("01"), c.total_credit);
    // The next case opens its form under the same window name, so this one is destroyed and its
    // messages drained first.
    DestroyWindow(w->hwnd);
    drain();
  }
}

TEST_F(CounterpartGridTest, FixedFlowAndDelete) {
  LinesForm* w = open();
  ASSERT_NE(w, nullptr);
  w->lines().go_to(1);
  w->grid().show_current_first();
  type(*w, "CUENTA_CON", "13");
  drain();
  type(*w, "DEBITO", "70");
  drain();
  // Proves the total really held 70, so that the 0 after the delete means something.
  ASSERT_DOUBLE_EQ(w->editor().debit("01"), 70);
  // The flow of an account with a fixed flow cannot be changed.
  const std::size_t before = messages_.messages().size();
  // Only places the cell cursor on the flow; the Enter key that follows asks to edit it and is
  // refused before any text is typed.
  w->grid().set_cell_column(w->editor().position_of("FLUJO"));
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_RETURN, 1);
  drain();
  // Makes sure the message read next was caused by the Enter key and not by the typing above.
  ASSERT_GT(messages_.messages().size(), before);
  EXPECT_EQ(messages_.messages().back().text, "No se permite cambiar el Código de Flujo de Caja");
  EXPECT_EQ(line(*w, 1, "FLUJO"), "F2");
  // Del takes the line and its amounts away.
  w->lines().go_to(1);
  w->grid().show_current_first();
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_DELETE, 1);
  drain();
  w->lines().go_to(1);
  // A deleted record keeps its place in the table with a deletion mark, so it can still be reached
  // by number.
  EXPECT_TRUE(w->lines().deleted());
  EXPECT_DOUBLE_EQ(w->editor().debit("01"), 0);
}

// A typed account is laid out in the company's account mask, blanks as its filler, before it is
// looked up.
TEST_F(CounterpartGridTest, ATypedAccountTakesTheCompanysMask) {
  {
    // The inner block closes the company table again before the form is opened.
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS"));
    dbf::Table& n = companies->table();
    // Order 0 walks the records in physical order, without an index.
    n.set_order(0);
    bool found = false;
    for (n.go_top(); !n.eof(); n.skip(1)) {
      if (xb::alltrim(n.get("CODIGO").text_or("")) != kCompany) continue;
      // Taken for the matching record only, and released at the end of this pass of the loop,
      // after both fields are written.
      const data::RecordLock lock(companies);
      // With this mask and "0" as filler, a typed "11" becomes "11-00": the digits fill the first
      // group and the filler the second.
      n.put("FORMATO", xb::Value("99-99"));
      n.put("DEFAULT_CH", xb::Value("0"));
      found = true;
    }
    ASSERT_TRUE(found);
  }
  // SetUp already has a plain account "11" described as "Caja". The different description here
  // shows which of the two codes was looked up.
  testsupport::add_row("CUENTAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CUENTA", xb::Value("11-00")},
                                  {"POINTER", xb::Value("1")}, {"DESCRIP", xb::Value("Caja general")}});
  LinesForm* w = open();
  ASSERT_NE(w, nullptr);
  w->lines().go_to(1);
  w->grid().show_current_first();
  type(*w, "CUENTA_CON", "11");
  drain();
  EXPECT_EQ(line(*w, 1, "CUENTA_CON"), "11-00");
  EXPECT_EQ(line(*w, 1, "DESCRIP"), "Caja general");
}

// The row that becomes current shows the descriptions of its cost centre and budget item.
TEST_F(CounterpartGridTest, TheCurrentRowShowsItsCostCentreAndBudgetItem) {
  testsupport::add_row("DET_CC", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("CC1")},
                                  {"DESCRIP", xb::Value("Recepción")}});
  testsupport::add_row("PARTIDAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("P1")},
                                    {"DESCRIP", xb::Value("Mantenimiento")}});
  std::vector<std::pair<std::string, std::string>> shown;
  masters::CounterpartOptions options;
  options.row_shown = [&](const std::string& centre, const std::string& item) { shown.emplace_back(centre, item); };
  LinesForm* w = open(options);
  ASSERT_NE(w, nullptr);
  dbf::Table& lines = w->lines();
  lines.go_to(2);
  lines.rlock(2);
  lines.put("C_COSTO", xb::Value("CC1"));
  lines.put("PARTIDA", xb::Value("P1"));
  lines.commit();
  lines.unlock(2);
  lines.go_to(1);
  w->grid().show_current_first();
  // Drops the calls made while the form opened and was positioned, so what follows comes from the
  // Down key.
  shown.clear();
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_DOWN, 1);
  drain();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), (std::pair<std::string, std::string>{"Recepción", "Mantenimiento"}));
  SendMessageA(w->grid().hWnd(), WM_KEYDOWN, VK_DOWN, 1);
  drain();
  EXPECT_EQ(shown.back(), (std::pair<std::string, std::string>{"", ""}));
}

}  // namespace
