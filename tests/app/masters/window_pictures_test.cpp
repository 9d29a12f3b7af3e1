// Pictures of the tree windows on fixture rows, written beside the test program (pictures/) to
// be looked at after a run.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/masters/bank_tree.h"
#include "app/masters/rate_window.h"
#include "app/masters/template_editor.h"
#include "platform/xbase/dates.h"
#include "tests/app/masters/window_fixture.h"
#include "tests/support/picture_file.h"

namespace {

using masters_test::add;
using masters_test::kCompany;

// The rows added here fill the bank and exchange-rate trees; a test adds what else its window
// needs, opens it and hands it to picture(). Only the writing of the file is checked, not how the
// window looks.
class WindowPicturesTest : public masters_test::MastersWindowTest {
 protected:
  void SetUp() override {
    MastersWindowTest::SetUp();
    // The whole window on the screen: what lies off it is not captured.
    SetWindowPos(frame_.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "BNCR"}, {"NOMBRE", "Banco Nacional"}});
    add("ENTIDA", {{"NEGOCIO", kCompany}, {"CODIGO", "BCR"}, {"NOMBRE", "Banco de Costa Rica"}});
    // BNCR gets two accounts and BCR one, so the tree shows branches of different length.
    add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "BNCR"}, {"CUENTA", "100-01"}, {"DESCRIP", "Corriente colones"}});
    add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "BNCR"}, {"CUENTA", "100-02"}, {"DESCRIP", "Corriente dólares"}});
    add("CUEN_LIB", {{"NEGOCIO", kCompany}, {"BANCO", "BCR"}, {"CUENTA", "200-01"}, {"DESCRIP", "Ahorros"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "01"}, {"DESCRIP", "COLONES"}, {"SIMBOLO", "¢"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "02"}, {"DESCRIP", "DOLARES"}, {"SIMBOLO", "$"}});
    add("MONEDAS", {{"NEGOCIO", kCompany}, {"CODIGO", "03"}, {"DESCRIP", "EUROS"}, {"SIMBOLO", "E"}});
    // Currency 01 is paired with 02 and with 03, but only the pair 01 and 02 gets rates below.
    add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "02"}, {"DESCRIP", "DOLARES   ($)"}});
    add("DET_MON", {{"NEGOCIO", kCompany}, {"MONEDA_1", "01"}, {"MONEDA_2", "03"}, {"DESCRIP", "EUROS   (E)"}});
    // CAMBIO rises by one a day, from 506.5 on the first to 509.5 on the fourth, while CAMBIO2
    // stays at 507.25.
    for (int day = 1; day <= 4; ++day)
      testsupport::add_row("T_CAMBIO", {{"NEGOCIO", xb::Value(kCompany)}, {"MONEDA1", xb::Value("01")},
                                        {"MONEDA2", xb::Value("02")}, {"FECHA", xb::Value(xb::make_date(2026, 5, day))},
                                        {"CAMBIO", xb::Value(505.5 + day)}, {"CAMBIO2", xb::Value(507.25)},
                                        {"USUARIO", xb::Value("SUP")}});
  }
  static void picture(HWND window, const char* name) {
    // The window is raised without moving or resizing it, so that no other window of the program
    // covers it in the capture.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // RDW_UPDATENOW paints the window and its children before the call returns, instead of leaving
    // the paint for later.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drain();
    pump();  // the controls that paint from posted messages
    drain();
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    // An existing folder is not an error, so each picture can ask for it.
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (std::string(name) + ".bmp");
    // A failed ASSERT here leaves only this helper; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(testsupport::write_window_picture(window, file));
    // A bitmap of a real window is far larger than 1000 bytes, so this catches a file with headers
    // and hardly any pixels.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    std::cout << "picture: " << file.string() << "\n";
  }
};

TEST_F(WindowPicturesTest, BanksAndAccounts) {
  masters::MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  picture(w->hwnd, "MANT_BAN");
}

TEST_F(WindowPicturesTest, AnAccountOverItsTree) {
  masters::MANT_BAN* w = opened(masters::open_MANT_BAN(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // The path goes from the root to its last bank and then to that bank's first account; both must
  // exist, which the rows from SetUp provide.
  w->modify(w->tree().GetRoot()->Children().back()->GetFirstChild());
  HWND account = w->account_window();
  ASSERT_NE(account, nullptr);
  picture(account, "E_CUENTA");
  // The account window was not passed to opened(), so TearDown does not destroy it by handle. It
  // is cancelled here, with the message its button would send.
  SendMessageA(account, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(account, IDCANCEL)));
  EXPECT_TRUE(pump_until([&] { return !IsWindow(account); }));
}

TEST_F(WindowPicturesTest, ExchangeRates) {
  masters::T_CAMBIO* w = opened(masters::open_T_CAMBIO(nullptr, kCompany));
  ASSERT_NE(w, nullptr);
  // The tree's handler is called directly, without a mouse, for the first node of the second
  // level, so that the picture is taken with that node chosen.
  w->tree().L_BTNBLK(w->tree(), w->tree().GetRoot()->GetFirstChild()->GetFirstChild(), false);
  picture(w->hwnd, "T_CAMBIO");
}

TEST_F(WindowPicturesTest, AMovementTemplateInItsEditor) {
  testsupport::add_row("NEGOCIOS", {{"CODIGO", xb::Value(kCompany)}, {"MONEDA_CON", xb::Value("01")}});
  add("CONCEPT5", {{"NEGOCIO", kCompany}, {"CONCEPTO", "ND"}, {"DESCRIP", "Nota de débito"}});
  add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "5101"}, {"DESCRIP", "Comisiones bancarias"}});
  add("CUENTAS", {{"NEGOCIO", kCompany}, {"CUENTA", "1101"}, {"DESCRIP", "Bancos"}});
  // The template refers to bank BNCR and account 100-01 from SetUp, and to concept ND added above.
  add("E_LIB_AU", {{"NEGOCIO", kCompany}, {"CODIGO", "COMISION"}, {"DESCRIP", "Comisión mensual"},
                   {"BANCO", "BNCR"}, {"CUENTA", "100-01"}, {"CONCEPTO", "ND"}});
  // Amounts and the rate are numeric fields, so the lines are built from typed values.
  const auto line = [](const char* account, const char* descrip, double debit, double credit, const char* comment) {
    testsupport::add_row("D_LIB_AU", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("COMISION")},
                                      {"CUENTA", xb::Value(account)}, {"DESCRIP", xb::Value(descrip)},
                                      {"DEBITO", xb::Value(debit)}, {"CREDITO", xb::Value(credit)},
                                      {"COMENTARIO", xb::Value(comment)}, {"MONEDA", xb::Value("01")},
                                      {"T_CAMBIO", xb::Value(1.0)}});
  };
  // The two lines balance: 100 of debit against 100 of credit.
  line("5101", "Comisiones bancarias", 100, 0, "Comisión");
  line("1101", "Bancos", 0, 100, "");
  masters::DEF_LIB* list = opened(masters::open_DEF_LIB(nullptr, kCompany));
  ASSERT_NE(list, nullptr);
  // The editor is opened through the list, which holds just the one template added above.
  masters::C_LIB_AU* w = opened(list->MOD_LIB());
  ASSERT_NE(w, nullptr);
  picture(w->hwnd, "C_LIB_AU");
}

}  // namespace
