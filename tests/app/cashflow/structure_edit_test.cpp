// The designer's changes to the tables: new codes, ID renames across the report's formulas,
// Up/Down swaps (with the percentage bases and the header's choices following, and nothing left
// behind when the commit fails), the delete cascade retiring IDs, the recode refusal and the
// coverage checks "Faltan" and "Sobran".
#include "app/cashflow/structure_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "tests/app/cashflow/flow_rows.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using namespace flowtest;
using testsupport::Row;

// Each test gets its own demo company folder with the chart of accounts and the worked example, so
// a test may rewrite or delete rows freely. The read-back helpers return strings, which lets whole
// tables be compared with expected rows.
class StructureEditTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(flowtest::tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    messages_ = std::make_unique<data::MessageRecorder>();
    chart();
    worked_example();
    // Gastos takes Ingresos as its percentage base; another report refers to ING too.
    testsupport::add_row("DET_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R2")}, {"CODIGO", n(1)},
                                      {"DESCRIP", t("Otro")}, {"IS_FORMULA", n(1)}, {"T_FORMULA", n(1)},
                                      {"FORMULA", t("<ING>*2")}});
  }
  void TearDown() override {
    // The tables are closed before the folder object goes, since Windows does not delete files
    // that are still open.
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // Rows are not limited to one report: R1 and R2 come back together, so a test about R1 alone
  // must filter on REPORTE.
  static std::vector<Row> own(const std::string& table, std::vector<std::string> fields) {
    return own_rows(table, std::move(fields));
  }
  static std::vector<Row> items() {
    // The tests index rows by this field order: 0 REPORTE, 1 CODIGO, 2 POINTER, 3 DESCRIP, 4
    // FORMULA, 5 DISTRIBUYE. Inserting a field here shifts those indexes.
    return own("DET_FLUJ", {"REPORTE", "CODIGO", "POINTER", "DESCRIP", "FORMULA", "DISTRIBUYE"});
  }
  static std::vector<Row> accounts() { return own("DET_FLC2", {"CODIGO", "CUENTA", "POINTER"}); }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

TEST_F(StructureEditTest, NewCodesSkipItemsAndAccounts) {
  // The example's items use codes 1 to 4 and its accounts 10 and 11, so the next code is 5: the
  // higher account codes do not push it to 12. Once an account takes 5, the answer is 6, because
  // both tables share one numbering within the report.
  EXPECT_EQ(cashflow::GET_CODIGO(kCompany, "R1"), 5);
  hang(5, 1, "112");
  EXPECT_EQ(cashflow::GET_CODIGO(kCompany, "R1"), 6);
  EXPECT_EQ(cashflow::GET_CODIGO(kCompany, "R9"), 1);
}

TEST_F(StructureEditTest, RenameAndRetireIdsInTheReportsFormulasOnly) {
  cashflow::rename_id_in_formulas(kCompany, "R1", "ING", "VENTAS");
  auto rows = items();
  EXPECT_EQ(rows[2][4], "<VENTAS>+<GAS>");
  EXPECT_EQ(rows[3][4], "<GAS>/<VENTAS>*100");
  EXPECT_EQ(rows[4][4], "<ING>*2") << "another report keeps its text";
  // Deleting Gastos retires its ID in the formulas and takes its hung account along.
  ASSERT_TRUE(cashflow::delete_item(kCompany, "R1", 2));
  rows = items();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][3], "Neto");
  // The question marks are escaped because two of them followed by > form a trigraph, which a
  // compiler with trigraphs on would turn into a closing brace. The stored text has four plain
  // question marks.
  EXPECT_EQ(rows[1][4], "<VENTAS>+<\?\?\?\?>");
  EXPECT_EQ(accounts(), (std::vector<Row>{{"10", "11", "1"}}));
}

// The chain is 1 > 5 > 6 > account 7, so deleting item 1 must reach three levels down and also
// take account 10. Usa sits outside the branch but names SUB, a deleted descendant, so its formula
// shows that IDs below the deleted item are retired too.
TEST_F(StructureEditTest, DeleteTakesEveryDescendant) {
  item(5, 1, "Sub", "SUB");
  item(6, 5, "Sub sub", "");
  hang(7, 6, "112");
  item(8, 0, "Usa", "", "<SUB>+1");
  ASSERT_TRUE(cashflow::delete_item(kCompany, "R1", 1));
  std::vector<std::string> left;
  for (const Row& r : items())
    if (r[0] == "R1") left.push_back(r[3]);
  EXPECT_EQ(left, (std::vector<std::string>{"Gastos", "Neto", "Margen", "Usa"}));
  EXPECT_EQ(accounts(), (std::vector<Row>{{"11", "21", "2"}}));
  EXPECT_EQ(items().back()[4], "<\?\?\?\?>+1");
}

TEST_F(StructureEditTest, UpAndDownSwapCodesWithEverythingThatNamesThem) {
  testsupport::add_row("DET_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R1")}, {"CODIGO", n(5)}, {"POINTER", n(0)},
                                    {"DESCRIP", t("Base uno")}, {"DISTRIBUYE", n(1)}});
  // The three refusals come first and must change nothing, since the swap after them counts on the
  // original codes. Account 10 cannot move although account 11 exists, because 11 hangs under
  // another group.
  EXPECT_EQ(cashflow::move_code(kCompany, "R1", 1, false, cashflow::Direction::Up), cashflow::kCannotMoveUp);
  EXPECT_EQ(cashflow::move_code(kCompany, "R1", 5, false, cashflow::Direction::Down), cashflow::kCannotMoveDown);
  EXPECT_EQ(cashflow::move_code(kCompany, "R1", 10, true, cashflow::Direction::Up), cashflow::kCannotMoveUp)
      << "the only account under its group";
  EXPECT_EQ(cashflow::move_code(kCompany, "R1", 2, false, cashflow::Direction::Up), "");
  const auto rows = items();
  // Rows keep their place in the table and only the codes change: Ingresos is still first but now
  // carries 2, and Gastos carries 1.
  EXPECT_EQ(rows[0][3], "Ingresos");
  EXPECT_EQ(rows[0][1], "2");
  EXPECT_EQ(rows[1][3], "Gastos");
  EXPECT_EQ(rows[1][1], "1");
  EXPECT_EQ(rows[5][5], "2") << "the percentage base stays on Ingresos";
  // The accounts keep their own codes 10 and 11. Only POINTER changes, so each stays under the
  // group it had.
  EXPECT_EQ(accounts(), (std::vector<Row>{{"10", "11", "2"}, {"11", "21", "1"}}));
  EXPECT_EQ(own("ENC_FLUJ", {"GRUPO_DIST"}), std::vector<Row>{{"2"}});
}

TEST_F(StructureEditTest, AFailedSwapLeavesNoHalfCodeBehind) {
  const auto before = items();
  {
    // The replaced commit throws only within this block, so the rows are read back after the
    // normal commit is restored. The move must also handle the error itself, as one that escaped
    // would fail the test.
    data::ScopedLocalCommit failing([](dbf::Workspace&) {
      throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error");
    });
    cashflow::move_code(kCompany, "R1", 2, false, cashflow::Direction::Up);
  }
  EXPECT_EQ(items(), before);
  EXPECT_EQ(accounts(), (std::vector<Row>{{"10", "11", "1"}, {"11", "21", "2"}}));
}

// Every change that rewrites several rows: a commit that fails leaves the three tables as
// they were, no half-renamed report, no item without its accounts, no formula half rewritten.
TEST_F(StructureEditTest, AFailedCommitLeavesEveryTableAsItWas) {
  const auto everything = [] {
    return std::vector<std::vector<Row>>{items(), accounts(), own("ENC_FLUJ", {"REPORTE", "GRUPO_DIST"})};
  };
  // The first child of the root is Ingresos. The item is copied out, so its ID can be changed
  // without touching the loaded structure.
  cashflow::FlowItem renamed = cashflow::load_structure(kCompany, "R1")->root.children[0]->item;
  renamed.id = "VENTAS";
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"recode", [] { cashflow::recode_report(kCompany, "R1", "R3"); }},
      {"delete the report", [] { cashflow::delete_report(kCompany, "R1"); }},
      {"delete a group", [] { cashflow::delete_item(kCompany, "R1", 1); }},
      {"a group's new ID", [&] { cashflow::save_item(kCompany, "R1", renamed, false); }},
      {"move down", [] { cashflow::move_code(kCompany, "R1", 1, false, cashflow::Direction::Down); }},
  };
  const auto before = everything();
  // The cases share one fixture with no reset between them, so each needs the one before it to
  // have been undone completely. The first trace name that fails is the one to look at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      data::ScopedLocalCommit failing([](dbf::Workspace&) {
        throw xb::Error(xb::EG_WRITE, "DBFCDX", 1024, "DBCOMMIT", "Write error");
      });
      c.change();
    }
    EXPECT_EQ(everything(), before);
  }
  // The same changes kept when the commit goes through.
  EXPECT_NE(cashflow::save_item(kCompany, "R1", renamed, false), 0);
  // Saving the item under its new ID is enough to rewrite Neto's formula, with no separate call to
  // rename_id_in_formulas.
  EXPECT_EQ(items()[2][4], "<VENTAS>+<GAS>");
}

TEST_F(StructureEditTest, AnItemCopiedToTheOtherReports) {
  testsupport::add_row("ENC_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R2")}, {"DESCRIP", t("Otro")}});
  testsupport::add_row("ENC_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R3")}, {"DESCRIP", t("Vacio")}});
  // The source sits under item 1 in R1, yet both copies are expected with POINTER 0: a parent code
  // of R1 means nothing in another report. The extra fields show that the display settings travel
  // too.
  item(ItemRow{5, 1, "Gastos bis", "GB", nullptr, 1, {{"SOLO_ACUM", n(1)}, {"ROTULO", t("Rotulo")}, {"T_RESALTA", n(3)}}});
  EXPECT_EQ(cashflow::copy_item_to_reports(kCompany, "R1", 5), (std::vector<std::string>{"R2", "R3"}));
  const auto rows = own("DET_FLUJ", {"REPORTE", "CODIGO", "POINTER", "DESCRIP", "ID", "SOLO_ACUM", "ROTULO", "T_RESALTA"});
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[6], (Row{"R2", "2", "0", "Gastos bis", "GB", "1", "Rotulo", "3"})) << "R2's code 1 is taken";
  EXPECT_EQ(rows[7], (Row{"R3", "1", "0", "Gastos bis", "GB", "1", "Rotulo", "3"}));
  EXPECT_TRUE(cashflow::copy_item_to_reports(kCompany, "R1", 99).empty()) << "no such item";
}

TEST_F(StructureEditTest, RecodeRefusesAnExistingCode) {
  testsupport::add_row("ENC_FLUJ", {{"NEGOCIO", t(kCompany)}, {"REPORTE", t("R2")}, {"DESCRIP", t("Otro")}});
  EXPECT_EQ(cashflow::recode_report(kCompany, "R1", "R2"), cashflow::kReportExists);
  EXPECT_EQ(items()[0][0], "R1");
  EXPECT_EQ(cashflow::recode_report(kCompany, "R1", "R3"), "");
  // Otro belongs to R2 and must keep that code, while the other items move to R3.
  for (const Row& r : items()) EXPECT_EQ(r[0], r[3] == "Otro" ? "R2" : "R3") << r[3];
  EXPECT_EQ(own("DET_FLC2", {"REPORTE"}), (std::vector<Row>{{"R3"}, {"R3"}}));
  EXPECT_EQ(own("ENC_FLUJ", {"REPORTE"}), (std::vector<Row>{{"R3"}, {"R2"}}));
}

TEST_F(StructureEditTest, FaltanAndSobran) {
  month_total("81", 2026, 1, 5, 0);   // Z is hung nowhere
  month_total("111", 2026, 1, 5, 0);  // covered through 11
  month_total("81", 2026, 2, 5, 0);   // once only
  const auto missing = cashflow::missing_accounts(kCompany, "R1");
  // Account 81 has totals in two months but is listed once, and 111 is left out because its parent
  // account 11 hangs under Ingresos.
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].account, "81");
  // 111 is reached through 11 and again hung on its own under Gastos.
  hang(12, 2, "111");
  const auto repeated = cashflow::repeated_accounts(kCompany, "R1");
  // One entry is expected for each place that reaches the account, so 111 appears twice: under
  // Ingresos through 11, and under Gastos directly.
  ASSERT_EQ(repeated.size(), 2u);
  EXPECT_EQ(repeated[0].account, "111");
  EXPECT_EQ(repeated[0].group, "Ingresos");
  EXPECT_EQ(repeated[1].group, "Gastos");
  EXPECT_EQ(cashflow::coverage_text(repeated), "111 Banco Uno Ingresos\r\n111 Banco Uno Gastos\r\n");
}

}  // namespace
