// The windows over issued cheques on the demo company, driven by messages: the history list and
// its tree scopes, the void list and the void window with its notice to the list, the deliveries
// list, and a picture of the history window.
#include "app/cheques/cheque_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cheques/cheque_renumber.h"
#include "app/cheques/reclassification.h"
#include "app/masters/bank_nodes.h"
#include "app/masters/master_tree.h"
#include "core/data/date_time.h"
#include "core/data/locks.h"
#include "core/ui/grid/row_text.h"
#include "core/ui/handles.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/app/cheques/cheque_rows.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/win_test.h"
#include "tests/support/modal_script.h"
#include "tests/support/tree_click.h"

namespace {

using cheque_test::Row;
using cheque_test::rows_of;
using cheques::CheqHist;

class ChequeHistoryTest : public uitest::FrameTest {
 public:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    std::vector<std::string> tables = cheque_test::cheque_tables();
    tables.insert(tables.end(), {"DET_CHE2", "DET_LIB2", "DET_AS2", "TMP_AS1", "PREDET_P", "E_CA_LIB",
                                 "D_CA_LIB", "PENC_LI", "PDET_LI", "PDET_LI2"});
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
  }
  void TearDown() override {
    ui::close_kept_windows();
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }

  // The grid's rows as shown, the texts of their cells trimmed.
  static std::vector<Row> shown(ui::KX_BROWSE& grid) {
    std::vector<Row> rows;
    HWND list = grid.hWnd();
    const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char buf[4096] = {};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
      const auto row = ui::grid::parse_row_text(buf);
      if (row.recno == 0) continue;
      Row cells;
      for (const auto& c : row.cells) cells.push_back(xb::alltrim(c.text));
      rows.push_back(cells);
    }
    return rows;
  }
  static std::vector<std::string> column(ui::KX_BROWSE& grid, std::size_t col) {
    std::vector<std::string> out;
    for (const Row& r : shown(grid)) out.push_back(col < r.size() ? r[col] : "");
    return out;
  }
  // A click on the node's text, where the tree painted it on the screen.
  static void click(ui::TREEVIEW& tree, const ui::TreeNode& node) {
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(testsupport::click_node_text(tree, node)) << node->TreeItem().GetText();
    drain();
    pump();
  }
  // The node of a bank, or of one of its accounts.
  static ui::TreeNode node(ui::TREEVIEW& tree, const std::string& bank, const std::string& account = "") {
    for (const ui::TreeNode& b : tree.GetRoot()->Children()) {
      if (masters::code_of(b) != bank) continue;
      if (account.empty()) return b;
      for (const ui::TreeNode& a : b->Children()) {
        if (masters::code_of(a) == account) return a;
      }
    }
    return nullptr;
  }
  static void press(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    pump();
  }
  static std::string text(HWND dialog, int id) { return ui::window_text(GetDlgItem(dialog, id)); }
  // The MDI child whose caption starts so.
  HWND child_titled(const std::string& start) {
    return testsupport::find_child_window(frame_.hwnd,
                                          [&](HWND h) { return ui::window_text(h).rfind(start, 0) == 0; });
  }
  CheqHist* open(int mode) {
    CheqHist* w = cheques::open_CHEQHIST(frame_.hwnd, "DEMO", mode);
    pump();
    return w;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

// The history lists nothing until an account is clicked; the account scopes it and shows its
// balance, a bank empties it again; with "Incluir" a supplier narrows it.
TEST_F(ChequeHistoryTest, TreesScopeTheHistory) {
  CheqHist* w = open(CheqHist::kHistory);
  ASSERT_NE(w, nullptr) << testing::PrintToString(boxes_.size());
  EXPECT_EQ(w->Text(), "Cheques Históricos");
  EXPECT_EQ(text(w->hwnd, CheqHist::kOpen), "Ver Info. del Cheque");
  EXPECT_TRUE(shown(w->grid()).empty());
  EXPECT_FALSE(IsWindowEnabled(w->grid().hWnd()));

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> cheques;
    std::string balance;
    bool enabled;
  };
  const Case cases[] = {
      {"the colones account", [&] { click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001")); },
       {"000001", "000002", "000003"}, "1,942,000.00", true},
      {"its bank", [&] { click(w->bank_tree(), node(w->bank_tree(), "BNCR")); }, {}, "", false},
      {"the dollar account", [&] { click(w->bank_tree(), node(w->bank_tree(), "BCR", "CD-300-045")); },
       {"000001"}, "13,800.00", true},
      {"with suppliers, none chosen", [&] {
         click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
         SendMessageA(GetDlgItem(w->hwnd, CheqHist::kWithSupplier), BM_CLICK, 0, 0);
         pump();
       }, {}, "1,942,000.00", true},
      {"supplier P001", [&] {
         for (const ui::TreeNode& s : w->supplier_tree().GetRoot()->Children())
           if (s->TreeItem().GetText().find("P001") != std::string::npos) click(w->supplier_tree(), s);
       }, {"000001", "000003"}, "1,942,000.00", true},
      {"back to none", [&] {
         SendMessageA(GetDlgItem(w->hwnd, CheqHist::kNoSupplier), BM_CLICK, 0, 0);
         pump();
       }, {"000001", "000002", "000003"}, "1,942,000.00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_TRUE(pump_until([&] { return column(w->grid(), 0) == c.cheques; }));
    EXPECT_EQ(column(w->grid(), 0), c.cheques);
    EXPECT_EQ(text(w->hwnd, CheqHist::kBalance), c.balance);
    EXPECT_EQ(bool(IsWindowEnabled(w->grid().hWnd())), c.enabled);
  }
  // The supplier tree lists each supplier as name, three blanks and code.
  SendMessageA(GetDlgItem(w->hwnd, CheqHist::kWithSupplier), BM_CLICK, 0, 0);
  pump();
  ASSERT_FALSE(w->supplier_tree().GetRoot()->Children().empty());
  EXPECT_EQ(w->supplier_tree().GetRoot()->Children().front()->TreeItem().GetText().find("   P"),
            w->supplier_tree().GetRoot()->Children().front()->TreeItem().GetText().rfind("   "));
  // The entries of the "Editar" menu the window offers, and those it leaves to others.
  for (const char* offered : {"ENTREGA_CHEQ", "DEL_ENTREGA", "PRINT_CHQ", "PRINT_COMP", "RECOD_CHEQ", "EXPORTA",
                               "EXPORTA2", "SHOW_FLUJO", "RECLA_CONTRAPARTIDAS", "VER_CAMBIOS_CONTRAPARTIDAS"})
    EXPECT_TRUE(bool(w->METHOD(offered))) << offered;
  EXPECT_EQ(w->nMenuContext, 2447);
}

// The void list shows only cheques that are not void; the void window shows the cheque, voids
// it and tells the list, which drops it; after message 9024 the list is not told.
TEST_F(ChequeHistoryTest, VoidWindowVoidsAndTellsTheList) {
  CheqHist* w = open(CheqHist::kVoiding);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Text(), "Anulación de Cheques Históricos");
  EXPECT_EQ(text(w->hwnd, CheqHist::kOpen), "Anular Cheque");
  click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
  ASSERT_TRUE(pump_until([&] { return column(w->grid(), 0) == std::vector<std::string>{"000001", "000002", "000003"}; }));

  struct Case {
    const char* name;
    bool quiet;  // 9024 sent to the void window
    std::vector<std::string> after_close;
  };
  const Case cases[] = {
      {"told", false, {"000002", "000003"}},
      {"told nothing", true, {"000003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(w->hwnd, CheqHist::kOpen);
    const std::string cheque = column(w->grid(), 0).front();
    const HWND v = child_titled("Módulo de Anulación de Cheques. (#Cheque : " + cheque + ")");
    ASSERT_NE(v, nullptr) << testing::PrintToString(boxes_.size());
    EXPECT_FALSE(IsWindowEnabled(w->hwnd));
    EXPECT_EQ(text(v, cheques::CHEQUES4::kBankCode), "BNCR");
    EXPECT_EQ(text(v, cheques::CHEQUES4::kAccountName), "Cuenta corriente colones");
    if (c.quiet) SendMessageA(v, cheques::kMsgNoNotify, 0, 0);
    const auto shown_before = column(w->grid(), 0);
    press(v, cheques::CHEQUES4::kVoid);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(v); }));
    EXPECT_TRUE(IsWindowEnabled(w->hwnd));
    if (c.quiet) {
      // Nothing told it: the list still shows what it showed until it refreshes.
      pump();
      EXPECT_EQ(column(w->grid(), 0), shown_before);
      SendMessageA(w->hwnd, cheques::kMsgHistoryRefresh, 0, 0);
    }
    EXPECT_TRUE(pump_until([&] { return column(w->grid(), 0) == c.after_close; }));
    EXPECT_EQ(column(w->grid(), 0), c.after_close);
  }
  for (const Row& r : rows_of("ENC_CHEQ", {"CUENTA", "CHEQUE", "NULO"})) {
    if (r[0] != "CC-200-001") continue;
    EXPECT_EQ(r[2], r[1] == "000003" ? "" : "N") << r[1];
  }
}

// The void window reads its font size from CHEQUES.INI and writes it back when it closes.
TEST_F(ChequeHistoryTest, VoidWindowCarriesTheIniFont) {
  WritePrivateProfileStringA(cheques::kChequesIniSection, "FONT", "12", cheques::kChequesIni);
  CheqHist* w = open(CheqHist::kVoiding);
  ASSERT_NE(w, nullptr);
  auto* v = ui::open_kept_window<cheques::CHEQUES4>(cheques::kVoidDialog, {}, w->hwnd, "DEMO",
                                                    cheques::ChequeKey{"BNCR", "CC-200-001", "000002"},
                                                    xb::make_date(2026, 12, 21));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->font_size(), 12);
  const HWND vh = v->hwnd;
  WritePrivateProfileStringA(cheques::kChequesIniSection, "FONT", nullptr, cheques::kChequesIni);
  press(vh, cheques::CHEQUES4::kLeave);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(vh); }));
  char size[16] = {};
  GetPrivateProfileStringA(cheques::kChequesIniSection, "FONT", "", size, sizeof size, cheques::kChequesIni);
  EXPECT_EQ(std::string(size), "12");
  WritePrivateProfileStringA(cheques::kChequesIniSection, nullptr, nullptr, cheques::kChequesIni);
  // Leaving voided nothing.
  for (const Row& r : rows_of("ENC_CHEQ", {"CHEQUE", "NULO"})) EXPECT_EQ(r[1], "") << r[0];
}

// "Global" lists every undelivered cheque that is not void; a delivery drops the cheque from
// the list and stamps it; an account narrows the list.
TEST_F(ChequeHistoryTest, DeliveriesLeaveTheList) {
  cheques::CHEQENTR* w = cheques::open_CHEQENTR(frame_.hwnd, "DEMO");
  ASSERT_NE(w, nullptr);
  pump();
  EXPECT_EQ(w->Text(), "Cheques Pendientes x Entregar");
  // By payee.
  EXPECT_EQ(column(w->grid(), 3), (std::vector<std::string>{"000003", "000002", "000001"}));
  ASSERT_TRUE(w->deliver_current("Ana Solís"));
  EXPECT_TRUE(pump_until([&] { return column(w->grid(), 3) == std::vector<std::string>{"000002", "000001"}; }));
  bool stamped = false;
  for (const Row& r : rows_of("ENC_CHEQ", {"CUENTA", "CHEQUE", "ENTREGADO", "NOM_ENT"}))
    if (r[0] == "CC-200-001" && r[1] == "000003") stamped = r[2] == "1" && r[3] == "Ana Solís";
  EXPECT_TRUE(stamped);
  press(w->hwnd, cheques::CHEQENTR::kByAccount);
  EXPECT_TRUE(column(w->grid(), 3).empty());
  click(w->bank_tree(), node(w->bank_tree(), "BCR", "CD-300-045"));
  EXPECT_TRUE(pump_until([&] { return column(w->grid(), 3) == std::vector<std::string>{"000001"}; }));
  click(w->bank_tree(), node(w->bank_tree(), "BNCR"));
  EXPECT_TRUE(pump_until([&] { return column(w->grid(), 3) == std::vector<std::string>{"000002", "000001"}; }));
}

// "Flujo de Caja" of the history: the cheque's flow rows with their descriptions; a row added,
// changed and deleted.
TEST_F(ChequeHistoryTest, FlowWindowEditsTheChequesFlows) {
  CheqHist* w = open(CheqHist::kHistory);
  ASSERT_NE(w, nullptr);
  click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
  ASSERT_TRUE(pump_until([&] { return !column(w->grid(), 0).empty(); }));
  cheques::CHEQUES5* f = w->SHOW_FLUJO();
  ASSERT_NE(f, nullptr);
  pump();
  const HWND fh = f->hwnd;
  EXPECT_EQ(f->Text(), "Flujos de Caja");
  EXPECT_FALSE(IsWindowEnabled(w->hwnd));
  const auto rows = [&] { return shown(f->grid()); };
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0][0], "OPE2");
  EXPECT_FALSE(rows()[0][1].empty());
  EXPECT_EQ(rows()[0][2], "350,000.00");
  f->save_flow(true, "OPE3", "1,250.50", "0");
  EXPECT_TRUE(pump_until([&] { return rows().size() == 2; }));
  f->save_flow(false, "", "2,000", "");
  const auto stored = rows_of("DET_CHE3", {"CUENTA", "CHEQUE", "DEBITO"});
  EXPECT_EQ(stored.size(), 5u);
  EXPECT_NE(std::find(stored.begin(), stored.end(), Row{"CC-200-001", "000001", "2000"}), stored.end());
  f->DEL_ITEM();
  EXPECT_TRUE(pump_until([&] { return rows().size() == 1; }));
  EXPECT_EQ(boxes_.back().text, "Desea borrar el ítem?");
  press(fh, IDCANCEL);
  EXPECT_TRUE(pump_until([&] { return !IsWindow(fh); }));
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
}

// "Reclasificar Contrapartidas" and "Cambios Históricos de Contrapartidas" open their windows on
// the cheque the grid stands on and keep the history disabled until they close; a void cheque
// is refused before any window opens.
TEST_F(ChequeHistoryTest, ReclassificationEntriesOpenTheirWindows) {
  CheqHist* w = open(CheqHist::kHistory);
  ASSERT_NE(w, nullptr);
  click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
  ASSERT_TRUE(pump_until([&] { return column(w->grid(), 0).size() == 3; }));
  ASSERT_TRUE(w->current());
  ASSERT_EQ(w->current()->cheque, "000001");

  struct Case {
    const char* method;
    std::string title;
    std::function<void(HWND)> shows;  // what the window shows of the cheque
  };
  const Case cases[] = {
      {"RECLA_CONTRAPARTIDAS", "Reclasificación de Contrapartidas",
       [](HWND r) {
         EXPECT_EQ(xb::alltrim(text(r, cheques::RECL_BAN::kNumber)), "000001");
         EXPECT_EQ(xb::alltrim(text(r, cheques::RECL_BAN::kNumberLabel)), "#Chk:");
         EXPECT_EQ(xb::alltrim(text(r, cheques::RECL_BAN::kBankName)), "Banco Nacional de Costa Rica");
       }},
      {"VER_CAMBIOS_CONTRAPARTIDAS", "Histórico de Reclasificación de Contrapartidas",
       [](HWND r) { EXPECT_TRUE(IsWindow(GetDlgItem(r, cheques::RECL_BA2::kChanges))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const auto entry = w->METHOD(c.method);
    ASSERT_TRUE(bool(entry));
    entry();
    pump();
    const HWND r = child_titled(c.title);
    ASSERT_NE(r, nullptr) << testing::PrintToString(boxes_.size());
    EXPECT_FALSE(IsWindowEnabled(w->hwnd)) << "the history waits";
    c.shows(r);
    press(r, IDCANCEL);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(r); }));
    EXPECT_TRUE(IsWindowEnabled(w->hwnd));
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  EXPECT_TRUE(testsupport::table_rows("E_CA_LIB", {"MOVIMIENTO"}).empty()) << "leaving changed nothing";

  // The void cheque: said, and no window.
  {
    cheques::ChequeVoid voider;
    ASSERT_TRUE(voider.ANULAR({"BNCR", "CC-200-001", "000001"}, XDATE()));
  }
  SendMessageA(w->hwnd, cheques::kMsgHistoryRefresh, 0, 0);
  pump();
  w->METHOD("RECLA_CONTRAPARTIDAS")();
  pump();
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, cheques::kReclassVoid);
  EXPECT_EQ(boxes_.back().title, "Error");
  EXPECT_EQ(child_titled("Reclasificación de Contrapartidas"), nullptr);
  EXPECT_TRUE(IsWindowEnabled(w->hwnd));
}

// "PayLink CitiBank": the dialog with its defaults, filled and accepted, writes the payment file
// of the current cheque's account and says so; without an account nothing is asked.
TEST_F(ChequeHistoryTest, PaymentFileOfTheCurrentAccount) {
  CheqHist* w = open(CheqHist::kHistory);
  ASSERT_NE(w, nullptr);
  const std::string path = (folder_->path() / "PAYLINK.TXT").string();
  w->METHOD("EXPORTA2")();
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages().back().text, cheques::kNoChequeToExport);
  click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
  ASSERT_TRUE(pump_until([&] { return !column(w->grid(), 0).empty(); }));

  std::vector<std::string> defaults;
  bool accepted = false;
  const testsupport::ModalScript script([&] {
    const HWND d = testsupport::find_shown_window("Exportación de Datos PayLink CitiBank");
    if (!d) return false;
    for (int id : {501, 502, 503, 504}) defaults.push_back(text(d, id));
    SetDlgItemTextA(d, 501, path.c_str());
    SetDlgItemTextA(d, 502, xb::dtoc(xb::make_date(2026, 12, 4)).c_str());
    SetDlgItemTextA(d, 503, xb::dtoc(xb::make_date(2026, 12, 31)).c_str());
    SetDlgItemTextA(d, 504, xb::dtoc(xb::make_date(2011, 3, 5)).c_str());
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
    accepted = true;
    return true;
  });
  w->METHOD("EXPORTA2")();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(defaults, (std::vector<std::string>{"C:\\PAYLINK.TXT", "", "", xb::dtoc(XDATE())}));
  EXPECT_EQ(messages_.messages().back().text, "Archivo exportado:\r" + path);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The cheques of the 5th and the 10th, in date order, with the typed payment date.
  ASSERT_EQ(bytes.size(), 2u * 502u);
  EXPECT_EQ(bytes.substr(16, 6), "261205");
  EXPECT_EQ(bytes.substr(75, 15), xb::padl("12550000", 15));
  EXPECT_EQ(bytes.substr(90, 6), "110305");
  EXPECT_EQ(bytes.substr(502 + 16, 6), "261210");
  EXPECT_EQ(bytes.substr(502 + 40, 8), "00000002");
}

TEST_F(ChequeHistoryTest, PictureOfTheHistory) {
  CheqHist* w = open(CheqHist::kHistory);
  ASSERT_NE(w, nullptr);
  click(w->bank_tree(), node(w->bank_tree(), "BNCR", "CC-200-001"));
  SetWindowPos(frame_.hwnd, HWND_TOP, 0, 0, 1100, 800, 0);
  SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  w->grid().REFRESHALL();
  RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "CHEQHIST.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(w->hwnd, file));
  std::cout << "picture: " << file.string() << "\n";
}

}  // namespace
