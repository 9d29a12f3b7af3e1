// The void of a reservation deposit on the demo company's tables: the browse's refusals, the
// void date's refusals and those of its room lines, the reversing bank-book movement with its
// lines exchanged and the later balances recomputed, the journal reversal, the removal of the
// applications, and the all-or-nothing of a failed void.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using deposit_test::everything;
using deposits::DepositDocument;
using deposits::DepositVoid;
using testsupport::Row;
using testsupport::set_rows_field;
using testsupport::table_rows;

// Voids stored deposits through a DepositVoid and reads the tables back to see what was written or
// left alone. A test saves a deposit, may then alter a row or a session value, and calls REQUEST
// or ANULAR before comparing last_message() and the rows. The DepositVoid is built on first use
// and kept until close_objects() drops it. Loops over cases run TearDown() and SetUp() first, so
// no case sees the rows of the one before. folder_ and save are public here because the case
// lambdas reach them through a DepositVoidTest reference.
class DepositVoidTest : public deposit_test::DepositSessionTest {
 public:
  using DepositSessionTest::folder_;
  using DepositSessionTest::save;
  void close_objects() override { void_.reset(); }
  // Built late, so that a case can change the settings file or the session before the object
  // exists; later calls in the same test get the same object.
  DepositVoid& voider() {
    if (!void_) void_ = std::make_unique<DepositVoid>(ini_);
    return *void_;
  }
  static double account_saldo() {
    for (const Row& r : table_rows("CUEN_LIB", {"CUENTA", "SALDO"})) {
      if (r[0] == "CC-200-001") return std::stod(r[1]);
    }
    // No such account: -1 matches none of the balances expected below, so the comparison fails
    // instead of the lookup passing unnoticed.
    return -1;
  }

  std::unique_ptr<DepositVoid> void_;
};

TEST_F(DepositVoidTest, BrowseRefusesTheVoidRequestsItMustRefuse) {
  struct Case {
    const char* name;
    // Gets the fixture as an argument and returns the record number to hand to REQUEST; 0 stands
    // for no deposit chosen.
    std::function<std::uint32_t(DepositVoidTest&)> prepare;
    std::string message;  // "" when the void window may open
  };
  const Case cases[] = {
      {"no deposit chosen", [](DepositVoidTest&) { return 0u; }, deposits::kNoDepositToVoid},
      {"already void",
       [](DepositVoidTest& t) {
         const std::uint32_t r = t.save(deposit_test::bank_deposit());
         // The mark is set on the stored row after the save, so REQUEST has to find it in the
         // table.
         set_rows_field("ENC_HLIB", "NUM_DEP", "TR-7788", "ANULADO", xb::Value("1"));
         return r;
       },
       deposits::kDepositAlreadyVoid},
      {"guest in house",
       [](DepositVoidTest& t) {
         const std::uint32_t r = t.save(deposit_test::bank_deposit());
         // ESTADO 1 on the reservation's room line makes the guest in house; the expected message
         // ends with that room's number, 101.
         set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(1));
         return r;
       },
       std::string(deposits::kGuestInHouse) + "101"},
      {"no open box",
       [](DepositVoidTest& t) {
         const std::uint32_t r = t.save(deposit_test::bank_deposit());
         // The box is closed after the deposit is saved, so the refusal expected is that of
         // REQUEST and not of the posting.
         XH_CAJAS.open = 0;
         return r;
       },
       deposits::kNoOpenBox},
      {"station without the right",
       [](DepositVoidTest& t) {
         const std::uint32_t r = t.save(deposit_test::bank_deposit());
         // Rewrites the station's settings without the right. The path returned is dropped, since
         // voider() goes by ini_.
         deposit_test::station_ini(*t.folder_, false);
         return r;
       },
       deposits::kStationNotAuthorised},
      {"a deposit that may be voided",
       [](DepositVoidTest& t) { return t.save(deposit_test::bank_deposit()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp() once, so the teardown comes first and the pairs
    // stay balanced.
    TearDown();
    SetUp();
    const std::uint32_t record = c.prepare(*this);
    // An empty message means the request must be accepted; the next check then also proves that an
    // accepted request says nothing.
    EXPECT_EQ(voider().REQUEST(record), c.message.empty());
    EXPECT_EQ(last_message(), c.message);
  }
}

TEST_F(DepositVoidTest, VoidWindowRefusesDatesAndRoomsItMustRefuse) {
  struct Case {
    const char* name;
    xb::Date fecha;
    // May be empty, as in the cases that need only a date; it is tested before the call, because
    // calling an empty std::function throws.
    std::function<void()> prepare;
    std::string message;
  };
  // Each date is chosen to break one rule. For 2027-01-05 the active month is first set to 1, so
  // the month agrees and the year is what differs; 2026-11-20 has the right year and the wrong
  // month. dec(17) is one day before the deposit's own date, dec(18). The room cases use dec(20),
  // a date that is otherwise accepted, with ESTADO 1 for checked in and 2 for checked out.
  const Case cases[] = {
      {"closed accounting period", xb::make_date(2025, 12, 20), {},
       "El movimiento no se puede procesar pues se encuentra\r\nfuera del periódo contable"},
      {"outside the active year", xb::make_date(2027, 1, 5),
       [] { set_rows_field("F_CHEQUE", "NEGOCIO", "DEMO", "MES", xb::Value(1)); },
       "El movimiento a procesar se encuentra fuera del año activo del módulo"},
      {"outside the active month of the year", xb::make_date(2026, 11, 20), {},
       "El movimiento a procesar se encuentra fuera del mes activo del módulo"},
      {"before the deposit", dec(17), {}, deposits::kVoidBeforeDeposit},
      {"room checked in", dec(20),
       [] { set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(1)); },
       "El déposito se encuentra asociado a una habitación Checked-In\r\n# Reserva :R-1001\r\n"
       "Habitacion :101"},
      {"room checked out", dec(20),
       [] { set_rows_field("DET_RES2", "COD_RES", "R-1001", "ESTADO", xb::Value(2)); },
       "El déposito se encuentra asociado a una habitación Checked-Out\r\n# Reserva :R-1001\r\n"
       "Habitacion :101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::uint32_t record = save(deposit_test::bank_deposit());
    if (c.prepare) c.prepare();
    // Taken after prepare, so the case's own edit is on both sides of the comparison and a
    // difference can come only from ANULAR.
    const auto before = everything();
    EXPECT_FALSE(voider().ANULAR(record, c.fecha, "02"));
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(everything(), before);
  }
}

// The void of a bank-book deposit: a movement of the void concept with the lines exchanged,
// back-dated before later movements whose running balances are recomputed; the journal entry
// reversed; the applications gone and the deposit marked.
TEST_F(DepositVoidTest, BankDepositVoidReversesTheMovementAndRemovesTheApplications) {
  DepositDocument doc = deposit_test::bank_deposit();
  // Moved back to the 2nd so that a void on the 4th falls ahead of movements already in the book.
  doc.fecha = dec(2);
  const std::uint32_t record = save(doc);
  // One application exists before the void, which gives the empty table checked further down its
  // meaning.
  ASSERT_EQ(table_rows("DET_RES8", {"MOVIMIENTO"}).size(), 1u);
  // Includes the deposit's 153000; without it the account would stand at 1942000, the balance
  // expected again after the void.
  EXPECT_DOUBLE_EQ(account_saldo(), 2095000);
  ASSERT_TRUE(voider().ANULAR(record, dec(4), "02")) << last_message();

  const std::vector<Row> movements = table_rows(
      "ENC_LIB", {"BANCO", "MOVIMIENTO", "CONCEPTO", "FECHA", "MONTO", "DOCUMENTO", "HECHO_POR", "DESCRIP"});
  // The void takes the number after the deposit's LB000006, carries the void date and not the
  // deposit's, and stores the third argument of ANULAR, "02", in HECHO_POR.
  EXPECT_EQ(movements.back(), (Row{"BNCR", "LB000007", "ND", "20261204", "153000", "TR-7788", "02",
                                   "Anulación Dep: TR-7788"}));
  EXPECT_EQ(table_rows("DET_LIB", {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO"}).back(),
            (Row{"LB000007", "20102", "153000", "0"}));
  EXPECT_DOUBLE_EQ(account_saldo(), 1942000);
  // Every movement after the void date carries its running balance again.
  std::vector<std::pair<std::string, double>> balances;
  {
    // The inner block ends the use of the table before the later table_rows calls read again.
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
    dbf::Table& e = t->table();
    for (e.go_top(); !e.eof(); e.skip(1)) {
      // Movements of other banks have running balances of their own; the loop's skip still runs
      // after continue, so the walk moves on.
      if (xb::alltrim(e.get("BANCO").text_or("")) != "BNCR") continue;
      balances.emplace_back(xb::alltrim(e.get("MOVIMIENTO").text_or("")), e.get("SALDO").number_or(0));
    }
  }
  // The order is that of the dates, not of the numbers: LB000007 comes before LB000003. From there
  // each balance is 153000 lower than before the void: 2303000 - 153000 = 2150000, then - 125500 =
  // 2024500, - 2500 = 2022000 and - 80000 = 1942000, which is also the account's SALDO. The three
  // balances ahead of the void stay as they were.
  EXPECT_EQ(balances, (std::vector<std::pair<std::string, double>>{{"LB000001", 2500000},
                                                                   {"LB000006", 2653000},
                                                                   {"LB000002", 2303000},
                                                                   {"LB000007", 2150000},
                                                                   {"LB000003", 2024500},
                                                                   {"LB000004", 2022000},
                                                                   {"LB000005", 1942000}}));
  std::vector<Row> entry;
  for (const Row& r : table_rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "DESCRIP"})) {
    // The journal text has a point after "Dep", unlike the bank-book text, so the match must be on
    // this exact spelling.
    if (r[3] == "Anulación Dep.: TR-7788") entry.push_back(r);
  }
  // Both sides come to 153000, so the reversal balances; the vector comparison also fixes the
  // order of the two lines.
  EXPECT_EQ(entry, (std::vector<Row>{{"10102", "0", "153000", "Anulación Dep.: TR-7788"},
                                     {"20102", "153000", "0", "Anulación Dep.: TR-7788"}}));
  EXPECT_TRUE(table_rows("DET_RES8", {"MOVIMIENTO"}).empty());
  const std::vector<Row> deposit = table_rows("ENC_HLIB", {"ANULADO", "F_ANULADO", "A_USUARIO"});
  EXPECT_EQ(deposit, (std::vector<Row>{{"1", "20261204", "SUP"}}));
  // A second void of the same deposit is refused.
  EXPECT_FALSE(voider().ANULAR(record, dec(4), "02"));
  EXPECT_EQ(last_message(), deposits::kDepositAlreadyVoid);
}

// The void of a journal deposit posts its entry with the sides exchanged.
TEST_F(DepositVoidTest, JournalDepositVoidPostsTheEntryReversed) {
  const std::uint32_t record = save(deposit_test::cash_deposit());
  const auto movements_before = table_rows("ENC_LIB", {"MOVIMIENTO"});
  ASSERT_TRUE(voider().ANULAR(record, dec(19), "01")) << last_message();
  // A cash deposit has no bank-book movement to reverse, so its void must not add one.
  EXPECT_EQ(table_rows("ENC_LIB", {"MOVIMIENTO"}), movements_before);
  std::vector<Row> entry;
  for (const Row& r : table_rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "DESCRIP"})) {
    // rfind with position 0 can match only at the start of the text, which makes this a prefix
    // test.
    if (r[3].rfind("A. PPago: ", 0) == 0) entry.push_back(r);
  }
  EXPECT_EQ(entry, (std::vector<Row>{{"10101", "0", "51000", "A. PPago: 00500001 Efectivo"},
                                     {"20102", "51000", "0", "A. PPago: 00500001 Efectivo"}}));
  EXPECT_TRUE(table_rows("DET_RES8", {"MOVIMIENTO"}).empty());
}

// A void that fails inside its transaction leaves every table as it was.
TEST_F(DepositVoidTest, FailedVoidLeavesNothingBehind) {
  // The failure is raised at two different steps, so the rollback is tried with different amounts
  // of work done.
  for (const auto fail_at : {deposits::DepositVoidStep::Marked, deposits::DepositVoidStep::Reversed}) {
    SCOPED_TRACE(int(fail_at));
    TearDown();
    SetUp();
    const std::uint32_t record = save(deposit_test::bank_deposit());
    const auto before = everything();
    // The hook holds fail_at by reference and so must not be called once this pass of the loop is
    // over.
    voider().set_step_hook([&](deposits::DepositVoidStep s) {
      if (s == fail_at) throw xb::Break();
    });
    // The date is acceptable, so the hook is what makes the void fail; ANULAR must turn the Break
    // into false and a message instead of letting it out.
    EXPECT_FALSE(voider().ANULAR(record, dec(20), "01"));
    EXPECT_EQ(last_message(), deposits::kDepositVoidFailed);
    EXPECT_EQ(everything(), before);
  }
}

}  // namespace
