// The reconciliation report printed on "PDF" and read back: the reconciled movements signed by
// concept with their totals, the summary, the outstanding movements, the first reconciliation's
// own balance, an opening reconciliation with the signatures only, several reconciliations in
// the order given, and an account that shares numbers with another printing its own rows.
#include "app/bankbook/reconciliation_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/reconciliation.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace fs = std::filesystem;

namespace {

// Prints reconciliations through REPCONCI to a PDF file and checks the text read back from it.
// Most tests first build their own data on the dollar account: movement() adds rows to ENC_LIB,
// opening() or save_reconciliation() stores a header, and the resulting record number goes to
// print(). That method answers the printer dialog, waits for the new file and returns its text, in
// which the tests look for strings in a fixed order or for strings that must be absent. The
// colones account serves where the demo company's stored reconciliation is enough.
constexpr char kBank[] = "BNCR";
constexpr char kAccount[] = "CC-200-001";
constexpr char kDollarBank[] = "BCR";
constexpr char kDollarAccount[] = "CD-300-045";
// As the PDF's text (UTF-8) has them.
constexpr char kLastBalance[] = "\xC3\x9Altimo saldo conciliado";
// The literal is split because a hex escape takes in all hex digits that follow: the "d" of
// "ditos" would otherwise become part of the escape. The "b" in the next constant has the same
// effect.
constexpr char kCredits[] = "Monto de Cr\xC3\xA9" "ditos";
constexpr char kDebits[] = "Monto de D\xC3\xA9" "bitos";
constexpr char kOutstanding[] = "Documentos sin Conciliar.";

xb::Value t(const std::string& s) { return xb::Value(s); }

// Uses one date both for the entry and for the bank statement, always on the dollar account. The
// balance is text, as a user would type it, with thousands separators.
bankbook::ReconciliationFields typed(const std::string& fecha, const std::string& saldo) {
  return {fecha, "10:00:00", kDollarBank, kDollarAccount, fecha, saldo};
}

// A folder of its own is needed beside the printing frame, and the order matters: the base fixture
// is set up first and torn down last.
class ReconciliationReportTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // The base fixture may have skipped the test; the folder is then never made, and TearDown
    // copes because resetting an empty pointer does nothing.
    if (IsSkipped()) return;
    // The frame's handle is held over the change of company and put back afterwards, so the global
    // keeps the value it had after the base SetUp.
    HWND frame = XAPPHANDLE;
    // The program's date settings (dd/mm/yy, epoch 1980), not the framework's defaults.
    xb::reset_settings();
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "CONCEPT5", "ENTIDA", "CUEN_LIB", "ENC_LIB", "ENC_CONC", "DET_CONC", "D_CONC2", "SERIALES",
        "BAD_SRLS", "LOG_ROLL", "MONEDAS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
  }
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }
  // Writes the header row directly, without the movement writer, so neither balances nor ledger
  // lines come with it. CONSOLIDA "0" leaves it open to be reconciled. The prefixes DOC- and ND-
  // make it visible in the printed text which of the two number fields the report took. Returns
  // the record number that save_reconciliation() expects.
  static std::uint32_t movement(const std::string& number, int day, const std::string& concept_code, double amount) {
    return testsupport::add_row("ENC_LIB", {{"NEGOCIO", t("DEMO")}, {"BANCO", t(kDollarBank)},
                                            {"CUENTA", t(kDollarAccount)}, {"MOVIMIENTO", t(number)},
                                            {"FECHA", xb::Value(xb::make_date(2026, 12, day))}, {"HORA", t("09:00:00")},
                                            {"CONCEPTO", t(concept_code)}, {"DOCUMENTO", t("DOC-" + number)},
                                            {"NUM_DOC", t("ND-" + number)}, {"MONTO", xb::Value(amount)},
                                            {"DESCRIP", t("Movimiento " + number)}, {"CONSOLIDA", t("0")}});
  }
  // The reconciliations printed through the printer dialog on "PDF"; the PDF's text.
  std::string print(const std::vector<std::uint32_t>& headers) {
    // The hand must be in place before REPCONCI is called, since the call waits on the printer
    // dialog.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    // The files present beforehand are listed so that the new one can be told from them.
    const auto before = testsupport::printed_files();
    EXPECT_TRUE(bankbook::REPCONCI(frame_.hwnd, headers));
    const fs::path pdf = testsupport::wait_for_printed(before);
    EXPECT_FALSE(pdf.empty()) << "nothing printed";
    // Without a file the text is empty, so the caller's searches fail too instead of reading a
    // path that does not exist.
    return pdf.empty() ? "" : testsupport::pdf_text(pdf);
  }
  // Gives the dollar account a starting balance of 1,000.00 on 01/12/26. It takes the number
  // CN000001, so the next reconciliation of that account is CN000002.
  std::uint32_t opening() {
    const std::optional<std::uint32_t> r = bankbook::save_opening_reconciliation(typed("01/12/26", "1,000.00"));
    EXPECT_TRUE(r.has_value());
    return r.value_or(0);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

TEST_F(ReconciliationReportTest, SignedAmountsByConceptSummaryAndOutstanding) {
  opening();
  // The deposit is entered and passed first, yet the report is expected to list the cheques before
  // it, because it groups by concept code and CH sorts before DP.
  const std::uint32_t deposit = movement("LB000003", 12, "DP", 200);
  const std::uint32_t cheque = movement("LB000004", 13, "CH", 50);
  const std::uint32_t other = movement("LB000005", 14, "CH", 30);
  const std::optional<std::uint32_t> r =
      bankbook::save_reconciliation(typed("15/12/26", "1,120.00"), {deposit, cheque, other});
  ASSERT_TRUE(r.has_value());
  {
    // Cancelling the printer dialog must make REPCONCI return false. Checking hand.acted proves
    // that the dialog really appeared and that the false did not come from an earlier exit.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) { printtest::press(dlg, IDCANCEL); });
    EXPECT_FALSE(bankbook::REPCONCI(frame_.hwnd, {*r}));
    EXPECT_TRUE(hand.acted);
  }
  const std::string text = print({*r});
  SCOPED_TRACE(text);
  // A figure that is listed twice in a row must be found twice: "200.00" is first the deposit and
  // then the total of its concept. The difference at the end is 15,000 - 1,200 = 13,800.
  printtest::expect_in_order(
      text, {"Fecha \xC3\x9Altimo Estado : 01/12/26", "Fecha Estado Actual : 15/12/26",
             "Conciliaci\xC3\xB3n Bancaria", "#Documento : CN000002", "Banco", "BCR", "Banco de Costa Rica", "#Cuenta", "CD-300-045",
             "Concepto", "N\xC3\xBAmero", "Monto",
             // withdrawals signed minus, by concept, each concept with its total
             "CH Emisi\xC3\xB3n de cheque", "DOC-LB000004", "Movimiento LB000004", "-50.00", "DOC-LB000005", "-30.00",
             "-80.00", "DP Dep\xC3\xB3sito", "DOC-LB000003", "200.00", "200.00",
             // the summary
             kLastBalance, "1,000.00", kCredits, "80.00", kDebits, "200.00", "Saldo Conciliado Actual", "1,120.00",
             // the demo's two movements left outstanding, by concept, with the movement's NUM_DOC
             kOutstanding, "CH", "-1,200.00", "-1,200.00", "DP", "15,000.00", "15,000.00", kCredits, "1,200.00", kDebits,
             "15,000.00", "Diferencia", "13,800.00", "Elaborado por :", "Revisado por :"});
}

TEST_F(ReconciliationReportTest, FirstReconciliationPrintsItsOwnBalance) {
  const std::uint32_t first = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  const std::string text = print({first});
  SCOPED_TRACE(text);
  // 2,024,500.00 is expected under both captions, since this account has no earlier reconciliation
  // to take a previous balance from.
  printtest::expect_in_order(text, {"Fecha \xC3\x9Altimo Estado : 05/12/26", "hospedaje", kLastBalance, "2,024,500.00",
                                    "Saldo Conciliado Actual", "2,024,500.00"});
}

TEST_F(ReconciliationReportTest, OpeningReconciliationPrintsOnlyTheSignatures) {
  const std::string text = print({opening()});
  SCOPED_TRACE(text);
  printtest::expect_in_order(text, {"Elaborado por :", "Revisado por :"});
  // These captions belong to the body of an ordinary report, so finding one would mean that a
  // section was printed for a header that has no items.
  for (const char* absent : {kLastBalance, kOutstanding, "Concepto", "Banco", "Diferencia"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST_F(ReconciliationReportTest, SeveralReconciliationsInTheOrderGiven) {
  opening();
  std::vector<std::uint32_t> r;
  for (int day : {12, 13, 14}) {
    // The day doubles as amount and as the end of the number: day 12 gives LB000012 with 12.00, so
    // each movement can be recognised in the text.
    const std::uint32_t m = movement("LB0000" + std::to_string(day), day, "DP", day);
    // The balance of 1.00 does not agree with the items, and the save accepts it; this test is
    // about the order alone.
    const std::optional<std::uint32_t> h = bankbook::save_reconciliation(
        typed(xb::padl(std::to_string(day), 2, '0') + "/12/26", "1.00"), {m});
    ASSERT_TRUE(h.has_value());
    r.push_back(*h);
  }
  // After the opening one, r holds CN000002, CN000003 and CN000004. They are passed as last,
  // first, second, an order that sorting by number or by record could not produce.
  const std::string text = print({r[2], r[0], r[1]});
  SCOPED_TRACE(text);
  printtest::expect_in_order(text, {"#Documento : CN000004", "LB000014", "Revisado por :", "#Documento : CN000002",
                                    "LB000012", "Revisado por :", "#Documento : CN000003", "LB000013",
                                    "Revisado por :"});
  // Each of the three reports carries its own signature block within the one PDF.
  EXPECT_EQ(printtest::count_of(text, "Elaborado por :"), 3u);
}

TEST_F(ReconciliationReportTest, AccountSharingNumbersPrintsItsOwnRows) {
  // The dollar account's first reconciliation is CN000001 as the colones account's is; both
  // accounts have movements LB000001 and LB000002.
  std::optional<std::uint32_t> dollar;
  {
    data::ScopedTable m(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    ASSERT_TRUE(m->table().seek(xb::Value(xb::padr("DEMO", 15) + xb::padr(kDollarBank, 15) +
                                          xb::padr(kDollarAccount, 15) + xb::padr("LB000001", 15))));
    // No opening reconciliation is stored first, which is what gives this one the number CN000001.
    // It takes in LB000001, the deposit of 15,000, and leaves LB000002, the withdrawal of 1,200,
    // outstanding.
    dollar = bankbook::save_reconciliation(typed("15/12/26", "1.00"), {m->table().recno()});
  }
  ASSERT_TRUE(dollar.has_value());
  // An outstanding row of the colones reconciliation for its movement LB000004 (ND-77810).
  testsupport::add_row("D_CONC2", {{"NEGOCIO", t("DEMO")}, {"CODIGO", t("CN000001")}, {"MOVIMIENTO", t("LB000004")}});
  // The D_CONC2 row just added names company, reconciliation and movement but no bank or account,
  // so CN000001 of either account matches it by number. The report has to tell them apart by the
  // account's own movements.
  const std::string dollars = print({*dollar});
  SCOPED_TRACE(dollars);
  printtest::expect_in_order(dollars, {"#Documento : CN000001", "agencias de viaje", "15,000.00", kOutstanding,
                                       "aire acondicionado", "-1,200.00"});
  // Texts and amounts of the colones movements; one of them here would mean that rows were picked
  // by number alone.
  for (const char* absent : {"hospedaje", "Comisi", "350,000.00", "2,500.00"})
    EXPECT_EQ(dollars.find(absent), std::string::npos) << absent;
  // The same check from the other side: the colones report must show the added LB000004 as
  // outstanding with -2,500.00, and nothing of the dollar account.
  const std::string colones = print({bankbook::latest_reconciliation(kBank, kAccount)->recno});
  SCOPED_TRACE(colones);
  printtest::expect_in_order(colones, {"hospedaje", "Semana del 24", kOutstanding, "Comisi", "-2,500.00"});
  for (const char* absent : {"agencias", "aire acondicionado", "15,000.00", "-1,200.00"})
    EXPECT_EQ(colones.find(absent), std::string::npos) << absent;
  // Its LB000002 is reconciled; the dollar account's outstanding LB000002 is not its own.
  EXPECT_EQ(printtest::count_of(colones, "-350,000.00"), 1u);
}

}  // namespace
