// The pending and historic movement lists on the demo company, driven by messages: the tree's
// scopes and the concept choice, the marked total, the pending movements posted, changed and
// deleted, the historic vouchers, the recalculation, the rate edit and the cash-flow split
// window, and a picture of the historic list.
#include "app/bankbook/movement_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/history_tools.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using bankbook::LIB_HIST;
using bankbook::LIB_PEN;
using bankbook::MovementDocument;

// The tables of the movement form's tests, followed by DET_CONC, DET_CHEQ, ENC_CXP and DET_CPG.
std::vector<std::string> list_tables() {
  return {"NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "HECHOPOR", "CONCEPT5", "LIGAS",    "DET_LIGA",
          "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",   "PENC_LI",  "PDET_LI",  "PDET_LI2",
          "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS",   "DET_AS",
          "DET_AS2",  "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS",
          "DET_PRES", "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV",    "DET_AS4",  "TMP_AS1",  "PREDET_P",
          "DET_CONC", "DET_CHEQ", "ENC_CXP",  "DET_CPG"};
}

// Bank and account most tests here work on. Literal figures such as "1,942,000.00" and the five
// historic movements belong to this account in the demo data, so changing the account means
// changing them too.
const char kBank[] = "BNCR";
const char kAccount[] = "CC-200-001";

// Width of the bank and account parts in the CUEN_LIB key: "BNCR" becomes 15 characters with 11
// blanks at the end.
std::string pad15(const std::string& s) { return xb::padr(s, 15); }

// The records the grid shows, top to bottom.
std::vector<std::uint32_t> shown_records(ui::KX_BROWSE& grid) {
  // Covers just the rows the grid has on the screen, at most grid.rows() of them. A record number
  // of 0 marks a row without a record and ends the list.
  std::vector<std::uint32_t> out;
  for (int row = 0; row < grid.rows(); ++row) {
    const std::uint32_t r = grid.navigator().row_recno(row);
    if (r == 0) break;
    out.push_back(r);
  }
  return out;
}

// A field of a table's record.
xb::Value field(const std::string& table, std::uint32_t record, const std::string& name) {
  // Reads through a fresh table opening and by record number, so neither the list's position nor
  // an index matters. It does not look at the deleted mark; tests that care check deleted()
  // themselves.
  data::ScopedTable t(USE(nullptr, table));
  t->table().go_to(record);
  return t->table().get(name);
}

// The live records of `table` whose fields hold these values.
std::vector<std::uint32_t> records_where(const std::string& table,
                                         const std::vector<std::pair<std::string, std::string>>& values) {
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  // The walk goes in record order, so the result is ascending. Tests use this: back() is the row
  // with the highest number, and a sorted list of shown records can be compared directly.
  e.set_order(0);
  std::vector<std::uint32_t> out;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (e.deleted()) continue;
    bool all = true;
    // Each pair has to match the whole trimmed text; one mismatch keeps `all` false. With no
    // pairs, each live record qualifies.
    for (const auto& [f, v] : values) all = all && xb::alltrim(e.get(f).text_or("")) == v;
    if (all) out.push_back(e.recno());
  }
  return out;
}

double account_balance(const std::string& bank, const std::string& account) {
  data::ScopedTable t(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
  // The parts of the key are padded to their widths, since the index compares whole keys. If the
  // account is missing the test is marked as failed, but the function still returns a number.
  EXPECT_TRUE(t->table().seek(xb::Value(data::company_key("DEMO") + pad15(bank) + pad15(account))));
  return t->table().get("SALDO").number_or(0);
}

// Movements are prepared with pending(), lists are opened with open_list() and an account is
// picked with node(). Results are read from the tables by field() and records_where(), which do
// not depend on what the window shows. Modal dialogs are answered by a script that has to be set
// up before the action that opens them.
class MovementListsTest : public uitest::FrameTest {
 public:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(list_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    for (const char* code : {"DP", "TR"}) {
      data::ScopedTable t(USE(nullptr, "CONCEPT5", "CONCEPT5"));
      // A missing concept is a fatal failure in SetUp, and the body of the test is then not run.
      ASSERT_TRUE(t->table().seek(xb::Value(data::company_key("DEMO") + xb::padr(code, 2))));
      // Declared after the table, so it is destroyed before it: the lock is released while the
      // table is still open.
      const data::RecordLock lock(t);
      t->table().put("R_INICIO", xb::Value(9999));
      t->table().put("R_FINAL", xb::Value(9999));
    }
  }
  void TearDown() override {
    // Some windows have closed by themselves by now, so each handle is checked first. Tables and
    // folder follow only when the windows are gone.
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  // The condition never holds, so this pumps messages for the full 30 ms, giving posted refreshes
  // time to arrive.
  void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }

  // A pending movement saved as the form saves it; its PENC_LI record.
  std::uint32_t pending(const std::string& concept_code, double amount, bool deposit, const std::string& bank = kBank,
                        const std::string& account = kAccount) {
    bankbook::MovementForm form;
    // Answers yes to whatever the posting asks, so a question does not stop the preparation.
    form.ask = [](const data::Message&) { return true; };
    bankbook::MovementPosting posting(form);
    MovementDocument doc;
    doc.fecha = XDATE();
    doc.banco = bank;
    doc.cuenta = account;
    doc.concepto = concept_code;
    // Document, description and line comment are all derived from the concept code, so a test can
    // tell which movement a posted row came from.
    doc.documento = "DOC-" + concept_code;
    doc.hecho_por = "01";
    doc.monto = amount;
    doc.descrip = "Movimiento " + concept_code;
    doc.cambio = 1;
    // An unusual value on purpose of recognition: the posting test looks for -500 again in CAMBIO2
    // of the posted row.
    doc.cambio2 = -500;
    // One line carries the whole amount, so the sums agree. A deposit of 40 gets debit 0 and
    // credit 40; a withdrawal of 100 gets debit 100 and credit 0.
    doc.lines = {{"40101", deposit ? 0 : amount, deposit ? amount : 0, "", "", "OPE1", "", "Línea " + concept_code, 1}};
    const std::optional<std::string> number = posting.PROCESS_PEND(doc);
    EXPECT_TRUE(number.has_value()) << (messages_.messages().empty() ? "" : messages_.messages().back().text);
    // The account is compared as well as the number, so a row of another account with the same
    // number is not taken. Without a number "?" is looked for, to get an empty result.
    const auto found = records_where("PENC_LI", {{"MOVIMIENTO", number ? xb::alltrim(*number) : "?"},
                                                 {"CUENTA", account}});
    return found.empty() ? 0 : found.back();
  }

  // The handle is stored for TearDown, so a test may end, even by a failed ASSERT, with the list
  // still open.
  template <class W>
  W* open_list(const char* dialog) {
    W* w = ui::open_kept_window<W>(dialog, {}, "DEMO");
    if (w) windows_.push_back(w->hwnd);
    drain();
    return w;
  }
  // Looks through the two upper levels of the tree, banks and then their accounts. Without an
  // account the bank's own node is returned. When nothing matches, the test is marked as failed
  // and an empty node comes back.
  static ui::TreeNode node(bankbook::MovementList& list, const std::string& bank, const std::string& account = "") {
    for (const ui::TreeNode& b : list.tree().GetRoot()->Children()) {
      if (masters::code_of(b) != bank) continue;
      if (account.empty()) return b;
      for (const ui::TreeNode& a : b->Children())
        if (masters::code_of(a) == account) return a;
    }
    ADD_FAILURE() << "no node " << bank << " " << account;
    return {};
  }
  static std::string text(HWND window, int id) { return masters::item_text(window, id); }
  // Unlike a real click this does not move the focus. The handler has run on return, but posted
  // messages have not, so callers drain where the result depends on them.
  static void click(HWND window, int id) {
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  bool asked(const std::string& question) const {
    for (const uitest::Box& b : boxes_)
      if (b.text == question) return true;
    return false;
  }
  std::string last_message() const {
    return messages_.messages().empty() ? "" : messages_.messages().back().text;
  }
  // Presses a button of the modal dialog with this caption once it shows, after `fill`.
  static std::unique_ptr<testsupport::ModalScript> answer_dialog(const std::string& caption, int button,
                                                                 std::function<void(HWND)> fill = {}) {
    return std::make_unique<testsupport::ModalScript>([caption, button, fill] {
      // Until the dialog is visible the script reports false, meaning not done yet; true ends it.
      const HWND d = testsupport::find_shown_window(caption);
      if (!d) return false;
      if (fill) fill(d);
      // Posted, not sent: the script returns first, and the dialog's own message loop then handles
      // the button.
      PostMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      return true;
    });
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::vector<HWND> windows_;
};

TEST_F(MovementListsTest, PendingTreeScopesAndMarkedTotal) {
  const std::uint32_t withdrawal = pending("TR", 100, false);
  const std::uint32_t deposit = pending("DP", 40, true);
  const std::uint32_t elsewhere = pending("DP", 7, true, "BCR", "CD-300-045");
  // The product is 0 as soon as one of the three saves failed, so a single check covers them all.
  ASSERT_NE(withdrawal * deposit * elsewhere, 0u);
  // Taken from the table and not written as a constant, because the demo account may have pending
  // movements besides the two saved here. The one saved for the other account must be missing from
  // it.
  const std::vector<std::uint32_t> of_account = records_where("PENC_LI", {{"CUENTA", kAccount}});
  LIB_PEN* list = open_list<LIB_PEN>(bankbook::kPendingListDialog);
  ASSERT_NE(list, nullptr);
  const HWND h = list->hwnd;
  EXPECT_FALSE(IsWindowEnabled(list->grid().hWnd())) << "disabled until an account is chosen";

  list->choose(node(*list, kBank, kAccount));
  drain();
  EXPECT_TRUE(IsWindowEnabled(list->grid().hWnd()));
  std::vector<std::uint32_t> shown = shown_records(list->grid());
  // The grid follows the list's index while records_where returns record order, so the records are
  // sorted before they are compared.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, of_account);
  // The stored balance of the account: the pending 100 and 40 have not moved it.
  EXPECT_EQ(text(h, bankbook::MovementList::kBalance), "1,942,000.00");
  EXPECT_FALSE(text(h, bankbook::MovementList::kSymbol).empty());

  const struct {
    const char* name;
    std::uint32_t record;
    bool mark;
    // Withdrawals count negative and deposits positive: -100, then -100 + 40 = -60, and 40 once
    // the withdrawal is unmarked.
    std::string total;
  } steps[] = {
      {"the withdrawal marked", withdrawal, true, "-100.00"},
      {"the deposit marked", deposit, true, "-60.00"},
      {"the withdrawal unmarked", withdrawal, false, "40.00"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.mark) {
      list->ADD_MARK(s.record);
    } else {
      list->DEL_MARK(s.record);
    }
    drain();
    EXPECT_EQ(text(h, LIB_PEN::kTotal), s.total);
  }

  // Concept mode: nothing until a concept is chosen, then that concept's movements only.
  click(h, bankbook::MovementList::kByConcept);
  drain();
  EXPECT_EQ(text(h, LIB_PEN::kTotal), "0.00") << "the marks go with the scope";
  EXPECT_TRUE(list->GET_MARKS().empty());
  EXPECT_TRUE(shown_records(list->grid()).empty());
  // Stays empty if the tree has no DP node, which the ASSERT below turns into a clear failure.
  ui::TreeNode dp;
  for (const ui::TreeNode& c : list->concept_tree().GetRoot()->Children())
    if (masters::code_of(c) == "DP") dp = c;
  ASSERT_TRUE(dp);
  list->choose_concept(dp);
  drain();
  std::vector<std::uint32_t> deposits;
  // The expected result is filtered from the account's records, so the concept's movements of
  // other accounts must not appear.
  for (std::uint32_t r : of_account)
    if (xb::alltrim(field("PENC_LI", r, "CONCEPTO").text()) == "DP") deposits.push_back(r);
  shown = shown_records(list->grid());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, deposits);
  // Each scope runs on an index of its own: PENC_LI10 with a concept chosen, PENC_LI4 for all
  // movements of the account.
  EXPECT_EQ(list->GET_OB_ORDER(), "PENC_LI10");

  // Back to "Todos": every movement of the account again.
  click(h, bankbook::MovementList::kAll);
  drain();
  EXPECT_EQ(list->GET_OB_ORDER(), "PENC_LI4");
  EXPECT_EQ(shown_records(list->grid()).size(), of_account.size());

  // A bank node shows nothing and blanks the fields.
  list->choose(node(*list, kBank));
  drain();
  EXPECT_FALSE(IsWindowEnabled(list->grid().hWnd()));
  EXPECT_TRUE(shown_records(list->grid()).empty());
  EXPECT_EQ(text(h, bankbook::MovementList::kBalance), "");
}

TEST_F(MovementListsTest, PendingPostsTheMarkedWithTheirFieldsAndRates) {
  const std::uint32_t withdrawal = pending("TR", 100, false);
  const std::uint32_t deposit = pending("DP", 40, true);
  // The checks on stored balances below are relative to this value; those on displayed texts use
  // the demo figure.
  const double before = account_balance(kBank, kAccount);
  LIB_PEN* list = open_list<LIB_PEN>(bankbook::kPendingListDialog);
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  drain();

  // Nothing marked: refused.
  click(list->hwnd, LIB_PEN::kPost);
  drain();
  EXPECT_EQ(last_message(), bankbook::kNoneMarked);

  list->ADD_MARK(withdrawal);
  list->ADD_MARK(deposit);
  drain();
  const std::size_t posted_before = records_where("ENC_LIB", {{"CUENTA", kAccount}}).size();
  std::string shown_net, shown_applied;
  {
    // The two sums are read while the dialog is up, because its controls are gone once the button
    // has been handled.
    const auto script = answer_dialog("Imprimir", IDOK, [&](HWND d) {
      shown_net = masters::item_text(d, LIB_PEN::kSumNet);
      shown_applied = masters::item_text(d, LIB_PEN::kSumApplied);
    });
    click(list->hwnd, LIB_PEN::kPost);
    drain();
  }
  EXPECT_EQ(shown_net, "-60.00");
  // Balance of the account plus the marked net: 1942000 - 60 = 1941940.
  EXPECT_EQ(shown_applied, "1,941,940.00");
  const std::vector<std::uint32_t> posted = records_where("ENC_LIB", {{"CUENTA", kAccount}});
  ASSERT_EQ(posted.size(), posted_before + 2) << last_message();
  // records_where returns record order, so the two rows just posted are the last ones.
  const std::uint32_t first = posted[posted.size() - 2], second = posted.back();
  // The balance runs along in posting order, and the withdrawal went first: before - 100 after it,
  // then before - 100 + 40 = before - 60 after the deposit.
  EXPECT_DOUBLE_EQ(field("ENC_LIB", first, "SALDO").number(), before - 100);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", second, "SALDO").number(), before - 60);
  EXPECT_DOUBLE_EQ(account_balance(kBank, kAccount), before - 60);
  const struct {
    std::uint32_t record;
    const char* concept_code;
    double amount;
  } kept[] = {{first, "TR", 100}, {second, "DP", 40}};
  for (const auto& k : kept) {
    SCOPED_TRACE(k.concept_code);
    EXPECT_EQ(xb::alltrim(field("ENC_LIB", k.record, "CONCEPTO").text()), k.concept_code);
    EXPECT_DOUBLE_EQ(field("ENC_LIB", k.record, "MONTO").number(), k.amount);
    EXPECT_EQ(xb::alltrim(field("ENC_LIB", k.record, "DOCUMENTO").text()), std::string("DOC-") + k.concept_code);
    EXPECT_EQ(xb::rtrim(field("ENC_LIB", k.record, "DESCRIP").text()), std::string("Movimiento ") + k.concept_code);
    EXPECT_EQ(xb::alltrim(field("ENC_LIB", k.record, "HECHO_POR").text()), "01");
    EXPECT_DOUBLE_EQ(field("ENC_LIB", k.record, "CAMBIO").number(), 1);
    EXPECT_DOUBLE_EQ(field("ENC_LIB", k.record, "CAMBIO2").number(), -500);
    // The user is the XUSER_ABREVIA set in SetUp.
    EXPECT_EQ(xb::alltrim(field("ENC_LIB", k.record, "USUARIO").text()), "SUP");
    const std::string number = xb::alltrim(field("ENC_LIB", k.record, "MOVIMIENTO").text());
    // The posted movement has a number of its own, read from ENC_LIB just above, and the detail
    // rows are found by it together with the account.
    const auto lines = records_where("DET_LIB", {{"MOVIMIENTO", number}, {"CUENTA", kAccount}});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(xb::alltrim(field("DET_LIB", lines[0], "COMENTARIO").text()), std::string("Línea ") + k.concept_code);
    EXPECT_EQ(xb::alltrim(field("DET_LIB", lines[0], "FLUJO").text()), "OPE1");
    EXPECT_EQ(records_where("DET_LIB3", {{"MOVIMIENTO", number}, {"CUENTA", kAccount}}).size(), 1u);
    EXPECT_EQ(records_where("DET_LIB4", {{"MOVIMIENTO", number}, {"CUENTA", kAccount}}).size(), 1u);
  }
  for (std::uint32_t r : {withdrawal, deposit}) {
    data::ScopedTable t(USE(nullptr, "PENC_LI"));
    // Going by record number still reaches a row marked as deleted, which a search among the live
    // records would not find.
    t->table().go_to(r);
    EXPECT_TRUE(t->table().deleted()) << r;
  }
  EXPECT_TRUE(list->GET_MARKS().empty());
  EXPECT_EQ(text(list->hwnd, LIB_PEN::kTotal), "0.00");
  EXPECT_EQ(text(list->hwnd, bankbook::MovementList::kBalance), "1,941,940.00");

  // Cancelled in the summary: nothing posted.
  const std::uint32_t another = pending("DP", 5, true);
  // The movement was saved behind the open list, so the list has to read its rows again before the
  // new one is marked.
  list->refresh();
  list->ADD_MARK(another);
  {
    const auto script = answer_dialog("Imprimir", IDCANCEL);
    click(list->hwnd, LIB_PEN::kPost);
    drain();
  }
  EXPECT_EQ(records_where("ENC_LIB", {{"CUENTA", kAccount}}).size(), posted.size());
  EXPECT_DOUBLE_EQ(account_balance(kBank, kAccount), before - 60);
}

TEST_F(MovementListsTest, PendingEditAndDelete) {
  const std::uint32_t record = pending("DP", 40, true);
  LIB_PEN* list = open_list<LIB_PEN>(bankbook::kPendingListDialog);
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  drain();
  // The movement shown on the first row made the current one.
  const std::vector<std::uint32_t> shown = shown_records(list->grid());
  const auto at = std::find(shown.begin(), shown.end(), record);
  ASSERT_NE(at, shown.end());
  // SatzNr takes the row counted from 0, which is the position of the record among the shown ones.
  list->grid().SatzNr(int(at - shown.begin()));
  drain();
  ASSERT_EQ(list->current(), record);
  EXPECT_EQ(text(list->hwnd, bankbook::MovementList::kDescription), "Movimiento DP");

  // "Modificar Documento " through the method the frame's menu calls.
  list->METHOD("EDITAR_CHEQ")();
  drain();
  bankbook::LIB_BAN* form = list->open_form();
  ASSERT_NE(form, nullptr);
  // The form is a window of its own, so it is registered for TearDown in case the test stops
  // before the save closes it.
  windows_.push_back(form->hwnd);
  EXPECT_EQ(form->mode(), bankbook::MovementMode::Pending);
  EXPECT_FALSE(IsWindowEnabled(list->hwnd)) << "the list waits for the form";
  SetWindowTextA(GetDlgItem(form->hwnd, bankbook::LIB_BAN::kDescription), "Cambiado");
  // Calls the save directly, without a button. An empty result would mean that it was refused.
  ASSERT_TRUE(form->PROCESS_PEND().has_value()) << last_message();
  // Saving a stored pending movement closes the form, and the list is enabled again only then, so
  // its enabled state tells when to go on.
  ASSERT_TRUE(testsupport::pump_until([&] { return IsWindowEnabled(list->hwnd) != FALSE; }));
  drain();
  EXPECT_EQ(text(list->hwnd, bankbook::MovementList::kDescription), "Cambiado") << "refreshed on 10024";

  // "Borrar Documento ": cancelled, then answered OK.
  const std::size_t lines = records_where("PDET_LI", {{"CUENTA", kAccount}}).size();
  box_answer_ = IDCANCEL;
  list->METHOD("BORRAR")();
  EXPECT_TRUE(asked("Desea borrar el documento : DOC-DP"));
  EXPECT_FALSE(field("PENC_LI", record, "MONTO").is_nil());
  {
    data::ScopedTable t(USE(nullptr, "PENC_LI"));
    t->table().go_to(record);
    EXPECT_FALSE(t->table().deleted());
  }
  box_answer_ = IDOK;
  list->METHOD("BORRAR")();
  drain();
  {
    data::ScopedTable t(USE(nullptr, "PENC_LI"));
    t->table().go_to(record);
    EXPECT_TRUE(t->table().deleted());
  }
  // pending() writes one line per movement, so deleting the movement removes exactly one row from
  // PDET_LI.
  EXPECT_EQ(records_where("PDET_LI", {{"CUENTA", kAccount}}).size(), lines - 1);
  const std::vector<std::uint32_t> left = shown_records(list->grid());
  EXPECT_EQ(std::find(left.begin(), left.end(), record), left.end());
}

TEST_F(MovementListsTest, HistoryListShowsPrintsAndOffersItsEntries) {
  LIB_HIST* list = open_list<LIB_HIST>(bankbook::kHistoryListDialog);
  ASSERT_NE(list, nullptr);
  std::vector<std::pair<HWND, std::vector<std::uint32_t>>> printed;
  list->set_voucher([&](HWND owner, const std::string& company, const std::vector<std::uint32_t>& records) {
    EXPECT_EQ(company, "DEMO");
    printed.push_back({owner, records});
  });
  list->choose(node(*list, kBank, kAccount));
  drain();
  const std::vector<std::uint32_t> shown = shown_records(list->grid());
  ASSERT_EQ(shown.size(), 5u);
  // "Conciliado" shows the check picture on the reconciled ones (LB000001 to LB000003).
  const auto& columns = list->grid().declared_columns();
  ASSERT_EQ(columns.size(), 8u);
  EXPECT_EQ(columns[7].title, "Conciliado");
  // This is the list's own table. The grid's columns read from its current record, so it is moved
  // to each row before cell_text is called.
  dbf::Table& t = list->rows()->table();
  for (std::uint32_t r : shown) {
    t.go_to(r);
    const bool reconciled = xb::alltrim(t.get("CONSOLIDA").text_or("")) == "1";
    EXPECT_EQ(xb::alltrim(ui::grid::cell_text(columns[7], &t).text), reconciled ? "32760" : "") << r;
    // For concept CH the column shows a description instead of the code.
    if (xb::alltrim(t.get("CONCEPTO").text_or("")) == "CH") {
      EXPECT_EQ(ui::grid::cell_text(columns[4], &t).text, "Emisión de cheque");
    }
  }

  // "Imprimir Movimientos": refused without marks, else the marked vouchers and the marks cleared.
  click(list->hwnd, LIB_HIST::kPrint);
  EXPECT_EQ(last_message(), bankbook::kNoneMarked);
  EXPECT_TRUE(printed.empty());
  list->ADD_MARK(shown[1]);
  list->ADD_MARK(shown[3]);
  click(list->hwnd, LIB_HIST::kPrint);
  ASSERT_EQ(printed.size(), 1u);
  // The marks reach the voucher in the order in which they were set, here also the order on the
  // screen.
  EXPECT_EQ(printed[0].second, (std::vector<std::uint32_t>{shown[1], shown[3]}));
  EXPECT_TRUE(list->GET_MARKS().empty());

  // The context entries the window offers; the reclassifications are left disabled.
  for (const char* m : {"RECALC_SALDOS", "CONCILIAR", "NO_CONCILIAR", "SHOW_FLUJO", "CALC_FLUJO", "CALC2_FLUJO",
                        "E_CAMBIO"})
    EXPECT_TRUE(list->METHOD(m)) << m;
  for (const char* m : {"RECLA_CONTRAPARTIDAS", "VER_CAMBIOS_CONTRAPARTIDAS"}) EXPECT_FALSE(list->METHOD(m)) << m;
  EXPECT_EQ(list->nMenuContext, LIB_HIST::kMenuContext);

  // A double click shows the movement read-only, the list disabled meanwhile.
  list->grid().SatzNr(0);
  drain();
  list->grid().Double_Block(list->current(), 1);
  drain();
  bankbook::LIB_BAN* form = list->open_form();
  ASSERT_NE(form, nullptr);
  windows_.push_back(form->hwnd);
  EXPECT_EQ(form->mode(), bankbook::MovementMode::View);
  EXPECT_FALSE(IsWindowEnabled(list->hwnd));
  // Closing the form must give the list back: it stays disabled until then.
  DestroyWindow(form->hwnd);
  EXPECT_TRUE(testsupport::pump_until([&] { return IsWindowEnabled(list->hwnd) != FALSE; }));
}

// Given the reclassification's windows, the historic list offers both entries on its current
// movement.
TEST_F(MovementListsTest, HistoryReclassifiesTheCurrentMovementInTheWindowsItIsGiven) {
  std::vector<std::pair<std::string, std::uint32_t>> opened;
  bankbook::set_reclassification_windows(
      [&](HWND, std::uint32_t record) { opened.emplace_back("reclassify", record); },
      [&](HWND, std::uint32_t record) { opened.emplace_back("history", record); });
  LIB_HIST* list = open_list<LIB_HIST>(bankbook::kHistoryListDialog);
  // Taken back as soon as the list is open, so that later lists do not get these lambdas, which
  // refer to local variables. Both entries still work below, so the list keeps what it was given
  // when it opened.
  bankbook::set_reclassification_windows({}, {});
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  drain();
  list->grid().SatzNr(1);
  drain();
  const std::uint32_t current = list->current();
  // A current record of 0 would mean that no movement is selected, and the comparison at the end
  // would prove nothing.
  ASSERT_NE(current, 0u);
  for (const char* m : {"RECLA_CONTRAPARTIDAS", "VER_CAMBIOS_CONTRAPARTIDAS"}) {
    const ui::MenuAction action = list->METHOD(m);
    ASSERT_TRUE(action) << m;
    action();
  }
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::uint32_t>>{{"reclassify", current}, {"history", current}}));
}

TEST_F(MovementListsTest, HistoryReconciledMarksAndRecalcThroughTheWindow) {
  LIB_HIST* list = open_list<LIB_HIST>(bankbook::kHistoryListDialog);
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  drain();
  const std::vector<std::uint32_t> shown = shown_records(list->grid());
  ASSERT_EQ(shown.size(), 5u);
  // LB000001 to LB000003 belong to CN000001: unmarking one of them with LB000004 changes none.
  list->ADD_MARK(shown[3]);
  list->ADD_MARK(shown[0]);
  list->METHOD("NO_CONCILIAR")();
  EXPECT_TRUE(asked("¿Desea quitar el estado de conciliado a los movimientos marcados?"));
  EXPECT_EQ(xb::alltrim(field("ENC_LIB", shown[0], "CONSOLIDA").text()), "1");
  EXPECT_EQ(xb::alltrim(field("ENC_LIB", shown[3], "CONSOLIDA").text()), "0");
  // The refused marks are still there and would otherwise be part of the next run.
  list->NUB_CLEAR();
  list->ADD_MARK(shown[3]);
  list->ADD_MARK(shown[4]);
  list->METHOD("CONCILIAR")();
  EXPECT_EQ(last_message(), "Fin de Proceso");
  EXPECT_EQ(xb::alltrim(field("ENC_LIB", shown[3], "CONSOLIDA").text()), "1");
  EXPECT_EQ(xb::alltrim(field("ENC_LIB", shown[4], "CONSOLIDA").text()), "1");

  // "Recalcular Saldos" from the first row with the balance proposed: the stored ones again.
  {
    data::ScopedTable t(USE(nullptr, "ENC_LIB"));
    t->table().go_to(shown[2]);
    const data::RecordLock lock(t);
    // Spoils one stored balance, so that the recalculation has something to put right. The value
    // expected below is the demo's own figure for this row.
    t->table().put("SALDO", xb::Value(1.0));
  }
  list->grid().SatzNr(0);
  drain();
  std::string proposed;
  {
    const auto script = answer_dialog("Recálculo de Saldos de Cuenta Bancaria", IDOK,
                                      [&](HWND d) { proposed = masters::item_text(d, LIB_HIST::kOpening); });
    list->METHOD("RECALC_SALDOS")();
    drain();
  }
  // The proposal is the balance before the chosen row. The first row has nothing before it, so it
  // is 0.
  EXPECT_EQ(proposed, "0.00");
  EXPECT_DOUBLE_EQ(field("ENC_LIB", shown[2], "SALDO").number(), 2024500);
  EXPECT_EQ(text(list->hwnd, bankbook::MovementList::kBalance), "1,942,000.00");
}

TEST_F(MovementListsTest, HistoryRateEditAndCashFlowSplit) {
  LIB_HIST* list = open_list<LIB_HIST>(bankbook::kHistoryListDialog);
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  drain();
  list->grid().SatzNr(0);
  drain();
  const std::uint32_t record = list->current();
  ASSERT_NE(record, 0u);
  // 0 is refused and the dialog stays; 2.5 is taken.
  int round = 0;
  {
    // Runs twice. The first call enters "0" and returns false, as round becomes 1; the dialog is
    // still open, so the next call enters "2.5", round becomes 2 and the script ends.
    testsupport::ModalScript script([&] {
      const HWND d = testsupport::find_shown_window("Tipo de Cambio");
      if (!d) return false;
      SetDlgItemTextA(d, LIB_HIST::kRate, round == 0 ? "0" : "2.5");
      // Sent and not posted, so that the refusal of the first value is complete before the script
      // is called again.
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return ++round == 2;
    });
    list->METHOD("E_CAMBIO")();
    drain();
  }
  EXPECT_EQ(round, 2);
  bool refused = false;
  // The refusal need not be the last message, so all of them are searched.
  for (const data::Message& m : messages_.messages()) refused = refused || m.text == bankbook::kInvalidRate;
  EXPECT_TRUE(refused);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", record, "CAMBIO").number(), 2.5);

  // "Flujo de Caja": the movement's split rows, the list disabled while the window is open.
  list->METHOD("SHOW_FLUJO")();
  drain();
  bankbook::LIB_BAN5* w = list->split_window();
  ASSERT_NE(w, nullptr);
  // The handle is kept in a variable of its own, since it is still needed to close the window at
  // the end.
  const HWND split = w->hwnd;
  windows_.push_back(split);
  EXPECT_FALSE(IsWindowEnabled(list->hwnd));
  const std::string number = xb::alltrim(field("ENC_LIB", record, "MOVIMIENTO").text());
  // The movement may already have split rows, so the new one is checked against this count.
  const auto rows = records_where("DET_LIB3", {{"MOVIMIENTO", number}, {"CUENTA", kAccount}});
  {
    const auto script = answer_dialog("Flujo de Caja", IDOK, [](HWND d) {
      // Entered with a thousands separator; the stored number has to be 1250.5.
      SetDlgItemTextA(d, bankbook::LIB_BAN5::kDebit, "1,250.50");
      SetDlgItemTextA(d, bankbook::LIB_BAN5::kCredit, "0");
    });
    w->ADD_ITEM();
    drain();
    EXPECT_EQ(shown_records(w->grid()).size(), rows.size() + 1);
  }
  const auto after = records_where("DET_LIB3", {{"MOVIMIENTO", number}, {"CUENTA", kAccount}});
  ASSERT_EQ(after.size(), rows.size() + 1);
  // The added row is the last in record order.
  EXPECT_DOUBLE_EQ(field("DET_LIB3", after.back(), "DEBITO").number(), 1250.5);
  // The dialog was given only the two amounts, so the bank in the new row comes from the movement.
  EXPECT_EQ(xb::alltrim(field("DET_LIB3", after.back(), "C_BANCO").text()), kBank);
  DestroyWindow(split);
  EXPECT_TRUE(testsupport::pump_until([&] { return IsWindowEnabled(list->hwnd) != FALSE; }));
}

// The historic list on the demo account, written as a picture to look at after a run.
TEST_F(MovementListsTest, PictureOfTheHistoricList) {
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1100, 700, SWP_NOZORDER | SWP_SHOWWINDOW);
  LIB_HIST* list = open_list<LIB_HIST>(bankbook::kHistoryListDialog);
  ASSERT_NE(list, nullptr);
  list->choose(node(*list, kBank, kAccount));
  // The second row is marked so that the picture shows a mark. at() throws if fewer than two rows
  // are shown, and the test then fails instead of reading past the end.
  list->ADD_MARK(shown_records(list->grid()).at(1));
  SetWindowPos(list->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Painting is finished when this returns, child controls included, so the picture is taken of a
  // complete window.
  RedrawWindow(list->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "LIB_HIST.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(list->hwnd, file));
  // An empty file or a bare header would be smaller than this. What the picture looks like is left
  // to whoever opens it.
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
