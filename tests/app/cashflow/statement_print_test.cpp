// The statement's pages: the row rules (signs, distribution base, visibility), the titles and
// header block, and each kind printed on "PDF" and read back, and written to a workbook read
// back with xlrd; a missing or zero base prints the missing-value text and printing goes on.
#include "app/cashflow/statement_print.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/cashflow/statement_engine.h"
#include "app/cashflow/structure.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/print/printer.h"
#include "core/print/xls_generator.h"
#include "platform/xbase/text.h"
#include "tests/app/cashflow/flow_frame.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/spreadsheet_reader.h"
#include "tests/support/win_test.h"

namespace {

using namespace flowtest;
using cashflow::Amount;
using cashflow::StatementKind;
using cashflow::StructureNode;

// Looks a line up by its shown text, so an account needs its code, as in "Sueldos (21)", while a
// group goes by its name alone. The result refers into the structure, which must outlive it.
const StructureNode& node(const StructureNode& root, const std::string& text) {
  const StructureNode* found = find_node(root, text);
  EXPECT_NE(found, nullptr) << text;
  return *found;
}

// pdftotext writes UTF-8; the texts here are code page 1252 (its accented letters are Latin-1's).
std::string utf8(const std::string& text) {
  std::string out;
  // Read as unsigned, since a signed char above 0x7F would be negative and pass for ASCII. An é
  // (0xE9) becomes 0xC3 0xA9 and the ´ of the month headings (0xB4) becomes 0xC2 0xB4. Code page
  // 1252 and Latin-1 differ from 0x80 to 0x9F, so expected texts must keep out of that range.
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
void in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<std::string> converted;
  for (const auto& part : parts) converted.push_back(utf8(part));
  printtest::expect_in_order(text, converted);
}

// computed() has to run before printed() or a title check, because it also fills the rates_ they
// pass on. factors_ stays as constructed unless a test reads it from the tables.
class StatementPrintTest : public FlowFrameTest {
 protected:
  // The dates match the worked example, whose chosen month is December 2026 and whose comparison
  // is November. The budget flag acts on the printing alone: computed() takes no such flag, so the
  // same figures serve both layouts.
  cashflow::StatementPrintOptions options(StatementKind kind, bool budget = false) const {
    cashflow::StatementPrintOptions o;
    o.kind = kind;
    o.with_budget = budget;
    o.chosen = {2026, 12};
    o.comparison = {2026, 11};
    o.company_name = "Alfa S.A.";
    return o;
  }
  cashflow::Structure computed(StatementKind kind) {
    rates_ = cashflow::read_fiscal_rates(kCompany);
    return computed_example(kind);
  }
  // The lambda borrows the structure and options by reference and draws on the printer that the
  // helper hands it; what comes back is the text read from the printed pages.
  std::string printed(const cashflow::Structure& s, const cashflow::StatementPrintOptions& o) {
    return printtest::printed_text([&](prn::PrinterFunction& p) {
      return cashflow::PRINT_TREE(p, s, o, rates_, factors_);
    });
  }

  cashflow::FiscalRates rates_;
  cashflow::DistributionFactors factors_;
};

TEST_F(StatementPrintTest, RowRulesSignsBaseAndVisibility) {
  // Not const, because the header and a line are changed further down to try the reversed signs.
  auto s = computed(StatementKind::Comparative);
  const StructureNode& gastos = node(s.root, "Gastos");
  const StructureNode& sueldos = node(s.root, "Sueldos (21)");
  // The base of percentages is the report's GRUPO_DIST (item 1) unless a line names its own.
  auto rules = cashflow::line_rules(s, sueldos);
  ASSERT_NE(rules.base, nullptr);
  EXPECT_EQ(rules.base->text, "Ingresos");
  // Element 1 of the comparative kind is the comparison month: -50 against November's 200 of
  // Ingresos gives -25 percent. The distributed amount is a plain division by the factor, -50 / 10
  // = -5.
  EXPECT_EQ(cashflow::line_percent(rules, Amount(-50), rules.base->values.actual[1]), Amount(-25));
  EXPECT_EQ(cashflow::line_amount(rules, Amount(-50), 10), Amount(-5));
  // OPUESTO2 and OPUESTO3 of an ancestor reverse the line's signs; the report's OPUESTO too.
  auto& g = const_cast<StructureNode&>(gastos);
  // Writing through the cast is defined because the structure itself is not const. The flags go on
  // the parent, Gastos, while the rules are asked for its child Sueldos, so what is checked is the
  // inheritance.
  g.item.opuesto2 = true;
  g.item.opuesto3 = true;
  // The base is named by item number. 2 is Gastos itself, so the child's base moves from Ingresos
  // to its own parent.
  g.item.distribuye = 2;
  s.header.opuesto = true;
  rules = cashflow::line_rules(s, sueldos);
  // The amount sign is back at 1, an even number of reversals, while the percent sign is -1, an
  // odd number: the two are worked out separately.
  EXPECT_EQ(rules.amount_sign, 1);
  EXPECT_EQ(rules.percent_sign, -1);
  // Compares addresses, not texts: the base is a pointer to the node inside the structure, not a
  // copy.
  EXPECT_EQ(rules.base, &gastos);
  // A zero or missing base, or a missing element: no value.
  EXPECT_FALSE(cashflow::line_percent(rules, Amount(5), Amount(0)).has_value());
  EXPECT_FALSE(cashflow::line_percent(rules, Amount(5), std::nullopt).has_value());
  EXPECT_FALSE(cashflow::line_amount(rules, std::nullopt, 1).has_value());
  // Visibility: zero lines only with "Inlcuir Saldos en Cero"; virtual never; an expanded line
  // with "No imprimir expandido" not at all.
  StructureNode zero;
  zero.kind = StructureNode::Kind::Group;
  // Not exactly zero, yet it counts as zero: the test for an empty line has a tolerance, so
  // rounding remainders of sums don't bring a line onto the page.
  zero.values.actual[0] = 0.00001;
  // The second argument tells whether the line is expanded, the third whether zero lines are
  // included.
  EXPECT_FALSE(cashflow::SHOW_ITEM(zero, false, false));
  EXPECT_TRUE(cashflow::SHOW_ITEM(zero, false, true));
  zero.values.actual[0] = 1;
  EXPECT_TRUE(cashflow::SHOW_ITEM(zero, false, false));
  zero.item.p_expande = true;
  EXPECT_FALSE(cashflow::SHOW_ITEM(zero, true, false));
  EXPECT_TRUE(cashflow::SHOW_ITEM(zero, false, false));
  // Cleared so that the last refusal can come from the virtual flag alone; it holds even with zero
  // lines included.
  zero.item.p_expande = false;
  zero.item.virtual_line = true;
  EXPECT_FALSE(cashflow::SHOW_ITEM(zero, false, true));
}

TEST_F(StatementPrintTest, TitlesAndHeaderBlock) {
  const auto s = computed(StatementKind::Comparative);
  auto o = options(StatementKind::Comparative, true);
  o.adjustment = 5;
  EXPECT_EQ(cashflow::statement_header_text(s, o),
            "Negocio: Alfa S.A.\rDiciembre de 2026\rNO include Saldos en Cero\rFormato Usado: Actual\rUnidad: 1\r"
            "Con Presupuestación\rPérdidas y Ganancias Comparativo\rComparación: Noviembre de 2026,  Ajuste: 5.00%");
  const auto titles = cashflow::statement_titles(s, o, rates_);
  EXPECT_EQ(titles[0], "Flujo de Caja");
  // The comparison month is named first, in the same left to right order as the printed columns.
  EXPECT_EQ(titles[1], "Noviembre de 2026 y Diciembre de 2026");
  auto m = options(StatementKind::Months);
  // Months are counted back from the chosen one, which is included: 3 up to December begins in
  // October.
  m.n_months = 3;
  EXPECT_EQ(cashflow::statement_titles(s, m, rates_)[1], "De Octubre de 2026 a Diciembre de 2026");
  auto y = options(StatementKind::YearToDate);
  EXPECT_EQ(cashflow::statement_titles(s, y, rates_)[0], "Flujo de Caja Diciembre de 2026");
  auto e = options(StatementKind::Special);
  EXPECT_EQ(cashflow::statement_titles(s, e, rates_)[1], "De Enero de 2026 a Diciembre de 2026");
  e.second_currency = true;
  e.currency_name = "Dolares";
  EXPECT_EQ(cashflow::statement_titles(s, e, rates_)[2], "Expresado en: Dolares T.C.: 1.00, 1.00, 1.00, 1.00");
}

TEST_F(StatementPrintTest, EveryKindPrintsOnPdf) {
  // The checks read the text back from a printed PDF, so without that printer there is nothing to
  // compare.
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  {
    SCOPED_TRACE("comparative without budget");
    const auto s = computed(StatementKind::Comparative);
    const std::string text = printed(s, options(StatementKind::Comparative));
    // Amounts and percents alternate. Ingresos is its own base, hence 100.00 beside 200.00, 300.00
    // and 600.00; the variation of 100.00 is 50.00 percent of November's 200. Gastos shows -50 /
    // 200 = -25.00, and Neto is 200 - 50 = 150.00.
    in_order(text, {"Flujo de Caja", "Noviembre de 2026 y Diciembre de 2026", "Grupos y FLUJOS",
                                      "Noviembre´26", "Mes Actual", "Variación", "Acumulado", "Ingresos", "200.00",
                                      "100.00", "300.00", "100.00", "100.00", "50.00", "600.00", "100.00", "Gastos",
                                      "-50.00", "-25.00", "Neto", "150.00", "300.00"});
  }
  {
    SCOPED_TRACE("comparative with budget");
    const auto s = computed(StatementKind::Comparative);
    const std::string text = printed(s, options(StatementKind::Comparative, true));
    // With the budget shown, the percent is the actual over the budget: 200 / 400 = 50.00 and 300
    // / 1000 = 30.00.
    in_order(text, {"Presupuesto", "Mes Actual", "Presupuesto", "Ingresos", "200.00", "400.00",
                                      "50.00", "300.00", "1,000.00", "30.00"});
  }
  {
    SCOPED_TRACE("twelve months: an empty month against a zero one");
    const auto s = computed(StatementKind::Months);
    auto o = options(StatementKind::Months);
    // Keeps the row of Banco Dos on the page whatever its amounts are, since that row carries the
    // comparison of an empty month with a zero one.
    o.include_zero = true;
    const std::string text = printed(s, o);
    // The year is printed in two halves, each with its own headings and rows, so Ingresos comes
    // between June and July. In the row of Banco Dos, September has no row and prints ---.--,
    // October has a row of zero and prints 0.00.
    in_order(text, {"Enero´26", "Junio´26", "Ingresos", "---.--", "Julio´26", "Diciembre´26",
                                      "ACUMULADO", "Banco Dos (112)", "---.--", "0.00"});
  }
  {
    SCOPED_TRACE("three months with budget: page 4 only");
    const auto s = computed(StatementKind::Months);
    auto o = options(StatementKind::Months, true);
    o.n_months = 3;
    const std::string text = printed(s, o);
    // The conversion matters here: the code page byte of ´ is not found in UTF-8 text, so the
    // unconverted heading would be missing from the page whatever was printed.
    EXPECT_EQ(text.find(utf8("Enero´26")), std::string::npos);
    in_order(text, {"Octubre´26", "Noviembre´26", "Diciembre´26", "ACUMULADO", "Ingresos", "100.00",
                                      "200.00", "400.00", "300.00", "1,000.00", "600.00", "1,400.00"});
  }
  {
    SCOPED_TRACE("only month without budget: negative left, positive right");
    const auto s = computed(StatementKind::OnlyMonth);
    const std::string text = printed(s, options(StatementKind::OnlyMonth));
    in_order(text, {"Pérdidas y Ganancias Mensual", "Diciembre´26", "Ingresos", "300.00"});
  }
  {
    SCOPED_TRACE("year to date with budget");
    const auto s = computed(StatementKind::YearToDate);
    const std::string text = printed(s, options(StatementKind::YearToDate, true));
    // The percent is the accumulated actual over the accumulated budget, 600 / 1400 = 42.86.
    in_order(text, {"Presup. Acum.", "Ingresos", "600.00", "1,400.00", "42.86"});
  }
}

TEST_F(StatementPrintTest, SpecialFormatColumnsAndDistribution) {
  if (testsupport::printed_dir().empty()) GTEST_SKIP() << "no PDF printer in this run";
  // The fields set to 1 switch the columns on; format F2 below leaves them unset and gets none.
  testsupport::add_row("F_FLUJO", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("F1")}, {"DESCRIP", t("Formato")},
                                   {"ACUMULADO", n(1)}, {"ACTUAL", n(1)}, {"D_ACTUAL", n(1)}, {"P_ACTUAL", n(1)},
                                   {"SIZE_ACUM", n(30)}, {"SIZE_ACT", n(60)}, {"ORIENT", n(1)}, {"LETRA", n(1)},
                                   {"DESC_SIZE", n(20)}});
  // December's factor 1 is 4; November has none.
  testsupport::add_row("CONTA_F", {{"NEGOCIO", t(kCompany)}, {"ANO", n(2026)}, {"MES", n(12)}, {"FACTOR", n(4)}});
  // Read after the row is added, since the factors are taken from the table at this moment. A
  // month without a row answers 0.
  factors_ = cashflow::read_distribution_factors(kCompany);
  EXPECT_EQ(factors_.GET_FAC({2026, 12}, 1, 0), 4);
  EXPECT_EQ(factors_.GET_FAC({2026, 11}, 1, 1), 0);
  const auto s = computed(StatementKind::Special);
  auto o = options(StatementKind::Special);
  o.format = cashflow::read_special_format(kCompany, "F1");
  ASSERT_TRUE(o.format.has_value());
  const std::string text = printed(s, o);
  // The distributed column is December's amount over its factor, 300 / 4 = 75.00.
  in_order(text, {"ACUMULADO 12/26", "Diciembre´26", "Real", "Real", "%", "Dist", "Ingresos",
                                    "600.00", "300.00", "100.00", "75.00"});
  {
    SCOPED_TRACE("a format without columns prints the line texts alone");
    testsupport::add_row("F_FLUJO", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("F2")}, {"DESCRIP", t("Nada")}});
    // The same computed structure is printed again; the format alone decides which columns appear.
    o.format = cashflow::read_special_format(kCompany, "F2");
    const std::string bare = printed(s, o);
    in_order(bare, {"Grupo / Cuenta", "Ingresos", "Gastos"});
    EXPECT_EQ(bare.find("300.00"), std::string::npos);
  }
}

TEST_F(StatementPrintTest, WorkbookHoldsEveryValueInItsColumn) {
  if (!testsupport::xlrd_available()) GTEST_SKIP() << "xlrd is not installed";
  const auto s = computed(StatementKind::Comparative);
  const std::vector<std::string> written = workbooks_of([&](prn::PrinterFunction& p) {
    return cashflow::PRINT_TREE(p, s, options(StatementKind::Comparative), rates_, factors_);
  });
  ASSERT_EQ(written.size(), 1u);
  const testsupport::ReadWorkbook book = testsupport::read_with_xlrd(written.back());
  ASSERT_TRUE(book.error.empty()) << book.error;
  // A cell that is not there reads as an empty string, so the searches below can run over short
  // rows. Padding is trimmed before comparing.
  const auto text = [&](int row, int column) {
    const testsupport::ReadCell* cell = book.cell(0, row, column);
    return cell ? xb::alltrim(cell->value) : std::string();
  };
  // The heading is searched for, not expected at a fixed row, because the title and header lines
  // come before it. -1 means not found, and the loop stops at the first match.
  int heading = -1;
  for (int r = 0; r < book.rows[0] && heading < 0; ++r)
    if (text(r, 0) == "Grupos y FLUJOS") heading = r;
  ASSERT_GE(heading, 0);
  // Column 0 holds the line text and columns 1 and 2 the comparison month's amount and percent, so
  // the current month starts at 3.
  EXPECT_EQ(text(heading, 3), "Mes Actual");
  int ingresos = -1;
  for (int r = heading + 1; r < book.rows[0] && ingresos < 0; ++r)
    if (text(r, 0) == "Ingresos") ingresos = r;
  ASSERT_GE(ingresos, 0);
  // The same figures as on the comparative page, but as the text of numbers that xlrd read, with
  // one decimal instead of the page's two.
  const std::vector<std::string> expected = {"Ingresos", "200.0", "100.0", "300.0", "100.0", "100.0", "50.0", "600.0", "100.0"};
  for (std::size_t c = 0; c < expected.size(); ++c) EXPECT_EQ(text(ingresos, int(c)), expected[c]) << c;
}

}  // namespace
