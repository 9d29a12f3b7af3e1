// The lists of pending cheques and of recurring templates as windows on the demo company: the
// tree scopes the grid, marks add up, 10024 refreshes, a row opens in the entry form (with the
// right checked on a double click and Enter), rows are deleted, "Imprimir" issues the marked rows
// after "TOT_CHEQ", and the recurring list's sets.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cheques/cheque_entry.h"
#include "app/cheques/pending_cheques.h"
#include "app/cheques/recurring_cheques.h"
#include "app/masters/bank_nodes.h"
#include "core/data/session.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/batch_fixture.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace {

using cheque_test::Row;
using cheque_test::rows_of;
using cheques::CHEQUES2;
using cheques::CHEQUES3;
using cheques::StoredChequeList;

class StoredListsTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = cheque_test::batch_company();
    XAPPHANDLE = frame_.hwnd;
  }
  void TearDown() override {
    for (HWND h : {entry_window(), list_ ? list_->hwnd : nullptr})
      if (h && IsWindow(h)) DestroyWindow(h);
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  static void drain() { testsupport::pump_until([] { return false; }, std::chrono::milliseconds(30)); }

  CHEQUES2* open_pending() {
    auto* w = ui::open_kept_window<CHEQUES2>(cheques::kPendingDialog, {}, "DEMO",
                                             [this](int id) { return id != refused_right_; });
    list_ = w;
    drain();
    return w;
  }
  CHEQUES3* open_recurring() {
    auto* w = ui::open_kept_window<CHEQUES3>(cheques::kRecurringDialog, {}, "DEMO",
                                             [this](int id) { return id != refused_right_; });
    list_ = w;
    drain();
    return w;
  }
  HWND entry_window() const {
    if (auto* p = dynamic_cast<CHEQUES2*>(list_)) return p->entry() ? p->entry()->hwnd : nullptr;
    if (auto* r = dynamic_cast<CHEQUES3*>(list_)) return r->entry() ? r->entry()->hwnd : nullptr;
    return nullptr;
  }
  // The painted tree node whose code (cargo) is `code`.
  ui::TreeNode node(const std::string& code) {
    list_->tree().REFRESH();
    UpdateWindow(list_->tree().hWnd);
    for (const auto& t : list_->tree().positions()) {
      if (t.kind == ui::TREEVIEW::Kind::Text && masters::code_of(t.node) == code) return t.node;
    }
    ADD_FAILURE() << "no node " << code;
    return nullptr;
  }
  // The node chosen as a click on its text reports it to the window.
  void click(const std::string& code) {
    const ui::TreeNode n = node(code);
    if (!n) return;
    list_->tree().L_BTNBLK(list_->tree(), n, n->IsOpened());
    drain();
  }
  std::string text(int id) const {
    char buf[512] = {};
    GetDlgItemTextA(list_->hwnd, id, buf, sizeof buf);
    return buf;
  }
  // The payee and the number of every row the grid shows.
  std::vector<Row> shown() const {
    std::vector<Row> rows;
    const HWND grid = list_->grid().hWnd();
    const LRESULT n = SendMessageA(grid, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      std::string t(std::size_t(SendMessageA(grid, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
      SendMessageA(grid, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
      const ui::grid::RowText row = ui::grid::parse_row_text(t.c_str());
      if (row.recno == 0 || row.cells.size() < 4) continue;
      rows.push_back({xb::alltrim(row.cells[0].text), xb::alltrim(row.cells[3].text)});
    }
    return rows;
  }
  // The visible dialog of this thread with that caption, none yet.
  static HWND dialog(const char* caption) {
    HWND h = FindWindowA("#32770", caption);
    if (!h || !IsWindowVisible(h) || GetWindowThreadProcessId(h, nullptr) != GetCurrentThreadId()) return nullptr;
    return h;
  }
  // Runs the modal dialog that `action` opens: `work` sees it, then it gets `button`; a dialog
  // still open after that is cancelled. Whether it closed on the button.
  static bool through(const char* caption, const std::function<void()>& action, const std::function<void(HWND)>& work,
                      int button = IDOK) {
    bool sent = false, refused = false;
    testsupport::ModalScript script([&] {
      HWND h = dialog(caption);
      if (!h) return false;
      if (sent) {
        refused = true;
        SendMessageA(h, WM_COMMAND, IDCANCEL, 0);
        return true;
      }
      work(h);
      sent = true;
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(h, button)));
      return false;
    });
    action();
    EXPECT_TRUE(sent) << caption << " never showed";
    return sent && !refused;
  }
  static std::string item_text(HWND h, int id) {
    char buf[256] = {};
    GetDlgItemTextA(h, id, buf, sizeof buf);
    return buf;
  }
  std::string last_message() const { return messages_.messages().empty() ? "" : messages_.messages().back().text; }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  StoredChequeList* list_ = nullptr;
  int refused_right_ = 0;
  int answer_ = IDOK;
  std::vector<uitest::Box> boxes_;
  ui::ScopedMessageBoxHook answering_{[this](HWND owner, const std::string& t, const std::string& title, UINT type) {
    boxes_.push_back(uitest::Box{owner, t, title, type});
    return answer_;
  }};
};

// A bank shows nothing with the grid disabled, an account its pending cheques with its balance;
// each mark adds its amount to the total and each unmark takes it off; choosing again clears
// them; 10024 shows a row written meanwhile.
TEST_F(StoredListsTest, TreeScopesMarksAndRefresh) {
  const std::uint32_t second = cheque_test::add_prepared_pending();
  ASSERT_NE(open_pending(), nullptr);
  char title[64] = {};
  GetWindowTextA(list_->hwnd, title, sizeof title);
  EXPECT_EQ(std::string(title), "Cheques Pendientes ");
  EXPECT_FALSE(IsWindowEnabled(list_->grid().hWnd())) << "until an account is chosen";

  struct Step {
    const char* name;
    std::function<void()> act;
    bool grid_enabled;
    std::vector<Row> rows;
    std::string total, balance, symbol;
  };
  const std::vector<Row> both = {{"Servicios Eléctricos del Valle", "P00001"},
                                 {"Servicios Eléctricos del Valle", "P00002"}};
  const Step steps[] = {
      {"the bank", [&] { click("BNCR"); }, false, {}, "0.00", "", ""},
      {"the account", [&] { click("CC-200-001"); }, true, both, "0.00", "1,942,000.00", "¢"},
      {"the first marked", [&] { list_->ADD_MARK(1); }, true, both, "45000.00", "1,942,000.00", "¢"},
      {"the second marked", [&] { list_->ADD_MARK(second); }, true, both, "95000.00", "1,942,000.00", "¢"},
      {"the first unmarked", [&] { list_->DEL_MARK(1); }, true, both, "50000.00", "1,942,000.00", "¢"},
      {"the bank again", [&] { click("BNCR"); }, false, {}, "0.00", "", ""},
      {"the account again",
       [&] {
         click("CC-200-001");
         cheque_test::add_pending("P00003", 700);
         SendMessageA(list_->hwnd, cheques::kMsgListRefresh, 0, 0);
       },
       true,
       {both[0], both[1], {"Servicios Eléctricos del Valle", "P00003"}},
       "0.00",
       "1,942,000.00",
       "¢"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    drain();
    EXPECT_EQ(IsWindowEnabled(list_->grid().hWnd()) != FALSE, s.grid_enabled);
    if (s.grid_enabled) {
      EXPECT_EQ(shown(), s.rows);
    }
    EXPECT_EQ(text(StoredChequeList::kTotal), s.total);
    EXPECT_EQ(text(StoredChequeList::kBalance), s.balance);
    EXPECT_EQ(text(StoredChequeList::kSymbol), s.symbol);
  }
  EXPECT_TRUE(list_->GET_MARKS().empty());
}

// A double click and Enter open the row in the entry form only with the right of "Modificar
// Documento "; the form keeps the list disabled until it closes. A row with a prepared payment
// is refused, for changing and for deleting.
TEST_F(StoredListsTest, OpeningARowNeedsItsRight) {
  const std::uint32_t prepared = cheque_test::add_prepared_pending();
  ASSERT_NE(open_pending(), nullptr);
  click("CC-200-001");
  struct Case {
    const char* name;
    int refused_right;
    std::function<void()> open;
    bool opens;
  };
  const auto double_click = [&] { list_->grid().Double_Block(1, 1); };
  const auto enter = [&] {
    SetFocus(list_->grid().hWnd());
    SendMessageA(list_->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  };
  const Case cases[] = {
      {"double click with the right", 0, double_click, true},
      {"double click without it", cheques::kChangePendingRight, double_click, false},
      {"Enter with the right", 0, enter, true},
      {"Enter without it", cheques::kChangePendingRight, enter, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refused_right_ = c.refused_right;
    list_->rows().go_to(1);
    c.open();
    drain();
    EXPECT_EQ(entry_window() != nullptr, c.opens);
    EXPECT_TRUE(IsWindow(list_->hwnd)) << "Enter does not close the list";
    if (!c.opens) continue;
    EXPECT_FALSE(IsWindowEnabled(list_->hwnd)) << "the list waits for the form";
    DestroyWindow(entry_window());
    drain();
    EXPECT_TRUE(IsWindowEnabled(list_->hwnd));
  }
  refused_right_ = 0;
  list_->rows().go_to(prepared);
  list_->EDITAR_CHEQ();
  EXPECT_EQ(entry_window(), nullptr);
  EXPECT_EQ(last_message(), cheques::kNoEditPrepared);
  list_->rows().go_to(prepared);
  list_->BORRAR();
  EXPECT_EQ(last_message(), cheques::kNoDeletePrepared);
  EXPECT_EQ(rows_of("PENC_CHE", {"CHEQUE"}).size(), 2u);
}

// "Borrar Documento " asks and deletes the row with its lines; Cancel keeps it.
TEST_F(StoredListsTest, DeleteAsksFirst) {
  ASSERT_NE(open_pending(), nullptr);
  click("CC-200-001");
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    answer_ = answer;
    list_->rows().go_to(1);
    list_->BORRAR();
    drain();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Desea borrar el Cheque: P00001");
    EXPECT_EQ(rows_of("PENC_CHE", {"CHEQUE"}).size(), answer == IDOK ? 0u : 1u);
    EXPECT_EQ(rows_of("PDET_CHE", {"CHEQUE"}).size(), answer == IDOK ? 0u : 1u);
    EXPECT_EQ(shown().size(), answer == IDOK ? 0u : 1u);
  }
}

// The recurring list: an account clicked without a set chosen says so and shows nothing; "Borrar
// Cheque Regular" asks and deletes the template with its lines and splits; Cancel keeps it.
TEST_F(StoredListsTest, RecurringWithoutASetAndDelete) {
  testsupport::add_row("XDET_CH2", {{"NEGOCIO", cheque_test::v("DEMO")}, {"BANCO", cheque_test::v("BNCR")},
                                    {"CUENTA", cheque_test::v("CC-200-001")}, {"MOVIMIENTO", cheque_test::v("R00001")},
                                    {"INDEX_N", xb::Value(1.0)}, {"C_ANALIZA", cheque_test::v("DEP")},
                                    {"CODIGO", cheque_test::v("MANT")}, {"DEBITO", xb::Value(95000.0)}});
  ASSERT_NE(open_recurring(), nullptr);
  const HWND sets = GetDlgItem(list_->hwnd, CHEQUES3::kSets);
  SendMessageA(sets, CB_SETCURSEL, WPARAM(-1), 0);
  click("CC-200-001");
  EXPECT_EQ(last_message(), cheques::kChooseSet);
  EXPECT_FALSE(IsWindowEnabled(list_->grid().hWnd()));
  EXPECT_TRUE(shown().empty());

  SendMessageA(sets, CB_SETCURSEL, 0, 0);
  SendMessageA(list_->hwnd, WM_COMMAND, MAKEWPARAM(CHEQUES3::kSets, CBN_SELCHANGE), LPARAM(sets));
  drain();
  ASSERT_EQ(shown(), (std::vector<Row>{{"Servicios Eléctricos del Valle", "R00001"}}));
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
    answer_ = answer;
    list_->rows().go_to(1);
    list_->BORRAR();
    drain();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Desea borrar el Cheque Regular: R00001");
    const std::size_t left = answer == IDOK ? 0u : 1u;
    for (const char* table : {"XENC_CHE", "XDET_CHE", "XDET_CH2"}) {
      EXPECT_EQ(rows_of(table, {"NEGOCIO"}).size(), left) << table;
    }
    EXPECT_EQ(shown().size(), left);
  }
}

// "Imprimir" without marks says so; with marks "TOT_CHEQ" shows the bank, the account, the sum
// and the balances; "Cancelar" issues nothing, "Aceptar" issues the marked rows and clears the
// marks and the total.
TEST_F(StoredListsTest, PrintIssuesTheMarkedRows) {
  const std::uint32_t second = cheque_test::add_prepared_pending();
  ASSERT_NE(open_pending(), nullptr);
  click("CC-200-001");
  list_->IMPRIMIR();
  EXPECT_EQ(last_message(), cheques::kNothingMarked);
  list_->ADD_MARK(second);
  list_->ADD_MARK(1);
  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button == IDOK ? "Aceptar" : "Cancelar");
    std::vector<std::string> seen;
    through("Imprimir", [&] { list_->IMPRIMIR(); },
            [&](HWND h) {
              for (int id = 501; id <= 507; ++id) seen.push_back(xb::alltrim(item_text(h, id)));
            },
            button);
    drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"BNCR", "Banco Nacional de Costa Rica", "CC-200-001",
                                              "Cuenta corriente colones", "95,000.00", "1,942,000.00",
                                              "1,847,000.00"}));
  }
  // In the order of marking.
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_CHEQ", {"CHEQUE", "MONTO"}), 2),
            (std::vector<Row>{{"000004", "50000"}, {"000005", "45000"}}));
  EXPECT_TRUE(list_->GET_MARKS().empty());
  EXPECT_EQ(text(StoredChequeList::kTotal), "0.00");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(text(StoredChequeList::kBalance), "1,847,000.00");
}

// The pending list with its two cheques, one marked, as a picture to look at after a run.
TEST_F(StoredListsTest, PictureOfThePendingList) {
  cheque_test::add_prepared_pending();
  ASSERT_NE(open_pending(), nullptr);
  click("CC-200-001");
  list_->ADD_MARK(1);
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
  SetWindowPos(list_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  RedrawWindow(list_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "CHEQUES2.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(list_->hwnd, file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

// The recurring list: an account without a set says so; the set scopes the grid; adding a set
// whose code exists keeps the dialog open; a new set is appended and chosen again; "Borrar
// Conjunto" deletes nothing; a template moves to another set; "Imprimir" keeps the templates.
TEST_F(StoredListsTest, RecurringSetsAndTemplates) {
  ASSERT_NE(open_recurring(), nullptr);
  const HWND sets = GetDlgItem(list_->hwnd, CHEQUES3::kSets);
  auto& w = *static_cast<CHEQUES3*>(list_);
  EXPECT_EQ(w.current_set(), "MENS");
  click("CC-200-001");
  EXPECT_EQ(shown(), (std::vector<Row>{{"Servicios Eléctricos del Valle", "R00001"}}));

  // A code that exists: the dialog stays open (and is cancelled by the script).
  EXPECT_FALSE(through("Conjunto ", [&] { w.ADD_CONJUNTO(); }, [&](HWND h) {
    testsupport::type_into(GetDlgItem(h, CHEQUES3::kSetCode), "MENS");
    testsupport::type_into(GetDlgItem(h, CHEQUES3::kSetDescription), "Otra");
  }));
  EXPECT_EQ(last_message(), cheques::kSetExists);
  EXPECT_TRUE(through("Conjunto ", [&] { w.ADD_CONJUNTO(); }, [&](HWND h) {
    testsupport::type_into(GetDlgItem(h, CHEQUES3::kSetCode), "ANUA");
    testsupport::type_into(GetDlgItem(h, CHEQUES3::kSetDescription), "Pagos anuales");
  }));
  EXPECT_EQ(rows_of("CONJ_REG", {"CODIGO", "DESCRIP"}),
            (std::vector<Row>{{"MENS", "Pagos mensuales"}, {"ANUA", "Pagos anuales"}}));
  EXPECT_EQ(w.current_set(), "MENS") << "the set chosen before";
  EXPECT_EQ(SendMessageA(sets, CB_GETCOUNT, 0, 0), 2);

  // "Modificar Conjunto" on the set chosen: its code shown read-only, its description rewritten,
  // the set still chosen under its new description.
  EXPECT_TRUE(through("Conjunto ", [&] { w.MOD_CONJUNTO(); }, [&](HWND h) {
    EXPECT_EQ(item_text(h, CHEQUES3::kSetCode), "MENS");
    EXPECT_NE(GetWindowLongA(GetDlgItem(h, CHEQUES3::kSetCode), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(item_text(h, CHEQUES3::kSetDescription), "Pagos mensuales");
    testsupport::type_into(GetDlgItem(h, CHEQUES3::kSetDescription), "Pagos del mes");
  }));
  EXPECT_EQ(rows_of("CONJ_REG", {"CODIGO", "DESCRIP"}),
            (std::vector<Row>{{"MENS", "Pagos del mes"}, {"ANUA", "Pagos anuales"}}));
  EXPECT_EQ(w.current_set(), "MENS");
  EXPECT_EQ(ui::window_text(sets), "Pagos del mes");
  EXPECT_EQ(shown(), (std::vector<Row>{{"Servicios Eléctricos del Valle", "R00001"}}));

  w.DEL_CONJUNTO();
  EXPECT_EQ(last_message(), "Pendiente...");
  EXPECT_EQ(rows_of("CONJ_REG", {"CODIGO"}).size(), 2u);
  EXPECT_EQ(rows_of("XENC_CHE", {"CHEQUE"}).size(), 1u);

  // The template issued, and kept.
  list_->ADD_MARK(1);
  through("Imprimir", [&] { list_->IMPRIMIR(); }, [](HWND) {});
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_CHEQ", {"CHEQUE", "MONTO"}), 1), (std::vector<Row>{{"000004", "95000"}}));
  EXPECT_EQ(shown(), (std::vector<Row>{{"Servicios Eléctricos del Valle", "R00001"}}));

  // Moved to the new set: without a set chosen it is refused, then it moves.
  list_->rows().go_to(1);
  EXPECT_FALSE(through("Cambio de Conjunto", [&] { w.MOV_CONJUNTO(); }, [&](HWND h) {
    EXPECT_EQ(item_text(h, 501), "R00001");
    EXPECT_EQ(item_text(h, 502), "Servicios Eléctricos del Valle");
    SendDlgItemMessageA(h, CHEQUES3::kSets, CB_SETCURSEL, WPARAM(-1), 0);
  }));
  EXPECT_EQ(last_message(), cheques::kMoveWithoutSet);
  list_->rows().go_to(1);
  EXPECT_TRUE(through("Cambio de Conjunto", [&] { w.MOV_CONJUNTO(); }, [&](HWND h) {
    SendDlgItemMessageA(h, CHEQUES3::kSets, CB_SELECTSTRING, WPARAM(-1), LPARAM("Pagos anuales"));
  }));
  EXPECT_EQ(rows_of("XENC_CHE", {"CONJUNTO"}), (std::vector<Row>{{"ANUA"}}));
  EXPECT_TRUE(shown().empty()) << "gone from the set shown";
  SendMessageA(sets, CB_SELECTSTRING, WPARAM(-1), LPARAM("Pagos anuales"));
  SendMessageA(list_->hwnd, WM_COMMAND, MAKEWPARAM(CHEQUES3::kSets, CBN_SELCHANGE), LPARAM(sets));
  drain();
  EXPECT_EQ(shown().size(), 1u);
}

}  // namespace
