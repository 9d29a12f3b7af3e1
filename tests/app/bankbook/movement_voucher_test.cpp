// The voucher of a posted movement printed on "PDF" and read back: its heading, its lines with
// the company's choice of amounts, the bank-side line, the totals and the signature lines.
#include "app/bankbook/movement_voucher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCompany[] = "ALFA";
xb::Value n(double v) { return xb::Value(v); }
xb::Value t(const std::string& s) { return xb::Value(s); }

// The left edge, in points, of each word of the PDF that reads `word`.
std::vector<double> left_edges(const fs::path& pdf, const std::string& word) {
  std::vector<double> edges;
  for (const testsupport::PdfWord& w : testsupport::pdf_words(pdf))
    if (w.text == word) edges.push_back(w.x_min);
  return edges;
}

class MovementVoucherTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    // Kept and put back around use_demo_company, so the vouchers are printed with the base
    // fixture's frame as the application window.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "CONCEPT5", "ENTIDA", "CUEN_LIB", "HECHOPOR", "ENC_LIB", "DET_LIB", "MONEDAS", "CUENTAS",
        "LIGAS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    // add_deposit() uses this record number to set the company's choice of amounts before each
    // voucher.
    company_ = testsupport::add_row("NEGOCIOS", {{"CODIGO", t(kCompany)}});
    testsupport::add_row("CONCEPT5", {{"NEGOCIO", t(kCompany)}, {"CONCEPTO", t("DP")},
                                      {"DESCRIP", t("Deposito bancario")}, {"TIPO", n(1)}});
    testsupport::add_row("CONCEPT5", {{"NEGOCIO", t(kCompany)}, {"CONCEPTO", t("ND")},
                                      {"DESCRIP", t("Nota de debito")}, {"TIPO", n(0)}});
    testsupport::add_row("ENTIDA", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("B1")}, {"NOMBRE", t("Banco Uno")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("02")}, {"SIMBOLO", t("$")}});
    testsupport::add_row("HECHOPOR", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"NOMBRE", t("Ana Mora")}});
    // Each link code leads to an accounting account. The bank account made in add_deposit() holds
    // L-SALE in ASIENTO1 and L-ENTRA in ASIENTO2, so a deposit should reach 1-01-ENTRA through the
    // second and never show 1-01-SALE.
    testsupport::add_row("LIGAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("L-SALE")}, {"CUENTA", t("1-01-SALE")}});
    testsupport::add_row("LIGAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("L-ENTRA")}, {"CUENTA", t("1-01-ENTRA")}});
    for (const auto& [code, name] : std::vector<std::pair<std::string, std::string>>{
             {"1-01-SALE", "Banco salidas"}, {"1-01-ENTRA", "Banco entradas"}, {"4-01", "Ingresos"}, {"4-02", "Otros"}})
      testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t(code)}, {"DESCRIP", t(name)}});
  }
  // The tables are closed before the folder they were opened from is given up.
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }

  // The company's choice of amounts, an account in dollars with or without detail, and a
  // deposit of 200 over two income lines at `rate` on it; the record of the movement.
  std::uint32_t add_deposit(const std::string& account, double print_tc, bool detail, double rate) {
    {
      // The inner block lets go of the lock and the table handle before more rows are added and
      // the voucher is printed. The same company row is overwritten on each call, so the last
      // choice made is the one in force.
      data::ScopedTable companies(USE(nullptr, "NEGOCIOS"));
      companies->table().go_to(company_);
      const data::RecordLock lock(companies);
      companies->table().put("PRINT_TC", n(print_tc));
    }
    testsupport::add_row("CUEN_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(account)},
                                      {"DESCRIP", t("Corriente dolares")}, {"MONEDA", t("02")},
                                      {"DETALLE", t(detail ? "S" : "N")}, {"ASIENTO1", t("L-SALE")},
                                      {"ASIENTO2", t("L-ENTRA")}});
    // The amount of 200 has to equal the sum of the detail lines below, 150 and 50. The line break
    // in DESCRIP is what makes the description print as two lines.
    const std::uint32_t recno = testsupport::add_row(
        "ENC_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(account)},
                    {"MOVIMIENTO", t("LB000007")}, {"FECHA", xb::Value(xb::make_date(2026, 12, 19))},
                    {"HORA", t("09:15:00")}, {"CONCEPTO", t("DP")}, {"DOCUMENTO", t("DEP-77")}, {"MONTO", n(200)},
                    {"CAMBIO", n(rate)}, {"HECHO_POR", t("01")}, {"DESCRIP", t("Primera\r\nSegunda")}});
    const struct {
      const char* account;
      double credit;
      const char* comment;
    } lines[] = {{"4-01", 150, "Nota uno"}, {"4-02", 50, ""}};
    // Raised before use, so the lines are numbered 1 and 2 in the order they are listed.
    int index = 0;
    for (const auto& l : lines)
      testsupport::add_row("DET_LIB", {{"NEGOCIO", t(kCompany)}, {"C_BANCO", t("B1")}, {"CUENTA", t(account)},
                                       {"MOVIMIENTO", t("LB000007")}, {"CUENTA_CON", t(l.account)},
                                       {"CREDITO", n(l.credit)}, {"COMENTARIO", t(l.comment)}, {"INDEX_N", n(++index)}});
    return recno;
  }
  // Prints the voucher through the printer dialog on "PDF"; the PDF made, empty when none came.
  fs::path print(std::uint32_t recno) {
    // The answer to the dialog is prepared before PRINT_MOV is called, because the dialog opens
    // inside that call. The list of files is also taken beforehand, so the wait can recognise the
    // new PDF.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    const auto before = testsupport::printed_files();
    EXPECT_TRUE(bankbook::PRINT_MOV(frame_.hwnd, kCompany, {recno}));
    return testsupport::wait_for_printed(before);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::uint32_t company_ = 0;
};

TEST_F(MovementVoucherTest, HeadingLinesBankSideTotalsAndSignatures) {
  // Booked amounts, with detail, at a rate of 1: the plain case, in which no amount should have
  // brackets.
  const std::uint32_t recno = add_deposit("C1", 0, true, 1);
  {
    // Cancelling the dialog must make PRINT_MOV return false. The same record is then printed for
    // real, which shows that a cancelled attempt does not spoil the next one. The block removes
    // this hand before print() sets up its own for the same dialog.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    EXPECT_FALSE(bankbook::PRINT_MOV(frame_.hwnd, kCompany, {recno}));
    EXPECT_TRUE(hand.acted);
  }
  const fs::path pdf = print(recno);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  SCOPED_TRACE(text);
  // The PDF's text is UTF-8: the accented titles are written so.
  for (const char* shown :
       {"COMPROBANTE DE MOVIMIENTO BANCARIO", ": DP Deposito bancario DEP-77", "Banco Uno", "Corriente dolares",
        "09:15:00", "Ref.: LB000007", "$ 200.00", "T.C.: 1.00000", "Ana Mora", "Primera", "Segunda", "D\xC3\xA9" "bito",
        "Cr\xC3\xA9" "dito", "4-01", "Ingresos", "150.00", "Nota uno", "4-02", "Otros", "50.00",
        // a deposit's bank side is the account's second link, on the debit side
        "1-01-ENTRA", "Banco entradas", "Recibido Conforme:", "Revisado Por:", "Aprobado Por:"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  EXPECT_EQ(text.find("1-01-SALE"), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos) << "amounts as booked have no brackets";
  // Each line of the description stands in one column.
  const std::vector<double> first = left_edges(pdf, "Primera"), second = left_edges(pdf, "Segunda");
  // Each word must occur exactly once, both so that index 0 exists and so that the edges compared
  // are those of the description.
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NEAR(first[0], second[0], 0.5);
}

TEST_F(MovementVoucherTest, AmountsByTheCompanysChoiceAndTheAccountsDetail) {
  const struct Case {
    const char* name;
    double print_tc;
    bool detail;
    // A positive rate multiplies and a negative one divides by its size. At 2 the line of 150
    // becomes 300.00 and the total of 200 becomes 400.00; at -500 they become 150 / 500 = 0.30 and
    // 200 / 500 = 0.40. The booked amounts then follow in brackets, while at 1 nothing changes and
    // none are shown.
    double rate;
    std::vector<std::string> shown, not_shown;  // as the PDF's text has them (UTF-8)
  } cases[] = {
      {"converted at rate 1: no brackets", 1, true, 1, {"150.00", "200.00"}, {"<"}},
      {"converted at a reciprocal rate: the booked amounts in brackets", 1, true, -500,
       {"0.30", "0.10", "0.40", "<150.00>", "<50.00>", "<200.00>"}, {}},
      {"converted at a rate above 1", 1, true, 2, {"300.00", "100.00", "400.00", "<150.00>"}, {}},
      {"no detail: the bank line and the totals only", 0, false, 1, {"1-01-ENTRA", "200.00", "Recibido Conforme:"},
       {"4-01", "Ingresos", "D\xC3\xA9" "bito", "Nota uno"}},
  };
  int account = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an account of its own, C1 to C4. The movement number is the same in all of
    // them, so sharing an account would mix their detail lines and their settings for detail.
    const fs::path pdf = print(add_deposit("C" + std::to_string(++account), c.print_tc, c.detail, c.rate));
    ASSERT_FALSE(pdf.empty()) << "nothing printed";
    const std::string text = testsupport::pdf_text(pdf);
    SCOPED_TRACE(text);
    for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s;
    for (const std::string& s : c.not_shown) EXPECT_EQ(text.find(s), std::string::npos) << s;
  }
}

}  // namespace
