// The deposit browse as a window on the demo company, driven by messages: the concept tree and
// the column orders, the info lines of the current row, the menu entries with their refusals,
// the guest data corrected through its dialog, the view with its applications, the receipts of
// the marked rows printed on "PDF", and a picture of the browse.

#include "app/deposits/deposit_browse_window.h"
#include "app/deposits/deposit_void_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_browse.h"
#include "app/deposits/deposit_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/app/deposits/deposit_saving.h"
#include "tests/core/print/print_frame.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/grid_rows.h"
#include "tests/support/modal_script.h"
#include "tests/support/picture_file.h"
#include "tests/support/table_rows.h"
#include "tests/support/tree_click.h"
#include "tests/support/win_test.h"

namespace {

using deposit_test::dec;
using deposits::BROW_DEP;
using testsupport::Row;

// Three deposits: TR-7788 (bank, the 18th, on R-1001), EF-01 (cash, the 18th, on R-1002) and
// AA-0001 (bank, the 19th, applied to nothing); the records 1, 2 and 3.
void save_three(const std::string& ini) {
  deposits::DepositDocument loose = deposit_test::bank_deposit();
  loose.fecha = dec(19);
  loose.num_dep = "AA-0001";
  loose.apellido = "Rojas";
  loose.nombre = "Eva";
  loose.split.clear();
  deposit_test::save_documents(ini, {deposit_test::bank_deposit(), deposit_test::cash_deposit(), loose});
}

// The grid's rows as shown, the texts of their cells trimmed, trailing empty cells left out.
std::vector<Row> shown(HWND list) { return testsupport::grid_rows(list); }
std::vector<Row> shown(ui::KX_BROWSE& grid) { return shown(grid.hWnd()); }

// The "# Depósito" column.
std::vector<std::string> documents(ui::KX_BROWSE& grid) {
  std::vector<std::string> out;
  for (const Row& r : shown(grid)) out.push_back(r.size() > 1 ? r[1] : "");
  return out;
}

std::string text(HWND dialog, int id) { return xb::rtrim(wb::window_text(GetDlgItem(dialog, id))); }

void press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The window of this thread shown with the caption.
HWND shown_titled(const std::string& caption) { return testsupport::find_shown_window(caption); }

class DepositBrowseWindowTest : public uitest::FrameTest {
 protected:
  void SetUp() override {
    uitest::FrameTest::SetUp();
    HWND frame = XAPPHANDLE;
    std::vector<std::string> tables = deposit_test::deposit_tables();
    tables.push_back("TMP_HLI2");  // the view's lines
    folder_ = std::make_unique<testsupport::DemoCompany>(tables);
    deposit_test::open_box_session(*folder_);
    XAPPHANDLE = frame;
    ini_ = deposit_test::station_ini(*folder_, true);
    ASSERT_NO_FATAL_FAILURE(save_three(ini_));
  }
  void TearDown() override {
    BROW_DEP::void_window() = nullptr;
    ui::close_kept_windows();
    drain();
    ui::forget_closed_windows();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    uitest::FrameTest::TearDown();
  }
  BROW_DEP* open() {
    browse_ = deposits::open_BROW_DEP(frame_.hwnd, "DEMO", ini_);
    drain();
    return browse_;
  }
  // A click on the node's text, where the tree painted it; the tree answers a single click once
  // its double-click wait is over.
  void click(const ui::TreeNode& node, const std::string& expected) {
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(testsupport::click_node_text(browse_->tree(), node)) << node->TreeItem().GetText();
    ASSERT_TRUE(pump_until([&] { return browse_->concept_chosen() == expected; })) << expected;
    drain();
  }
  ui::TreeNode concept_node(const std::string& code) {
    for (const ui::TreeNode& n : browse_->tree().GetRoot()->Children()) {
      if (xb::alltrim(n->TreeItem().Getcargo().text_or("")) == code) return n;
    }
    return nullptr;
  }
  void key_down() {
    SendMessageA(browse_->grid().hWnd(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(browse_->grid().hWnd(), WM_KEYUP, VK_DOWN, 0);
    drain();
  }
  std::string last_message() const {
    return messages_.messages().empty() ? "" : messages_.messages().back().text;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  BROW_DEP* browse_ = nullptr;
};

// The root lists every deposit of the company and a concept its own, each sorted by date,
// document or number as the column chosen.
TEST_F(DepositBrowseWindowTest, TreeAndColumnsOrderTheDeposits) {
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(browse_->Text(), "Depósitos de Reservación");
  ASSERT_EQ(browse_->tree().GetRoot()->Children().size(), 2u) << "the company's two concepts";
  struct Case {
    const char* name;
    std::string concepto;  // "" the root
    int order;
    std::vector<std::string> documents;
  };
  const Case cases[] = {
      {"concept DB by date", "DB", 1, {"TR-7788", "AA-0001"}},
      {"concept DB by document", "DB", 2, {"AA-0001", "TR-7788"}},
      {"concept DB by number", "DB", 3, {"TR-7788", "AA-0001"}},
      {"concept DC", "DC", 1, {"EF-01"}},
      {"all by date", "", 1, {"TR-7788", "EF-01", "AA-0001"}},
      {"all by document", "", 2, {"AA-0001", "EF-01", "TR-7788"}},
      {"all by number", "", 3, {"TR-7788", "AA-0001", "EF-01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::TreeNode node = c.concepto.empty() ? browse_->tree().GetRoot() : concept_node(c.concepto);
    if (browse_->concept_chosen() != c.concepto) {
      ASSERT_NO_FATAL_FAILURE(click(node, c.concepto));
    }
    browse_->browse().SETOBORDER(c.order, true);
    drain();
    EXPECT_EQ(documents(browse_->grid()), c.documents);
  }
}

TEST_F(DepositBrowseWindowTest, InfoLinesFollowTheCurrentRow) {
  {
    data::MessageRecorder quiet;
    deposits::DepositVoid voider(ini_);
    ASSERT_TRUE(voider.ANULAR(3, dec(20), "01")) << (quiet.messages().empty() ? "" : quiet.messages().back().text);
  }
  ASSERT_NE(open(), nullptr);
  const HWND w = browse_->hwnd;
  EXPECT_EQ(text(w, BROW_DEP::kGuest), "Nombre :Mora Ana");
  EXPECT_EQ(text(w, BROW_DEP::kState), "Incluido en Reservación  :R-1001");
  key_down();
  EXPECT_EQ(text(w, BROW_DEP::kGuest), "Nombre :Vargas Luis");
  key_down();
  EXPECT_EQ(text(w, BROW_DEP::kGuest), "Nombre :Rojas Eva");
  EXPECT_EQ(text(w, BROW_DEP::kState), "Movimiento Nulo (" + xb::dtoc(dec(20)) + ")");
  const std::vector<Row> rows = shown(browse_->grid());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2][9], xb::dtoc(dec(20))) << "the void date in its column";
  EXPECT_EQ(rows[2][11], "SUP");
}

// Without a row the view and the void are refused with their messages; "Modificar Datos" does
// nothing.
TEST_F(DepositBrowseWindowTest, MenuEntriesNeedADeposit) {
  testsupport::add_row("CON_HLIB", {{"NEGOCIO", xb::Value("DEMO")}, {"CONCEPTO", xb::Value("DX")},
                                    {"DESCRIP", xb::Value("Sin depósitos")}, {"TIPO_MOV", xb::Value(1)}});
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(browse_->nMenuContext, deposits::kBrowseMenuContext);
  ASSERT_NO_FATAL_FAILURE(click(concept_node("DX"), "DX"));
  EXPECT_TRUE(documents(browse_->grid()).empty());
  EXPECT_EQ(browse_->current(), 0u);
  struct Case {
    const char* method;
    std::string message;
  };
  const Case cases[] = {{"MOSTRAR", deposits::kNoDepositToView},
                        {"ANULAR", deposits::kNoDepositToVoid},
                        {"MOD_FECHAS", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const std::size_t before = messages_.messages().size();
    const ui::MenuAction action = browse_->METHOD(c.method);
    ASSERT_TRUE(action);
    action();
    drain();
    if (c.message.empty()) {
      EXPECT_EQ(messages_.messages().size(), before);
    } else {
      ASSERT_EQ(messages_.messages().size(), before + 1);
      EXPECT_EQ(last_message(), c.message);
    }
  }
  EXPECT_EQ(ui::kept_window_count(), 1u) << "no window opened";
}

// "Anular depósito" runs the browse's checks in order and opens the void window only past them.
TEST_F(DepositBrowseWindowTest, VoidRequestChecksBeforeTheVoidWindow) {
  // A fourth deposit on R-1003, whose guest is in house in room 103; EF-01 voided.
  deposits::DepositDocument d = deposit_test::bank_deposit();
  d.num_dep = "IN-HOUSE";
  d.monto = 102000;
  d.lines[0].credito = 102000;
  d.split = {{"R-1003", "DBL", "0001", "Quesada Sofía", 200, 3}};
  ASSERT_NO_FATAL_FAILURE(deposit_test::save_documents(ini_, {d}));
  {
    data::MessageRecorder quiet;
    deposits::DepositVoid voider(ini_);
    ASSERT_TRUE(voider.ANULAR(2, dec(20), "01"));
  }
  std::vector<std::uint32_t> opened;
  BROW_DEP::void_window() = [&](BROW_DEP&, std::uint32_t record) { opened.push_back(record); };
  ASSERT_NE(open(), nullptr);
  browse_->browse().SETOBORDER(3, true);  // by number: TR-7788, AA-0001, IN-HOUSE, EF-01
  drain();
  ASSERT_EQ(documents(browse_->grid()), (std::vector<std::string>{"TR-7788", "AA-0001", "IN-HOUSE", "EF-01"}));
  struct Case {
    const char* name;
    int downs;  // rows below the first
    std::string message;
    std::uint32_t opened;  // 0 none
  };
  const Case cases[] = {
      {"a deposit that may be voided", 0, "", 1},
      {"a guest in house", 2, std::string(deposits::kGuestInHouse) + "103", 0},
      {"a void deposit", 3, deposits::kDepositAlreadyVoid, 0},
  };
  int at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (; at < c.downs; ++at) key_down();
    opened.clear();
    const std::size_t before = messages_.messages().size();
    browse_->METHOD("ANULAR")();
    drain();
    if (c.message.empty()) {
      EXPECT_EQ(messages_.messages().size(), before) << last_message();
    } else {
      EXPECT_EQ(last_message(), c.message);
    }
    EXPECT_EQ(opened, c.opened ? std::vector<std::uint32_t>{c.opened} : std::vector<std::uint32_t>{});
  }
}

// Past its own checks the request needs the open box, then this station's right to take
// deposits at it.
TEST_F(DepositBrowseWindowTest, VoidRequestNeedsTheOpenBoxAndTheStationRight) {
  std::vector<std::uint32_t> opened;
  BROW_DEP::void_window() = [&](BROW_DEP&, std::uint32_t record) { opened.push_back(record); };
  struct Case {
    const char* name;
    bool open_box;
    const char* right;  // the station's entry, none when null
    std::string message;
  };
  const Case cases[] = {
      {"no open box", false, "1", deposits::kNoOpenBox},
      {"no entry for the station", true, nullptr, deposits::kStationNotAuthorised},
      {"an entry other than 1", true, "0", deposits::kStationNotAuthorised},
      {"the station's right", true, "1", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A settings file of its own per case: the system keeps what it read of a file.
    const std::string ini = folder_->str() + "ESTACION" + std::to_string(++n) + ".INI";
    {
      std::ofstream out(ini);
      out << "[AUT_HCAJA]\r\n";
      if (c.right) out << "DEMO01=" << c.right << "\r\n";
    }
    XH_CAJAS.open = c.open_box ? 1 : 0;
    opened.clear();
    BROW_DEP* browse = deposits::open_BROW_DEP(frame_.hwnd, "DEMO", ini);
    ASSERT_NE(browse, nullptr);
    drain();
    const std::size_t before = messages_.messages().size();
    browse->METHOD("ANULAR")();
    if (c.message.empty()) {
      EXPECT_EQ(messages_.messages().size(), before) << last_message();
      EXPECT_EQ(opened, std::vector<std::uint32_t>{1});
    } else {
      EXPECT_EQ(last_message(), c.message);
      EXPECT_TRUE(opened.empty());
    }
    ui::close_kept_windows();
    drain();
    ui::forget_closed_windows();
  }
}

// "Modificar Datos" fills "BROW_DE2" with the deposit's guest data and writes back what was
// typed, the name made again; the info line shows it.
TEST_F(DepositBrowseWindowTest, GuestDataCorrectedThroughItsDialog) {
  ASSERT_NE(open(), nullptr);
  std::vector<std::string> filled;
  bool done = false;
  {
    testsupport::ModalScript script([&] {
      const HWND dlg = shown_titled("Modificar Datos del Depósito");
      if (!dlg) return false;
      for (int id = 501; id <= 505; ++id) filled.push_back(text(dlg, id));
      SetDlgItemTextA(dlg, BROW_DEP::kSurname, "Mora Solís");
      SetDlgItemTextA(dlg, BROW_DEP::kName, "Ana Lucía");
      SetDlgItemTextA(dlg, BROW_DEP::kDeparture, xb::dtoc(dec(26)).c_str());
      press(dlg, IDOK);
      done = true;
      return true;
    });
    browse_->METHOD("MOD_FECHAS")();
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(filled, (std::vector<std::string>{"Mora", "Ana", xb::dtoc(dec(22)), xb::dtoc(dec(25)),
                                              "Prepago reserva R-1001"}));
  EXPECT_EQ(testsupport::table_rows("ENC_HLIB", {"TXT_APELL1", "TXT_NOMBRE", "NOMBRE", "SALIDA"})[0],
            (Row{"Mora Solís", "Ana Lucía", "Mora Solís Ana Lucía", "20261226"}));
  EXPECT_EQ(text(browse_->hwnd, BROW_DEP::kGuest), "Nombre :Mora Solís Ana Lucía");
}

// "Ver depósito" shows the deposit read-only over the disabled browse; its applications open in
// the reservation currency; each window gives its opener back when it closes.
TEST_F(DepositBrowseWindowTest, ViewShowsTheDepositAndItsApplications) {
  ASSERT_NE(open(), nullptr);
  browse_->METHOD("MOSTRAR")();
  drain();
  const HWND view = shown_titled("Consulta de Depósito de Reservación");
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(IsWindowEnabled(browse_->hwnd)) << "the browse waits for the view";
  const std::pair<int, std::string> fields[] = {
      {deposits::VER_DEP::kConcept, "DB : Depósito de reservación en banco"},
      {deposits::VER_DEP::kDate, xb::dtoc(dec(18))},
      {deposits::VER_DEP::kNumber, "TR-7788"},
      {deposits::VER_DEP::kName, "Mora Ana"},
      {deposits::VER_DEP::kAmount, "153,000.00"},
      {deposits::VER_DEP::kReservationRate, "510.00"},
      {deposits::VER_DEP::kAccountingRate, "1.00"},
      {deposits::VER_DEP::kArrival, xb::dtoc(dec(22))},
      {deposits::VER_DEP::kDeparture, xb::dtoc(dec(25))},
      {deposits::VER_DEP::kComment, "Prepago reserva R-1001"},
      {deposits::VER_DEP::kState, "Incluido en Reservaciones"},
      {deposits::VER_DEP::kBalance, "0.00"},
  };
  for (const auto& [id, expected] : fields) {
    SCOPED_TRACE(id);
    EXPECT_EQ(xb::alltrim(text(view, id)), expected);
  }
  // Enter walks the fields in their order, the last one to OK; the view stays open.
  using V = deposits::VER_DEP;
  const int chain[] = {V::kConcept, V::kDate,    V::kNumber,         V::kName,           V::kAmount, V::kArrival,
                       V::kDeparture, V::kComment, V::kAccountingRate, V::kReservationRate, IDOK};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    SCOPED_TRACE(chain[i]);
    SetFocus(GetDlgItem(view, chain[i]));
    SendMessageA(view, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(view, chain[i + 1]));
  }
  EXPECT_TRUE(IsWindow(view));

  press(view, deposits::VER_DEP::kSplit);
  drain();
  const HWND split = shown_titled("Distribución del Depósito");
  ASSERT_NE(split, nullptr);
  EXPECT_FALSE(IsWindowEnabled(view));
  EXPECT_EQ(text(split, deposits::VER_DEP2::kAmount), "300.00") << "153 000 at 510";
  EXPECT_EQ(text(split, deposits::VER_DEP2::kBalance), "0.00");
  EXPECT_EQ(text(split, deposits::VER_DEP2::kSymbol1), "$");
  EXPECT_EQ(shown(GetDlgItem(split, deposits::VER_DEP2::kGrid)), (std::vector<Row>{{"R-1001", "Mora Ana", "300.00"}}));
  press(split, IDOK);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(split); }));
  EXPECT_TRUE(IsWindowEnabled(view));

  // 201: the deposit's lines in the line editor, over a copy the view keeps to itself.
  press(view, deposits::VER_DEP::kLines);
  drain();
  const HWND lines = shown_titled("Contabilidad del Depósito");
  ASSERT_NE(lines, nullptr);
  EXPECT_FALSE(IsWindowEnabled(view));
  press(lines, IDCANCEL);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(lines); }));
  EXPECT_TRUE(IsWindowEnabled(view));
  press(view, IDOK);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(view); }));
  EXPECT_TRUE(IsWindowEnabled(browse_->hwnd)) << "the browse is given back";
}

// Past its checks "Anular depósito" opens the void window over the browse.
TEST_F(DepositBrowseWindowTest, VoidEntryOpensTheVoidWindow) {
  ASSERT_NE(open(), nullptr);
  browse_->browse().SETOBORDER(3, true);  // by number: TR-7788 first, a deposit that may be voided
  drain();
  browse_->METHOD("ANULAR")();
  drain();
  const HWND w = shown_titled("Anulación de Depósito");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(xb::alltrim(text(w, deposits::ANUL_DEP::kNumber)), "TR-7788");
  EXPECT_FALSE(IsWindowEnabled(browse_->hwnd)) << "the browse waits for the void window";
  press(w, IDCANCEL);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(w); }));
  EXPECT_TRUE(IsWindowEnabled(browse_->hwnd));
}

TEST_F(DepositBrowseWindowTest, ViewOfAVoidDepositSaysSo) {
  {
    data::MessageRecorder quiet;
    deposits::DepositVoid voider(ini_);
    ASSERT_TRUE(voider.ANULAR(3, dec(20), "01"));
  }
  ASSERT_NE(deposits::open_VER_DEP(frame_.hwnd, "DEMO", 3), nullptr);
  drain();
  const HWND view = shown_titled("Consulta de Depósito de Reservación");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(text(view, deposits::VER_DEP::kState), "Documento Anulado (" + xb::dtoc(dec(20)) + ")");
  EXPECT_EQ(xb::alltrim(text(view, deposits::VER_DEP::kBalance)), "153,000.00") << "nothing applied";
}

// The browse on the demo deposits, written as a picture to look at after a run.
TEST_F(DepositBrowseWindowTest, PictureOfTheBrowse) {
  SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1200, 760, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NE(open(), nullptr);
  browse_->browse().ADD_MARK(2);
  key_down();
  SetWindowPos(browse_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  RedrawWindow(browse_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  drain();
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "BROW_DEP.bmp";
  ASSERT_TRUE(testsupport::write_window_picture(browse_->hwnd, file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  std::cout << "picture: " << file.string() << "\n";
}

// The receipts of the marked deposits, each after its printer dialog, in the order marked.
class DepositBrowseWindowPrintTest : public deposit_test::DepositPrintTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DepositPrintTest::SetUp());
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(save_three(ini_));
  }
  void TearDown() override {
    ui::close_kept_windows();
    ui::forget_closed_windows();
    DepositPrintTest::TearDown();
  }
};

TEST_F(DepositBrowseWindowPrintTest, MarkedReceiptsPrintInMarkingOrder) {
  BROW_DEP* browse = deposits::open_BROW_DEP(frame_.hwnd, "DEMO", ini_);
  ASSERT_NE(browse, nullptr);
  browse->browse().ADD_MARK(2);
  browse->browse().ADD_MARK(1);
  const auto to_pdf = [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  };
  printtest::DialogHand first("Impresoras", to_pdf);
  printtest::DialogHand second("Impresoras", to_pdf);
  auto before = testsupport::printed_files();
  printtest::press(browse->hwnd, BROW_DEP::kPrint);
  EXPECT_TRUE(first.acted && second.acted);
  std::vector<std::string> texts;
  for (int i = 0; i < 2; ++i) {
    const auto pdf = testsupport::wait_for_printed(before);
    ASSERT_FALSE(pdf.empty()) << i;
    before.insert(pdf);
    texts.push_back(testsupport::pdf_text(pdf));
  }
  printtest::expect_in_order(texts[0], {"RECIBO:", "00500001", "Vargas Luis"});
  printtest::expect_in_order(texts[1], {"RECIBO:", "00000001", "Mora Ana"});
}

}  // namespace
