// The exchange-differential and the bank-balance reports over a small bank book: the figures per
// account and movement, the reports printed on "PDF" and read back, and their windows driven by
// messages.
#include "app/bankbook/balance_reports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/balance_report_windows.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "platform/xbase/dates.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

// The rows added in SetUp belong to this company and the reports are asked for it, so the expected
// figures follow from this file's rows alone.
constexpr char kCompany[] = "ALFA";
xb::Value n(double v) { return xb::Value(v); }
xb::Value t(const std::string& s) { return xb::Value(s); }
xb::Date day(int y, int m, int d) { return xb::make_date(y, m, d); }

// SetUp writes a small bank book whose figures can be worked out by hand. The tests then check the
// calculated accounts, the printed text and the windows' choices against the same rows, so
// changing one movement shifts expected figures in several tests.
class BalanceReportsTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // A skip raised in the base SetUp ends that function but not this one, so it has to be asked
    // for here before any table is made.
    if (IsSkipped()) return;
    // Kept across use_demo_company and put back afterwards, so the application handle is still the
    // frame window that the base fixture set.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"NEGOCIOS", "CONCEPT5", "ENTIDA", "CUEN_LIB", "ENC_LIB", "ENC_CHEQ", "MONEDAS",
                                 "T_CAMBIO", "GR_C_LIB", "GR_CONC5"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    testsupport::add_row("NEGOCIOS", {{"CODIGO", t(kCompany)}, {"MONEDA_CON", t("01")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("01")}, {"DESCRIP", t("Colones")}});
    testsupport::add_row("MONEDAS", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("02")}, {"DESCRIP", t("Dolares")}});
    // One dollar is 510 colones from the first of December on, 505 before.
    for (const auto& [from, rate] : {std::pair{day(2026, 1, 2), 505.0}, std::pair{day(2026, 12, 1), 510.0}})
      testsupport::add_row("T_CAMBIO", {{"NEGOCIO", t(kCompany)}, {"MONEDA1", t("02")}, {"MONEDA2", t("01")},
                                        {"FECHA", xb::Value(from)}, {"CAMBIO", n(rate)},
                                        {"LIMITE", xb::Value(day(2090, 1, 1))}});
    testsupport::add_row("ENTIDA", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("B1")}, {"NOMBRE", t("Banco Uno")}});
    // Seven concept groups: only the first six get a column.
    for (int g = 1; g <= 7; ++g)
      testsupport::add_row("GR_CONC5", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("G" + std::to_string(g))},
                                        {"ABREVIA", t("GRUPO" + std::to_string(g))}});
    // Type 1 raises the balance and type 0 lowers it. X7 belongs to the seventh group on purpose:
    // its movement changes the balance without having a column to appear in.
    const struct {
      const char* code;
      int type;
      const char* group;
    } concepts[] = {{"DP", 1, "G1"}, {"ND", 0, "G2"}, {"X7", 0, "G7"}};
    for (const auto& c : concepts)
      testsupport::add_row("CONCEPT5", {{"NEGOCIO", t(kCompany)}, {"CONCEPTO", t(c.code)}, {"TIPO", n(c.type)},
                                        {"COD_GR_COB", t(c.group)}});
    // No account below carries VACI, which gives the balance report a group that is empty.
    for (const auto& [code, name] : {std::pair{"OPER", "Operacion"}, std::pair{"VACI", "Sin cuentas"}})
      testsupport::add_row("GR_C_LIB", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t(code)}, {"DESCRIP", t(name)}});
    // One account in the company's currency and three in dollars, so the differential for currency
    // 02 must leave C1 out.
    const struct {
      const char* account;
      const char* currency;
      const char* description;
    } accounts[] = {{"C1", "01", "Corriente colones"},
                    {"D1", "02", "Corriente dolares"},
                    {"D2", "02", "Ahorro dolares"},
                    {"D3", "02", "Dolares quietos"}};
    for (const auto& a : accounts)
      testsupport::add_row("CUEN_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(a.account)},
                                        {"DESCRIP", t(a.description)}, {"MONEDA", t(a.currency)},
                                        {"COD_GR_CUB", t("OPER")}});
    // The running balances as the bank book keeps them.
    movement("C1", "M1", day(2026, 11, 30), "DP", 1000, 1, 1000);
    // C1 enters December with 1,000 from November. Then 1,000 - 100 + 100 - 50 gives 950, the
    // balance stored with the last movement.
    movement("C1", "M2", day(2026, 12, 3), "ND", 100, 1, 900);
    movement("C1", "M3", day(2026, 12, 4), "DP", 100, 1, 1000);
    movement("C1", "M4", day(2026, 12, 5), "X7", 50, 1, 950);
    // Dated before December, so it supplies D1's opening balance and is not listed as a movement.
    movement("D1", "M1", day(2026, 11, 20), "DP", 1000, 495, 1000);
    movement("D1", "M2", day(2026, 12, 5), "DP", 200, 505, 1200);
    movement("D1", "M3", day(2026, 12, 10), "ND", 100, -0.002, 1100);  // the reciprocal of 500
    // Past the end of the range. If it were counted, D1 would close at 1,150 instead of 1,100.
    movement("D1", "M4", day(2027, 1, 2), "DP", 50, 510, 1150);
    movement("D2", "M1", day(2026, 12, 7), "DP", 100, 505, 100);
    // The only movement of D3, well before the range: the account has a balance but nothing to
    // list.
    movement("D3", "M1", day(2026, 10, 1), "DP", 300, 500, 300);
    // Cheques of C1: one awaiting delivery, one void, one delivered.
    const struct {
      // Only the first cheque is neither void nor delivered, so the amount awaiting delivery is 70
      // and not 140.
      const char* number;
      const char* nulo;
      double delivered, amount;
    } cheques[] = {{"000001", " ", 0, 70}, {"000002", "N", 0, 30}, {"000003", " ", 1, 40}};
    for (const auto& c : cheques)
      testsupport::add_row("ENC_CHEQ", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                        {"CHEQUE", t(c.number)}, {"FECHA", xb::Value(day(2026, 12, 2))},
                                        {"NULO", t(c.nulo)}, {"ENTREGADO", n(c.delivered)}, {"MONTO", n(c.amount)}});
  }
  // Also runs after a skipped SetUp, when folder_ is still empty; resetting an empty pointer does
  // nothing.
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }
  static void movement(const char* account, const char* number, xb::Date date, const char* concept_code, double amount,
                       double rate, double balance) {
    // The balance is stored as the caller gives it and is not worked out here, so a new movement
    // in the middle of an account also needs new balances in the calls after it.
    testsupport::add_row("ENC_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(account)},
                                     {"MOVIMIENTO", t(number)}, {"FECHA", xb::Value(date)}, {"HORA", t("10:00:00")},
                                     {"CONCEPTO", t(concept_code)}, {"MONTO", n(amount)}, {"CAMBIO", n(rate)},
                                     {"SALDO", n(balance)}});
  }
  // t1 is the rate at the start date and t2 the rate at the end date. The range takes in both the
  // first and the last day of December.
  static bankbook::DifferentialOptions december(double t1, double t2, bool summary = false) {
    bankbook::DifferentialOptions o;
    o.start = day(2026, 12, 1);
    o.end = day(2026, 12, 31);
    o.t1 = t1;
    o.t2 = t2;
    o.currency = "02";
    o.summary = summary;
    return o;
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

std::string item_text(HWND dialog, int id) {
  char buffer[64] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// The pointer leads into the caller's vector and is valid while that vector lives unchanged. It is
// null when the account is not listed, which the tests assert before using it.
const bankbook::DifferentialAccount* find(const std::vector<bankbook::DifferentialAccount>& list, const char* account) {
  for (const auto& a : list)
    if (a.account == account) return &a;
  return nullptr;
}

TEST_F(BalanceReportsTest, TheDifferentialRevaluesEachMovementAndTheOpeningBalance) {
  const auto accounts = bankbook::differential_accounts(kCompany, december(500, 510));
  ASSERT_EQ(accounts.size(), 3u) << "the colones account is not in the dollar report";
  const bankbook::DifferentialAccount* d1 = find(accounts, "D1");
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->bank_name, "Banco Uno");
  EXPECT_DOUBLE_EQ(d1->opening, 1000);  // before the first movement of December
  // 1,000 dollars carried over from a rate of 500 to one of 510: 1,000 × 10 = 10,000.
  EXPECT_DOUBLE_EQ(d1->opening_adjustment, 10000);
  ASSERT_EQ(d1->movements.size(), 2u) << "the January movement is past the end";
  // The deposit came in at its own rate of 505, so it is adjusted by the 5 colones up to the
  // closing rate: 200 × 5 = 1,000.
  EXPECT_DOUBLE_EQ(d1->movements[0].adjustment, 200 * (510 - 505));
  // A negative stored rate counts as its reciprocal: -0.002 is 500.
  // (The reciprocal is not exact in binary: the figures it takes part in are compared within a
  // millionth.)
  EXPECT_NEAR(d1->movements[1].rate, 500, 1e-6);
  // 100 × (510 - 500) = 1,000. The adjustment of a withdrawal is positive as well, not negated.
  EXPECT_NEAR(d1->movements[1].adjustment, 1000, 1e-6);
  // Converted at the movement's own rate, before any adjustment: 200 × 505. The withdrawal below
  // is 100 × 500.
  EXPECT_DOUBLE_EQ(d1->converted_debits, 101000);
  EXPECT_NEAR(d1->converted_credits, 50000, 1e-6);
  // The sum of the two movements' adjustments, 1,000 + 1,000. The opening balance's 10,000 is kept
  // apart in opening_adjustment.
  EXPECT_NEAR(d1->total_adjustment, 2000, 1e-6);
  EXPECT_DOUBLE_EQ(d1->final_balance(), 1100);
  // 1,100 × 510 = 561,000. The parts lead there too: 500,000 for the opening at 500, its 10,000 of
  // adjustment, plus 101,000 and less 50,000. The movements' adjustments cancel out, one being a
  // deposit and the other a withdrawal.
  EXPECT_DOUBLE_EQ(d1->total(500), d1->final_balance() * 510);
  // An account without movements in the range: its balance from before, no closing block.
  const bankbook::DifferentialAccount* d3 = find(accounts, "D3");
  ASSERT_NE(d3, nullptr);
  EXPECT_DOUBLE_EQ(d3->opening, 300);
  EXPECT_TRUE(d3->movements.empty());
  EXPECT_FALSE(d3->moved());
  // Everything at the one rate: nothing to adjust, and the total is the final balance at it.
  const auto flat = bankbook::differential_accounts(kCompany, december(505, 505));
  // D2 has a single movement, made at 505, so with both report rates at 505 no difference can
  // arise. It also has nothing before December, so its opening balance is 0.
  const bankbook::DifferentialAccount* d2 = find(flat, "D2");
  ASSERT_NE(d2, nullptr);
  EXPECT_DOUBLE_EQ(d2->total_adjustment, 0);
  EXPECT_DOUBLE_EQ(d2->opening_adjustment, 0);
  EXPECT_DOUBLE_EQ(d2->total(505), d2->final_balance() * 505);
}

TEST_F(BalanceReportsTest, TheBankBalancesSumEachConceptGroupInItsColumn) {
  bankbook::BalanceOptions o;
  o.start = day(2026, 12, 1);
  o.end = day(2026, 12, 31);
  o.groups = {"OPER", "VACI"};
  // Here the currency is the one the figures are converted into. It does not select accounts, as
  // it does in the differential: the dollar accounts are expected in the result as well.
  o.currency = "01";
  const auto columns = bankbook::balance_columns(kCompany);
  // Seven groups exist in the table, but the report has room for six.
  ASSERT_EQ(columns.size(), 6u);
  EXPECT_EQ(columns[0].first, "G1");
  const auto groups = bankbook::bank_balances(kCompany, o);
  // An empty group keeps its place in the result, in the order in which the groups were asked for.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[1].accounts.empty());
  ASSERT_EQ(groups[0].accounts.size(), 4u);
  const bankbook::BalanceAccount& c1 = groups[0].accounts[0];
  ASSERT_EQ(c1.account, "C1");
  EXPECT_DOUBLE_EQ(c1.opening, 1000);
  // The columns carry the opposite sign of the effect on the balance, so the final balance is the
  // opening less the columns: 1,000 + 100 - 100, and then less the 50 that has no column.
  EXPECT_DOUBLE_EQ(c1.columns[0], -100) << "a deposit shows negated";
  EXPECT_DOUBLE_EQ(c1.columns[1], 100) << "a withdrawal shows as it is";
  for (std::size_t i = 2; i < c1.columns.size(); ++i) EXPECT_DOUBLE_EQ(c1.columns[i], 0);
  // The seventh group's withdrawal counts in the final balance only.
  EXPECT_DOUBLE_EQ(c1.final_balance(), 950);
  EXPECT_DOUBLE_EQ(c1.undelivered, 70) << "neither the void nor the delivered cheque awaits delivery";
  // The dollar account at the end date's rate.
  const bankbook::BalanceAccount& d1 = groups[0].accounts[1];
  ASSERT_EQ(d1.account, "D1");
  // The rate that began on the first of December is still in force on the 31st. The opening
  // balance is converted at this rate too, not at the one of the start date.
  EXPECT_DOUBLE_EQ(d1.rate, 510);
  EXPECT_DOUBLE_EQ(d1.opening, 1000 * 510);
  EXPECT_DOUBLE_EQ(d1.final_balance(), 1100 * 510);
}

TEST_F(BalanceReportsTest, BothReportsPrint) {
  // Reading the text back needs a real print to a file, so without a folder for printed output the
  // test is skipped instead of failing.
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  {
    SCOPED_TRACE("differential, detail");
    const std::string text = printtest::printed_text([](prn::PrinterFunction& p) {
      return bankbook::print_differential(p, kCompany, december(500, 510));
    });
    // The texts must turn up one after another, so the order checks the layout as well: account
    // heading, movement lines, final balance and then the summary block.
    printtest::expect_in_order(text, {"REPORTE DIFERENCIAL CAMBIARIO ENTIDA", "Del: " + xb::dtoc(day(2026, 12, 1)) + " al " + xb::dtoc(day(2026, 12, 31)), "Banco",
                           "B1 Banco Uno", "D1 Corriente dolares", "1,000.00", "T.C. (500.00)", "Movimiento",
                           "M2", xb::dtoc(day(2026, 12, 5)), "200.00", "505.000", "1,000.00", "M3", "100.00", "500.000",
                           "Saldo Final", "1,100.00", "RESUMEN", "Saldo Inicial", "500,000.00", "Total Ajuste",
                           "2,000.00"});
    // The second search starts just past the first hit, so the account's description may appear
    // once at most.
    EXPECT_EQ(text.find("Dolares quietos", text.find("Dolares quietos") + 1), std::string::npos);
  }
  {
    SCOPED_TRACE("differential, summary");
    const std::string text = printtest::printed_text([](prn::PrinterFunction& p) {
      return bankbook::print_differential(p, kCompany, december(500, 510, true));
    });
    // The total is D1's closing balance at the end rate: 1,100 × 510.
    printtest::expect_in_order(text, {"Saldo Inicial", "Total Ajuste", "D1 Corriente", "561,000.00", "Totales:"});
    EXPECT_EQ(text.find("D3"), std::string::npos) << "no row for an account without movements";
  }
  {
    SCOPED_TRACE("bank balances");
    const std::string text = printtest::printed_text([](prn::PrinterFunction& p) {
      bankbook::BalanceOptions o;
      o.start = day(2026, 12, 1);
      o.end = day(2026, 12, 31);
      o.groups = {"OPER", "VACI"};
      o.currency = "01";
      return bankbook::print_bank_balances(p, kCompany, o);
    });
    // The total line is expected twice, the second time for the group without accounts.
    printtest::expect_in_order(text, {"REPORTE DE SALDOS BANCARIOS", "OPER Operacion", "Cuenta", "Saldo Inicial", "GRUPO1",
                           "GRUPO6", "Saldo Final", "Ch. S Entregar", "Corriente colones", "1,000.00", "-100.00",
                           "100.00", "950.00", "70.00", "Total x Grupo de Cuentas:",
                           // a group without accounts: its total line only
                           "Total x Grupo de Cuentas:"});
    // The empty group gets its total line but no heading, so its code must not appear anywhere in
    // the text.
    EXPECT_EQ(text.find("VACI"), std::string::npos);
    EXPECT_EQ(text.find("GRUPO7"), std::string::npos);
  }
}

TEST_F(BalanceReportsTest, TheWindowsTakeTheirChoices) {
  bankbook::R_DI_CAM* differential = bankbook::open_R_DI_CAM(frame_.hwnd, kCompany);
  ASSERT_NE(differential, nullptr);
  // Dollars chosen: the rate of today on both dates, and again when a date changes.
  SendDlgItemMessageA(differential->hwnd, bankbook::R_DI_CAM::kCurrency, CB_SETCURSEL, 1, 0);
  SendMessageA(differential->hwnd, WM_COMMAND, MAKEWPARAM(bankbook::R_DI_CAM::kCurrency, CBN_SELCHANGE),
               LPARAM(GetDlgItem(differential->hwnd, bankbook::R_DI_CAM::kCurrency)));
  EXPECT_EQ(item_text(differential->hwnd, bankbook::R_DI_CAM::kRate2), "510.000");
  // No notification is sent by hand this time: an edit control reports a change of its text to its
  // parent by itself. The new date lies before the first of December, so the earlier rate of 505
  // applies.
  SetDlgItemTextA(differential->hwnd, bankbook::R_DI_CAM::kStart, "15/11/2026");
  EXPECT_EQ(item_text(differential->hwnd, bankbook::R_DI_CAM::kRate1), "505.000");
  std::optional<bankbook::DifferentialOptions> o = differential->options();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->currency, "02");
  EXPECT_DOUBLE_EQ(o->t1, 505);
  EXPECT_DOUBLE_EQ(o->t2, 510);
  // With both dates empty, options() must return nothing and show its message once, not once per
  // date. The list of boxes is cleared first so that earlier ones do not count.
  for (int id : {bankbook::R_DI_CAM::kStart, bankbook::R_DI_CAM::kEnd}) SetDlgItemTextA(differential->hwnd, id, "");
  boxes_.clear();
  EXPECT_FALSE(differential->options());
  EXPECT_EQ(boxes_, std::vector<std::string>{bankbook::kDatesMissing});

  bankbook::R_SAL_BA* balances = bankbook::open_R_SAL_BA(frame_.hwnd, kCompany);
  ASSERT_NE(balances, nullptr);
  ASSERT_EQ(balances->groups, (std::vector<std::string>{"OPER", "VACI"}));
  // Sends what a button sends its parent when pressed, with the control's handle in LPARAM, so the
  // window takes its ordinary path.
  const auto click = [&](int id) {
    SendMessageA(balances->hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(balances->hwnd, id)));
  };
  o.reset();
  std::optional<bankbook::BalanceOptions> b = balances->options();
  ASSERT_TRUE(b);
  // Having no group selected is not an error at this point: the options come back, with an empty
  // list.
  EXPECT_TRUE(b->groups.empty()) << "nothing selected at first";
  click(bankbook::R_SAL_BA::kAll);
  EXPECT_EQ(balances->options()->groups, (std::vector<std::string>{"OPER", "VACI"}));
  click(bankbook::R_SAL_BA::kClear);
  EXPECT_TRUE(balances->options()->groups.empty());
  // SendMessage returns after the window has handled the close, so neither pointer may be used
  // from here on.
  SendMessageA(balances->hwnd, WM_CLOSE, 0, 0);
  SendMessageA(differential->hwnd, WM_CLOSE, 0, 0);
}


// A preview page of the differential and of the bank balances, as pictures to look at.
TEST_F(BalanceReportsTest, PictureOfThePreview) {
  // Uses the same range and rates as the calculation test, so the picture can be compared with the
  // figures asserted there.
  EXPECT_TRUE(printtest::picture_of_preview(
      [](prn::PrinterFunction& p) { return bankbook::print_differential(p, kCompany, december(500, 510)); },
      "R_DI_CAM"));
  // Again the options of the balance test, including the empty group, so its lone total line is in
  // the picture too.
  bankbook::BalanceOptions o;
  o.start = day(2026, 12, 1);
  o.end = day(2026, 12, 31);
  o.groups = {"OPER", "VACI"};
  o.currency = "01";
  EXPECT_TRUE(printtest::picture_of_preview(
      [&](prn::PrinterFunction& p) { return bankbook::print_bank_balances(p, kCompany, o); }, "R_SAL_BA"));
}

}  // namespace
