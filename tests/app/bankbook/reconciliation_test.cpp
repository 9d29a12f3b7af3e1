// Bank reconciliations without their windows, on the demo company: the balance rule, the field
// and date checks, a new reconciliation with its items, outstanding rows and flags, the
// refusals that write nothing (no series, a movement reconciled meanwhile, by another process
// too), failures inside the transaction, and the edit and deletion of a stored one, also where
// two accounts share reconciliation and movement numbers.
#include "app/bankbook/reconciliation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/company.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using bankbook::ReconciliationField;
using bankbook::ReconciliationFields;
using testsupport::Row;

// The tables the demo folder is built with. The list is built on the first call and returned by
// reference afterwards. Each name in kWritten is in it as well, so the snapshots read tables that
// the folder was asked to hold.
const std::vector<std::string>& reconciliation_tables() {
  static const std::vector<std::string> tables = {"NEGOCIOS", "ENTIDA",   "CUEN_LIB", "CONCEPT5", "ENC_LIB",
                                                  "ENC_CONC", "DET_CONC", "D_CONC2",  "SERIALES", "BAD_SRLS",
                                                  "LOG_ROLL"};
  return tables;
}

// The tables compared row by row before and after a refused or failed operation. The two series
// tables belong here because a number taken and not given back would leave the headers and items
// unchanged and show up only there. CUEN_LIB is left out: a test may change it as preparation.
const std::vector<std::string> kWritten = {"ENC_CONC", "DET_CONC", "D_CONC2", "ENC_LIB", "SERIALES", "BAD_SRLS"};

// The colones account. The demo holds its reconciliation CN000001 with the items LB000001 to
// LB000003, while LB000004 is still free to reconcile.
constexpr char kBank[] = "BNCR";
constexpr char kAccount[] = "CC-200-001";
// The dollar account starts with no reconciliation and two unreconciled movements, LB000001 and
// LB000002. These numbers exist in the colones account too, so a lookup by number alone could hit
// the wrong row.
constexpr char kDollarBank[] = "BCR";
constexpr char kDollarAccount[] = "CD-300-045";

xb::Value t(const std::string& s) { return xb::Value(s); }
// The ENC_LIB key joins fixed-width parts, so bank, account and number are each filled with blanks
// to 15 characters. Unpadded, "BCR" followed by the account would not line up with the stored key.
std::string pad15(const std::string& s) { return xb::padr(s, 15); }

// Builds the fields as a user would type them: dates as dd/mm/yy text and the balance as text with
// separators, so "1,150.00" has to be parsed by the code under test. The time is fixed at
// 10:00:00, which the header row check relies on.
ReconciliationFields typed(const std::string& bank, const std::string& account, const std::string& fecha,
                           const std::string& fecha_ban, const std::string& saldo) {
  ReconciliationFields f;
  f.fecha = fecha;
  f.hora = "10:00:00";
  f.banco = bank;
  f.cuenta = account;
  f.fecha_ban = fecha_ban;
  f.saldo_ban = saldo;
  return f;
}

// Gives each test its own demo folder, session globals and message recorder, so what one test
// saves or which series numbers it takes cannot change the numbers expected by the next. The
// helpers read and write the tables directly, which keeps the checks independent of the functions
// being tested.
class ReconciliationTest : public testing::Test {
 protected:
  void SetUp() override {
    // The program's date settings (dd/mm/yy, epoch 1980), whatever an earlier test left.
    xb::reset_settings();
    // The folder has to exist before use_demo_company is pointed at it. The session globals are
    // set after that, and the recorder comes last, so last_message() holds nothing from the
    // preparation.
    folder_ = std::make_unique<testsupport::DemoCompany>(reconciliation_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    // Tables are closed first, while the folder object that holds them still exists. The folder
    // goes last, after the recorder and the session globals.
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  // A posted movement of the account; its ENC_LIB record.
  static std::uint32_t movement(const std::string& bank, const std::string& account, const std::string& number,
                                int day, const std::string& concept_code, double amount) {
    // DOCUMENTO and NUM_DOC get different prefixes on purpose, so a test can tell which of the two
    // ends up in an item row. CONSOLIDA "0" means not reconciled. The day is a day of December
    // 2026, the month the typed dates of these tests use.
    return testsupport::add_row("ENC_LIB", {{"NEGOCIO", t("DEMO")}, {"BANCO", t(bank)}, {"CUENTA", t(account)},
                                            {"MOVIMIENTO", t(number)}, {"FECHA", xb::Value(xb::make_date(2026, 12, day))},
                                            {"HORA", t("09:00:00")}, {"CONCEPTO", t(concept_code)},
                                            {"DOCUMENTO", t("DOC-" + number)}, {"NUM_DOC", t("ND-" + number)},
                                            {"MONTO", xb::Value(amount)}, {"DESCRIP", t("Movimiento " + number)},
                                            {"CONSOLIDA", t("0")}});
  }
  static std::uint32_t record_of(const std::string& bank, const std::string& account, const std::string& number) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB", "ENC_LIB"));
    // The key is company, bank, account and number in that order. An EXPECT is used because an
    // ASSERT cannot stand in a function that returns a value; after a failed search the record
    // number returned means nothing, and the streamed bank, account and number tell which lookup
    // went wrong.
    EXPECT_TRUE(m->table().seek(xb::Value(data::company_key() + pad15(bank) + pad15(account) + pad15(number))))
        << bank << " " << account << " " << number;
    return m->table().recno();
  }
  // Opens the table again on each call and goes straight to the record, so it reports the stored
  // value after a save and not something held by the test.
  static std::string flag(std::uint32_t record) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB"));
    m->table().go_to(record);
    return xb::alltrim(m->table().get("CONSOLIDA").text_or(""));
  }
  static void set_flag(std::uint32_t record, const std::string& value) {
    data::ScopedTable m(USE(nullptr, "ENC_LIB"));
    m->table().go_to(record);
    // The lock is taken before the write and, being declared after the table, is released before
    // the table handle goes. Only the flag changes: no header or item is written, which is how the
    // tests imitate a movement that somebody else has taken.
    const data::RecordLock lock(m);
    m->table().put("CONSOLIDA", t(value));
  }
  // The rows of a table with these fields, as "a|b|c" strings.
  static std::vector<std::string> rows(const std::string& table, const std::vector<std::string>& fields) {
    // Joins the fields of a row in the order asked for, so {"CODIGO", "MOVIMIENTO"} gives
    // "CN000002|LB000001". Rows keep the order in which table_rows delivers them, and the
    // comparisons with whole lists depend on that order.
    std::vector<std::string> out;
    for (const Row& r : testsupport::table_rows(table, fields)) {
      std::string s;
      for (const std::string& f : r) s += (s.empty() ? "" : "|") + f;
      out.push_back(s);
    }
    return out;
  }
  // Gives an empty string when nothing was said, so it can be streamed into any failure text
  // without a check first.
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }

  // The dollar account reconciled from an opening balance of 1,000.00 on 01/12/26, with a
  // deposit of 200.00 (12/12), a withdrawal of 50.00 (13/12) and a deposit dated after the
  // statement (20/12) besides the demo's two movements (02/12 and 09/12).
  void dollar_account_with_movements() {
    // A failed ASSERT leaves only this helper, not the test that called it; callers therefore wrap
    // the call in ASSERT_NO_FATAL_FAILURE. The opening save takes CN000001 of the account's
    // series, which is why the next reconciliation is expected to be CN000002.
    ASSERT_TRUE(bankbook::save_opening_reconciliation(
        typed(kDollarBank, kDollarAccount, "01/12/26", "01/12/26", "1,000.00")));
    deposit_ = movement(kDollarBank, kDollarAccount, "LB000003", 12, "DP", 200);
    withdrawal_ = movement(kDollarBank, kDollarAccount, "LB000004", 13, "CH", 50);
    later_ = movement(kDollarBank, kDollarAccount, "LB000005", 20, "DP", 999);
  }
  // The marks are ENC_LIB record numbers. The default balance is the one that agrees when deposit
  // and withdrawal are marked: 1,000 + 200 - 50 = 1,150. The result is the record of the new
  // header, or empty when the save was refused.
  std::optional<std::uint32_t> reconcile(const std::vector<std::uint32_t>& marked, const std::string& fecha_ban = "15/12/26",
                                         const std::string& saldo = "1,150.00") {
    return bankbook::save_reconciliation(typed(kDollarBank, kDollarAccount, "15/12/26", fecha_ban, saldo), marked);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  // ENC_LIB record numbers, 0 until dollar_account_with_movements() has run.
  std::uint32_t deposit_ = 0, withdrawal_ = 0, later_ = 0;
};

TEST_F(ReconciliationTest, BalanceRuleToFourDecimalsAndDifference) {
  bankbook::MarkTotals totals;
  // The arguments are the amount, whether it is a debit, and whether the mark is set or taken
  // away. The 75 is added and then removed, so the debits end at 200 as if it had never been
  // marked.
  totals.change(200, true, true);
  totals.change(50, false, true);
  totals.change(75, true, true);
  totals.change(75, true, false);
  EXPECT_DOUBLE_EQ(totals.debitos, 200);
  EXPECT_DOUBLE_EQ(totals.creditos, 50);
  EXPECT_DOUBLE_EQ(totals.total(), 150);
  // The difference is the statement minus the expected balance: 1150 - (1000 + 200 - 50) = 0, and
  // with a statement of 1160 it is 10. A positive result means the bank shows more than the marks
  // explain.
  EXPECT_NEAR(bankbook::reconciliation_difference(1150, 1000, totals), 0, 1e-9);
  EXPECT_NEAR(bankbook::reconciliation_difference(1160, 1000, totals), 10, 1e-9);
  // Agreement is judged to four decimals. 1150.00004 still counts as 1150.0000 and agrees;
  // 1150.004 and 1149.9999 differ within those decimals and do not. The sum 0.1 + 0.2 is not
  // exactly 0.3 in binary, so a plain == would fail that case.
  const struct {
    double expected, statement;
    bool agree;
  } cases[] = {
      {1150.00, 1150.00, true}, {1150.00, 1150.004, false}, {1150.00, 1150.00004, true},
      {1000 + 200 - 50, 1150, true}, {0.1 + 0.2, 0.3, true}, {1150.00, 1149.9999, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.expected) + " / " + std::to_string(c.statement));
    EXPECT_EQ(bankbook::balances_agree(c.expected, c.statement), c.agree);
  }
}

TEST_F(ReconciliationTest, FieldChecksInOrder) {
  const ReconciliationFields good = typed(kDollarBank, kDollarAccount, "15/12/26", "15/12/26", "1,150.00");
  // Called with the fields alone, the check says nothing about marks; the count is looked at only
  // when the second argument asks for it, as the end of this test does.
  EXPECT_FALSE(bankbook::field_refusal(good).has_value());
  // Each case spoils a copy of the good fields. The account case keeps the bank BCR and types an
  // account of BNCR, which shows that an account is looked up under its bank. The last case
  // empties time, bank and balance together and expects only the complaint about the time, the
  // earliest of the three.
  const struct {
    const char* name;
    std::function<void(ReconciliationFields&)> change;
    const char* text;
    ReconciliationField field;
  } cases[] = {
      {"no date", [](ReconciliationFields& f) { f.fecha = "  /  /  "; }, "Debe escribir la fecha", ReconciliationField::Date},
      {"no time", [](ReconciliationFields& f) { f.hora = ""; }, "Debe escribir la HORA", ReconciliationField::Time},
      {"no bank", [](ReconciliationFields& f) { f.banco = ""; }, "El código del banco es incorrecto ",
       ReconciliationField::Bank},
      {"unknown bank", [](ReconciliationFields& f) { f.banco = "NADA"; }, "El código del banco es incorrecto ",
       ReconciliationField::Bank},
      {"no account", [](ReconciliationFields& f) { f.cuenta = ""; }, "El código de la cuenta  es incorrecta ",
       ReconciliationField::Account},
      {"account of another bank", [](ReconciliationFields& f) { f.cuenta = kAccount; },
       "El código de la cuenta  es incorrecta ", ReconciliationField::Account},
      {"no statement date", [](ReconciliationFields& f) { f.fecha_ban = ""; },
       "Debe escribir la fecha proporcionada por el Banco ", ReconciliationField::StatementDate},
      {"no statement balance", [](ReconciliationFields& f) { f.saldo_ban = " "; },
       "Debe escribir el saldo proporcionado por el Banco ", ReconciliationField::StatementBalance},
      {"the first failure speaks", [](ReconciliationFields& f) { f.hora = ""; f.banco = ""; f.saldo_ban = ""; },
       "Debe escribir la HORA", ReconciliationField::Time},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReconciliationFields f = good;
    c.change(f);
    const std::optional<bankbook::Refusal> r = bankbook::field_refusal(f);
    // An ASSERT, because the lines below read through the optional.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text, c.text);
    EXPECT_EQ(r->field, c.field);
  }
  // With the second argument true the third is the number of marked movements: 0 is refused and
  // points at the grid, 1 is enough. The fields are good, so nothing earlier can speak instead.
  const std::optional<bankbook::Refusal> none = bankbook::field_refusal(good, true, 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->text, "No seleccionó ningún movimiento");
  EXPECT_EQ(none->field, ReconciliationField::Grid);
  EXPECT_FALSE(bankbook::field_refusal(good, true, 1).has_value());
}

TEST_F(ReconciliationTest, DateChecksAgainstTheAccountsReconciliations) {
  // The demo's reconciliation CN000001 of the colones account: dated 06/12/26, statement of
  // 05/12/26.
  const struct {
    // An empty self means a new reconciliation; a code names the stored one being edited, which is
    // left out of the comparison. A null refusal means the dates are accepted. The third refusal
    // comes from 04/12/26 being before the stored 06/12/26; with self set to CN000001 that same
    // date passes.
    const char* fecha;
    const char* fecha_ban;
    const char* self;
    const char* refusal;
  } cases[] = {
      {"07/12/26", "07/12/26", "", nullptr},
      {"07/12/26", "05/12/26", "", "Ya Existe una Conciliación con la Misma Fecha de Estado del Banco "},
      {"06/12/26", "07/12/26", "", "Ya Existe una Conciliación para esta fecha. "},
      {"04/12/26", "03/12/26", "", "La Fecha de la Conciliación no puede ser inferior a la última fecha conciliada "},
      // The edit of the reconciliation itself is not refused by its own dates.
      {"06/12/26", "05/12/26", "CN000001", nullptr},
      {"04/12/26", "05/12/26", "CN000001", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fecha) + " " + c.fecha_ban + " " + c.self);
    const std::optional<std::string> r =
        bankbook::date_refusal(typed(kBank, kAccount, c.fecha, c.fecha_ban, "1.00"), c.self);
    if (c.refusal) {
      // A missing refusal is compared as "(none)", so the failure text shows it instead of reading
      // an empty optional.
      EXPECT_EQ(r.value_or("(none)"), c.refusal);
    } else {
      EXPECT_FALSE(r.has_value()) << *r;
    }
  }
  // Another account's reconciliations do not count.
  EXPECT_FALSE(bankbook::date_refusal(typed(kDollarBank, kDollarAccount, "06/12/26", "05/12/26", "1.00")).has_value());
}

TEST_F(ReconciliationTest, SavesHeaderItemsOutstandingRowsAndFlags) {
  // An account that was never reconciled starts from 0, not from an error.
  EXPECT_DOUBLE_EQ(bankbook::last_reconciled_balance(kDollarBank, kDollarAccount), 0);
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  EXPECT_DOUBLE_EQ(bankbook::last_reconciled_balance(kDollarBank, kDollarAccount), 1000);
  const std::optional<std::uint32_t> header = reconcile({deposit_, withdrawal_});
  ASSERT_TRUE(header.has_value()) << last_message();
  // The save returns a record number, and the header is read back through it, so the values
  // checked from here on are the stored ones.
  const bankbook::StoredReconciliation r = bankbook::stored_reconciliation(*header);
  EXPECT_EQ(r.codigo, "CN000002");
  EXPECT_DOUBLE_EQ(r.saldo_ban, 1150);
  // The new header is the last row. The limit date and time at its end were not typed: the save
  // fills them in itself. Dates come out of the helper as yyyymmdd.
  EXPECT_EQ(rows("ENC_CONC", {"BANCO", "CUENTA", "CODIGO", "FECHA", "HORA", "FECHA_BAN", "SALDO_BAN", "F_LIMITE", "H_LIMITE"})
                .back(),
            "BCR|CD-300-045|CN000002|20261215|10:00:00|20261215|1150|20900101|24:60:60");
  std::vector<std::string> items;
  // Keeps the items of the dollar bank only. The test is for the prefix, and "BNCR|" does not
  // begin with "BCR|", so the demo's own items stay out.
  for (const std::string& s : rows("DET_CONC", {"BANCO", "CUENTA", "CODIGO", "MOVIMIENTO", "CONCEPTO", "NUM_DOC"}))
    if (s.rfind("BCR|", 0) == 0) items.push_back(s);
  // NUM_DOC of an item holds the movement's DOCUMENTO ("DOC-LB000003"), not its NUM_DOC
  // ("ND-LB000003").
  EXPECT_EQ(items, (std::vector<std::string>{"BCR|CD-300-045|CN000002|LB000003|DP|DOC-LB000003",
                                             "BCR|CD-300-045|CN000002|LB000004|CH|DOC-LB000004"}));
  EXPECT_EQ(flag(deposit_), "1");
  EXPECT_EQ(flag(withdrawal_), "1");
  EXPECT_EQ(flag(later_), "0");
  // Outstanding: the two unreconciled demo movements; the one after the statement date has no row.
  EXPECT_EQ(rows("D_CONC2", {"CODIGO", "MOVIMIENTO"}), (std::vector<std::string>{"CN000002|LB000001", "CN000002|LB000002"}));
  // The statement balance just saved becomes the starting balance of the next reconciliation, in
  // place of the 1,000 of the opening one.
  EXPECT_DOUBLE_EQ(bankbook::last_reconciled_balance(kDollarBank, kDollarAccount), 1150);
  EXPECT_EQ(bankbook::latest_reconciliation(kDollarBank, kDollarAccount)->codigo, "CN000002");
}

TEST_F(ReconciliationTest, MissingSeriesRefusesAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  // Two ways of having no usable series: the account names none, or names one that does not exist.
  // The opening reconciliation above had to be saved first, while the account's series was still
  // good.
  for (const char* series : {"", "NO-EXISTE"}) {
    SCOPED_TRACE(std::string("series '") + series + "'");
    ASSERT_TRUE(testsupport::set_rows_field("CUEN_LIB", "CUENTA", kDollarAccount, "SERIAL_CON", t(series)));
    // Taken after the series name was changed and anew in each round, so the comparison covers
    // only what the refused saves do.
    const auto before = testsupport::all_rows(kWritten);
    EXPECT_FALSE(reconcile({deposit_, withdrawal_}).has_value());
    EXPECT_EQ(last_message(), "No se encuentra definida la serie de números SERIAL_CON de la cuenta");
    EXPECT_EQ(testsupport::all_rows(kWritten), before);
    // The opening save draws its number from the same series, so it has to refuse as well and
    // leave the same tables alone.
    EXPECT_FALSE(bankbook::save_opening_reconciliation(
        typed(kDollarBank, kDollarAccount, "16/12/26", "16/12/26", "5.00")).has_value());
    EXPECT_EQ(testsupport::all_rows(kWritten), before);
  }
}

TEST_F(ReconciliationTest, MovementReconciledMeanwhileRefusesTheWholeSave) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  // Another workstation reconciled the withdrawal after this one listed it.
  set_flag(withdrawal_, "1");
  auto before = testsupport::all_rows(kWritten);
  // The deposit is free and comes first in the list, yet nothing is written for it: one movement
  // that is already taken refuses the whole save.
  EXPECT_FALSE(reconcile({deposit_, withdrawal_}).has_value());
  EXPECT_EQ(last_message(), "El movimiento LB000004 ya se encuentra conciliado");
  EXPECT_EQ(testsupport::all_rows(kWritten), before);
  // A movement of another account (same number as one of this account) is refused too.
  set_flag(withdrawal_, "0");
  // A fresh snapshot is needed, since putting the flag back to "0" has just changed ENC_LIB.
  before = testsupport::all_rows(kWritten);
  // The record passed belongs to the colones account, although the dollar account has an LB000004
  // too. The message is about the account and not about a reconciled movement, so the check has to
  // look at the record's own bank and account, not at its number.
  EXPECT_FALSE(reconcile({deposit_, record_of(kBank, kAccount, "LB000004")}).has_value());
  EXPECT_EQ(last_message(), "El movimiento LB000004 no pertenece a la cuenta");
  EXPECT_EQ(testsupport::all_rows(kWritten), before);
}

TEST_F(ReconciliationTest, FailureInsideTheSaveLeavesTablesAndSeriesAsBefore) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  // Throws at two points, after the items and after the header, because each leaves different rows
  // written that have to be undone.
  for (const bankbook::ReconciliationStep at : {bankbook::ReconciliationStep::ItemsWritten,
                                                bankbook::ReconciliationStep::HeaderWritten}) {
    SCOPED_TRACE(int(at));
    const auto before = testsupport::all_rows(kWritten);
    // The hook is set after the snapshot and lasts until the end of the round, so the save after
    // the loop runs without it.
    const bankbook::ScopedReconciliationStepHook hook([at](bankbook::ReconciliationStep s) {
      if (s == at) throw std::runtime_error("failure injected");
    });
    // The exception has to reach the caller; a save that swallowed it and returned empty would
    // look like an ordinary refusal.
    EXPECT_THROW(reconcile({deposit_, withdrawal_}), std::runtime_error);
    EXPECT_EQ(testsupport::all_rows(kWritten), before);
  }
  // And the next save takes the number the failed ones gave back.
  const std::optional<std::uint32_t> header = reconcile({deposit_, withdrawal_});
  ASSERT_TRUE(header.has_value()) << last_message();
  // Had the two failed saves kept their numbers, this one would be CN000004.
  EXPECT_EQ(bankbook::stored_reconciliation(*header).codigo, "CN000002");
}

TEST_F(ReconciliationTest, TwoWorkstationsMarkingTheSameMovementSaveOnce) {
  const std::uint32_t shared = record_of(kBank, kAccount, "LB000004");
  const std::string go = PATH + "TEMP\\go";
  // The other workstation is a real second process working on the same folder. PATH ends in a
  // separator, which is cut off before it is passed on.
  testsupport::ChildProcess other(testsupport::program_beside("reconciliation_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, "LB000004", "16"});
  ASSERT_TRUE(other.started());
  // The file is created only after the child is known to have started, so that both sides save at
  // nearly the same time. The temporary stream closes it at the end of the statement.
  std::ofstream(go) << "go";
  const std::optional<std::uint32_t> here =
      bankbook::save_reconciliation(typed(kBank, kAccount, "17/12/26", "17/12/26", "1.00"), {shared});
  // Exit code 0 means the other process saved and 1 that it was refused. Anything else, such as a
  // crash, ends the test here, because the comparisons below would mean nothing.
  const int there = other.wait(std::chrono::minutes(2));
  ASSERT_TRUE(there == 0 || there == 1) << there << " " << other.output();
  // Exactly one of them saved; the other was refused naming the movement and wrote nothing.
  EXPECT_NE(here.has_value(), there == 0) << last_message() << " / " << other.output();
  const std::string refusal = "El movimiento LB000004 ya se encuentra conciliado";
  // Which side wins is not fixed, so the refusal is looked for on the side that lost: in the
  // child's output or in this process's last message.
  if (here) {
    EXPECT_NE(other.output().find(refusal), std::string::npos) << other.output();
  } else {
    EXPECT_EQ(last_message(), refusal);
  }
  std::vector<std::string> items;
  for (const std::string& s : rows("DET_CONC", {"CUENTA", "MOVIMIENTO"}))
    if (s == std::string(kAccount) + "|LB000004") items.push_back(s);
  // One item for the movement and two headers, the demo's CN000001 and the winner's, show that the
  // loser left nothing behind, neither a header without items nor a second item.
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(rows("ENC_CONC", {"CODIGO"}).size(), 2u);
  EXPECT_EQ(flag(shared), "1");
}

TEST_F(ReconciliationTest, LatestByStatementDate) {
  ASSERT_TRUE(bankbook::latest_reconciliation(kBank, kAccount).has_value());
  const std::uint32_t first = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  EXPECT_TRUE(bankbook::is_latest_reconciliation(first));
  // The account's first reconciliation has none before it, and the answer is empty rather than the
  // reconciliation itself.
  EXPECT_FALSE(bankbook::previous_reconciliation(first).has_value());
  // The statement date 10/12/26 is later than the 05/12/26 of CN000001, which makes this one the
  // latest and CN000001 its predecessor.
  const std::optional<std::uint32_t> second = bankbook::save_reconciliation(
      typed(kBank, kAccount, "12/12/26", "10/12/26", "1.00"), {record_of(kBank, kAccount, "LB000004")});
  ASSERT_TRUE(second.has_value()) << last_message();
  EXPECT_FALSE(bankbook::is_latest_reconciliation(first));
  EXPECT_TRUE(bankbook::is_latest_reconciliation(*second));
  const std::optional<bankbook::StoredReconciliation> previous = bankbook::previous_reconciliation(*second);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->codigo, "CN000001");
  EXPECT_EQ(bankbook::latest_reconciliation(kBank, kAccount)->codigo, "CN000002");
}

TEST_F(ReconciliationTest, EditUnmarkingAStoredItem) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  const std::optional<std::uint32_t> header = reconcile({deposit_, withdrawal_});
  ASSERT_TRUE(header.has_value()) << last_message();
  // The list passed is the full set of marks after the edit, not a change to it: the withdrawal is
  // dropped by leaving it out. The new balance follows, 1,000 + 200 = 1,200.
  ASSERT_TRUE(bankbook::save_reconciliation_edit(
      *header, typed(kDollarBank, kDollarAccount, "15/12/26", "15/12/26", "1,200.00"), {deposit_}))
      << last_message();
  EXPECT_EQ(flag(deposit_), "1");
  // Freed again, so a later reconciliation of the account can take it.
  EXPECT_EQ(flag(withdrawal_), "0");
  EXPECT_EQ(bankbook::reconciled_movements(*header), std::vector<std::uint32_t>{deposit_});
  std::vector<std::string> items;
  for (const std::string& s : rows("DET_CONC", {"BANCO", "CODIGO", "MOVIMIENTO"}))
    if (s.rfind("BCR|", 0) == 0) items.push_back(s);
  EXPECT_EQ(items, std::vector<std::string>{"BCR|CN000002|LB000003"});
  // The withdrawal, dated before the statement, is outstanding now.
  EXPECT_EQ(rows("D_CONC2", {"CODIGO", "MOVIMIENTO"}),
            (std::vector<std::string>{"CN000002|LB000001", "CN000002|LB000002", "CN000002|LB000004"}));
  EXPECT_DOUBLE_EQ(bankbook::stored_reconciliation(*header).saldo_ban, 1200);
  // Marking it again takes it back.
  ASSERT_TRUE(bankbook::save_reconciliation_edit(
      *header, typed(kDollarBank, kDollarAccount, "15/12/26", "15/12/26", "1,150.00"), {deposit_, withdrawal_}));
  EXPECT_EQ(flag(withdrawal_), "1");
  EXPECT_EQ(bankbook::reconciled_movements(*header).size(), 2u);
  // The outstanding row that the first edit added for the withdrawal is gone, as a movement cannot
  // be both an item and outstanding.
  EXPECT_EQ(rows("D_CONC2", {"CODIGO", "MOVIMIENTO"}), (std::vector<std::string>{"CN000002|LB000001", "CN000002|LB000002"}));
}

TEST_F(ReconciliationTest, EditMovingTheStatementDateEarlierRebuildsOutstandingRows) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  const std::optional<std::uint32_t> header = reconcile({deposit_});
  ASSERT_TRUE(header.has_value()) << last_message();
  // Outstanding are the unmarked movements up to the statement date of 15/12: those of 02/12,
  // 09/12 and 13/12. LB000005 of 20/12 is after it.
  EXPECT_EQ(rows("D_CONC2", {"MOVIMIENTO"}), (std::vector<std::string>{"LB000001", "LB000002", "LB000004"}));
  // The deposit stays marked although its date, 12/12, is now after the statement date of 10/12;
  // the edit accepts that. Only the outstanding rows follow the new date.
  ASSERT_TRUE(bankbook::save_reconciliation_edit(
      *header, typed(kDollarBank, kDollarAccount, "15/12/26", "10/12/26", "1,150.00"), {deposit_}));
  // The withdrawal of 13/12 is after the new statement date: no stale row is left for it.
  EXPECT_EQ(rows("D_CONC2", {"MOVIMIENTO"}), (std::vector<std::string>{"LB000001", "LB000002"}));
  EXPECT_EQ(bankbook::stored_reconciliation(*header).fecha_ban, xb::make_date(2026, 12, 10));
}

TEST_F(ReconciliationTest, FailureInEditOrDeletionLeavesEverythingAsBefore) {
  ASSERT_NO_FATAL_FAILURE(dollar_account_with_movements());
  const std::optional<std::uint32_t> header = reconcile({deposit_, withdrawal_});
  ASSERT_TRUE(header.has_value()) << last_message();
  for (const bankbook::ReconciliationStep at : {bankbook::ReconciliationStep::ItemsWritten,
                                                bankbook::ReconciliationStep::HeaderWritten}) {
    SCOPED_TRACE(int(at));
    const auto before = testsupport::all_rows(kWritten);
    const bankbook::ScopedReconciliationStepHook hook([at](bankbook::ReconciliationStep s) {
      if (s == at) throw std::runtime_error("failure injected");
    });
    // The edit changes the date, the balance and the whole set of marks at once, so items,
    // outstanding rows, header and flags all have something to restore.
    EXPECT_THROW(bankbook::save_reconciliation_edit(
                     *header, typed(kDollarBank, kDollarAccount, "15/12/26", "10/12/26", "9.00"), {later_}),
                 std::runtime_error);
    EXPECT_EQ(testsupport::all_rows(kWritten), before);
    // Deletion passes through the same two steps, so the same hook stops it. The header has to
    // survive each failure, since the next round uses it again.
    EXPECT_THROW(bankbook::delete_reconciliation(*header), std::runtime_error);
    EXPECT_EQ(testsupport::all_rows(kWritten), before);
  }
}

TEST_F(ReconciliationTest, TwoAccountsSharingNumbersTouchOnlyTheirOwnRows) {
  // The dollar account's first reconciliation takes CN000001 as the colones account's did, and
  // both accounts have movements LB000001 and LB000002.
  const std::uint32_t dollar_first = record_of(kDollarBank, kDollarAccount, "LB000001");
  // Made without the opening reconciliation the other tests use, so that the dollar account's own
  // series starts at CN000001 and collides with the colones code.
  const std::optional<std::uint32_t> dollar = bankbook::save_reconciliation(
      typed(kDollarBank, kDollarAccount, "15/12/26", "15/12/26", "1.00"), {dollar_first});
  ASSERT_TRUE(dollar.has_value()) << last_message();
  EXPECT_EQ(bankbook::stored_reconciliation(*dollar).codigo, "CN000001");
  const std::uint32_t colones = bankbook::latest_reconciliation(kBank, kAccount)->recno;
  // An outstanding row of the colones reconciliation for its movement LB000004.
  testsupport::add_row("D_CONC2", {{"NEGOCIO", t("DEMO")}, {"CODIGO", t("CN000001")}, {"MOVIMIENTO", t("LB000004")}});
  // Read while both CN000001 exist. Looking up items by code and number alone would mix the two
  // accounts, because both have an LB000001.
  const std::vector<std::uint32_t> colones_items = bankbook::reconciled_movements(colones);
  EXPECT_EQ(colones_items.size(), 3u);
  EXPECT_EQ(bankbook::reconciled_movements(*dollar), std::vector<std::uint32_t>{dollar_first});
  EXPECT_EQ(bankbook::outstanding_movements(colones), std::vector<std::uint32_t>{record_of(kBank, kAccount, "LB000004")});
  // Outstanding rows are told apart here without a bank or account in the row added above:
  // CN000001 with LB000002 is the dollar movement, since the LB000002 of the colones account is
  // already an item of its own reconciliation.
  EXPECT_EQ(bankbook::outstanding_movements(*dollar),
            std::vector<std::uint32_t>{record_of(kDollarBank, kDollarAccount, "LB000002")});

  // The dollar one edited without its item, then deleted: the colones rows stay as they were.
  ASSERT_TRUE(bankbook::save_reconciliation_edit(
      *dollar, typed(kDollarBank, kDollarAccount, "15/12/26", "15/12/26", "2.00"), {}));
  // An edit may leave no marks at all. It frees the dollar LB000001, and the colones LB000001 with
  // the same number and the same reconciliation code has to keep its flag.
  for (const std::uint32_t m : colones_items) EXPECT_EQ(flag(m), "1");
  EXPECT_EQ(flag(dollar_first), "0");
  ASSERT_TRUE(bankbook::delete_reconciliation(*dollar)) << last_message();
  EXPECT_EQ(rows("ENC_CONC", {"BANCO", "CODIGO"}), std::vector<std::string>{"BNCR|CN000001"});
  EXPECT_EQ(rows("DET_CONC", {"BANCO", "MOVIMIENTO"}),
            (std::vector<std::string>{"BNCR|LB000001", "BNCR|LB000002", "BNCR|LB000003"}));
  // The dollar reconciliation's outstanding rows are gone, while the colones row with the same
  // code remains. A deletion by code alone would have removed it too.
  EXPECT_EQ(rows("D_CONC2", {"CODIGO", "MOVIMIENTO"}), std::vector<std::string>{"CN000001|LB000004"});
  for (const std::uint32_t m : colones_items) EXPECT_EQ(flag(m), "1");
  EXPECT_EQ(flag(dollar_first), "0");

  // Deleting the colones one frees its own movements only.
  ASSERT_TRUE(bankbook::delete_reconciliation(colones));
  // The record numbers were kept from before, because after the deletion there are no items left
  // to find them by.
  for (const std::uint32_t m : colones_items) EXPECT_EQ(flag(m), "0");
  // With both reconciliations deleted the three tables have to be completely empty; any row left
  // would belong to no header.
  EXPECT_TRUE(rows("ENC_CONC", {"CODIGO"}).empty());
  EXPECT_TRUE(rows("DET_CONC", {"CODIGO"}).empty());
  EXPECT_TRUE(rows("D_CONC2", {"CODIGO"}).empty());
}

}  // namespace
