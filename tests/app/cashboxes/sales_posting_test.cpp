// The posting of a sales-point box's invoices on worked examples: a recipe sold by portions,
// the invoices passed over, the per-invoice and per-day rounding, one closed entry per posting
// day, a trial run that leaves the stock alone, and a run interrupted half-way.

#include "app/cashboxes/sales_posting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/value.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using testsupport::add_row;
using testsupport::Row;
using testsupport::table_rows;
using Fields = std::vector<std::pair<std::string, xb::Value>>;

using cashbox_test::kCompany;

// Runs cashboxes::PROCESA_FACT for box 01 of a demo company and compares the rows it leaves in the
// ledger, inventory, consumption and document tables with figures worked out by hand. The fixture
// first lays down a small catalogue whose codes refer to one another; a test then adjusts the
// sales parameters, adds invoices, posts them and reads the tables back as text. The workspace and
// the session globals are shared by all of this, so the helpers that read rows close the open
// tables first and the teardown resets both. Most expected figures come from the same few
// quantities: beef at 3.50, 2 kg for 4 portions, and opening stocks of 100 and 50.
xb::Date day(int d) { return xb::make_date(2026, 12, d); }

// Tests may call SetUp and TearDown again in their own bodies to start afresh, so everything a
// case depends on must be built in SetUp. Changing a price, a stock or a link there shifts the
// expected rows of several tests at once.
class SalesPostingTest : public ::testing::Test {
 protected:
  // The folder has to exist and be made current before the first row is added, because the row
  // helpers take only a table name. The parameters come last, through settings(), so that a test
  // can replace them by calling it again.
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(cashbox_test::sales_posting_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    XUSER_ABREVIA = "SUP";
    // The demo's own invoices stay out of the way: the tests own every invoice.
    for (const char* name : {"DOCUMENT", "DET_DOC", "DET_DOC4", "DET_MOV2"}) {
      // Each record is locked before it is marked deleted, and a refused lock ends the setup as a
      // failure instead of leaving demo invoices among the expected rows. The locks are released
      // once the whole table has been passed.
      data::ScopedTable rows(USE(nullptr, name));
      dbf::Table& t = rows->table();
      for (t.go_top(); !t.eof(); t.skip(1)) {
        ASSERT_TRUE(t.rlock());
        t.delete_record();
      }
      t.unlock_all();
    }
    // These rows form a chain: the parameter CONCEP_INV holds concept 05, concept 05 names the
    // serial INV1, and INV1 is this row. Renaming one of the codes means renaming it in all three
    // places.
    add_row("SERIALES", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("INV1")},
                         {"DESCRIP", xb::Value("Salidas de inventario")}, {"INDENT", xb::Value(8)},
                         {"NUMERO", xb::Value(0)}, {"NUMERO2", xb::Value(99999999)}});
    add_row("CONCEPT4", {{"NEGOCIO", xb::Value(kCompany)}, {"CONCEPTO", xb::Value("05")},
                         {"SERIAL", xb::Value("INV1")}});
    add_row("F_FAC", {{"NEGOCIO", xb::Value(kCompany)}, {"LIN_MARCA", xb::Value(0)}});
    add_row("F_INV", {{"NEGOCIO", xb::Value(kCompany)}, {"M_LOCAL", xb::Value("01")}});
    // ASIENTO4 and ASIENTO5 hold link codes, not accounts; the LIGAS rows below turn CXC into 1-03
    // and DESC into 4-09. The second is the account where the rounding test finds the difference
    // of an invoice.
    add_row("CONCEPT1", {{"NEGOCIO", xb::Value(kCompany)}, {"CONCEPTO", xb::Value("01")},
                         {"NO_VENTA", xb::Value(0)}, {"CANCELA", xb::Value(1)}, {"NO_CXC", xb::Value(1)},
                         {"ASIENTO4", xb::Value("CXC")}, {"ASIENTO5", xb::Value("DESC")},
                         {"TIPO2", xb::Value(0)}});
    // A stew yielding 4 portions from 2 kg of beef; a soda kept in stock as it is.
    article("GUISO", 4, 0, 0);
    // The beef's cost gives the stew's: 2 kg x 3.50 / 4 portions = 1.75 a portion. The tests pass
    // that figure as the invoice cost, or pass 0 and expect the posting to arrive at it.
    article("RES", 0, 3.5, 1);
    article("SODA", 0, 0.5, 1);
    add_row("DET_ART", {{"NEGOCIO", xb::Value(kCompany)}, {"RECETA", xb::Value("GUISO")},
                        {"CODIGO", xb::Value("RES")}, {"CANTIDAD1", xb::Value(2.0)}});
    // All articles of the fixture share line A and subline B, so this row decides their warehouse,
    // B1, and their sales and cost links. A test that needs other accounts changes this row or
    // adds a row for the area.
    add_row("SUBLINEA", {{"NEGOCIO", xb::Value(kCompany)}, {"LINEA", xb::Value("A")}, {"SUBLINEA", xb::Value("B")},
                         {"BOD_PVENTA", xb::Value("B1")}, {"ASIENTO1", xb::Value("VENTAS")},
                         {"ASIENTO2", xb::Value("COSTO")}});
    add_row("BODEGAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("B1")},
                        {"ASIENTO1", xb::Value("INVENT")}});
    stock("RES", 100);
    stock("SODA", 50);
    add_row("TIPO_MOV", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("EF")},
                         {"ASIENTO1", xb::Value("CAJA")}});
    add_row("DEF_AREA", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("REST")},
                         {"DESCRIP", xb::Value("Restaurante")}});
    add_row("ENC_PREC", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("L1")}});
    // The price of the beef in list L1 is what the DET_INV2 row of a movement is checked against,
    // 9 both as the price and as the previous one.
    add_row("DET_PREC", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("L1")},
                         {"ARTICULO", xb::Value("RES")}, {"PRECIO", xb::Value(9.0)}});
    // Links: 0 stands on the credit side, 1 on the debit side.
    link("VENTAS", "4-01", 0);
    link("COSTO", "5-01", 1);
    link("INVENT", "1-05", 1);
    link("CAJA", "1-01", 1);
    link("DESC", "4-09", 1);
    link("CXC", "1-03", 1);
    settings({});
  }
  // The tables are closed before the folder object goes, since they were opened from that folder.
  // Resetting the globals keeps this company and user from reaching the next test.
  void TearDown() override {
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
  }

  // A positive `portions` makes the article a recipe whose ingredients stand in DET_ART; 0 is used
  // for articles sold as they are. The conversion is fixed at 1, so quantities sold and quantities
  // in stock compare directly.
  static void article(const std::string& code, double portions, double cost, int stock_kept) {
    add_row("DEF_ART", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)}, {"LINEA", xb::Value("A")},
                        {"SUBLINEA", xb::Value("B")}, {"CAN_RECETA", xb::Value(portions)},
                        {"COSTO_PROM", xb::Value(cost)}, {"CONVERSION", xb::Value(1.0)},
                        {"TIPO", xb::Value(stock_kept)}});
  }
  static void stock(const std::string& code, double quantity) {
    add_row("ARTICULO", {{"NEGOCIO", xb::Value(kCompany)}, {"BODEGA", xb::Value("B1")}, {"CODIGO", xb::Value(code)},
                         {"CANTIDAD", xb::Value(quantity)}});
  }
  // Catalogue rows carry only the link code, so an account can appear in the expected ledger lines
  // only if its code has been linked here.
  static void link(const std::string& code, const std::string& account, int side) {
    add_row("LIGAS", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)}, {"CUENTA", xb::Value(account)},
                      {"TIPO", xb::Value(side)}});
  }
  // The sales parameters; `changes` replace the defaults (ledger and inventory per invoice).
  static void settings(const Fields& changes) {
    // Every call starts from these defaults again, so a second call drops what an earlier one
    // changed among them. Changes that belong together must be passed in one call.
    Fields f{{"NEGOCIO", xb::Value(kCompany)}, {"CONTA", xb::Value(1)},         {"MOV_X_DIA", xb::Value(0)},
             {"NO_EXPLOTA", xb::Value(0)},     {"GENERA_INV", xb::Value(1)},    {"MONEDA", xb::Value("01")},
             {"CLIN_MARCA", xb::Value(1)},     {"CONCEP_INV", xb::Value("05")}, {"PROVEEDOR", xb::Value("PROV")},
             {"AGENTE", xb::Value("AGT")},     {"SI_DETDOC5", xb::Value(1)},    {"TEST", xb::Value(0)}};
    // A change to a field already in the list overwrites its value, so the field is written once;
    // any other field, such as IMP_VENT, is appended.
    for (const auto& c : changes) {
      bool replaced = false;
      for (auto& d : f)
        if (d.first == c.first) {
          d.second = c.second;
          replaced = true;
        }
      if (!replaced) f.push_back(c);
    }
    data::workspace().close_all();
    // The first call may find the table empty and adds the row. Later calls update the company's
    // row field by field, so there is never a second parameter row for it.
    if (table_rows("F_VENTAS", {"NEGOCIO"}).empty()) {
      add_row("F_VENTAS", f);
      return;
    }
    for (const auto& [field, value] : f) testsupport::set_rows_field("F_VENTAS", "NEGOCIO", kCompany, field, value);
  }
  // An invoice of box 01 with one line and its cash payment.
  static void invoice(const std::string& number, xb::Date date, const std::string& article, double quantity,
                      double price, double cost, double paid, int pending = 1, const std::string& box = "01") {
    // `paid` goes into both the document's amount and the payment row, independently of quantity x
    // price. Passing 60.03 for 6 portions at 10 is how a test creates a difference of 0.03.
    // `pending` 1 marks the invoice as waiting to be posted, 0 as already posted.
    add_row("DOCUMENT", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value(number)}, {"FECHA", xb::Value(date)},
                         {"HORA", xb::Value("12:00:00")}, {"CAJA", xb::Value(box)}, {"CONCEPTO", xb::Value("01")},
                         {"MONTO", xb::Value(paid)}, {"NOM_CLIENT", xb::Value("CONTADO")},
                         {"NO_PROCESA", xb::Value(pending)}, {"TIPO_DOC", xb::Value("1")}});
    add_row("DET_DOC", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value(number)}, {"CODIGO", xb::Value(article)},
                        {"CANTIDAD", xb::Value(quantity)}, {"PRECIO", xb::Value(price)}, {"COSTO", xb::Value(cost)},
                        {"HORA", xb::Value("12:00:00")}, {"FECHA", xb::Value(date)}, {"N_INDEX", xb::Value(1)}});
    // The check puts the invoice in area REST, from which the ledger descriptions take
    // \"Restaurante\" and through which a test can give the area its own warehouse and accounts.
    add_row("ENC_CTA", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value(number)}, {"COD_AREA", xb::Value("REST")}});
    add_row("DET_MOV2", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value(number)}, {"CODIGO", xb::Value("EF")},
                         {"MONTO", xb::Value(paid)}, {"MOVIMIENTO", xb::Value("R-" + number)}});
  }
  // Closing the workspace first means the rows are read through newly opened tables, not through
  // work areas the posting may have left open or positioned. Any table a test holds open is closed
  // by this too.
  static std::vector<Row> rows(const std::string& table, const std::vector<std::string>& fields) {
    data::workspace().close_all();
    return table_rows(table, fields);
  }
  // A missing stock row gives \"?\", which equals no quantity, so the comparison fails with a
  // readable value.
  static std::string stock_of(const std::string& code) {
    for (const Row& r : rows("ARTICULO", {"CODIGO", "CANTIDAD"}))
      if (r[0] == code) return r[1];
    return "?";
  }
  // Shows which invoices a run took: NO_PROCESA goes from 1 to 0 when an invoice is posted, and
  // stays 1 for another box or an undone day.
  static std::vector<Row> pending() { return rows("DOCUMENT", {"DOCUMENTO", "NO_PROCESA"}); }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  // Collects the messages raised during a run so that a test can check their text and title. It
  // belongs to the fixture object, so calling SetUp again does not empty it.
  data::MessageRecorder messages_;
};

// The ledger lines balance: debits 10.50 + 60 = 70.50 and credits 60 + 10.50 = 70.50, with the
// cost taken as 6 x 1.75. The movement number is read back from the header and then required in
// the detail, price and consumption rows, so the test ties them together without fixing the number
// itself.
TEST_F(SalesPostingTest, ARecipeSoldByPortionsPostsItsEntryInventoryAndMarks) {
  // Six portions of a 4-portion stew of 2 kg consume 3 kg of beef (3 x 3.50 = 10.50 of cost).
  invoice("F000", day(1), "GUISO", 1, 10, 1.75, 10, 0);  // posted before: passed over
  invoice("F001", day(2), "GUISO", 6, 10, 1.75, 60);
  invoice("F900", day(2), "SODA", 1, 2, 0.5, 2, 1, "02");  // another box's
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));

  EXPECT_EQ(pending(), (std::vector<Row>{{"F000", "0"}, {"F001", "0"}, {"F900", "1"}}));
  EXPECT_EQ(stock_of("RES"), "97");
  EXPECT_EQ(stock_of("SODA"), "50");
  const auto headers = rows("ENC_INV", {"MOVIMIENTO", "PROVEEDOR", "BODEGA", "DESCRIP", "CONCEPTO", "NUM_DOC"});
  ASSERT_EQ(headers.size(), 1u);
  const std::string movement = headers[0][0];
  EXPECT_FALSE(movement.empty());
  EXPECT_EQ(headers[0], (Row{movement, "PROV", "B1", "FACTURA POS: F001", "05", "F001"}));
  EXPECT_EQ(rows("DET_INV", {"MOVIMIENTO", "CODIGO", "CANTIDAD", "COSTO"}), (std::vector<Row>{{movement, "RES", "3", "3.5"}}));
  EXPECT_EQ(rows("DET_INV2", {"MOVIMIENTO", "CODIGO", "ARTICULO", "PRECIO", "PRECIO_ANT"}),
            (std::vector<Row>{{movement, "L1", "RES", "9", "9"}}));
  EXPECT_EQ(rows("DET_DOC5", {"DOCUMENTO", "MOVIMIENTO", "CODIGO", "CANTIDAD", "BODEGA"}),
            (std::vector<Row>{{"F001", movement, "RES", "3", "B1"}}));

  const auto entries = rows("ENC_AS", {"TIPO", "FECHA", "CIERRA"});
  EXPECT_EQ(entries, (std::vector<Row>{{"02", "20261202", "1"}}));
  EXPECT_EQ(rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "DESCRIP"}),
            (std::vector<Row>{{"4-01", "0", "60", "Rest. Area: Restaurante F001 CONTADO"},
                              {"5-01", "10.5", "0", "Rest. Area: Restaurante F001 CONTADO"},
                              {"1-05", "0", "10.5", "Rest. Area: Restaurante F001 CONTADO"},
                              {"1-01", "60", "0", "Rest. Area: Restaurante F001 CONTADO"}}));
}

// The sale is 3 x 3.33 = 9.99. The first link takes 30 %, 2.997 rounded to 3.00, and the second
// the remaining 6.99; the tax is 13 % of 9.99, 1.2987 rounded to 1.30. Credits of 11.29 meet the
// two payments, 6.29 + 5.00. The cost is 0, so no cost or inventory lines appear.
TEST_F(SalesPostingTest, SplitSalesTaxesOfTheAreaAndPaymentsWithVouchers) {
  // A wine whose sale is split 30 % / rest over two links; 13 % sales tax on the area's account;
  // a payment with voucher and authorisation stays a line of its own.
  add_row("DEF_ART", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("VINO")}, {"LINEA", xb::Value("A")},
                      {"SUBLINEA", xb::Value("B")}, {"HAB_DET", xb::Value(1)}, {"TIPO", xb::Value(1)}});
  add_row("DET_ART2", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("VINO")}, {"LIGA", xb::Value("VEN1")},
                       {"PORCENT", xb::Value(30.0)}});
  add_row("DET_ART2", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("VINO")}, {"LIGA", xb::Value("VEN2")},
                       {"PORCENT", xb::Value(70.0)}});
  add_row("TIPO_IMP", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("IV")}, {"DESCRIP", xb::Value("IVA")},
                       {"ASIENTO1", xb::Value("IMPV")}});
  // The area's row overrides the general setup twice: the tax goes to IMPA (2-02) although the tax
  // type names IMPV (2-01), and the warehouse becomes B2 instead of the subline's B1.
  add_row("SL_AREA", {{"NEGOCIO", xb::Value(kCompany)}, {"LINEA", xb::Value("A")}, {"SUBLINEA", xb::Value("B")},
                      {"COD_AREA", xb::Value("REST")}, {"BOD_PVENTA", xb::Value("B2")}, {"ASIENTO3", xb::Value("IMPA")}});
  link("VEN1", "4-11", 0);
  link("VEN2", "4-12", 0);
  link("IMPV", "2-01", 0);
  link("IMPA", "2-02", 0);
  settings({{"IMP_VENT", xb::Value("IV")}});
  invoice("F001", day(2), "VINO", 3, 3.33, 0, 6.29);
  add_row("DET_DOC4", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value("F001")}, {"N_INDEX", xb::Value(1)},
                       {"COD_IMP", xb::Value("IV")}, {"IMPUESTO", xb::Value(13.0)}});
  add_row("DET_MOV2", {{"NEGOCIO", xb::Value(kCompany)}, {"DOCUMENTO", xb::Value("F001")}, {"CODIGO", xb::Value("EF")},
                       {"MONTO", xb::Value(5.0)}, {"MOVIMIENTO", xb::Value("R-2")}, {"VOUCHER", xb::Value("V1")},
                       {"COD_AUTORI", xb::Value("A9")}});
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  EXPECT_EQ(rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "DESCRIP2"}),
            (std::vector<Row>{{"4-11", "0", "3", ""},
                              {"4-12", "0", "6.99", ""},
                              {"2-02", "0", "1.3", ""},
                              {"1-01", "6.29", "0", ""},
                              {"1-01", "5", "0", "Voucher:V1 C.Auto:A9"}}));
  EXPECT_EQ(rows("ENC_AS", {"CIERRA"}), (std::vector<Row>{{"1"}}));
  // The wine has no stock row in the area's warehouse: reported, and the run goes on.
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages().back().text, "El artículo VINO no tiene bodega definida. \rBodega: B2");
  EXPECT_EQ(messages_.messages().back().title, "Error");
  EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}}));
}

// Two sodas at 3 give a sale of 6 and a cost of 2 x 0.50 = 1. The executive's account 1-30 is
// debited with both, 7 in one line, against credits of 6 and 1. The usual accounts 4-01 and 5-01
// and the payment type's own 1-31 must stay without a line.
TEST_F(SalesPostingTest, AChecksChargedToAnExecutiveGoToTheExecutivesAccounts) {
  add_row("EJECUTIV", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("E1")}, {"NOMBRE", xb::Value("Gerente")},
                       {"ASIENTO1", xb::Value("EJE")}});
  add_row("TIPO_MOV", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value("CR")}, {"ASIENTO1", xb::Value("CRED")},
                       {"EJECUTIVA", xb::Value(1)}});
  testsupport::set_rows_field("SUBLINEA", "SUBLINEA", "B", "ASIENTO6", xb::Value("VENTEJ"));
  link("VENTEJ", "4-20", 0);
  link("EJE", "1-30", 1);
  link("CRED", "1-31", 1);
  settings({{"COSTO_RESP", xb::Value(1)}});
  invoice("F001", day(2), "SODA", 2, 3, 0.5, 6);
  testsupport::set_rows_field("ENC_CTA", "DOCUMENTO", "F001", "EJECUTIVA", xb::Value(1));
  testsupport::set_rows_field("ENC_CTA", "DOCUMENTO", "F001", "COD_EJECT", xb::Value("E1"));
  testsupport::set_rows_field("DET_MOV2", "DOCUMENTO", "F001", "CODIGO", xb::Value("CR"));
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  // The executive's sales account; the cost and the payment both on the executive's account,
  // which the list keeps as one line.
  EXPECT_EQ(rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO"}),
            (std::vector<Row>{{"4-20", "0", "6"}, {"1-30", "7", "0"}, {"1-05", "0", "1"}}));
}

// Ledger entries follow the dates while inventory movements follow the invoices: F001 and F002
// share the entry of the 1st, yet each of the four has its own movement. The stock falls by 2 + 1
// + 1 + 4, from 50 to 42.
TEST_F(SalesPostingTest, InvoicesOfThreeDatesGiveThreeClosedEntries) {
  invoice("F001", day(1), "SODA", 2, 3, 0.5, 6);
  invoice("F002", day(1), "SODA", 1, 3, 0.5, 3);
  invoice("F003", day(2), "SODA", 1, 3, 0.5, 3);
  invoice("F004", day(3), "SODA", 4, 3, 0.5, 12);
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  EXPECT_EQ(rows("ENC_AS", {"TIPO", "FECHA", "CIERRA"}),
            (std::vector<Row>{{"02", "20261201", "1"}, {"02", "20261202", "1"}, {"02", "20261203", "1"}}));
  EXPECT_EQ(stock_of("SODA"), "42");
  EXPECT_EQ(rows("ENC_INV", {"NUM_DOC"}), (std::vector<Row>{{"F001"}, {"F002"}, {"F003"}, {"F004"}}));
}

TEST_F(SalesPostingTest, RoundingIsAbsorbedWhollyPerInvoiceAndBelowOnePerDay) {
  // The sale is 60 in every case and only `paid` varies, so the difference is paid - 60. `cierra`
  // is the expected closing mark of the entry: \"1\" when it balances, \"0\" when the difference
  // is left in it.
  struct Case {
    const char* name;
    int per_day;
    double paid;
    std::vector<Row> extra;  // the line that took the difference
    const char* cierra;
  };
  const Case cases[] = {
      // Per invoice: 0.03 lands in the last line of the currency, the discount's.
      {"per invoice 0.03", 0, 60.03, {{"4-09", "0", "0.03"}}, "1"},
      // Per invoice even 1.50 is absorbed there.
      {"per invoice 1.50", 0, 61.5, {{"4-09", "0", "1.5"}}, "1"},
      // Per day 0.40 goes to the last line with an amount: the payment's.
      {"per day 0.40", 1, 60.4, {}, "1"},
      // Per day 1.50 stays: the entry is left unbalanced.
      {"per day 1.50", 1, 61.5, {}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a company without the previous case's invoice and entry, so the fixture is
    // taken down and built again. The teardown comes first because the framework has already run
    // SetUp once, and its own final TearDown then matches the last SetUp here.
    TearDown();
    SetUp();
    settings({{"MOV_X_DIA", xb::Value(c.per_day)}});
    invoice("F001", day(2), "GUISO", 6, 10, 1.75, c.paid);
    ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
    const auto lines = rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO"});
    std::vector<Row> discount;
    for (const Row& l : lines)
      if (l[0] == "4-09") discount.push_back(l);
    EXPECT_EQ(discount, c.extra);
    EXPECT_EQ(rows("ENC_AS", {"CIERRA"}), (std::vector<Row>{{c.cierra}}));
    // This picks the absorbed per-day case, where the payment of 60.40 is posted as 60.00. The
    // mark is turned into a string because comparing two character pointers would compare
    // addresses, not text.
    if (c.per_day && std::string(c.cierra) == "1") {
      // The payment line carries the sale less the difference.
      EXPECT_EQ(lines.back(), (Row{"1-01", "60", "0"}));
    }
  }
}

// Both invoices are stored with a cost of 0, and the run must write back 1.75 a portion. The day's
// movement holds one beef line of 3 + 1 = 4 kg, while the consumption rows keep 3 and 1 apart by
// invoice. Its header carries the AGENTE parameter where a per-invoice movement carries PROVEEDOR.
TEST_F(SalesPostingTest, PerDayInventoryMergesTheDayAndSetsTheExplodedCost) {
  settings({{"MOV_X_DIA", xb::Value(1)}});
  invoice("F001", day(2), "GUISO", 6, 10, 0, 60);
  invoice("F002", day(2), "GUISO", 2, 10, 0, 20);
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  EXPECT_EQ(rows("DET_DOC", {"DOCUMENTO", "COSTO"}), (std::vector<Row>{{"F001", "1.75"}, {"F002", "1.75"}}));
  const auto headers = rows("ENC_INV", {"MOVIMIENTO", "PROVEEDOR", "NUM_DOC"});
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0][1], "AGT");
  EXPECT_EQ(rows("DET_INV", {"CODIGO", "CANTIDAD"}), (std::vector<Row>{{"RES", "4"}}));
  EXPECT_EQ(rows("DET_DOC5", {"DOCUMENTO", "CANTIDAD"}), (std::vector<Row>{{"F001", "3"}, {"F002", "1"}}));
  EXPECT_EQ(stock_of("RES"), "96");
}

// The invoice is marked as posted in all three cases, the trial run included, so a further run
// would pass it over. What varies is whether there is a ledger entry, whether consumption is
// recorded and whether the stock moves from 100 to 97.
TEST_F(SalesPostingTest, SettingsThatLeaveLedgerOrInventoryAlone) {
  struct Case {
    const char* name;
    Fields settings;
    bool entry;
    // A row also holds the quantity as its third column. \"*\" stands for any movement number and
    // an empty string for none; an empty list means that no consumption was recorded.
    std::vector<Row> consumption;  // DET_DOC5: document, movement written
    const char* stock;
  };
  const Case cases[] = {
      // A trial run: consumption lines without movement numbers, stock untouched.
      {"TEST 1", {{"TEST", xb::Value(1)}}, true, {{"F001", "", "3"}}, "100"},
      {"CONTA 0", {{"CONTA", xb::Value(0)}}, false, {{"F001", "*", "3"}}, "97"},
      {"NO_EXPLOTA 1", {{"NO_EXPLOTA", xb::Value(1)}}, true, {}, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    settings(c.settings);
    invoice("F001", day(2), "GUISO", 6, 10, 1.75, 60);
    ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
    EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}}));
    EXPECT_EQ(rows("ENC_AS", {"TIPO"}).size(), c.entry ? 1u : 0u);
    EXPECT_EQ(stock_of("RES"), c.stock);
    auto consumption = rows("DET_DOC5", {"DOCUMENTO", "MOVIMIENTO", "CANTIDAD"});
    // The movement number is assigned by the run, so any number found is replaced by \"*\" before
    // comparing. An empty one is left as it is, which tells the trial run from the real one.
    for (Row& r : consumption)
      if (!r[1].empty()) r[1] = "*";
    EXPECT_EQ(consumption, c.consumption);
    // The expected movements are derived from the expected stock: a stock still at 100 means no
    // inventory header or line, any other value means one of each.
    const bool moved = std::string(c.stock) != "100";
    EXPECT_EQ(rows("ENC_INV", {"MOVIMIENTO"}).size(), moved ? 1u : 0u);
    EXPECT_EQ(rows("DET_INV", {"MOVIMIENTO"}).size(), moved ? 1u : 0u);
  }
}

// A posting day is kept or undone as a unit. F002 comes before the interruption and belongs to the
// same day as F003, so it must be undone too, while F001 of the day before keeps its entry, its
// movement and its 3 kg of beef.
TEST_F(SalesPostingTest, AnInterruptedDayIsUndoneWholeAndEarlierDaysStay) {
  invoice("F001", day(1), "GUISO", 6, 10, 1.75, 60);
  invoice("F002", day(2), "GUISO", 2, 10, 1.75, 20);
  invoice("F003", day(2), "SODA", 1, 3, 0.5, 3);
  {
    // The step is called with the number of the invoice being handled and raises the break at
    // F003; the trim lets a padded number match. The object needs a name to last through the run,
    // and the block ends its life before the second run, which would otherwise stop at F003 again.
    const cashboxes::ScopedInvoiceStep stop([](const std::string& document) {
      if (xb::rtrim(document) == "F003") throw xb::Break();
    });
    EXPECT_FALSE(cashboxes::PROCESA_FACT(kCompany, "01"));
  }
  // The first day is kept whole; of the second nothing: no entry, movement, consumption, stock
  // change or posted mark.
  EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}, {"F002", "1"}, {"F003", "1"}}));
  EXPECT_EQ(rows("ENC_AS", {"FECHA"}), (std::vector<Row>{{"20261201"}}));
  EXPECT_EQ(rows("ENC_INV", {"NUM_DOC"}), (std::vector<Row>{{"F001"}}));
  EXPECT_EQ(rows("DET_DOC5", {"DOCUMENTO"}), (std::vector<Row>{{"F001"}}));
  EXPECT_EQ(stock_of("RES"), "97");
  EXPECT_EQ(stock_of("SODA"), "50");

  // The next run posts the second day.
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  // The second run takes only the day still waiting. Beef goes from 97 to 96 for the 2 portions of
  // F002 and soda from 50 to 49; a second posting of F001 would show as 93 kg.
  EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}, {"F002", "0"}, {"F003", "0"}}));
  EXPECT_EQ(rows("ENC_AS", {"FECHA", "CIERRA"}), (std::vector<Row>{{"20261201", "1"}, {"20261202", "1"}}));
  EXPECT_EQ(stock_of("RES"), "96");
  EXPECT_EQ(stock_of("SODA"), "49");
}

// The same three invoices as in the interrupted run, but here the posting process itself ends, so
// it cannot undo its own work afterwards. The tables read from this process must still show the
// first day whole and nothing of the second.
TEST_F(SalesPostingTest, AWorkstationDyingHalfWayLeavesNothingHalfPosted) {
  invoice("F001", day(1), "GUISO", 6, 10, 1.75, 60);
  invoice("F002", day(2), "GUISO", 2, 10, 1.75, 20);
  invoice("F003", day(2), "SODA", 1, 3, 0.5, 3);
  // The rows just added are closed here before the other process opens the same folder, so this
  // process holds no table open while that one posts.
  data::workspace().close_all();
  // The other workstation dies at the second day's last invoice, F002 written but not kept.
  testsupport::ChildProcess other(testsupport::program_beside("cash_box_helper"),
                                  {"post", folder_->path().string(), "01", "F003"});
  ASSERT_EQ(other.wait(), 9) << other.output();
  EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}, {"F002", "1"}, {"F003", "1"}}));
  EXPECT_EQ(rows("ENC_AS", {"FECHA"}), (std::vector<Row>{{"20261201"}}));
  // Four lines are one stew invoice's worth: sale, cost, inventory and payment. More would mean
  // that lines of F002 had stayed behind without their entry.
  EXPECT_EQ(rows("DET_AS", {"DOCUMENTO"}).size(), 4u);
  EXPECT_EQ(rows("ENC_INV", {"NUM_DOC"}), (std::vector<Row>{{"F001"}}));
  EXPECT_EQ(rows("DET_INV", {"CODIGO"}), (std::vector<Row>{{"RES"}}));
  EXPECT_EQ(rows("DET_DOC5", {"DOCUMENTO"}), (std::vector<Row>{{"F001"}}));
  EXPECT_EQ(stock_of("RES"), "97");
  // This station posts the rest.
  ASSERT_TRUE(cashboxes::PROCESA_FACT(kCompany, "01"));
  EXPECT_EQ(pending(), (std::vector<Row>{{"F001", "0"}, {"F002", "0"}, {"F003", "0"}}));
  EXPECT_EQ(stock_of("RES"), "96");
  EXPECT_EQ(stock_of("SODA"), "49");
}

}  // namespace
