// The reconciliation window on the demo company, driven by messages: the last reconciled
// balance, marks and totals with the difference, the save without and with the balance
// question, the field and date checks, "No mostrar en Conciliación", the movement form opened
// for the account and a new movement joining the list on 10524, and a picture with marks.
#include "app/bankbook/reconciliation_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/movement_form.h"
#include "app/bankbook/reconciliation.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/ui/msgbox.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/app/bankbook/reconciliation_frame.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using bankbook::CON_BANC;

std::vector<std::string> window_tables() {
  return {"NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "HECHOPOR", "CONCEPT5", "LIGAS",    "DET_LIGA",
          "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",   "PENC_LI",  "PDET_LI",  "PDET_LI2",
          "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS",   "DET_AS",
          "DET_AS2",  "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS",
          "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV",    "DET_AS4",  "TMP_AS1",  "PREDET_P",
          "ENC_CONC", "DET_CONC", "D_CONC2"};
}

// The account the window opens on by itself, so most tests can start marking without choosing a
// bank or an account first.
constexpr char kDollarBank[] = "BCR";
constexpr char kDollarAccount[] = "CD-300-045";

xb::Value t(const std::string& s) { return xb::Value(s); }

// The records the grid shows, top to bottom.
std::vector<std::uint32_t> shown_records(ui::KX_BROWSE& grid) {
  // Reads the rows as displayed, not the table, so it shows what the filter and the last refresh
  // left in the grid. A record number of 0 marks the first empty row and ends the list. Rows
  // beyond the grid's height are not seen; the tests keep few enough movements for that not to
  // matter.
  std::vector<std::uint32_t> out;
  for (int row = 0; row < grid.rows(); ++row) {
    const std::uint32_t r = grid.navigator().row_recno(row);
    if (r == 0) break;
    out.push_back(r);
  }
  return out;
}

// The frame window, the recorded boxes and messages, the answer given to boxes and the message
// pump come from the base fixture. The helpers here drive the window through its controls and
// methods, and check the result in the tables, so a value that is only displayed does not pass for
// one that was saved.
class ReconciliationWindowTest : public bankbook_test::ReconciliationFrame {
 public:
  std::vector<std::string> tables() const override { return window_tables(); }

  CON_BANC* open_window() {
    CON_BANC* w = bankbook::open_CON_BANC(frame_.hwnd, "DEMO");
    // Registered with the fixture only when it opened. A null is returned as it is, and callers
    // assert on it before use.
    if (w) windows_.push_back(w->hwnd);
    // Lets the window handle the messages posted while it opened, so the first balance and list
    // are in place when a test reads them.
    pump();
    return w;
  }
  static std::string text(HWND window, int id) { return masters::item_text(window, id); }
  static void set(HWND window, int id, const std::string& s) { masters::set_item_text(window, id, s); }
  // A click on the window's button, with the focus on it as a click leaves it.
  static void click(HWND window, int id) {
    SetFocus(GetDlgItem(window, id));
    // Sent and not posted, so the handler, including any question it asks, has finished when this
    // returns. Work that the handler posts still needs a pump() afterwards.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  // A posted movement of the dollar account; its ENC_LIB record.
  static std::uint32_t movement(const std::string& number, int day, const std::string& concept_code, double amount) {
    return testsupport::add_row("ENC_LIB", {{"NEGOCIO", t("DEMO")}, {"BANCO", t(kDollarBank)},
                                            {"CUENTA", t(kDollarAccount)}, {"MOVIMIENTO", t(number)},
                                            {"FECHA", xb::Value(xb::make_date(2026, 12, day))}, {"HORA", t("09:00:00")},
                                            {"CONCEPTO", t(concept_code)}, {"DOCUMENTO", t("DOC-" + number)},
                                            {"MONTO", xb::Value(amount)}, {"CONSOLIDA", t("0")}});
  }
  // The opening reconciliation of 1,000.00 and a deposit of 200.00 and a withdrawal of 50.00.
  void last_balance_and_two_movements() {
    // The values stand in the order of the structure's members: date, time, bank, account,
    // statement date, statement balance. A new member placed between them would shift these.
    ASSERT_TRUE(bankbook::save_opening_reconciliation(
        {"01/12/26", "08:00:00", kDollarBank, kDollarAccount, "01/12/26", "1,000.00"}));
    deposit_ = movement("LB000003", 12, "DP", 200);
    withdrawal_ = movement("LB000004", 13, "CH", 50);
  }
  // Looks through the boxes recorded since the test began, not just the latest, so an expected
  // "not asked" covers the whole test so far.
  bool asked(const std::string& question) const {
    return std::any_of(boxes_.begin(), boxes_.end(), [&](const uitest::Box& b) { return b.text == question; });
  }
  // The messages since the start of the test, in the order they were said.
  std::vector<std::string> said() const {
    std::vector<std::string> out;
    for (const data::Message& m : messages_.messages()) out.push_back(m.text);
    return out;
  }
  // The demo has one header and the opening reconciliation adds another, so 2 means nothing was
  // saved and 3 means one save went through.
  static std::size_t reconciliations() { return testsupport::table_rows("ENC_CONC", {"CODIGO"}).size(); }
  static std::string flag(std::uint32_t record) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB"));
    m->table().go_to(record);
    return xb::alltrim(m->table().get("CONSOLIDA").text_or(""));
  }
  // Statement typed and both movements marked.
  void statement_and_marks(CON_BANC& w, const std::string& balance) {
    set(w.hwnd, CON_BANC::kStatementDate, "15/12/26");
    // The balance goes in as typed text, unlike the date, because the window is expected to
    // reformat it: "1150" becomes "1,150.00".
    testsupport::type_into(GetDlgItem(w.hwnd, CON_BANC::kStatementBalance), balance);
    pump();
    // The marks are set through the window's own methods, which update the totals just as a mark
    // in the grid has to.
    w.ADD_MARK(deposit_);
    w.ADD_MARK(withdrawal_);
    pump();
  }

  std::uint32_t deposit_ = 0, withdrawal_ = 0;
};

TEST_F(ReconciliationWindowTest, AccountWithoutReconciliationShowsZero) {
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  // The company's first bank and its first account: the dollar account, never reconciled.
  EXPECT_EQ(w->bank(), kDollarBank);
  EXPECT_EQ(w->account(), kDollarAccount);
  // With no earlier reconciliation the field reads a plain "0", not "0.00".
  EXPECT_EQ(text(w->hwnd, CON_BANC::kLastBalance), "0");
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDate), xb::dtoc(XDATE()));
  EXPECT_EQ(shown_records(w->grid()).size(), 2u);
  // The colones account shows its reconciliation's balance and only its unreconciled movements.
  set(w->hwnd, CON_BANC::kBank, "BNCR");
  // IDOK is what Enter sends in a dialog, and the window acts on the field that has the focus. The
  // focus therefore has to be on the bank before the command is sent.
  SetFocus(GetDlgItem(w->hwnd, CON_BANC::kBank));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  set(w->hwnd, CON_BANC::kAccount, "CC-200-001");
  // No focus is set here: the Enter on the bank has to have moved it to the account. If it had
  // not, this command would not load the colones account and the checks below would fail.
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  pump();
  EXPECT_EQ(GetFocus(), GetDlgItem(w->hwnd, CON_BANC::kStatementDate));
  EXPECT_EQ(w->account(), "CC-200-001");
  EXPECT_EQ(text(w->hwnd, CON_BANC::kLastBalance), "2,024,500.00");
  EXPECT_EQ(shown_records(w->grid()).size(), 2u);  // LB000004 and LB000005
  // An unknown account clears the list.
  set(w->hwnd, CON_BANC::kAccount, "NADA");
  // Set again because the last Enter left the focus on the statement date.
  SetFocus(GetDlgItem(w->hwnd, CON_BANC::kAccount));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  pump();
  // The two movements of the account shown before must not stay under a code that does not exist,
  // or they could be marked for it.
  EXPECT_TRUE(shown_records(w->grid()).empty());
}

TEST_F(ReconciliationWindowTest, MarksTotalsAndASaveWithoutQuestion) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(text(w->hwnd, CON_BANC::kLastBalance), "1,000.00");
  ASSERT_NO_FATAL_FAILURE(statement_and_marks(*w, "1150"));
  EXPECT_EQ(text(w->hwnd, CON_BANC::kStatementBalance), "1,150.00");
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDebits), "200.00");
  EXPECT_EQ(text(w->hwnd, CON_BANC::kCredits), "50.00");
  // 1,150 - (1,000 + 200 - 50) = 0, so the save below has no reason to ask about the balance.
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDifference), "0.00");
  // Unmarking reverses; marking again restores.
  w->DEL_MARK(withdrawal_);
  pump();
  EXPECT_EQ(text(w->hwnd, CON_BANC::kCredits), "0.00");
  // Without the withdrawal the expected balance is 1,200, and 1,150 - 1,200 = -50. The sign shows
  // that the statement is below what the marks give.
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDifference), "-50.00");
  w->ADD_MARK(withdrawal_);
  pump();
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDifference), "0.00");

  click(w->hwnd, CON_BANC::kAccept);
  pump();
  // The general question before saving comes up even when the balances agree; only the one about
  // the difference is left out.
  EXPECT_TRUE(asked(bankbook::kSaveQuestion));
  EXPECT_FALSE(asked(bankbook::kBalancesDiffer));
  EXPECT_EQ(said(), std::vector<std::string>{bankbook::kDone});
  // The demo's, the opening one and the one just saved.
  EXPECT_EQ(reconciliations(), 3u);
  EXPECT_EQ(flag(deposit_), "1");
  EXPECT_EQ(flag(withdrawal_), "1");
  // The window starts again on the new balance, without the reconciled movements.
  EXPECT_EQ(text(w->hwnd, CON_BANC::kLastBalance), "1,150.00");
  // Checks only that the old amount is gone, without fixing how the emptied field looks.
  EXPECT_EQ(text(w->hwnd, CON_BANC::kStatementBalance).find("1,150"), std::string::npos);
  EXPECT_EQ(shown_records(w->grid()).size(), 2u);
  // Marks left over here would offer movements that are already reconciled to the next save.
  EXPECT_TRUE(w->GET_MARKS().empty());
  // Holds the record of the reconciliation just saved; printing takes it from here.
  EXPECT_EQ(w->NUM_REG.size(), 1u);
}

TEST_F(ReconciliationWindowTest, MismatchAsksAndCancelWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  // The statement is 10.00 above the expected 1,150.00, enough for the window to ask before
  // saving.
  ASSERT_NO_FATAL_FAILURE(statement_and_marks(*w, "1160"));
  EXPECT_EQ(text(w->hwnd, CON_BANC::kDifference), "10.00");
  // Answers by the text of the box, so the question about the difference is cancelled while the
  // others get OK. The hook reads the map by reference, and emptying it later turns that same
  // question into an OK.
  std::map<std::string, int> answers = {{bankbook::kBalancesDiffer, IDCANCEL}};
  const ui::ScopedMessageBoxHook hook([&](HWND owner, const std::string& s, const std::string& title, UINT type) {
    // This hook answers in place of the fixture's, so it records the boxes itself; asked() would
    // otherwise see nothing.
    boxes_.push_back({owner, s, title, type});
    return answers.count(s) ? answers[s] : IDOK;
  });
  EXPECT_FALSE(w->PROCESAR());
  EXPECT_TRUE(asked(bankbook::kBalancesDiffer));
  EXPECT_EQ(reconciliations(), 2u);
  EXPECT_EQ(flag(deposit_), "0");
  answers.clear();
  // The same window is used without typing or marking again: cancelling has to leave the fields
  // and the marks as they were.
  EXPECT_TRUE(w->PROCESAR());
  EXPECT_EQ(reconciliations(), 3u);
}

TEST_F(ReconciliationWindowTest, FieldAndDateChecksSpeakInOrderAndWriteNothing) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  // The opening reconciliation, dated 01/12/26 with a statement of the same day, is what the dates
  // collide with. A focus of 0 means that the focus is not checked. The last case expects two
  // messages in this order, the field one first, because a failed field check does not stop the
  // date checks.
  const struct {
    const char* name;
    const char* fecha;
    const char* fecha_ban;
    const char* balance;
    std::vector<std::string> said;
    int focus;
  } cases[] = {
      {"same statement date", "15/12/26", "01/12/26", "1,150.00", {"Ya Existe una Conciliación con la Misma Fecha de Estado del Banco "}, 0},
      {"same date", "01/12/26", "15/12/26", "1,150.00", {"Ya Existe una Conciliación para esta fecha. "}, 0},
      {"before the latest", "30/11/26", "15/12/26", "1,150.00",
       {"La Fecha de la Conciliación no puede ser inferior a la última fecha conciliada "}, 0},
      {"no statement date", "15/12/26", "", "1,150.00", {"Debe escribir la fecha proporcionada por el Banco "},
       CON_BANC::kStatementDate},
      // A failed field check ends the field checks, and the date checks still speak.
      {"no balance and the same date", "01/12/26", "15/12/26", "",
       {"Debe escribir el saldo proporcionado por el Banco ", "Ya Existe una Conciliación para esta fecha. "}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set(w->hwnd, CON_BANC::kDate, c.fecha);
    set(w->hwnd, CON_BANC::kStatementDate, c.fecha_ban);
    set(w->hwnd, CON_BANC::kStatementBalance, c.balance);
    // Marked in each round, so that no case is refused for having nothing selected.
    w->ADD_MARK(deposit_);
    w->ADD_MARK(withdrawal_);
    // Messages pile up over the rounds. The count taken here lets the lines below cut off the
    // earlier ones and compare exactly what this call said, in number and order.
    const std::size_t before = messages_.messages().size();
    EXPECT_FALSE(w->PROCESAR());
    std::vector<std::string> now = said();
    now.erase(now.begin(), now.begin() + long(before));
    EXPECT_EQ(now, c.said);
    if (c.focus) {
      EXPECT_EQ(GetFocus(), GetDlgItem(w->hwnd, c.focus));
    }
    // Only the demo's and the opening reconciliation, and the deposit is still free, even when a
    // refusal came from the dates alone.
    EXPECT_EQ(reconciliations(), 2u);
    EXPECT_EQ(flag(deposit_), "0");
  }
}

TEST_F(ReconciliationWindowTest, NoMostrarRefusesAMarkedRowAndHidesAnother) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  // The demo's two movements and the two added ones. The position of the deposit is looked up
  // instead of assumed, because it depends on the grid's order.
  const std::vector<std::uint32_t> rows = shown_records(w->grid());
  ASSERT_EQ(rows.size(), 4u);
  const int marked_row = int(std::find(rows.begin(), rows.end(), deposit_) - rows.begin());
  w->ADD_MARK(deposit_);
  w->grid().navigator().set_current_row(marked_row);
  // Confirms that the grid really stands on the deposit; the button works on the current row, and
  // a wrong one would make the refusal below meaningless.
  ASSERT_EQ(w->grid().current_record(), deposit_);
  click(w->hwnd, CON_BANC::kHide);
  // The question comes first and the refusal after it: the marked row is turned down only once the
  // user has said yes.
  EXPECT_TRUE(asked(bankbook::kHideQuestion));
  EXPECT_EQ(said(), std::vector<std::string>{bankbook::kMarkedRowRefused});
  EXPECT_EQ(flag(deposit_), "0");
  // Cancel on the question does nothing either.
  w->DEL_MARK(deposit_);
  // Placed again before the click, so the result does not depend on where unmarking left the
  // current row.
  w->grid().navigator().set_current_row(marked_row);
  box_answer_ = IDCANCEL;
  click(w->hwnd, CON_BANC::kHide);
  EXPECT_EQ(flag(deposit_), "0");
  box_answer_ = IDOK;
  w->grid().navigator().set_current_row(marked_row);
  click(w->hwnd, CON_BANC::kHide);
  pump();
  // Hiding sets the same flag as reconciling, but no header is written: the count of
  // reconciliations stays at 2. From the table's flag alone the two cannot be told apart.
  EXPECT_EQ(flag(deposit_), "1");
  EXPECT_EQ(reconciliations(), 2u);
  const std::vector<std::uint32_t> left = shown_records(w->grid());
  EXPECT_EQ(left.size(), 3u);
  EXPECT_EQ(std::count(left.begin(), left.end(), deposit_), 0);
}

TEST_F(ReconciliationWindowTest, NewMovementFormForTheAccountAndTheListRefreshedOn10524) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  set(w->hwnd, CON_BANC::kDate, "14/12/26");
  // The form opens as a separate window, so it is found by its title and handed to the fixture as
  // well, in case the test ends before it is destroyed.
  click(w->hwnd, CON_BANC::kNewMovement);
  pump();
  const HWND form = testsupport::find_shown_window("Movimiento de Libro de Banco");
  ASSERT_NE(form, nullptr);
  windows_.push_back(form);
  // Opened for the window's bank, account and date, the account fixed.
  EXPECT_EQ(text(form, bankbook::LIB_BAN::kDate), "14/12/26");
  EXPECT_EQ(xb::alltrim(text(form, masters::EntryForm::kBank)), kDollarBank);
  EXPECT_EQ(xb::alltrim(text(form, masters::EntryForm::kAccount)), kDollarAccount);
  // A movement entered from here has to belong to the account being reconciled, or it would never
  // appear in this list.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(form, masters::EntryForm::kAccount)));
  DestroyWindow(form);
  pump();
  // The movement the form posts is unreconciled; its message brings it into the list.
  const std::uint32_t posted = movement("LB000005", 14, "NC", 75);
  const std::vector<std::uint32_t> before = shown_records(w->grid());
  EXPECT_EQ(std::count(before.begin(), before.end(), posted), 0);
  // Posted, so it returns before the window has handled it; the wait pumps messages until the new
  // record is in the grid or the time runs out.
  PostMessageA(w->hwnd, bankbook::kMsgReconciliationPosted, 0, 0);
  EXPECT_TRUE(pump_until([&] {
    const std::vector<std::uint32_t> rows = shown_records(w->grid());
    return std::find(rows.begin(), rows.end(), posted) != rows.end();
  }));
}

TEST_F(ReconciliationWindowTest, ConceptModeAndTheEnterPath) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  // The tree can be used only in the mode by concept, and the window starts with all movements.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w->hwnd, CON_BANC::kConceptTree)));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CON_BANC::kByConcept, BN_CLICKED), 0);
  pump();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w->hwnd, CON_BANC::kConceptTree)));
  // Nothing until a concept is chosen; then that concept's unreconciled movements only.
  EXPECT_TRUE(shown_records(w->grid()).empty());
  ui::TreeNode deposits;
  // Looks only at the first level of the tree. The assertion after the loop stops the test if the
  // demo has no concept DP there.
  for (const ui::TreeNode& n : w->concept_tree().GetRoot()->Children())
    if (masters::code_of(n) == "DP") deposits = n;
  ASSERT_TRUE(deposits);
  w->choose_concept(deposits);
  pump();
  const std::vector<std::uint32_t> shown = shown_records(w->grid());
  EXPECT_EQ(shown.size(), 2u);  // the demo's deposit and this one
  EXPECT_EQ(std::count(shown.begin(), shown.end(), deposit_), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), withdrawal_), 0);
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(CON_BANC::kAll, BN_CLICKED), 0);
  pump();
  // Back to the demo's two movements and the two added ones, so the concept chosen before no
  // longer limits the list.
  EXPECT_EQ(shown_records(w->grid()).size(), 4u);
  // Enter moves through the fields to the grid, where it marks the current row and moves down.
  SetFocus(GetDlgItem(w->hwnd, CON_BANC::kStatementDate));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(GetFocus(), GetDlgItem(w->hwnd, CON_BANC::kStatementBalance));
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(GetFocus(), w->grid().hWnd());
  // Remembered before Enter, because the same key marks this row and moves the current one to the
  // next.
  const std::uint32_t first = w->grid().current_record();
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  pump();
  EXPECT_EQ(w->GET_MARKS(), std::vector<std::uint32_t>{first});
  EXPECT_NE(w->grid().current_record(), first);
  // In the grid Enter must only mark. The same IDOK command must not be taken as accepting the
  // window, so no reconciliation is added.
  EXPECT_EQ(reconciliations(), 2u);
}

TEST_F(ReconciliationWindowTest, ImprimirSavesThenPrintsTheNewReconciliation) {
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  std::vector<std::vector<std::uint32_t>> printed;
  // Replaces the real printing with a recorder, so the test sees how often it is called and with
  // which records, and no printer is needed.
  w->set_print([&](HWND, const std::vector<std::uint32_t>& r) { printed.push_back(r); });
  ASSERT_NO_FATAL_FAILURE(statement_and_marks(*w, "1150"));
  click(w->hwnd, CON_BANC::kPrint);
  pump();
  EXPECT_EQ(reconciliations(), 3u);
  ASSERT_EQ(w->NUM_REG.size(), 1u);
  // A single call with a single record, the one just saved. It comes after the save, since the
  // record number does not exist before it.
  EXPECT_EQ(printed, std::vector<std::vector<std::uint32_t>>{{w->NUM_REG.front()}});
  // Refused, nothing is printed.
  box_answer_ = IDCANCEL;
  // With the box cancelled there is no new save, and the record kept from the earlier one must not
  // be printed a second time.
  click(w->hwnd, CON_BANC::kPrint);
  EXPECT_EQ(printed.size(), 1u);
}

// The window with two marked movements, written as a picture to look at after a run.
TEST_F(ReconciliationWindowTest, PictureWithMarks) {
  // The frame is enlarged before the window opens inside it, so that the picture shows the window
  // and its grid in full size.
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1100, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NO_FATAL_FAILURE(last_balance_and_two_movements());
  CON_BANC* w = open_window();
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(statement_and_marks(*w, "1150"));
  SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Paints the window and its controls at once. Without this the picture could be taken while
  // parts are still waiting for their paint message.
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "CON_BANC.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(w->hwnd, file));
  // Tells only that something was written; whether the window looks right is left to whoever opens
  // the file, whose path is printed below.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
