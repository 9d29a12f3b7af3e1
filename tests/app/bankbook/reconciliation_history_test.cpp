// The reconciliation history and the form of a stored reconciliation on the demo company,
// driven by messages: the latest test of "Modificar " and "Borrar " ("Leer   " opens any), the
// form's stored state and its save, the print permission after a toggled mark and a changed
// balance, the deletion, the opening reconciliation and the printing of the marked ones.
#include "app/bankbook/reconciliation_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/reconciliation.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/edit_dialog.h"
#include "app/masters/master_tree.h"
#include "core/data/company.h"
#include "core/data/session.h"
#include "core/winbridge/handles.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/app/bankbook/reconciliation_frame.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/modal_script.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"

namespace {

using bankbook::CON_EDIT;
using bankbook::CON_HIST;

// Drives the history window CON_HIST and the form CON_EDIT it opens, on real windows over a demo
// company folder. Each test finds a reconciliation's record number, brings the history onto that
// row with history_on(), calls the window's methods or sends it messages, and then checks the
// tables, the recorded messages and the window states. The methods act on the grid's current row
// or on the marks, so the row has to be set first. Windows opened here are mostly handed to
// windows_, which the base fixture destroys before it closes the tables.
constexpr char kBank[] = "BNCR";
constexpr char kAccount[] = "CC-200-001";

// The base fixture asks for this list through tables() while it builds the folder, so a table that
// either window or the saving code opens has to be named here.
std::vector<std::string> history_tables() {
  return {"NEGOCIOS", "ENTIDA", "CUEN_LIB", "CONCEPT5", "ENC_LIB", "DET_LIB", "ENC_CONC", "DET_CONC",
          "D_CONC2",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "MONEDAS", "F_CHEQUE"};
}

std::string pad15(const std::string& s) { return xb::padr(s, 15); }

class ReconciliationHistoryTest : public bankbook_test::ReconciliationFrame {
 public:
  std::vector<std::string> tables() const override { return history_tables(); }
  // The handle goes into windows_ at once, so the window is destroyed at the end even when a later
  // check stops the test. Pumping lets the messages posted during opening be handled before the
  // caller goes on.
  CON_HIST* open_history() {
    CON_HIST* w = bankbook::open_CON_HIST(frame_.hwnd, "DEMO");
    if (w) windows_.push_back(w->hwnd);
    pump();
    return w;
  }
  // Searches the two levels of the tree, banks and then their accounts, by code. When nothing
  // matches it records a failure and returns an empty node.
  static ui::TreeNode node(CON_HIST& list, const std::string& bank, const std::string& account) {
    for (const ui::TreeNode& b : list.tree().GetRoot()->Children()) {
      if (masters::code_of(b) != bank) continue;
      for (const ui::TreeNode& a : b->Children())
        if (masters::code_of(a) == account) return a;
    }
    ADD_FAILURE() << "no node " << bank << " " << account;
    return {};
  }
  // Finds a movement of the colones account by the full key: company, bank, account and number.
  // The record number remains usable after this table is closed, and the tests pass it on to the
  // marks and to the saving code.
  static std::uint32_t record_of(const std::string& number) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    EXPECT_TRUE(m->table().seek(xb::Value(data::company_key() + pad15(kBank) + pad15(kAccount) + pad15(number))));
    return m->table().recno();
  }
  // Opens the table anew on each call, so it reads what is stored and not what a window holds. "0"
  // stands for a movement that is not reconciled; a null field reads as empty text.
  static std::string flag(std::uint32_t record) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB"));
    m->table().go_to(record);
    return xb::alltrim(m->table().get("CONSOLIDA").text_or(""));
  }
  // A second reconciliation of the colones account (statement of 10/12/26) with LB000004.
  std::uint32_t second() {
    // LB000004 is a withdrawal of 2,500, so the statement balance typed here follows from the
    // first reconciliation's: 2,024,500 - 2,500 = 2,022,000.
    const std::optional<std::uint32_t> r = bankbook::save_reconciliation(
        {"12/12/26", "10:00:00", kBank, kAccount, "10/12/26", "2,022,000.00"}, {record_of("LB000004")});
    EXPECT_TRUE(r.has_value());
    return r.value_or(0);
  }
  // The history on the colones account with its current row on `record`.
  CON_HIST* history_on(std::uint32_t record) {
    CON_HIST* h = open_history();
    if (!h) return nullptr;
    h->choose(node(*h, kBank, kAccount));
    pump();
    // Grid rows are matched by record number, so the tests do not depend on the order in which the
    // history lists them. The check after the loop catches a record that is not in the grid.
    for (int row = 0; row < h->grid().rows(); ++row)
      if (h->grid().navigator().row_recno(row) == record) h->grid().navigator().set_current_row(row);
    EXPECT_EQ(h->grid().current_record(), record);
    return h;
  }
  // The tests compare this whole list, so an unexpected extra message fails them as well as a
  // missing one.
  std::vector<std::string> said() const {
    std::vector<std::string> out;
    for (const data::Message& m : messages_.messages()) out.push_back(m.text);
    return out;
  }

};

TEST_F(ReconciliationHistoryTest, ModifyAndDeleteOnlyTheLatestReadAny) {
  // Read before second() runs, because from then on the latest reconciliation is the new one.
  const std::uint32_t first = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  second();
  CON_HIST* h = history_on(first);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(masters::item_text(h->hwnd, CON_HIST::kInfo), "Fecha del Estado  : 05/12/26");
  // The full rows of the four tables are kept, so a refused change or deletion that altered any
  // field would be noticed.
  const auto before = testsupport::all_rows({"ENC_CONC", "DET_CONC", "D_CONC2", "ENC_LIB"});
  h->EDITAR_CHEQ();
  h->BORRAR();
  EXPECT_EQ(said(), (std::vector<std::string>{bankbook::kNotLatest, bankbook::kNotLatest}));
  EXPECT_EQ(h->edit_window(), nullptr);
  EXPECT_EQ(testsupport::all_rows({"ENC_CONC", "DET_CONC", "D_CONC2", "ENC_LIB"}), before);
  // "Leer   " shows it with its items marked and nothing to change.
  h->MOSTRAR();
  pump();
  CON_EDIT* e = h->edit_window();
  ASSERT_NE(e, nullptr);
  windows_.push_back(e->hwnd);
  EXPECT_EQ(wb::window_text(e->hwnd), "Mostrar Conciliación Bancaria");
  // The three items are the deposit of 2,500,000 and the withdrawals of 350,000 and 125,500, which
  // together give the 2,024,500 checked below.
  EXPECT_EQ(e->GET_MARKS().size(), 3u);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e->hwnd, IDOK)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e->hwnd, CON_EDIT::kStatementBalance)));
  // The history's grid is locked while the form is open, so its current row cannot move away from
  // the reconciliation shown.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h->hwnd, CON_HIST::kGrid)));
  // The first reconciliation shows its own balance as the last reconciled one.
  EXPECT_EQ(masters::item_text(e->hwnd, CON_EDIT::kLastBalance), "2,024,500.00");
  DestroyWindow(e->hwnd);
  // The history learns of the closing through messages, so the test pumps until the grid is
  // enabled again.
  EXPECT_TRUE(pump_until([&] { return IsWindowEnabled(GetDlgItem(h->hwnd, CON_HIST::kGrid)) != FALSE; }));
  EXPECT_EQ(h->edit_window(), nullptr);
}

TEST_F(ReconciliationHistoryTest, EditingTheLatestUnmarksAnItemAndSaves) {
  const std::uint32_t latest = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  CON_HIST* h = history_on(latest);
  ASSERT_NE(h, nullptr);
  h->EDITAR_CHEQ();
  pump();
  CON_EDIT* e = h->edit_window();
  ASSERT_NE(e, nullptr);
  windows_.push_back(e->hwnd);
  EXPECT_EQ(wb::window_text(e->hwnd), "Editar Conciliación : #CN000001");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(e->hwnd, CON_EDIT::kBank)));
  // Its items and the account's unreconciled movements, the items marked.
  EXPECT_EQ(e->GET_MARKS().size(), 3u);
  // Deposits count as debits and withdrawals as credits, as in the bank's own account in the
  // ledger: 350,000 + 125,500 = 475,500.
  EXPECT_EQ(masters::item_text(e->hwnd, CON_EDIT::kDebits), "2,500,000.00");
  EXPECT_EQ(masters::item_text(e->hwnd, CON_EDIT::kCredits), "475,500.00");
  const std::uint32_t cheque = record_of("LB000003");
  e->DEL_MARK(cheque);
  pump();
  // The statement balance stays at 2,024,500 although the remaining items now add up to 2,150,000;
  // the save goes through all the same.
  EXPECT_TRUE(e->PROCESAR());
  EXPECT_EQ(said(), std::vector<std::string>{bankbook::kDone});
  EXPECT_EQ(flag(cheque), "0");
  EXPECT_EQ(bankbook::reconciled_movements(latest).size(), 2u);
  // Dated on the statement date: outstanding now.
  EXPECT_EQ(bankbook::outstanding_movements(latest), std::vector<std::uint32_t>{cheque});
  // The form closes itself after a successful save. Its handle is still in windows_, which does no
  // harm because TearDown tests each one with IsWindow.
  EXPECT_TRUE(pump_until([&] { return h->edit_window() == nullptr; }));
}

TEST_F(ReconciliationHistoryTest, PrintPermissionFollowsTheStoredState) {
  const std::uint32_t latest = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  CON_HIST* h = history_on(latest);
  ASSERT_NE(h, nullptr);
  h->EDITAR_CHEQ();
  pump();
  CON_EDIT* e = h->edit_window();
  ASSERT_NE(e, nullptr);
  windows_.push_back(e->hwnd);
  std::vector<std::vector<std::uint32_t>> printed;
  // Replaces the printing with a recorder, so the test sees which headers would be printed and
  // needs no printer.
  e->set_print([&](HWND, const std::vector<std::uint32_t>& r) { printed.push_back(r); });
  const std::uint32_t cheque = record_of("LB000003");
  e->DEL_MARK(cheque);
  e->IMPRIMIR();
  // Marking the cheque again restores the stored set without any save, and printing is allowed
  // again. The permission therefore rests on a comparison with the stored state, not on whether
  // something was touched.
  e->ADD_MARK(cheque);
  e->IMPRIMIR();
  // One unit more than the stored 2,024,500.00 is enough to refuse the third print, which leaves
  // one print and two messages.
  masters::set_item_text(e->hwnd, CON_EDIT::kStatementBalance, "2,024,501.00");
  e->IMPRIMIR();
  EXPECT_EQ(printed, std::vector<std::vector<std::uint32_t>>{{latest}});
  EXPECT_EQ(said(), (std::vector<std::string>{bankbook::kChangedSincePrint, bankbook::kChangedSincePrint}));
}

TEST_F(ReconciliationHistoryTest, DeleteTheLatestAndStartAnOpeningOne) {
  const std::uint32_t latest = second();
  CON_HIST* h = history_on(latest);
  ASSERT_NE(h, nullptr);
  h->BORRAR();
  EXPECT_EQ(flag(record_of("LB000004")), "0");
  EXPECT_EQ(testsupport::table_rows("ENC_CONC", {"CODIGO"}), std::vector<testsupport::Row>{{"CN000001"}});
  // "Iniciar Conciliación " stores what the dialog holds.
  testsupport::ModalScript script([] {
    const HWND d = testsupport::find_shown_window("Iniciar Conciliación Bancaria.");
    if (!d) return false;
    masters::set_item_text(d, CON_HIST::kOpenStatementDate, "30/11/26");
    masters::set_item_text(d, CON_HIST::kOpenBalance, "1,234.50");
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  });
  h->INICIAR_CONC();
  EXPECT_TRUE(IsWindowEnabled(h->hwnd));
  const std::vector<testsupport::Row> rows =
      testsupport::table_rows("ENC_CONC", {"CODIGO", "FECHA_BAN", "SALDO_BAN", "H_LIMITE"});
  ASSERT_EQ(rows.size(), 2u);
  // second() used CN000002, and deleting it does not free the number, so this one is CN000003. The
  // typed date 30/11/26 is read as day, month and year and stored as 20261130.
  EXPECT_EQ(rows.back(), (testsupport::Row{"CN000003", "20261130", "1234.5", "24:60:60"}));
}

TEST_F(ReconciliationHistoryTest, SalirWithAnEditWindowOpenAsksFirst) {
  const std::uint32_t latest = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  CON_HIST* h = history_on(latest);
  ASSERT_NE(h, nullptr);
  h->MOSTRAR();
  pump();
  ASSERT_NE(h->edit_window(), nullptr);
  // The bare handle is kept because the checks below must still work once the window is gone.
  const HWND edit = h->edit_window()->hwnd;
  // Sets the answer the next message box will get. Cancel must leave both windows standing; OK,
  // set further down, closes the form together with the history.
  box_answer_ = IDCANCEL;
  SetFocus(GetDlgItem(h->hwnd, CON_HIST::kLeave));
  SendMessageA(h->hwnd, WM_COMMAND, MAKEWPARAM(CON_HIST::kLeave, BN_CLICKED), 0);
  pump();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, bankbook::kCloseEditQuestion);
  EXPECT_EQ(boxes_.back().title, "TERMINARAdvertencia!");
  EXPECT_TRUE(IsWindow(edit));
  EXPECT_TRUE(IsWindow(h->hwnd));
  box_answer_ = IDOK;
  SendMessageA(h->hwnd, WM_COMMAND, MAKEWPARAM(CON_HIST::kLeave, BN_CLICKED), 0);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(edit) && !IsWindow(h->hwnd); }));
}

TEST_F(ReconciliationHistoryTest, PrintsTheMarkedInMarkingOrder) {
  const std::uint32_t first = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  const std::uint32_t later = second();
  CON_HIST* h = history_on(first);
  ASSERT_NE(h, nullptr);
  std::vector<std::vector<std::uint32_t>> printed;
  h->set_print([&](HWND, const std::vector<std::uint32_t>& r) { printed.push_back(r); });
  // Nothing is marked yet, and the current row does not stand in for a mark.
  h->IMPRIMIR();
  EXPECT_EQ(said(), std::vector<std::string>{bankbook::kNothingToPrint});
  // The later one is marked first, so the expected order differs from the order in which the two
  // were stored.
  h->ADD_MARK(later);
  h->ADD_MARK(first);
  h->IMPRIMIR();
  EXPECT_EQ(printed, (std::vector<std::vector<std::uint32_t>>{{later, first}}));
}

}  // namespace
