// The bank-book movement writer on the demo company's bank book, with each of its variations,
// inside a transaction as every posting runs it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/bankbook/movement_writer.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"

namespace {

using bankbook::WriterOptions;

// Checks what bankbook::TRANSACCION leaves in the tables for one account of the demo company.
// SetUp opens the tables the writer needs and leaves CUEN_LIB standing on that account; the tests
// pass them on through tables() and read the results back with saldo(), balances() and lines_of().
// These helpers work on the same open tables as the writer, so the position in CUEN_LIB has to
// hold until the test ends. The tests that loop over cases rebuild the whole fixture before each
// case, which keeps one case's postings out of the next.
class MovementWriterTest : public testing::Test {
 protected:
  // The tests reach the tables by their position in the list below: 0 is CONCEPT5, 1 CUEN_LIB, 2
  // ENC_LIB, 3 to 5 the line tables DET_LIB, DET_LIB3 and DET_LIB4, and 6 MES_LIB4. Reordering
  // that list would point saldo(), lines_of() and tables() at other tables without a compile
  // error.
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
        "ENC_LIB", "DET_LIB", "DET_LIB3", "DET_LIB4", "MES_LIB4", "CONCEPT5", "CUEN_LIB",
        "SERIALES", "BAD_SRLS", "LOG_ROLL"});
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    for (const char* name : {"CONCEPT5", "CUEN_LIB", "ENC_LIB", "DET_LIB", "DET_LIB3", "DET_LIB4",
                             "MES_LIB4"}) {
      tables_.push_back(data::ScopedTable(USE(nullptr, name, name)));
    }
    // The key is company, bank and account, each padded to 15 characters. Besides proving that the
    // account exists, the seek positions CUEN_LIB: saldo() and the FieldPut calls in the tests use
    // the current record without seeking again.
    ASSERT_TRUE(tables_[1]->Seek(xb::Value(xb::padr("DEMO", 15) + xb::padr("BNCR", 15) +
                                           xb::padr("CC-200-001", 15))));
  }
  // The tables are released before the folder that holds their files. The looped tests call this
  // by hand too, so it must leave the fixture ready for another SetUp.
  void TearDown() override {
    tables_.clear();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  bankbook::MovementTables tables() const {
    return {tables_[0], tables_[1], tables_[2], tables_[3], tables_[4], tables_[5], tables_[6]};
  }
  double saldo() { return tables_[1]->FieldGet("SALDO").number(); }

  // The running balances of the account in date order.
  std::vector<double> balances() {
    std::vector<double> out;
    dbf::Table& t = tables_[2]->table();
    const data::KeepOrder order(t, "ENC_LIB2");
    const std::string key = xb::padr("DEMO", 15) + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15);
    // The 45-character key is a prefix of the index key. Comparing it at each step ends the walk
    // where the next account begins, and yields an empty list for an account without movements.
    for (t.seek(xb::Value(key), true);
         !t.eof() && t.key_value().text().compare(0, key.size(), key) == 0; t.skip(1)) {
      out.push_back(t.get("SALDO").number());
    }
    return out;
  }
  // The fields of a movement's lines in one of the line tables.
  std::vector<std::string> lines_of(int table, const std::string& number, const char* field) {
    std::vector<std::string> out;
    dbf::Table& t = tables_[table]->table();
    // Order 0 is plain record order, so the lines come out as they were appended and back() gives
    // the last one.
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) {
      // The match is on the movement number alone, so lines of another account that uses the same
      // number are returned as well.
      if (xb::alltrim(t.get("MOVIMIENTO").text()) == number) {
        // A text field comes back trimmed; a numeric one is formatted with two decimals, so 1000
        // reads as "1000.00".
        out.push_back(xb::alltrim(t.get(field).text_or(xb::str(t.get(field).number_or(0), 12, 2))));
      }
    }
    return out;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  std::vector<data::ScopedTable> tables_;
};

// The demo colones account: 1 942 000 after movements of 01/12 to 10/12; a deposit of 1 000 and
// one line to ledger account 40101 (10 150 000 credited in December).
TEST_F(MovementWriterTest, Variations) {
  struct Case {
    const char* name;
    WriterOptions options;
    xb::Date date;
    std::function<void()> before;  // what the posting did to the balance first
    std::vector<double> balances;  // the account's running balances afterwards
    double saldo;
    std::string c_costo;           // of the written line
  };
  // The steps between these are 350,000, 125,500, 2,500 and 80,000, all withdrawals. A movement
  // dated 20/12 goes after the last of them, one dated 04/12 between the second and the third.
  const std::vector<double> demo = {2500000, 2150000, 2024500, 2022000, 1942000};
  WriterOptions by_concept;
  by_concept.balance = WriterOptions::Balance::ByConcept;
  // Copied from by_concept, so this case differs from the back-dated one before it in a single
  // setting.
  WriterOptions no_recalc = by_concept;
  no_recalc.recalculate = false;
  WriterOptions no_centre = by_concept;
  no_centre.cost_centre = false;
  // Back-dated with recalculation, the new row gets 2,150,000 + 1,000 = 2,151,000 and the three
  // later ones rise by 1,000 each. Without it, the new row carries the account's final 1,943,000
  // in the middle of the list and the later rows keep their old figures.
  const Case cases[] = {
      {"the balance moved by the caller", {}, xb::make_date(2026, 12, 20),
       [this] {
         // tables_ is looked up when the lambda runs, so it finds the tables of the rebuilt
         // fixture and not those open when the cases were listed.
         const data::RecordLock lock(tables_[1]);
         tables_[1]->FieldPut("SALDO", xb::Value(1943000));
       },
       {2500000, 2150000, 2024500, 2022000, 1942000, 1943000}, 1943000, "CC1"},
      {"the balance moved by the concept", by_concept, xb::make_date(2026, 12, 20), {},
       {2500000, 2150000, 2024500, 2022000, 1942000, 1943000}, 1943000, "CC1"},
      {"back-dated, later balances rewritten", by_concept, xb::make_date(2026, 12, 4), {},
       {2500000, 2150000, 2151000, 2025500, 2023000, 1943000}, 1943000, "CC1"},
      {"back-dated, later balances left to the caller", no_recalc, xb::make_date(2026, 12, 4), {},
       {2500000, 2150000, 1943000, 2024500, 2022000, 1942000}, 1943000, "CC1"},
      {"without cost centres", no_centre, xb::make_date(2026, 12, 20), {},
       {2500000, 2150000, 2024500, 2022000, 1942000, 1943000}, 1943000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh demo company, so the next number is LB000006 and the balance
    // 1,942,000 again. Ending on SetUp keeps the pair balanced with the framework's own final
    // TearDown.
    TearDown();
    SetUp();
    bankbook::Movement m;
    m.banco = "BNCR";
    m.cuenta = "CC-200-001";
    m.fecha = c.date;
    m.hora = "12:00:00";
    m.concepto = "DP";
    m.descrip = "Depósito";
    m.monto = 1000;
    m.cambio = 1;
    bankbook::WrittenMovement written;
    {
      data::Transaction transaction;
      ASSERT_TRUE(transaction.ok());
      // Run inside the transaction, so the caller's change to the balance and the movement are
      // committed together.
      if (c.before) c.before();
      written = bankbook::TRANSACCION(tables(), m,
                                      {{"40101", 0, 1000, "Ingresos", "", "", "", "", "OPE1", "CC1", 1}},
                                      c.options);
      ASSERT_TRUE(transaction.commit());
    }
    EXPECT_EQ(xb::alltrim(written.movimiento), "LB000006");
    // This is the account's balance after the posting, also when back-dated: there the movement's
    // own row holds 2,151,000.
    EXPECT_EQ(written.saldo, 1943000);
    EXPECT_EQ(balances(), c.balances);
    EXPECT_EQ(saldo(), c.saldo);
    for (int table : {3, 4, 5}) {
      // Comparing with a one-element list also proves that each line table received exactly one
      // line.
      EXPECT_EQ(lines_of(table, "LB000006", "C_COSTO"), std::vector<std::string>{c.c_costo}) << table;
      EXPECT_EQ(lines_of(table, "LB000006", "CREDITO"), std::vector<std::string>{"1000.00"}) << table;
    }
    EXPECT_EQ(lines_of(3, "LB000006", "COMENTARIO"), std::vector<std::string>{"Ingresos"});
  }
}

// Only the lines of an existing movement: no header, number, balance or running balance.
TEST_F(MovementWriterTest, LinesOnly) {
  WriterOptions lines_only;
  lines_only.header = false;
  bankbook::Movement m;
  m.banco = "BNCR";
  m.cuenta = "CC-200-001";
  // With the header switched off no number is drawn from the series, so the caller names the
  // movement that receives the lines.
  m.movimiento = "LB000002";
  m.fecha = xb::make_date(2026, 12, 3);
  const auto before = balances();
  bankbook::TRANSACCION(tables(), m, {{"50101", 500, 0, "", "", "", "", "", "OPE3", "", 3}},
                        lines_only);
  EXPECT_EQ(balances(), before);
  EXPECT_EQ(saldo(), 1942000);
  // LB000002 may already have lines, so the check looks at the last one appended.
  EXPECT_EQ(lines_of(3, "LB000002", "CUENTA_CON").back(), "50101");
  EXPECT_EQ(lines_of(4, "LB000002", "DEBITO").back(), "500.00");
}

// A number the series gives that ENC_LIB holds already, and a series that is missing, fail
// before anything is written.
TEST_F(MovementWriterTest, UnusableNumbersWriteNothing) {
  struct Case {
    const char* name;
    const char* serlib_imp;
    const char* numero;  // the series' last number
    bool missing;
  };
  // A last number of 4 makes the writer try LB000005, which the demo account already holds. The
  // other two cases set 5, whose successor is free, so their failure can come from the series name
  // alone.
  const Case cases[] = {
      {"the next number is used", "LIB-BN", "4", false},
      {"no series named", "", "5", true},
      {"a series that does not exist", "NO-HAY", "5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    {
      // The inner braces end the lock before the writer is called.
      const data::RecordLock lock(tables_[1]);
      tables_[1]->FieldPut("SERLIB_IMP", xb::Value(c.serlib_imp));
    }
    {
      data::ScopedTable series(USE(nullptr, "SERIALES"));
      dbf::Table& t = series->table();
      for (t.go_top(); !t.eof(); t.skip(1)) {
        if (xb::alltrim(t.get("CODIGO").text()) != "LIB-BN") continue;
        const data::RecordLock lock(series);
        t.put("NUMERO", xb::Value(std::stod(c.numero)));
      }
    }
    // Taken after the preparation and compared after the throw, so a header appended before the
    // failure would show.
    const auto rows = tables_[2]->RecCount();
    bankbook::Movement m;
    m.banco = "BNCR";
    m.cuenta = "CC-200-001";
    m.fecha = xb::make_date(2026, 12, 20);
    m.concepto = "DP";
    m.monto = 1000;
    if (c.missing) {
      EXPECT_THROW(bankbook::TRANSACCION(tables(), m, {}), bankbook::MissingSeries);
    } else {
      EXPECT_THROW(bankbook::TRANSACCION(tables(), m, {}), bankbook::NumberInUse);
    }
    EXPECT_EQ(tables_[2]->RecCount(), rows);
  }
}

}  // namespace
