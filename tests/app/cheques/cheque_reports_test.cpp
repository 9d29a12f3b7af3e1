// The cheque reports, each listing printed on "PDF" and read back over a few cheques of two
// accounts and three suppliers, a void one among them.
#include "app/cheques/cheque_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cheques/cheque_report_windows.h"
#include "app/masters/master_tree.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "platform/xbase/dates.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/win_test.h"

namespace {

// Prints cheque listings from a small invented company and compares the text read back with what
// the chosen options should give. The fixture fills the tables once per test, and the tests start
// from the options of `december()`, change a few and hand them to `print_cheque_report`. The rows
// are picked so that a void mark, a supplier not chosen or a date outside the range each removes a
// different cheque, with an amount of its own to recognise it by. One test goes through the window
// instead, one compares a workbook with the printed page, and one makes preview pictures.
constexpr char kCompany[] = "ALFA";
xb::Value n(double v) { return xb::Value(v); }
xb::Value t(const std::string& s) { return xb::Value(s); }
// The month defaults to December 2026, so day(9) is 9 December and day(20, 11) is 20 November.
xb::Date day(int d, int m = 12) { return xb::make_date(2026, m, d); }

class ChequeReportsTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function; the macro stops this one
    // as well.
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    // A skip in the base likewise leaves only the base, so it is checked here before any table is
    // made.
    if (IsSkipped()) return;
    if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
    // The handle set before the company is switched is kept and put back afterwards, so the
    // reports and the window run with the same frame as before the switch.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "ENTIDA", "CUEN_LIB", "ENC_CHEQ", "DET_CHEQ", "PENC_CHE", "PDET_CHE", "PROVEE", "CUENTAS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    testsupport::add_row("NEGOCIOS", {{"CODIGO", t(kCompany)}, {"DESCRIP", t("Hotel Alfa")}});
    testsupport::add_row("ENTIDA", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("B1")}, {"NOMBRE", t("Banco Uno")}});
    for (const auto& [account, name] : {std::pair{"C1", "Corriente uno"}, std::pair{"C2", "Ahorro uno"}})
      testsupport::add_row("CUEN_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(account)},
                                        {"DESCRIP", t(name)}});
    // Codes and names sort in opposite ways: P1 is Zeta and P2 is Alfa. A listing by code
    // therefore starts with P1 and one by name with P2, which tells the two orders apart.
    for (const auto& [code, name] : {std::pair{"P1", "Zeta Limpieza"}, std::pair{"P2", "Alfa Lavanderia"},
                                     std::pair{"P3", "Fuera de lista"}})
      testsupport::add_row("PROVEE", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t(code)}, {"NOMBRE", t(name)}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t("5-01")}, {"DESCRIP", t("Gastos")}});
    // Number order and date order differ on purpose: by number the chosen cheques come as 000001,
    // 000003, and by date as 000003 (the 2nd), 000001 (the 9th).
    cheque("ENC_CHEQ", "C1", "000003", day(2), "P1", "Zeta Limpieza", 300);
    cheque("ENC_CHEQ", "C1", "000001", day(9), "P2", "Alfa Lavanderia", 100);
    cheque("ENC_CHEQ", "C1", "000002", day(12), "P1", "Zeta Limpieza", 200, "N");
    cheque("ENC_CHEQ", "C1", "000004", day(15), "P3", "Fuera de lista", 999);
    cheque("ENC_CHEQ", "C2", "000010", day(20, 11), "P1", "Zeta Limpieza", 777);  // before the range
    // Only the void cheque has an accounting line among the issued ones, so a figure of 200 in the
    // accounting case comes from it.
    testsupport::add_row("DET_CHEQ", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                      {"CHEQUE", t("000002")}, {"CUENTA_CON", t("5-01")}, {"DEBITO", n(200)}});
    // Pending cheques live in their own pair of tables, PENC_CHE and PDET_CHE, with a number that
    // no issued cheque has.
    cheque("PENC_CHE", "C1", "PEN001", day(4), "P2", "Alfa Lavanderia", 55);
    testsupport::add_row("PDET_CHE", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                      {"CHEQUE", t("PEN001")}, {"CUENTA_CON", t("5-01")}, {"DEBITO", n(55)},
                                      {"DESCRIP", t("Lavado de ropa")}});
  }
  void TearDown() override {
    // googletest runs TearDown after a skipped SetUp too, when `folder_` is still null; resetting
    // it is then harmless. The tables are closed before the folder object goes, and the base is
    // torn down last, as it was set up first.
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }
  static void cheque(const char* table, const char* account, const char* number, xb::Date date, const char* supplier,
                     const char* payee, double amount, const char* nulo = " ") {
    std::vector<std::pair<std::string, xb::Value>> fields = {
        {"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")},           {"CUENTA", t(account)},  {"CHEQUE", t(number)},
        {"FECHA", xb::Value(date)}, {"HORA", t("10:00:00")},   {"PROVEEDOR", t(supplier)}, {"NOM_PROVEE", t(payee)},
        {"MONTO", n(amount)}};
    // Only ENC_CHEQ rows get the void mark: "N" is a void cheque, the default blank one in force.
    // For PENC_CHE the `nulo` argument is ignored.
    if (std::string(table) == "ENC_CHEQ") fields.emplace_back("NULO", t(nulo));
    testsupport::add_row(table, fields);
  }
  // The common starting point: both accounts, the whole of December, and suppliers P1 and P2 but
  // not P3. Void cheques are not asked for, which leaves 000001 and 000003, 400 in all.
  static cheques::ChequeReportOptions december() {
    cheques::ChequeReportOptions o;
    o.accounts = {{"B1", "C1"}, {"B1", "C2"}};
    o.suppliers = {"P1", "P2"};
    o.start = day(1);
    o.end = day(31);
    return o;
  }
  static std::string printed(const cheques::ChequeReportOptions& o) {
    return printtest::printed_text([&](prn::PrinterFunction& p) { return cheques::print_cheque_report(p, kCompany, o); });
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
};

TEST_F(ChequeReportsTest, EachListingPrintsItsGroupsTotalsAndLines) {
  using cheques::ChequeGrouping;
  using cheques::ChequeOrder;
  // The range limits are formatted by `dtoc`, as the report's dates are, instead of being written
  // out in one fixed format. Ten days from the 1st end on the 10th, both days included.
  const std::string d1 = xb::dtoc(day(1)), d10 = xb::dtoc(day(10));
  struct Case {
    const char* name;
    std::function<void(cheques::ChequeReportOptions&)> set;
    // Texts expected one after another on the page; a text listed twice stands for two places,
    // such as the total of each supplier.
    std::vector<std::string> in_order;
    std::vector<std::string> absent;
    // Exact number of times a text occurs. With ranges of 10 days "Total por Rango" is expected
    // once: the 11th to the 20th holds only the void 000002 and the unchosen 000004, and an empty
    // range prints no total.
    std::vector<std::pair<std::string, std::size_t>> counts;
  } const cases[] = {
      {"by account and number",
       [](auto& o) { o.order = ChequeOrder::Number; },
       {"Negocio : ALFA : Hotel Alfa", "Agrupado por Banco y Cuenta", "Orden de detalle por : cheque",
        "Banco : B1 : Banco Uno", "#Cuenta : C1 : Corriente uno", "# Cheque", "Monto", "000001", "P2 Alfa Lavanderia",
        "100.00", "000003", "Zeta Limpieza", "300.00", "Total por Cuenta", "400.00"},
       // the void cheque is left out, the unchosen supplier and the November cheque too
       {"000002", "000004", "000010", "Ahorro uno"},
       {}},
      {"void cheques included: listed as void, adding nothing",
       [](auto& o) {
         // The void cheque is listed with 0.00, so the account total stays 100 + 300 = 400 and
         // does not become 600.
         o.order = ChequeOrder::Number;
         o.include_void = true;
       },
       {"000002", "Nulo", "0.00", "Total por Cuenta", "400.00"},
       {},
       {}},
      {"date ranges of 10 days",
       [](auto& o) { o.days = 10; },
       {"Rango de Fecha :" + d1 + " --- " + d10, "000003", "000001", "Total por Rango", "400.00", "Total por Cuenta"},
       {},
       {{"Total por Rango", 1}}},
      {"by supplier name, subtotalled",
       [](auto& o) {
         // By name P2 Alfa comes before P1 Zeta, with subtotals of 100 and 300.
         o.order = ChequeOrder::Supplier;
         o.subtotal = true;
       },
       {"(Totalizado)", "(Ordenado por Nombre)", "Proveedor : P2 : Alfa Lavanderia", "000001", "Total por Proveedor",
        "100.00", "Proveedor : P1 : Zeta Limpieza", "000003", "Total por Proveedor", "300.00", "Total por Cuenta"},
       {},
       {}},
      {"grouped by supplier, by code",
       [](auto& o) {
         // By code the order turns round, P1 before P2. The group's footer still reads "Total por
         // Cuenta" although the groups are suppliers.
         o.grouping = ChequeGrouping::Supplier;
         o.order = ChequeOrder::Number;
         o.group_by_code = true;
       },
       {"Agrupado por Proveedor", "(Ordenado por C", "Proveedor : P1", "Zeta Limpieza", "000003", "Total por Cuenta",
        "Proveedor : P2", "000001", "Total por Cuenta"},
       {},
       {}},
      {"accounting lines of a void cheque, negated",
       [](auto& o) {
         // The line of 000002 is stored as a debit of 200 and printed as -200.00, because its
         // cheque is void.
         o.order = ChequeOrder::Number;
         o.include_void = true;
         o.accounting = true;
       },
       {"Cuenta", "Descrip", "000002", "Nulo", "5-01", "Gastos", "-200.00"},
       {},
       {}},
      {"no supplier chosen", [](auto& o) { o.suppliers.clear(); }, {}, {"Total por", "000001"}, {}},
      {"a start after the end", [](auto& o) { o.start = day(31); o.end = day(1); }, {}, {"Total por"}, {}},
      {"pending cheques with their lines",
       [](auto& o) {
         // The lines now come from PDET_CHE, and their own DESCRIP is printed; the issued 000001
         // must not show up.
         o.pending = true;
         o.order = ChequeOrder::Number;
         o.accounting = true;
       },
       {"Reporte de Cheques Pend.", "PEN001", "Alfa Lavanderia", "55.00", "5-01", "Lavado de ropa", "Total por Cuenta"},
       {"000001"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh options for each case, so that no choice carries over into the next one.
    cheques::ChequeReportOptions o = december();
    c.set(o);
    const std::string text = printed(o);
    printtest::expect_in_order(text, c.in_order);
    for (const std::string& e : c.absent) EXPECT_EQ(text.find(e), std::string::npos) << e << "\n" << text;
    for (const auto& [part, count] : c.counts)
      EXPECT_EQ(printtest::count_of(text, part), count) << part << "\n" << text;
  }
}

// The window: the option rules, the marked account and the chosen suppliers, "Aceptar" through
// the printer dialog.
TEST_F(ChequeReportsTest, TheWindowRunsTheReportOfItsChoices) {
  using W = cheques::ChequeReportWindow;
  cheques::REP_CHQ1* w = cheques::open_REP_CHQ1(frame_.hwnd, kCompany);
  ASSERT_NE(w, nullptr);
  const auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(w->hwnd, id)) != FALSE; };
  // The message goes straight to the window's handler and returns when that is done. It does not
  // move the radio mark as a real click would, which is why `CheckRadioButton` comes before the
  // clicks on radio buttons.
  const auto click = [&](int id) {
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w->hwnd, id)));
  };
  cheques::ChequeReportOptions o = w->options();
  // The two lists start differently: no account is marked, while all three suppliers are chosen,
  // P3 included.
  EXPECT_TRUE(o.accounts.empty());
  EXPECT_EQ(o.suppliers.size(), 3u) << "every supplier chosen at first";
  EXPECT_FALSE(enabled(W::kGroupByName));
  EXPECT_FALSE(enabled(W::kSubtotal));
  // "Proveedor" as the detail order offers its supplier order and the subtotal, not the days.
  CheckRadioButton(w->hwnd, W::kByDate, W::kBySupplierOrder, W::kBySupplierOrder);
  click(W::kBySupplierOrder);
  EXPECT_TRUE(enabled(W::kDetailByName));
  EXPECT_TRUE(enabled(W::kSubtotal));
  EXPECT_FALSE(enabled(W::kDays));
  // Grouping by supplier takes the supplier detail order away and starts again by date.
  CheckRadioButton(w->hwnd, W::kByAccount, W::kBySupplier, W::kBySupplier);
  click(W::kBySupplier);
  EXPECT_TRUE(enabled(W::kGroupByName));
  EXPECT_FALSE(enabled(W::kBySupplierOrder));
  // The supplier order chosen above must not survive once its button is disabled.
  EXPECT_EQ(w->options().order, cheques::ChequeOrder::Date);
  CheckRadioButton(w->hwnd, W::kByAccount, W::kBySupplier, W::kByAccount);
  // Back to grouping by account, which the report printed below uses.
  click(W::kByAccount);
  // One account marked, one supplier taken out of the list.
  for (const auto& bank : w->tree().GetRoot()->Children())
    for (const auto& account : bank->Children())
      if (masters::code_of(account) == "C1") account->TreeItem()._Marked(true);
  const HWND list = GetDlgItem(w->hwnd, W::kSuppliers);
  const LRESULT zeta = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Zeta Limpieza"));
  // The test has to stop here if the name is missing: LB_ERR is -1, and LB_SETSEL with index -1
  // would clear the selection of the whole list.
  ASSERT_NE(zeta, LB_ERR);
  SendMessageA(list, LB_SETSEL, FALSE, zeta);
  SetDlgItemTextA(w->hwnd, W::kStart, xb::dtoc(day(1)).c_str());
  SetDlgItemTextA(w->hwnd, W::kEnd, xb::dtoc(day(31)).c_str());
  o = w->options();
  EXPECT_EQ(o.accounts, (std::vector<std::pair<std::string, std::string>>{{"B1", "C1"}}));
  // Zeta Limpieza is P1, the first supplier added, so taking it out must leave P2 and P3. Codes
  // paired with the wrong names would leave another pair.
  EXPECT_EQ(o.suppliers, (std::vector<std::string>{"P2", "P3"})) << "each name keeps its own code";
  // Taken before the click, so that the file printed by it can be told from those already there.
  const auto before = testsupport::printed_files();
  {
    // The hand must be ready before the click, since `click` does not return until the handler
    // has, and the printer dialog is answered meanwhile.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    click(W::kAccept);
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  EXPECT_NE(text.find("Alfa Lavanderia"), std::string::npos) << text;
  // P3 is printed here, unlike in the cases above, because the window's own supplier list includes
  // it: its cheque 000004 is of the 15th.
  EXPECT_NE(text.find("Fuera de lista"), std::string::npos) << text;
  EXPECT_EQ(text.find("Zeta Limpieza"), std::string::npos) << text;
  // Printing leaves the window open for another report; the test closes it itself.
  EXPECT_TRUE(IsWindow(w->hwnd));
  SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
}


// In spreadsheet mode the block lines and the column headings, bracketed, are the workbook's
// headings, and its rows carry the figures of the printed page.
TEST_F(ChequeReportsTest, SpreadsheetCarriesTheHeadingsAndThePrintedFigures) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  cheques::ChequeReportOptions o = december();
  o.order = cheques::ChequeOrder::Number;
  // Page and workbook are made from the same options, so their figures can be compared at the end.
  const std::string page = printed(o);
  const std::string path = printtest::exported_workbook(
      [&](prn::PrinterFunction& p) { return cheques::print_cheque_report(p, kCompany, o); });
  ASSERT_FALSE(path.empty());
  const printtest::WorkbookFigures book = printtest::workbook_figures(path);
  ASSERT_TRUE(book.error.empty()) << book.error;
  for (const char* heading : {"# Cheque", "Monto"})
    EXPECT_NE(std::find(book.headings.begin(), book.headings.end(), heading), book.headings.end())
        << heading << "\n" << book.cells;
  EXPECT_TRUE(std::any_of(book.headings.begin(), book.headings.end(),
                          [](const std::string& h) { return h.rfind("Banco", 0) == 0 && h.find("B1") != std::string::npos; }))
      << book.cells;
  // The amounts cannot be mistaken for a total: the two cheques add up to 400, which is none of
  // the values looked for here or below.
  for (const double amount : {100.0, 300.0})
    EXPECT_NE(std::find(book.numbers.begin(), book.numbers.end(), amount), book.numbers.end())
        << amount << "\n" << book.cells;
  // The void cheque and the unchosen supplier's are not there.
  for (const double amount : {200.0, 999.0, 777.0})
    EXPECT_EQ(std::find(book.numbers.begin(), book.numbers.end(), amount), book.numbers.end()) << amount;
  printtest::expect_numbers_printed(book, page);
}

// A preview page of each cheque report, as a picture to look at.
TEST_F(ChequeReportsTest, PictureOfThePreview) {
  cheques::ChequeReportOptions o = december();
  o.include_void = true;
  o.accounting = true;
  EXPECT_TRUE(printtest::picture_of_preview(
      [&](prn::PrinterFunction& p) { return cheques::print_cheque_report(p, kCompany, o); }, "REP_CHQ1"));
  // Starts again from the plain December options, so the void and accounting choices of the first
  // picture do not reach the pending one.
  o = december();
  o.pending = true;
  EXPECT_TRUE(printtest::picture_of_preview(
      [&](prn::PrinterFunction& p) { return cheques::print_cheque_report(p, kCompany, o); }, "REP_CHQ2"));
}

}  // namespace
