// What the historic list does to posted movements, on the demo company's tables: the running
// balances recalculated, the reconciled marks, the rate edit and the two cash-flow rebuilds.
#include "app/bankbook/history_tools.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "core/data/company.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/rates.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"

namespace {

using xb::make_date;

// The table names the fixture hands to DemoCompany for each test. Besides the bank book itself
// they include the payables and cheque tables that the cash-flow test adds rows to, and the rate
// and company tables that the month totals test looks a rate up in. The list is static, so the
// returned reference stays valid for the whole run.
const std::vector<std::string>& tool_tables() {
  static const std::vector<std::string> tables = {"NEGOCIOS", "CUEN_LIB", "CONCEPT5", "ENC_LIB",  "DET_LIB",
                                                  "DET_LIB4", "MES_LIB4", "DET_CONC", "DET_CHEQ", "ENC_CXP",
                                                  "DET_CPG",  "T_CAMBIO", "MONEDAS",  "ENTIDA"};
  return tables;
}

// The tests count on this account being kept in the company's accounting currency: a movement here
// without a rate is totalled at face value, 100 as 100.
const std::string kBank = "BNCR";
const std::string kAccount = "CC-200-001";
// The account in a foreign currency, where a movement without a rate is converted with the rate
// table. It also has a movement LB000001, so a number alone never identifies a movement in these
// tests.
const std::string kDollarBank = "BCR";
const std::string kDollarAccount = "CD-300-045";

// Bank, account and movement number each take 15 characters of an index key. "BNCR" must become
// "BNCR" plus 11 spaces, or the parts after it would be compared at the wrong positions.
std::string pad15(const std::string& s) { return xb::padr(s, 15); }

// Gives each test its own demo company and a recorder of the messages the tools show. The static
// helpers open a table for a single read or write and let it go on return, so no handle of the
// test stays open while a tool runs, and values read after a tool come from the tables, not from a
// kept row.
class HistoryToolsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(tool_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  // Undoes SetUp in reverse: the tables are closed while their folder object still exists, then
  // the recorder and the session globals go, and the folder is released last. Releasing it earlier
  // would leave open tables pointing into it.
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // The ENC_LIB record of a movement.
  static std::uint32_t movement(const std::string& bank, const std::string& account, const std::string& number) {
    // Seeks by company, bank, account and number. A missing movement fails the test without
    // stopping it, so later failures with the same number may only be consequences of this one.
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    EXPECT_TRUE(t->table().seek(xb::Value(data::company_key() + pad15(bank) + pad15(account) + pad15(number))))
        << number;
    return t->table().recno();
  }
  // Takes the physical record number, as returned by movement(), so the table is opened without
  // naming an index.
  static xb::Value field(const std::string& table, std::uint32_t record, const std::string& name) {
    data::ScopedTable t(USE(nullptr, table));
    t->table().go_to(record);
    return t->table().get(name);
  }
  static void put(const std::string& table, std::uint32_t record, const std::string& name, const xb::Value& v) {
    data::ScopedTable t(USE(nullptr, table));
    t->table().go_to(record);
    // The record is locked before the write. The lock is declared after the table, so it is
    // released first, while the table is still held.
    const data::RecordLock lock(t);
    t->table().put(name, v);
  }
  // The balance kept on the account itself, which recalc_balances updates apart from the balance
  // on each movement. An empty SALDO reads as 0.
  static double account_balance(const std::string& bank, const std::string& account) {
    data::ScopedTable t(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
    EXPECT_TRUE(t->table().seek(xb::Value(data::company_key() + pad15(bank) + pad15(account))));
    return t->table().get("SALDO").number_or(0);
  }
  // Every live row of a table: the records whose field `by` equals `value`.
  static std::vector<std::uint32_t> rows_where(const std::string& table, const std::string& by,
                                               const std::string& value) {
    data::ScopedTable t(USE(nullptr, table));
    dbf::Table& e = t->table();
    e.set_order(0);
    std::vector<std::uint32_t> out;
    for (e.go_top(); !e.eof(); e.skip(1))
      if (!e.deleted() && xb::alltrim(e.get(by).text_or("")) == value) out.push_back(e.recno());
    return out;
  }
  // The text shown last, or an empty string when nothing has been shown. It can be left over from
  // an earlier case, so tests that expect silence compare message counts instead.
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

// Runs the recalculation over the whole account twice, first on sound balances and then on spoilt
// ones, and expects the same figures both times.
TEST_F(HistoryToolsTest, RecalcReproducesConsistentBalancesAndMendsBrokenOnes) {
  const std::vector<std::string> numbers = {"LB000001", "LB000002", "LB000003", "LB000004", "LB000005"};
  // Read before any case runs, since these are the figures that both recalculations must arrive
  // at.
  std::vector<double> stored;
  for (const std::string& n : numbers) stored.push_back(field("ENC_LIB", movement(kBank, kAccount, n), "SALDO").number());
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"consistent balances", [] {}},
      {"a balance and the account's spoilt",
       [&] {
         // Spoils a row in the middle of the chain as well as the account's total. A recalculation
         // that picked up a stored balance on its way, instead of carrying its own, would end on a
         // wrong figure.
         put("ENC_LIB", movement(kBank, kAccount, "LB000003"), "SALDO", xb::Value(1.0));
         data::ScopedTable t(USE(nullptr, "CUEN_LIB", "CUEN_LIB"));
         t->table().seek(xb::Value(data::company_key() + pad15(kBank) + pad15(kAccount)));
         const data::RecordLock lock(t);
         t->table().put("SALDO", xb::Value(7.0));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    const std::uint32_t first = movement(kBank, kAccount, "LB000001");
    // Nothing precedes the first movement, so the opening balance is 0 and does not depend on the
    // spoilt rows.
    const double opening = bankbook::balance_before(first);
    EXPECT_DOUBLE_EQ(opening, 0);
    std::vector<std::string> progress;
    // Returns the balance after the last movement, and calls back with one progress line per
    // movement, five here.
    const double last = bankbook::recalc_balances(first, opening, [&](const std::string& l) { progress.push_back(l); });
    EXPECT_DOUBLE_EQ(last, stored.back());
    for (std::size_t i = 0; i < numbers.size(); ++i)
      EXPECT_DOUBLE_EQ(field("ENC_LIB", movement(kBank, kAccount, numbers[i]), "SALDO").number(), stored[i])
          << numbers[i];
    EXPECT_DOUBLE_EQ(account_balance(kBank, kAccount), stored.back());
    EXPECT_EQ(progress.front(), "Recalculando: LB000001");
    EXPECT_EQ(progress.size(), numbers.size());
    // The other account is not touched.
    EXPECT_DOUBLE_EQ(account_balance(kDollarBank, kDollarAccount), 13800);
  }
}

// Starts at the third movement with an opening balance given by hand. 1 000 000 differs from the
// stored 2 150 000, so rewritten rows can be told from untouched ones: LB000003 becomes 874 500,
// LB000004 keeps 2 022 000 because its concept is missing, and LB000005 continues from 874 500 to
// 794 500, which is also the account's new balance.
TEST_F(HistoryToolsTest, RecalcFromALaterRowSkipsAMissingConcept) {
  put("ENC_LIB", movement(kBank, kAccount, "LB000004"), "CONCEPTO", xb::Value(std::string("ZZ")));
  const std::uint32_t third = movement(kBank, kAccount, "LB000003");
  EXPECT_DOUBLE_EQ(bankbook::balance_before(third), 2150000);
  bankbook::recalc_balances(third, 1000000);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", movement(kBank, kAccount, "LB000002"), "SALDO").number(), 2150000);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", third, "SALDO").number(), 1000000 - 125500);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", movement(kBank, kAccount, "LB000004"), "SALDO").number(), 2022000)
      << "skipped";
  EXPECT_DOUBLE_EQ(field("ENC_LIB", movement(kBank, kAccount, "LB000005"), "SALDO").number(), 1000000 - 125500 - 80000);
  EXPECT_DOUBLE_EQ(account_balance(kBank, kAccount), 1000000 - 125500 - 80000);
  bool said = false;
  // Looks through all the messages, so the test does not depend on the missing concept being the
  // last thing said.
  for (const data::Message& m : messages_->messages()) said = said || m.text == "Concepto ZZ no existe!";
  EXPECT_TRUE(said);
}

// A request covers several movements and is all or nothing: one movement that cannot change leaves
// the others as they were.
TEST_F(HistoryToolsTest, ReconciledMarks) {
  const std::uint32_t reconciled = movement(kBank, kAccount, "LB000002");    // in CN000001
  const std::uint32_t open_one = movement(kBank, kAccount, "LB000004");
  const std::uint32_t other = movement(kDollarBank, kDollarAccount, "LB000001");  // same number as one in CN000001
  // The cases share the tables and their order matters: the last one can unmark the dollar
  // movement only because the case before it marked it. The messages are compared to the letter,
  // spacing included.
  const struct {
    const char* name;
    std::vector<std::uint32_t> records;
    bool reconcile;
    bool changed;
    std::string message;
  } cases[] = {
      {"unmark one of a saved reconciliation among others", {open_one, reconciled}, false, false,
       "El movimiento LB000004ya se encuentra sin concilliar "},
      {"unmark a reconciliation's movement", {reconciled}, false, false,
       "El movimiento LB000002pertenece a la conciliación : CN000001\r\nEl movimiento no se puede cambiar de estado"},
      {"mark one already reconciled", {open_one, reconciled}, true, false,
       "El movimiento LB000002 ya se encuentra conciliado"},
      {"mark two open ones", {open_one, other}, true, true, ""},
      {"unmark a same-numbered movement of another account", {other}, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The marks before the call, which a refused request must leave in place. In the third case
    // LB000004 could be marked on its own, yet must stay open because LB000002 after it is
    // refused.
    std::vector<std::string> before;
    for (std::uint32_t r : c.records) before.push_back(field("ENC_LIB", r, "CONSOLIDA").text());
    const std::size_t said = messages_->messages().size();
    EXPECT_EQ(bankbook::set_reconciled(c.records, c.reconcile), c.changed);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const std::string now = xb::alltrim(field("ENC_LIB", c.records[i], "CONSOLIDA").text());
      EXPECT_EQ(now, c.changed ? (c.reconcile ? "1" : "0") : xb::alltrim(before[i]));
    }
    if (c.message.empty()) {
      EXPECT_EQ(messages_->messages().size(), said);
    } else {
      EXPECT_EQ(last_message(), c.message);
    }
  }
}

TEST_F(HistoryToolsTest, RateEditRefusesZero) {
  const std::uint32_t record = movement(kDollarBank, kDollarAccount, "LB000001");
  // The zero comes first, so that its stored value, 510, is the rate the movement had before any
  // edit. Only zero is refused; a negative rate is stored as typed.
  const struct {
    double typed;
    bool written;
    double stored;
  } cases[] = {{0, false, 510}, {-520, true, -520}, {512.5, true, 512.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(bankbook::set_movement_rate(record, c.typed), c.written);
    EXPECT_DOUBLE_EQ(field("ENC_LIB", record, "CAMBIO").number(), c.stored);
    if (!c.written) {
      EXPECT_EQ(last_message(), bankbook::kInvalidRate);
    }
  }
  // Nothing else of the movement changes.
  EXPECT_DOUBLE_EQ(field("ENC_LIB", record, "MONTO").number(), 15000);
  EXPECT_DOUBLE_EQ(field("ENC_LIB", record, "SALDO").number(), 15000);
}

TEST_F(HistoryToolsTest, RangeChecks) {
  // Both limits are tested at their edge: 01/01/1900 is accepted and the day before is not, and a
  // range may start and end on the same day. An empty end date is refused.
  const struct {
    const char* name;
    xb::Date from, to;
    bool valid;
  } cases[] = {
      {"default range", make_date(1900, 1, 1), make_date(2026, 12, 20), true},
      {"one day", make_date(2026, 12, 5), make_date(2026, 12, 5), true},
      {"start after the end", make_date(2026, 12, 6), make_date(2026, 12, 5), false},
      {"start before 1900", make_date(1899, 12, 31), make_date(2026, 12, 5), false},
      {"no end", make_date(2026, 12, 1), xb::Date{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t said = messages_->messages().size();
    EXPECT_EQ(bankbook::valid_range(c.from, c.to), c.valid);
    // A refusal says exactly one message, and an accepted range says none.
    EXPECT_EQ(messages_->messages().size(), said + (c.valid ? 0 : 1));
    if (!c.valid) {
      EXPECT_EQ(last_message(), bankbook::kInvalidRange);
    }
  }
}

// DET_LIB4 rows of a movement: {ledger account, debit, credit}.
struct Detail {
  std::string ledger;
  double debit, credit;
  // Compares amounts exactly, so expected rows need figures that come out without a rounding
  // remainder, as 300 000 and 50 000 do.
  bool operator==(const Detail&) const = default;
};
// Lets a failed comparison print the rows as "50101 300000/0" instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Detail& d) {
  return o << d.ledger << " " << d.debit << "/" << d.credit;
}
// Reads in record order, without an index, and skips deleted rows. The order of the result is
// therefore the order in which the rows stand in the table, and the comparisons depend on it.
std::vector<Detail> details_of(const std::string& account, const std::string& number) {
  std::vector<Detail> out;
  data::ScopedTable t(USE(nullptr, "DET_LIB4"));
  dbf::Table& e = t->table();
  e.set_order(0);
  for (e.go_top(); !e.eof(); e.skip(1))
    if (!e.deleted() && xb::alltrim(e.get("CUENTA").text_or("")) == account &&
        xb::alltrim(e.get("MOVIMIENTO").text_or("")) == number)
      out.push_back({xb::alltrim(e.get("CUENTA_CON").text_or("")), e.get("DEBITO").number_or(0),
                     e.get("CREDITO").number_or(0)});
  return out;
}

TEST_F(HistoryToolsTest, CashFlowDetailRebuild) {
  // Cheque 000001 of LB000002 pays a payables document of 350 000 through "CxP:" and one of
  // amount 0 through "Ab.CxP:"; cheque 000002 of LB000003 names a document that does not exist.
  testsupport::add_row("ENC_CXP", {{"NEGOCIO", xb::Value("DEMO")}, {"DOCUMENTO", xb::Value("FAC-77")},
                                   {"MONTO", xb::Value(700000.0)}});
  // The document's lines set the shares. Of its 700 000, this one holds 600 000, so a cheque line
  // of 350 000 gives it 350 000 x 600 000 / 700 000 = 300 000, and the line of 100 000 below gets
  // the other 50 000.
  testsupport::add_row("DET_CPG", {{"NEGOCIO", xb::Value("DEMO")}, {"DOCUMENTO", xb::Value("FAC-77")},
                                   {"CUENTA", xb::Value("50101")}, {"DEBITO", xb::Value(600000.0)}});
  testsupport::add_row("DET_CPG", {{"NEGOCIO", xb::Value("DEMO")}, {"DOCUMENTO", xb::Value("FAC-77")},
                                   {"CUENTA", xb::Value("50201")}, {"DEBITO", xb::Value(100000.0)}});
  testsupport::add_row("ENC_CXP", {{"NEGOCIO", xb::Value("DEMO")}, {"DOCUMENTO", xb::Value("FAC-00")},
                                   {"MONTO", xb::Value(0.0)}});
  testsupport::add_row("DET_CPG", {{"NEGOCIO", xb::Value("DEMO")}, {"DOCUMENTO", xb::Value("FAC-00")},
                                   {"CUENTA", xb::Value("50301")}, {"DEBITO", xb::Value(5000.0)}});
  // The document is named in the comment of the cheque line, and text after its number, such as
  // "pago", must not get in the way. Account 21101 of these lines does not appear in the result
  // where a document is found: the document's own accounts take its place.
  for (const auto& [cheque, comment] : {std::pair<const char*, const char*>{"000001", "CxP: FAC-77 pago"},
                                        {"000001", "Ab.CxP: FAC-00"},
                                        {"000002", "CxP: FAC-99"}}) {
    testsupport::add_row("DET_CHEQ", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value(kBank)},
                                      {"CUENTA", xb::Value(kAccount)}, {"CHEQUE", xb::Value(cheque)},
                                      {"CUENTA_CON", xb::Value("21101")}, {"DEBITO", xb::Value(350000.0)},
                                      {"COMENTARIO", xb::Value(comment)}});
  }
  // The end date is left out: LB000005 of 10/12 keeps what it had.
  const std::vector<Detail> last_before = details_of(kAccount, "LB000005");
  const std::vector<Detail> deposit_lines = {{"40101", 0, 2500000}};
  bankbook::rebuild_cash_flow_detail(kBank, kAccount, make_date(1900, 1, 1), make_date(2026, 12, 10));
  EXPECT_EQ(details_of(kAccount, "LB000001"), deposit_lines) << "the movement's own lines, as they stand";
  EXPECT_EQ(details_of(kAccount, "LB000002"),
            (std::vector<Detail>{{"20101", 350000, 0}, {"50101", 300000, 0}, {"50201", 50000, 0}, {"50301", 0, 0}}))
      << "a plain cheque line as it stands, the documents shared by the cheque's part of each; a document of "
         "amount 0 shares nothing";
  EXPECT_EQ(details_of(kAccount, "LB000003"), (std::vector<Detail>{{"50101", 125500, 0}}))
      << "a missing document adds no row";
  EXPECT_EQ(details_of(kAccount, "LB000005"), last_before);
}

// The MES_LIB4 totals of a ledger account's month, {debit, credit}; none when it has no row.
std::optional<std::pair<double, double>> month(const std::string& ledger, int year, int m) {
  data::ScopedTable t(USE(nullptr, "MES_LIB4"));
  dbf::Table& e = t->table();
  e.set_order(0);
  for (e.go_top(); !e.eof(); e.skip(1))
    if (!e.deleted() && xb::alltrim(e.get("CUENTA_CON").text_or("")) == ledger &&
        int(e.get("ANO").number_or(0)) == year && int(e.get("MES").number_or(0)) == m)
      return std::pair{e.get("DEBITO").number_or(0), e.get("CREDITO").number_or(0)};
  return std::nullopt;
}

TEST_F(HistoryToolsTest, MonthTotalsRebuildRates) {
  // One DET_LIB4 row per case, each on a ledger account of its own in its own month.
  const struct {
    const char* name;
    std::string bank, account, number;
    double cambio;       // the movement's rate, 0: none
    xb::Date date;
    // The rate multiplies when positive, 100 x 510 = 51 000, and divides when negative, 100 / 500
    // = 0.2. A value of -2 stands for an amount worked out below from the rate table.
    double expected;     // the credit of 100 in the accounting currency; -1 outside the range
  } cases[] = {
      {"a rate of the movement", kDollarBank, kDollarAccount, "LB000001", 510, make_date(2026, 3, 2), 51000},
      {"a negative rate counts as its reciprocal", kBank, kAccount, "LB000004", -500, make_date(2026, 4, 8), 0.2},
      {"no rate: the table's on the date, not 495", kDollarBank, kDollarAccount, "LB000002", 0, make_date(2026, 5, 9),
       -2},
      {"no rate in the accounting currency", kBank, kAccount, "LB000005", 0, make_date(2026, 6, 10), 100},
      {"on the end date, included", kBank, kAccount, "LB000003", 1, make_date(2026, 7, 31), 100},
      {"after the end date", kBank, kAccount, "LB000002", 1, make_date(2026, 8, 1), -1},
  };
  // The dollar's rate on 09/05 from the rate table.
  double dollar_rate = 0;
  {
    data::ScopedTable rates(USE(nullptr, "T_CAMBIO", "T_CAMB2"));
    data::ScopedTable companies(USE(nullptr, "NEGOCIOS", "NEGOCIOS"));
    companies->table().seek(xb::Value(data::company_key()));
    dollar_rate = CAMBIO_SPEC(data::company_key(), rates, companies->table().get("MONEDA_CON").text_or(""), "02",
                              make_date(2026, 5, 9));
  }
  // Without a rate in the table, or with one equal to 495, the case without a rate could not show
  // where its figure came from, so the test stops here.
  ASSERT_GT(dollar_rate, 0);
  ASSERT_NE(dollar_rate, 495);
  int n = 0;
  for (const auto& c : cases) {
    // Only the movement's rate is changed. The month, and whether the row is in range, follow from
    // the date of the detail row added next, not from the movement's own.
    put("ENC_LIB", movement(c.bank, c.account, c.number), "CAMBIO", xb::Value(c.cambio));
    testsupport::add_row("DET_LIB4", {{"NEGOCIO", xb::Value("DEMO")}, {"C_BANCO", xb::Value(c.bank)},
                                      {"CUENTA", xb::Value(c.account)}, {"MOVIMIENTO", xb::Value(c.number)},
                                      {"FECHA", xb::Value(c.date)},
                                      {"CUENTA_CON", xb::Value("9990" + std::to_string(++n))},
                                      {"CREDITO", xb::Value(100.0)}});
  }
  // A month of the company outside the range, with totals from before.
  testsupport::add_row("MES_LIB4", {{"NEGOCIO", xb::Value("DEMO")}, {"CUENTA_CON", xb::Value("40101")},
                                    {"ANO", xb::Value(2025)}, {"MES", xb::Value(1)}, {"CREDITO", xb::Value(5.0)}});
  bankbook::rebuild_month_totals(make_date(2026, 1, 1), make_date(2026, 7, 31));
  // Numbering starts again so that each case finds the ledger account it was given above, 99901
  // for the first. Both loops must go through the cases in the same order.
  n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto total = month("9990" + std::to_string(++n), xb::year(c.date), xb::month(c.date));
    if (c.expected == -1) {
      EXPECT_FALSE(total.has_value());
      continue;
    }
    ASSERT_TRUE(total.has_value());
    // The converted amount is rounded to two decimals, as the month's total is expected to be.
    const double expected = c.expected == -2 ? xb::round(100 * dollar_rate, 2) : c.expected;
    EXPECT_NEAR(total->second, expected, 0.005);
    EXPECT_DOUBLE_EQ(total->first, 0);
  }
  // The rebuild clears totals outside its range too: the row of January 2025 stays, but its credit
  // of 5 goes to 0.
  const auto outside = month("40101", 2025, 1);
  ASSERT_TRUE(outside.has_value());
  EXPECT_DOUBLE_EQ(outside->second, 0) << "zeroed and left out of the range";
}

}  // namespace
