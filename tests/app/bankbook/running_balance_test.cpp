// Running balances, account balances and monthly totals on the demo company's bank book.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/bankbook/running_balance.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"
#include "tests/support/other_workstation.h"

namespace {

xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

// Demo accounts: BNCR/CC-200-001 stands at 1 942 000 after five movements (01/12 to 10/12),
// BCR/CD-300-045 at 13 800 after two (02/12 and 09/12).
struct Posting {
  const char* bank;
  const char* account;
  const char* number;
  xb::Date date;
  const char* time;
  const char* concept_code;
  double amount;
};

// Every real posting on local tables runs inside a transaction, each posting in its own.
enum class Context { Outside, InsideTransaction };

struct BalanceCase;

class RunningBalanceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(
        std::vector<std::string>{"ENC_LIB", "CONCEPT5", "CUEN_LIB", "MES_LIB4", "LOG_ROLL"});
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    messages_ = std::make_unique<data::MessageRecorder>();
    concepts_ = USE(nullptr, "CONCEPT5", "CONCEPT5");
    movements_ = USE(nullptr, "ENC_LIB", "ENC_LIB");
    accounts_ = USE(nullptr, "CUEN_LIB", "CUEN_LIB");
  }
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  bool seek_account(const char* bank, const char* account) {
    return accounts_->Seek(
        xb::Value(xb::padr("DEMO", 15) + xb::padr(bank, 15) + xb::padr(account, 15)));
  }
  double account_saldo(const char* bank, const char* account) {
    EXPECT_TRUE(seek_account(bank, account));
    return accounts_->FieldGet("SALDO").number();
  }

  // What the posting windows do: the header row, the account's balance, the balance copied into
  // the row, then the recalculation from the row's date; inside a transaction when asked.
  void post(const Posting& p, Context context) {
    if (context == Context::InsideTransaction) {
      ASSERT_TRUE(START_TRANSACTION(2, 7));
      ASSERT_EQ(XADSTRANS, 1);
    }
    post(p);
    if (context == Context::InsideTransaction) {
      ASSERT_TRUE(END_TRANSACTION());
    }
  }
  void post(const Posting& p) {
    data::workspace().select(movements_->Area);
    ADD_NEW_REC(movements_);
    movements_->FieldPut("NEGOCIO", xb::Value("DEMO"));
    movements_->FieldPut("BANCO", xb::Value(p.bank));
    movements_->FieldPut("CUENTA", xb::Value(p.account));
    movements_->FieldPut("MOVIMIENTO", xb::Value(p.number));
    movements_->FieldPut("FECHA", xb::Value(p.date));
    movements_->FieldPut("HORA", xb::Value(p.time));
    movements_->FieldPut("CONCEPTO", xb::Value(p.concept_code));
    movements_->FieldPut("MONTO", xb::Value(p.amount));
    movements_->FieldPut("CONSOLIDA", xb::Value("0"));
    UNLOCK_NEW_REC(movements_);
    ASSERT_TRUE(seek_account(p.bank, p.account));
    const double saldo = bankbook::post_to_account_balance(
        accounts_, bankbook::concept_type(concepts_, p.concept_code), p.amount);
    data::workspace().select(movements_->Area);
    LOCK_FOR_MODIFY(movements_);
    movements_->FieldPut("SALDO", xb::Value(saldo));
    UNLOCK_FOR_MODIFY(movements_);
    RECALC_L_B(concepts_, movements_, p.date, p.bank, p.account);
  }

  // Running balances of an account in date order.
  std::vector<double> balances(const char* bank, const char* account) {
    std::vector<double> out;
    dbf::Table& t = movements_->table();
    const int order = t.order_number();
    t.set_order("ENC_LIB2");
    const std::string key = xb::padr("DEMO", 15) + xb::padr(bank, 15) + xb::padr(account, 15);
    for (t.seek(xb::Value(key)); !t.eof() && t.key_value().text().compare(0, key.size(), key) == 0;
         t.skip(1)) {
      out.push_back(t.get("SALDO").number());
    }
    t.set_order(order);
    return out;
  }

  void add_account(const char* bank, const char* account) {
    data::workspace().select(accounts_->Area);
    ADD_NEW_REC(accounts_);
    accounts_->FieldPut("NEGOCIO", xb::Value("DEMO"));
    accounts_->FieldPut("BANCO", xb::Value(bank));
    accounts_->FieldPut("CUENTA", xb::Value(account));
    accounts_->FieldPut("SALDO", xb::Value(0));
    UNLOCK_NEW_REC(accounts_);
  }

  // The case table of the running balances, and the first movements of a new account, every
  // posting in the context.
  void run_balance_cases(Context context, const std::vector<BalanceCase>& cases);
  void run_first_movements(Context context);

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  TableRef concepts_, movements_, accounts_;
};

struct BalanceCase {
  const char* name;
  std::vector<Posting> postings;
  std::vector<double> bn_balances;   // BNCR/CC-200-001 afterwards
  std::vector<double> bcr_balances;  // BCR/CD-300-045 afterwards
};

const char* BN = "BNCR";
const char* BN_ACC = "CC-200-001";
const char* BCR = "BCR";
const char* BCR_ACC = "CD-300-045";

// Postings after an earlier movement of their account, which carries its balance to them.
const std::vector<BalanceCase>& carried_cases() {
  static const std::vector<double> bcr_demo = {15000, 13800};
  static const std::vector<BalanceCase> cases = {
      {"appended in date order",
       {{BN, BN_ACC, "LB000006", dec(15), "09:00:00", "DP", 100000},
        {BN, BN_ACC, "LB000007", dec(20), "09:00:00", "CH", 50000}},
       {2500000, 2150000, 2024500, 2022000, 1942000, 2042000, 1992000},
       bcr_demo},
      {"back-dated between two movements",
       {{BN, BN_ACC, "LB000006", dec(4), "09:00:00", "DP", 10000}},
       {2500000, 2150000, 2160000, 2034500, 2032000, 1952000},
       bcr_demo},
      {"on the date of another, earlier in the day",
       {{BN, BN_ACC, "LB000006", dec(5), "08:00:00", "CH", 1000}},
       {2500000, 2150000, 2149000, 2023500, 2021000, 1941000},
       bcr_demo},
  };
  return cases;
}

// Postings before the first movement of their account: the opening balance comes from the
// account's balance.
const std::vector<BalanceCase>& opening_cases() {
  static const std::vector<double> bn_demo = {2500000, 2150000, 2024500, 2022000, 1942000};
  static const std::vector<double> bcr_demo = {15000, 13800};
  static const std::vector<BalanceCase> cases = {
      {"before the first movement",
       {{BN, BN_ACC, "LB000006", xb::make_date(2026, 11, 30), "09:00:00", "DP", 10}},
       {10, 2500010, 2150010, 2024510, 2022010, 1942010},
       bcr_demo},
      {"a withdrawal before the first movement",
       {{BCR, BCR_ACC, "LB000003", dec(1), "09:00:00", "TR", 300}},
       bn_demo,
       {-300, 14700, 13500}},
      {"two accounts interleaved",
       {{BCR, BCR_ACC, "LB000003", dec(3), "09:00:00", "ND", 100},
        {BN, BN_ACC, "LB000006", dec(2), "09:00:00", "NC", 500},
        {BCR, BCR_ACC, "LB000004", dec(1), "09:00:00", "DP", 1000},
        {BN, BN_ACC, "LB000007", dec(11), "09:00:00", "TR", 2000},
        {BCR, BCR_ACC, "LB000005", dec(9), "08:00:00", "AN", 50}},
       {2500000, 2500500, 2150500, 2025000, 2022500, 1942500, 1940500},
       {1000, 16000, 15900, 15950, 14750}},
  };
  return cases;
}

void RunningBalanceTest::run_balance_cases(Context context, const std::vector<BalanceCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const auto& p : c.postings) post(p, context);
    const auto bn = balances(BN, BN_ACC);
    const auto bcr = balances(BCR, BCR_ACC);
    EXPECT_EQ(bn, c.bn_balances);
    EXPECT_EQ(bcr, c.bcr_balances);
    EXPECT_DOUBLE_EQ(bn.back(), account_saldo(BN, BN_ACC));
    EXPECT_DOUBLE_EQ(bcr.back(), account_saldo(BCR, BCR_ACC));
  }
}

TEST_F(RunningBalanceTest, RunningBalancesEndAtTheAccountBalance) {
  run_balance_cases(Context::Outside, carried_cases());
  run_balance_cases(Context::Outside, opening_cases());
}

// The recalculation reads the account's balance through an area of its own, which must see the
// posting's balance though the transaction has not written it yet.
TEST_F(RunningBalanceTest, RunningBalancesEndAtTheAccountBalanceInsideATransaction) {
  run_balance_cases(Context::InsideTransaction, carried_cases());
  run_balance_cases(Context::InsideTransaction, opening_cases());
}

void RunningBalanceTest::run_first_movements(Context context) {
  add_account(BCR, "CA-999");
  post({BCR, "CA-999", "M1", dec(10), "09:00:00", "DP", 100}, context);
  EXPECT_EQ(balances(BCR, "CA-999"), (std::vector<double>{100}));
  post({BCR, "CA-999", "M2", dec(11), "09:00:00", "DP", 50}, context);
  post({BCR, "CA-999", "M3", dec(1), "09:00:00", "DP", 10}, context);
  EXPECT_EQ(balances(BCR, "CA-999"), (std::vector<double>{10, 110, 160}));
  EXPECT_DOUBLE_EQ(account_saldo(BCR, "CA-999"), 160);
  EXPECT_DOUBLE_EQ(balances(BCR, "CA-999").back(), account_saldo(BCR, "CA-999"));
}

TEST_F(RunningBalanceTest, FirstMovementsOfANewAccount) { run_first_movements(Context::Outside); }

// The first movement of an account takes its opening balance from the account row, read through
// another area than the one the posting changed.
TEST_F(RunningBalanceTest, FirstMovementsOfANewAccountInsideATransaction) {
  run_first_movements(Context::InsideTransaction);
}

// What the session holds besides the fixture's own tables: open tables, record and file locks,
// deferred unlocks and parked areas.
std::vector<std::string> held_now() {
  std::vector<std::string> held;
  for (const auto& e : XFILES_AREA) {
    const dbf::Table* t = data::workspace().table(e.area);
    if (!t) continue;
    for (std::uint32_t r : t->locked_records()) held.push_back(e.name + " record " + std::to_string(r));
    if (t->file_locked()) held.push_back(e.name + " file");
  }
  for (const auto& d : XA_RECORDS) held.push_back("deferred unlock of area " + std::to_string(d.area));
  for (const auto& b : XADSFILEBAG) held.push_back("parked " + b.name);
  return held;
}

TEST_F(RunningBalanceTest, APostingLetsGoOfWhatItTookOnEveryPath) {
  // Each context, and in each the posting completed or interrupted after its last write.
  for (const auto& [context, interrupted] :
       {std::pair{Context::Outside, false}, std::pair{Context::Outside, true},
        std::pair{Context::InsideTransaction, false}, std::pair{Context::InsideTransaction, true}}) {
    const bool inside = context == Context::InsideTransaction;
    SCOPED_TRACE(std::string(inside ? "inside a transaction" : "outside") +
                 (interrupted ? ", interrupted" : ""));
    TearDown();
    SetUp();
    const auto tables = XFILES_AREA;
    const Posting p{BN, BN_ACC, "LB000006", dec(4), "09:00:00", "DP", 10000};
    try {
      if (inside) {
        ASSERT_TRUE(START_TRANSACTION(2, 7));
      }
      post(p);
      if (interrupted) throw xb::Break();
      if (inside) {
        EXPECT_TRUE(END_TRANSACTION());
      }
    } catch (const xb::Break&) {
      if (inside) ROLLBACK_TRANSACTION();
    }
    EXPECT_EQ(XFILES_AREA, tables) << "a table stayed open";
    EXPECT_EQ(held_now(), std::vector<std::string>{});
    EXPECT_DOUBLE_EQ(account_saldo(BN, BN_ACC), inside && interrupted ? 1942000 : 1952000);
  }
}

// A balance or a total that does not fit its field fails the write while the row is locked; the
// tables stay open with the posting window, and another workstation can lock the row after.
TEST_F(RunningBalanceTest, AWriteThatFailsLeavesNoRowLocked) {
  constexpr double kTooLarge = 1e15;  // beyond N 16,2
  TableRef months = USE(nullptr, "MES_LIB4", "MES_LIB4");
  struct Case {
    const char* name;
    TableRef table;               // the failed write's row is its current one
    std::function<void()> fail;
  } cases[] = {
      {"the account's balance", accounts_,
       [&] {
         EXPECT_TRUE(seek_account(BN, BN_ACC));
         bankbook::post_to_account_balance(accounts_, bankbook::kDeposit, kTooLarge);
       }},
      {"a new month's total", months,
       [&] { bankbook::add_to_month_total(months, "DEMO", "60102", dec(1), kTooLarge, 0, 1); }},
      {"a month's total", months,
       [&] {
         bankbook::add_to_month_total(months, "DEMO", "60103", dec(1), 1, 0, 1);
         bankbook::add_to_month_total(months, "DEMO", "60103", dec(1), kTooLarge, 0, 1);
       }},
      {"a movement's running balance", movements_,
       [&] {
         // The last movement's amount makes every running balance before it too large.
         movements_->GoBottom();
         LOCK_WITHOUT_LOG(movements_);
         movements_->FieldPut("MONTO", xb::Value(9999999999999.0));
         UNLOCK_WITHOUT_LOG(movements_);
         RECALC_L_B(concepts_, movements_, dec(1), BN, BN_ACC);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool failed = false;
    try {
      c.fail();
    } catch (const xb::Error&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    ASSERT_FALSE(c.table->Eof());
    EXPECT_TRUE(testsupport::locks_elsewhere(c.table->table().path(), c.table->RecNo()))
        << "row " << c.table->RecNo() << " of " << c.table->Alias << " stayed locked";
  }
}

TEST_F(RunningBalanceTest, AMovementWithoutConceptKeepsItsBalanceAndTheCarry) {
  // A row of an unknown concept between the demo's second and third movements.
  data::workspace().select(movements_->Area);
  ADD_NEW_REC(movements_);
  movements_->FieldPut("NEGOCIO", xb::Value("DEMO"));
  movements_->FieldPut("BANCO", xb::Value(BN));
  movements_->FieldPut("CUENTA", xb::Value(BN_ACC));
  movements_->FieldPut("MOVIMIENTO", xb::Value("LB000099"));
  movements_->FieldPut("FECHA", xb::Value(dec(4)));
  movements_->FieldPut("CONCEPTO", xb::Value("ZZ"));
  movements_->FieldPut("MONTO", xb::Value(999));
  movements_->FieldPut("SALDO", xb::Value(123));
  UNLOCK_NEW_REC(movements_);

  post({BN, BN_ACC, "LB000006", dec(2), "09:00:00", "DP", 1000});
  EXPECT_EQ(balances(BN, BN_ACC),
            (std::vector<double>{2500000, 2501000, 2151000, 123, 2025500, 2023000, 1943000}));
  EXPECT_DOUBLE_EQ(account_saldo(BN, BN_ACC), 1943000);
}

TEST_F(RunningBalanceTest, RecalculationKeepsTheTablesOrderAndPosition) {
  dbf::Table& t = movements_->table();
  t.set_order("ENC_LIB23");
  t.go_top();
  t.skip(2);
  const auto record = t.recno();
  RECALC_L_B(concepts_, movements_, dec(3), BN, BN_ACC);
  EXPECT_EQ(t.order_name(), "ENC_LIB23");
  EXPECT_EQ(t.recno(), record);
}

TEST_F(RunningBalanceTest, MonthlyTotalsKeyedByMonthWithALeadingBlank) {
  TableRef months = USE(nullptr, "MES_LIB4", "MES_LIB4");
  for (int m = 1; m <= 12; ++m) {
    bankbook::add_to_month_total(months, "DEMO", "60101", xb::make_date(2025, m, 15), m, 0, 1);
  }
  EXPECT_EQ(bankbook::month_total_key("DEMO", "60101", xb::make_date(2025, 1, 1)).substr(30),
            "2025 1");
  for (int m = 1; m <= 12; ++m) {
    SCOPED_TRACE(m);
    const std::string month = m < 10 ? " " + std::to_string(m) : std::to_string(m);
    ASSERT_TRUE(months->Seek(xb::Value(xb::padr("DEMO", 15) + xb::padr("60101", 15) + "2025" + month)));
    EXPECT_DOUBLE_EQ(months->FieldGet("DEBITO").number(), m);
    EXPECT_DOUBLE_EQ(months->FieldGet("CREDITO").number(), 0);
  }
  EXPECT_FALSE(months->Seek(xb::Value(xb::padr("DEMO", 15) + xb::padr("60101", 15) + "202501")));
}

TEST_F(RunningBalanceTest, MonthlyTotalsInTheAccountingCurrency) {
  TableRef months = USE(nullptr, "MES_LIB4", "MES_LIB4");
  const std::string december = bankbook::month_total_key("DEMO", "50101", dec(1));
  ASSERT_TRUE(months->Seek(xb::Value(december)));
  EXPECT_DOUBLE_EQ(months->FieldGet("DEBITO").number(), 737500);
  // A dollar line at 510, and one whose rate is stored reversed (-505: 1/505).
  bankbook::add_to_month_total(months, "DEMO", "50101", dec(20), 10, 0, 510);
  bankbook::add_to_month_total(months, "DEMO", "50101", dec(21), 0, 5050, -505);
  ASSERT_TRUE(months->Seek(xb::Value(december)));
  EXPECT_DOUBLE_EQ(months->FieldGet("DEBITO").number(), 742600);
  EXPECT_DOUBLE_EQ(months->FieldGet("CREDITO").number(), 10);
}

}  // namespace
