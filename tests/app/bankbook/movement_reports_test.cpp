// The bank-book movement reports: the date ranges, and each listing printed on "PDF" and read back
// over a small bank book of two banks.
#include "app/bankbook/movement_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/bankbook/movement_report_windows.h"
#include "app/masters/master_tree.h"
#include "core/data/locks.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xls/workbook.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

constexpr char kCompany[] = "ALFA";
xb::Value n(double v) { return xb::Value(v); }
xb::Value t(const std::string& s) { return xb::Value(s); }
// The month defaults to December 2026, so the case tables below can name a date by its day alone;
// the movement that must fall outside the reports passes 11 for November.
xb::Date day(int d, int m = 12) { return xb::make_date(2026, m, d); }

// A range includes both of its ends, the next one starts the day after, and the last is cut at the
// closing date. With 10 days over 1 to 31 the starts are 1, 11, 21 and 31, and the last range is
// the single day 31 instead of running on to 40. A length of zero or less gives one range over the
// whole period.
TEST(MovementReportsRangesTest, EveryDayFallsInOneRange) {
  const struct {
    const char* name;
    int from, to, days;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {"10 days over a month of 31", 1, 31, 10, {{1, 10}, {11, 20}, {21, 30}, {31, 31}}},
      {"7 days to the 29th", 1, 29, 7, {{1, 7}, {8, 14}, {15, 21}, {22, 28}, {29, 29}}},
      {"no length", 1, 31, 0, {{1, 31}}},
      {"a negative length", 1, 31, -7, {{1, 31}}},
      {"one day", 5, 5, 10, {{5, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<xb::Date, xb::Date>> expected;
    for (const auto& [a, b] : c.ranges) expected.emplace_back(day(a), day(b));
    EXPECT_EQ(bankbook::date_ranges(day(c.from), day(c.to), c.days), expected);
  }
}

class MovementReportsTest : public printtest::FrameTest {
 protected:
  // A fatal failure or a skip inside the base SetUp only returns from that function, so both are
  // checked here before anything else is built. Without a PDF printer every test of this fixture
  // is skipped, the window test included.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
    // The frame's handle is kept across use_demo_company and put back afterwards, so the reports
    // still have the base fixture's frame as their application window whatever that call leaves in
    // the global.
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "NEGOCIOS", "CONCEPT5", "ENTIDA", "CUEN_LIB", "ENC_LIB", "DET_LIB", "PENC_LI", "PDET_LI", "ENC_CHEQ",
        "CUENTAS"});
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = kCompany;
    // The record number is kept so that a test can come back to this row and change the company's
    // settings.
    company_ = testsupport::add_row("NEGOCIOS", {{"CODIGO", t(kCompany)}, {"DESCRIP", t("Hotel Alfa")}});
    for (const auto& [code, name] : {std::pair{"B1", "Banco Uno"}, std::pair{"B2", "Banco Dos"}})
      testsupport::add_row("ENTIDA", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t(code)}, {"NOMBRE", t(name)}});
    // C2 has no movements at all, which lets the listings prove that an account without rows
    // prints nothing. The descriptions matter too: "Ahorro uno" sorts before "Corriente uno", so
    // the window's tree gives C2 before C1.
    const struct {
      const char* bank;
      const char* account;
      const char* description;
    } accounts[] = {{"B1", "C1", "Corriente uno"}, {"B1", "C2", "Ahorro uno"}, {"B2", "C3", "Corriente dos"}};
    for (const auto& a : accounts)
      testsupport::add_row("CUEN_LIB", {{"NEGOCIO", t(kCompany)}, {"BANCO", t(a.bank)}, {"CUENTA", t(a.account)},
                                        {"DESCRIP", t(a.description)}});
    // The rows are added as DP, ND, CH, which is not alphabetical; the window test expects CH, DP,
    // ND and so proves that the list is sorted by code.
    const struct {
      const char* code;
      const char* description;
      int type;
    } concepts[] = {{"DP", "Deposito", 1}, {"ND", "Nota de debito", 0}, {"CH", "Emision de cheque", 0}};
    for (const auto& c : concepts)
      testsupport::add_row("CONCEPT5", {{"NEGOCIO", t(kCompany)}, {"CONCEPTO", t(c.code)},
                                        {"DESCRIP", t(c.description)}, {"TIPO", n(c.type)}});
    testsupport::add_row("CUENTAS", {{"NEGOCIO", t(kCompany)}, {"CUENTA", t("4-01")}, {"DESCRIP", t("Ingresos")}});
    // This movement is dated before the reported month, and its amount of 999 and its description
    // occur nowhere else, so either one appearing in a report shows that the start date was
    // ignored.
    movement("ENC_LIB", "B1", "C1", "M0", day(15, 11), "DP", 999, "", "NOVIEMBRE");
    // The days 1, 5, 11 and 31 are chosen for ranges of 10 days: M1 and M2 share 1 to 10, M3 is in
    // 11 to 20, M4 is alone in 31 to 31, and 21 to 30 stays empty. Days 1 and 31 also test that
    // both ends of the period are included.
    movement("ENC_LIB", "B1", "C1", "M1", day(1), "DP", 100, "DEP-1", "Primer deposito");
    movement("ENC_LIB", "B1", "C1", "M2", day(5), "ND", 30, "ND-7", "Comision");
    movement("ENC_LIB", "B1", "C1", "M3", day(11), "CH", 20, "", "", "000123", "Pago de luz");
    movement("ENC_LIB", "B1", "C1", "M4", day(31), "DP", 10, "DEP-2", "Ultimo deposito");
    // The number M1 is used again under another bank and account, so a movement is identified by
    // bank, account and number together.
    movement("ENC_LIB", "B2", "C3", "M1", day(2), "DP", 500, "DEP-9", "En el otro banco");
    // The detail line is tied to its movement by company, bank, account and number, with the bank
    // held in C_BANCO here and in BANCO in the heading row. Its account 4-01 leads to the
    // description "Ingresos" that the accounting listing prints.
    testsupport::add_row("DET_LIB", {{"NEGOCIO", t(kCompany)}, {"C_BANCO", t("B1")}, {"CUENTA", t("C1")},
                                     {"MOVIMIENTO", t("M1")}, {"CUENTA_CON", t("4-01")}, {"CREDITO", n(100)}});
    // The cheque number is the same as in movement M3, and that is how the listing reaches the
    // payee's name. Changing one without the other would lose "Proveedor Uno" from the expected
    // line.
    testsupport::add_row("ENC_CHEQ", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t("C1")},
                                      {"CHEQUE", t("000123")}, {"NOM_PROVEE", t("Proveedor Uno")}, {"MONTO", n(20)}});
    // The pending movement goes to its own pair of tables with a number and document of its own,
    // so the pending report and the posted ones can be told apart by P1 and M1.
    movement("PENC_LI", "B1", "C1", "P1", day(3), "DP", 70, "DEP-P", "Pendiente");
    testsupport::add_row("PDET_LI", {{"NEGOCIO", t(kCompany)}, {"C_BANCO", t("B1")}, {"CUENTA", t("C1")},
                                     {"MOVIMIENTO", t("P1")}, {"CUENTA_CON", t("4-01")}, {"CREDITO", n(70)}});
  }
  // The tables are closed before the company folder that holds them is given up. The reset is
  // harmless when SetUp skipped early and no folder was made.
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }
  static void movement(const char* table, const char* bank, const char* account, const char* number, xb::Date date,
                       const char* concept_code, double amount, const char* document, const char* description,
                       const char* cheque = "", const char* second_description = "") {
    // Only the fields that apply are added: the second description when there is one, and SALDO
    // for ENC_LIB alone. Rows for PENC_LI are written without a balance, and the pending report is
    // expected to show no "Saldo".
    std::vector<std::pair<std::string, xb::Value>> extra;
    if (*second_description) extra.emplace_back("DESCRIP2", t(second_description));
    if (std::string(table) == "ENC_LIB") extra.emplace_back("SALDO", n(amount));
    // Every movement carries a second rate of 2.5, so whether "2.50" is printed depends on the
    // company's settings and not on the data.
    auto fields = std::vector<std::pair<std::string, xb::Value>>{{"NEGOCIO", t(kCompany)}, {"BANCO", t(bank)}, {"CUENTA", t(account)},
                                 {"MOVIMIENTO", t(number)}, {"FECHA", xb::Value(date)}, {"CONCEPTO", t(concept_code)},
                                 {"MONTO", n(amount)}, {"CAMBIO", n(1)}, {"CAMBIO2", n(2.5)}, {"DOCUMENTO", t(document)},
                                 {"DESCRIP", t(description)}, {"CHEQUE", t(cheque)}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    testsupport::add_row(table, fields);
  }
  // The starting point of each report test: all three accounts, all three concepts and the whole
  // month. Each call returns a new object, so what one case changes does not reach the next.
  static bankbook::MovementReportOptions december() {
    bankbook::MovementReportOptions o;
    o.accounts = {{"B1", "C1"}, {"B1", "C2"}, {"B2", "C3"}};
    o.start = day(1);
    o.end = day(31);
    o.concepts = {"DP", "ND", "CH"};
    return o;
  }
  static std::string printed(const bankbook::MovementReportOptions& o) {
    return printtest::printed_text([&](prn::PrinterFunction& p) { return bankbook::print_movement_report(p, kCompany, o); });
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::uint32_t company_ = 0;
};

TEST_F(MovementReportsTest, EachListingPrintsItsGroupsTotalsAndRows) {
  using bankbook::MovementOrder;
  const std::string d1 = xb::dtoc(day(1)), d10 = xb::dtoc(day(10)), d31 = xb::dtoc(day(31));
  struct Case {
    const char* name;
    // Applied to a fresh copy of december(), so a case states only what differs from it.
    std::function<void(bankbook::MovementReportOptions&)> set;
    // Texts expected in the sequence listed here; a repeated entry, such as "Total por Rango",
    // stands for a further occurrence after the ones before it.
    std::vector<std::string> in_order;
    std::vector<std::string> absent;
    // Exact numbers of occurrences. With ranges of 10 days there are 4 range totals: three for C1,
    // whose range 21 to 30 is empty and prints none, and one for C3. The 2 account totals show
    // that C2 prints none.
    std::vector<std::pair<std::string, std::size_t>> counts;
  } const cases[] = {
      {"dates in ranges of 10 days",
       [](auto& o) { o.days = 10; },
       {"Negocio : ALFA : Hotel Alfa", "Rango de D", "Reporte de Movimientos Hist", "Orden de detalle por : fecha", "BANCO: B1: Banco Uno",
        "CUENTA: C1: Corriente uno", "Rango de Fecha :" + d1 + " --- " + d10, "T.C.", "TC.2", "M1",
        "DP Deposito DEP-1 Primer deposito", "100.00", "M2", "Total por Rango", "M3",
        // a cheque's movement shows the cheque, its payee and its second description
        "CH Emision de cheque 000123 Proveedor Uno Pago de luz", "Total por Rango", "M4", "Total por Rango",
        "Total por Cuenta", "BANCO: B2: Banco Dos", "En el otro banco", "Total por Cuenta"},
       {"NOVIEMBRE", "Ahorro uno", "2.50"},
       {{"Total por Rango", 4}, {"Total por Cuenta", 2}}},
      {"dates in one range, with the summary",
       [](auto& o) { o.summary = true; },
       // the summary's caption stands on the total's row
       {"BANCO: B1", "M1", "M4", "Resumen por Concepto", "Total por Cuenta", "DP", "Deposito", "110.00", "ND",
        "30.00"},
       {"Rango de Fecha", "Total por Rango"},
       {}},
      {"movement order", [](auto& o) { o.order = MovementOrder::Movement; },
       {"Orden de detalle por : movimiento", "M1", "M2", "M3", "M4", "Total por Cuenta"}, {"T.C."}, {}},
      {"concept order, two concepts chosen",
       [](auto& o) {
         // Leaving out CH must also remove the cheque's payee. The summary is asked for on
         // purpose: in concept order its caption is expected to be absent.
         o.order = MovementOrder::Concept;
         o.concepts = {"DP", "ND"};
         o.summary = true;
       },
       {"Orden de detalle por : concepto", "DEP-1", "DEP-2", "Comision", "Total por Cuenta"},
       {"Proveedor Uno", "Resumen por Concepto"},
       {}},
      {"concept subtotals",
       [](auto& o) {
         // The 4 concept totals are DP, ND and CH in account C1 and DP in account C3; a concept
         // without movements in an account gets no total there.
         o.order = MovementOrder::Concept;
         o.subtotal = true;
       },
       {"(Totalizado)", "Concepto :DP --- Deposito", "DEP-1", "DEP-2", "Total por Concepto",
        "Concepto :ND --- Nota de debito", "Comision", "Total por Concepto", "Concepto :CH", "Total por Cuenta"},
       {},
       {{"Total por Concepto", 4}}},
      {"accounting lines", [](auto& o) { o.accounting = true; }, {"Cuenta", "Descrip", "M1", "4-01", "Ingresos"}, {}, {}},
      {"no account marked", [](auto& o) { o.accounts.clear(); }, {}, {"Total por", "M1"}, {}},
      {"pending movements with their lines",
       [](auto& o) {
         o.pending = true;
         o.accounting = true;
       },
       {"Reporte de Movimientos Pendientes", "Banco :B1", "#Cuenta : C1", "P1", "DPDeposito", "4-01", "70.00",
        "Total por Cuenta"},
       {"M1", "Saldo"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bankbook::MovementReportOptions o = december();
    c.set(o);
    const std::string text = printed(o);
    printtest::expect_in_order(text, c.in_order);
    for (const std::string& e : c.absent) EXPECT_EQ(text.find(e), std::string::npos) << e << "\n" << text;
    for (const auto& [part, count] : c.counts)
      EXPECT_EQ(printtest::count_of(text, part), count) << part << "\n" << text;
  }
  // A company that keeps two currencies shows each movement's second rate.
  {
    // The block ends before the report is printed, so the record lock and the table handle are
    // released by then. This must come after the loop above, because its first case expects "2.50"
    // to be absent.
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS"));
    companies->table().go_to(company_);
    const data::RecordLock lock(companies);
    companies->table().put("DOBLE_MON", n(1));
  }
  // Five is the four December movements of C1 plus the one of C3; the November one is outside the
  // dates.
  EXPECT_EQ(printtest::count_of(printed(december()), "2.50"), 5u);
}

// The window: the accounts marked in the tree, the order's rules, "Aceptar" through the printer
// dialog.
TEST_F(MovementReportsTest, TheWindowRunsTheReportOfTheMarkedAccounts) {
  using W = bankbook::MovementReportWindow;
  bankbook::REP_LIB1* w = bankbook::open_REP_LIB1(frame_.hwnd, kCompany);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->concept_codes, (std::vector<std::string>{"CH", "DP", "ND"}));
  bankbook::MovementReportOptions o = w->options();
  EXPECT_TRUE(o.accounts.empty()) << "nothing marked at first";
  EXPECT_EQ(o.concepts.size(), 3u) << "every concept chosen at first";
  EXPECT_EQ(o.order, bankbook::MovementOrder::Date);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w->hwnd, W::kSubtotal)));
  // Marks on the accounts of the first bank.
  const auto banks = w->tree().GetRoot()->Children();
  ASSERT_EQ(banks.size(), 2u);
  // Only the accounts under B1 are marked, not the bank's own node, so the options must be
  // gathered from the account level.
  for (const auto& bank : banks)
    if (masters::code_of(bank) == "B1")
      for (const auto& account : bank->Children()) account->TreeItem()._Marked(true);
  // "Concepto" empties and disables "Días:" and offers "Subtotalizar".
  SetDlgItemTextA(w->hwnd, W::kDays, "10");
  // CheckRadioButton changes the buttons but sends the window no click notice, so the WM_COMMAND
  // that a real click would cause is sent by hand; without it the window's rules for the order
  // would not run. The 10 typed before it makes the emptying visible, as options() must then give
  // 0 days.
  CheckRadioButton(w->hwnd, W::kByDate, W::kByConcept, W::kByConcept);
  SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(W::kByConcept, BN_CLICKED), LPARAM(GetDlgItem(w->hwnd, W::kByConcept)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w->hwnd, W::kDays)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w->hwnd, W::kSubtotal)));
  SetDlgItemTextA(w->hwnd, W::kStart, xb::dtoc(day(1)).c_str());
  SetDlgItemTextA(w->hwnd, W::kEnd, xb::dtoc(day(31)).c_str());
  o = w->options();
  // in the tree's order: by description
  EXPECT_EQ(o.accounts, (std::vector<std::pair<std::string, std::string>>{{"B1", "C2"}, {"B1", "C1"}}));
  EXPECT_EQ(o.days, 0);
  EXPECT_EQ(o.order, bankbook::MovementOrder::Concept);
  // Taken before "Aceptar" is pressed, so that the wait further down can tell the new PDF from
  // those already there.
  const auto before = testsupport::printed_files();
  {
    // SendMessageA returns only after the window has dealt with the command, printer dialog
    // included, so whatever answers that dialog has to be in place first. The check on acted
    // proves that the dialog really came up.
    printtest::DialogHand hand("Impresoras", [](HWND dlg) {
      printtest::choose_printer(dlg, "PDF");
      printtest::press(dlg, IDOK);
    });
    SendMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(W::kAccept, BN_CLICKED), LPARAM(GetDlgItem(w->hwnd, W::kAccept)));
    EXPECT_TRUE(hand.acted);
  }
  const auto pdf = testsupport::wait_for_printed(before);
  ASSERT_FALSE(pdf.empty()) << "nothing printed";
  const std::string text = testsupport::pdf_text(pdf);
  EXPECT_NE(text.find("Orden de detalle por : concepto"), std::string::npos) << text;
  EXPECT_NE(text.find("Primer deposito"), std::string::npos) << text;
  EXPECT_EQ(text.find("En el otro banco"), std::string::npos) << "the second bank was not marked";
  EXPECT_TRUE(IsWindow(w->hwnd)) << "the window stays open";
  SendMessageA(w->hwnd, WM_CLOSE, 0, 0);
}


// In spreadsheet mode the block lines and the column headings, bracketed, are the workbook's
// headings, and its rows carry the figures of the printed page.
TEST_F(MovementReportsTest, SpreadsheetCarriesTheHeadingsAndThePrintedFigures) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is missing on the host";
  // Dates shown as the program shows them after its start-up, so that the workbook reads the
  // printed dates as dates.
  struct ProgramDates {
    // The member initializer copies the whole settings before the constructor's body changes three
    // of them. The destructor puts the copy back even when an ASSERT leaves the test early, so
    // later tests see the former date format.
    xb::Settings was = xb::settings();
    ProgramDates() {
      xb::settings().date_format = "dd/mm/yy";
      xb::settings().century = false;
      xb::settings().epoch = 1980;
    }
    ~ProgramDates() { xb::settings() = was; }
  } const program_dates;
  // The page and the workbook are made from the same options, as the comparison of their figures
  // is meaningful only then.
  const bankbook::MovementReportOptions o = december();
  const std::string page = printed(o);
  const std::string path = printtest::exported_workbook(
      [&](prn::PrinterFunction& p) { return bankbook::print_movement_report(p, kCompany, o); });
  ASSERT_FALSE(path.empty());
  const printtest::WorkbookFigures book = printtest::workbook_figures(path);
  ASSERT_TRUE(book.error.empty()) << book.error;
  for (const char* heading : {"Fecha", "Movimiento", "Concepto"})
    EXPECT_NE(std::find(book.headings.begin(), book.headings.end(), heading), book.headings.end())
        << heading << "\n" << book.cells;
  // The block lines are bracketed too.
  EXPECT_TRUE(std::any_of(book.headings.begin(), book.headings.end(),
                          [](const std::string& h) { return h.rfind("BANCO: B", 0) == 0; }))
      << book.cells;
  // The movements of December, in both banks.
  for (const double amount : {100.0, 30.0, 20.0, 10.0, 500.0})
    EXPECT_NE(std::find(book.numbers.begin(), book.numbers.end(), amount), book.numbers.end())
        << amount << "\n" << book.cells;
  EXPECT_EQ(std::find(book.numbers.begin(), book.numbers.end(), 999.0), book.numbers.end()) << "November's";
  printtest::expect_numbers_printed(book, page);
  // Each block under its own bank and account lines and its own "Fecha", with the dates of its
  // movements in that column: the account line, at a grid column of its own, does not push the
  // dates out, nor does a later block write its headings over the first one's.
  const testsupport::ReadWorkbook read = testsupport::read_with_xlrd(path);
  // Gives the row of the first bold text cell on the first sheet that begins with the given text,
  // or -1. Cells are keyed by sheet, row and column.
  auto row_of = [&](const std::string& start) {
    for (const auto& [at, cell] : read.cells)
      if (std::get<0>(at) == 0 && cell.kind == "text" && cell.bold && cell.value.rfind(start, 0) == 0)
        return std::get<1>(at);
    return -1;
  };
  // A date cell is read back as its serial number in decimal form, hence the ".0" added to the
  // whole number. Only column 0 is searched, so a date pushed to another column counts as not
  // found and gives -1.
  auto date_row = [&](int d) {
    const std::string serial = std::to_string(int(xls::Workbook::date_pack(2026, 12, d))) + ".0";
    for (const auto& [at, cell] : read.cells)
      if (std::get<0>(at) == 0 && std::get<2>(at) == 0 && cell.kind == "date" && cell.value == serial)
        return std::get<1>(at);
    return -1;
  };
  auto is_heading = [&](int row, int column, const std::string& text) {
    const testsupport::ReadCell* c = read.cell(0, row, column);
    return c && c->bold && c->kind == "text" && c->value == text;
  };
  // The days are those of the movements in the fixture; C2 has no block because it has no
  // movements.
  struct Block {
    const char* bank;
    const char* account;
    std::vector<int> days;
  } const blocks[] = {{"BANCO: B1", "CUENTA: C1", {1, 5, 11, 31}}, {"BANCO: B2", "CUENTA: C3", {2}}};
  // The row where the second bank starts is the lower limit for the first block's dates.
  const int end_of_first = row_of("BANCO: B2");
  for (const Block& b : blocks) {
    SCOPED_TRACE(b.account);
    const int bank = row_of(b.bank), account = row_of(b.account);
    ASSERT_GE(bank, 0) << read.error;
    // The layout is fixed relative to the bank line: the account is one row below it and the
    // column headings three rows below, with the dates further down.
    EXPECT_EQ(account, bank + 1);
    EXPECT_TRUE(is_heading(bank + 3, 0, "Fecha"));
    EXPECT_TRUE(is_heading(bank + 3, 1, "Movimiento"));
    for (const int d : b.days) {
      const int at = date_row(d);
      // This also catches a missing date, since -1 can never be greater than the heading's row.
      EXPECT_GT(at, bank + 3) << d << "\n" << book.cells;
      // Applies to the first block only: for the second, bank equals end_of_first and nothing
      // follows that could limit it.
      if (bank < end_of_first) EXPECT_LT(at, end_of_first) << d;
    }
  }
}

// A preview page of each movement report, as a picture to look at.
TEST_F(MovementReportsTest, PictureOfThePreview) {
  bankbook::MovementReportOptions o = december();
  o.summary = true;
  EXPECT_TRUE(printtest::picture_of_preview(
      [&](prn::PrinterFunction& p) { return bankbook::print_movement_report(p, kCompany, o); }, "REP_MOV_HIST"));
  // The options start over, so the summary asked for above is not carried into the pending report.
  o = december();
  o.pending = true;
  o.accounting = true;
  EXPECT_TRUE(printtest::picture_of_preview(
      [&](prn::PrinterFunction& p) { return bankbook::print_movement_report(p, kCompany, o); }, "REP_MOV_PEND"));
}

}  // namespace
