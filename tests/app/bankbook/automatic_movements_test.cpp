// The automatic bank-book movements on the demo company's tables, without their windows: the
// template's shares as amounts to the cent, a withdrawal over two lines with every row it
// writes, the refusals that write nothing, an account without accounting detail, one number of
// the series per movement, failures inside the posting and a number used meanwhile, and the
// budget check that follows the company's ledger switch.

#include "app/bankbook/automatic_movements.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bankbook/running_balance.h"
#include "app/masters/budget_check.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using bankbook::AutomaticDocument;
using bankbook::AutomaticPosting;
using bankbook::AutomaticStep;
using testsupport::Row;
using testsupport::table_rows;

// SetUp builds the demo folder from this list and everything() reads the same list, so a table
// that the posting starts to write belongs here too; otherwise the before-and-after comparisons
// would not cover it.
const std::vector<std::string>& automatic_tables() {
  static const std::vector<std::string> tables = {
      "NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "CONCEPT5", "LIGAS",    "DET_LIGA", "CUENTAS",
      "ENC_LIB",  "DET_LIB",  "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS",   "DET_AS",   "DET_AS2",
      "CLAS_CON", "T_CAMBIO", "MONEDAS",  "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS",   "DET_PRES",
      "FAC_PRES", "DET_PRE3", "ENC_PRES", "F_INV",    "DET_AS4",  "E_LIB_AU", "D_LIB_AU"};
  return tables;
}

// Every table but the roll-back log (a roll-back writes its row there).
std::map<std::string, std::vector<Row>> everything() {
  // Rows are keyed by table name, so two snapshots compare with one ==, and .at("ENC_LIB").size()
  // gives the row count from which rows_after starts. With LOG_ROLL included, a refusal that
  // rolled back would differ from its snapshot.
  std::vector<std::string> tables;
  for (const std::string& t : automatic_tables())
    if (t != "LOG_ROLL") tables.push_back(t);
  return testsupport::all_rows(tables);
}

// One template line as a test states it. It feeds both routes: template_lines_of for the
// calculation alone, and add_template for the stored template that PROCESAR reads.
struct Share {
  const char* account;
  double debit, credit;  // per cent
  const char* comment;
};

// Builds the lines in memory, so the share calculation runs without a D_LIB_AU row. The order of
// the shares is kept because the last line of a side is the one that takes the remaining cents.
std::vector<masters::TemplateLine> template_lines_of(const std::vector<Share>& shares) {
  std::vector<masters::TemplateLine> lines;
  for (const Share& s : shares) {
    masters::TemplateLine l;
    l.cuenta = s.account;
    l.debito = s.debit;
    l.credito = s.credit;
    l.comentario = s.comment;
    lines.push_back(l);
  }
  return lines;
}

// A test adds its template and adjusts the demo rows, takes a snapshot with everything(), runs
// posting().PROCESAR on a document() and compares the tables with the snapshot. The user's answer
// and the messages are replaced by form_.ask and messages_, so no window opens.
class AutomaticMovementsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(automatic_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    // This abbreviation comes back as USUARIO in the header row that WithdrawalWritesEveryTable
    // expects.
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with just one
    // of the two concepts changed.
    for (const char* code : {"DP", "ND"}) {
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999)));
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999)));
    }
    // The callback reads answer_ through this at the moment of the question, so a test may change
    // the answer after the posting has been created.
    form_.ask = [this](const data::Message& m) {
      questions_.push_back(m.text);
      return answer_;
    };
  }
  // The posting goes first, then the workspace closes its tables, and the folder object that was
  // set up before them is released last.
  void TearDown() override {
    posting_.reset();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // Created on first use, so the rows and callbacks a test changes beforehand are in place when
  // the tables are opened. Later calls return the same object with its step hook; resetting
  // posting_ makes the next call start with a new one.
  AutomaticPosting& posting() {
    if (!posting_) posting_ = std::make_unique<AutomaticPosting>(form_);
    return *posting_;
  }
  // A template of the demo colones account with its lines.
  static void add_template(const std::string& code, const std::string& concept_code, const std::vector<Share>& shares,
                           int per_docum = 0, int min_doc = 0) {
    const auto t = [](const std::string& s) { return xb::Value(s); };
    // Bank, account and company are the ones document() fills in, so template and document agree
    // unless a test changes one of them. min_doc is the least number of characters asked of the
    // document number, and 0 asks for none.
    testsupport::add_row("E_LIB_AU", {{"NEGOCIO", t("DEMO")},        {"CODIGO", t(code)},
                                      {"DESCRIP", t("Plantilla " + code)}, {"CONCEPTO", t(concept_code)},
                                      {"BANCO", t("BNCR")},           {"CUENTA", t("CC-200-001")},
                                      {"MONEDA", t("01")},            {"PER_DOCUM", xb::Value(per_docum)},
                                      {"MIN_DOC", xb::Value(min_doc)}});
    for (const Share& s : shares)
      testsupport::add_row("D_LIB_AU", {{"NEGOCIO", t("DEMO")},
                                        {"CODIGO", t(code)},
                                        {"CUENTA", t(s.account)},
                                        {"DEBITO", xb::Value(s.debit)},
                                        {"CREDITO", xb::Value(s.credit)},
                                        {"COMENTARIO", t(s.comment)},
                                        {"MONEDA", t("01")}});
  }
  // A document that passes the checks as it stands when its template does. Tests alter one field
  // of it, so a refusal can be traced to that field.
  static AutomaticDocument document(const std::string& code, double amount, const std::string& concept_code = "ND") {
    AutomaticDocument d;
    d.codigo = code;
    d.fecha = xb::make_date(2026, 12, 20);
    d.banco = "BNCR";
    d.cuenta = "CC-200-001";
    d.concepto = concept_code;
    d.monto = amount;
    d.cambio = 1;
    // Two lines on purpose: the header stores the whole text, while a template line without a
    // comment of its own gets just the first line, "Cargos del banco".
    d.descrip = "Cargos del banco\r\nDiciembre";
    d.documento = "ND-9001";
    return d;
  }
  // Messages pile up during a test, so this is the text of the latest one shown, or an empty
  // string when there has been none.
  std::string last_message() const { return messages_->messages().empty() ? "" : messages_->messages().back().text; }
  // A missing account is reported as a non-fatal failure and read as 0, so the test goes on and
  // its balance comparison runs against that 0.
  static double account_saldo() {
    for (const Row& r : table_rows("CUEN_LIB", {"BANCO", "CUENTA", "SALDO"}))
      if (r[0] == "BNCR" && r[1] == "CC-200-001") return std::stod(r[2]);
    ADD_FAILURE() << "no account";
    return 0;
  }
  // The December debits of the two expense accounts in MES_LIB4.
  static double month_debits() {
    // Both accounts go into one sum, so a posting split 60/40 shows as its full amount. Year and
    // month match the date in document(). A month without a row adds nothing, which is why tests
    // compare the difference and not the total.
    double sum = 0;
    for (const Row& r : table_rows("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO"}))
      if ((r[0] == "50101" || r[0] == "50103") && r[1] == "2026" && r[2] == "12") sum += std::stod(r[3]);
    return sum;
  }
  static std::string series_number() {
    // NUMERO holds the last number given out: it reads 6 once LB000006 has been posted. An empty
    // string means that the series row is missing.
    for (const Row& r : table_rows("SERIALES", {"CODIGO", "NUMERO"}))
      if (r[0] == "LIB-BN") return r[1];
    return "";
  }
  // The rows of `table` past the first `before`.
  static std::vector<Row> rows_after(const std::string& table, const std::vector<std::string>& fields,
                                     std::size_t before) {
    // This relies on new rows coming after the old ones in what table_rows returns. The min keeps
    // the start inside the vector if the table has become shorter, and the result is then empty.
    std::vector<Row> rows = table_rows(table, fields);
    return std::vector<Row>(rows.begin() + std::ptrdiff_t(std::min(before, rows.size())), rows.end());
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  bankbook::MovementForm form_;
  std::vector<std::string> questions_;
  // True accepts the question before posting; false stands for Cancel.
  bool answer_ = true;
  // As the last member it would also be destroyed first, before form_ and the folder.
  std::unique_ptr<AutomaticPosting> posting_;
};

// Each share to the cent; the last line of a side takes what the side lacks, so the lines add
// up to the amount (the side of the movement) exactly.
TEST_F(AutomaticMovementsTest, SharesBecomeCentsAddingUpToTheAmount) {
  const struct Case {
    const char* name;
    double amount;
    // Decides which side must come to the amount: debits less credits for a withdrawal, credits
    // less debits for a deposit.
    int type;
    std::vector<Share> shares;
    // In the case with both sides, 55.5 % of 100.05 is 55.52775, stored as 55.53, and 5.5 % is
    // 5.50275, stored as 5.50. The debits must reach 100.05 + 5.50 = 105.55, so the last debit is
    // 105.55 - 55.53 = 50.02, where 50 % by itself would be 50.025. For the deposit of 0.10, two
    // lines of 0.03 leave 0.04.
    std::vector<std::pair<double, double>> lines;  // debit, credit
  } cases[] = {
      {"60 % and 40 % of 1,000.00", 1000, bankbook::kWithdrawal, {{"A", 60, 0, ""}, {"B", 40, 0, ""}},
       {{600, 0}, {400, 0}}},
      {"three thirds of 100.00", 100, bankbook::kWithdrawal,
       {{"A", 33.33, 0, ""}, {"B", 33.33, 0, ""}, {"C", 33.34, 0, ""}}, {{33.33, 0}, {33.33, 0}, {33.34, 0}}},
      {"three thirds of 100.01: the last takes the cent", 100.01, bankbook::kWithdrawal,
       {{"A", 33.33, 0, ""}, {"B", 33.33, 0, ""}, {"C", 33.34, 0, ""}}, {{33.33, 0}, {33.33, 0}, {33.35, 0}}},
      {"a deposit's credits of 0.10", 0.10, bankbook::kDeposit,
       {{"A", 0, 33.33, ""}, {"B", 0, 33.33, ""}, {"C", 0, 33.34, ""}}, {{0, 0.03}, {0, 0.03}, {0, 0.04}}},
      {"both sides: the debits are the amount and the credits", 100.05, bankbook::kWithdrawal,
       {{"A", 55.5, 0, ""}, {"B", 0, 5.5, ""}, {"C", 50, 0, ""}}, {{55.53, 0}, {0, 5.50}, {50.02, 0}}},
      {"a line without account is no line", 50, bankbook::kWithdrawal, {{"", 50, 0, ""}, {"A", 100, 0, ""}},
       {{50, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = bankbook::automatic_lines(c.amount, template_lines_of(c.shares), c.type);
    // Fatal, because the loop below indexes the expected lines by the position of the actual ones.
    ASSERT_EQ(lines.size(), c.lines.size());
    double debits = 0, credits = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_DOUBLE_EQ(lines[i].debito, c.lines[i].first) << i;
      EXPECT_DOUBLE_EQ(lines[i].credito, c.lines[i].second) << i;
      debits += lines[i].debito;
      credits += lines[i].credito;
    }
    // Checks the rule itself, apart from the listed figures. The sum of several doubles can be off
    // in its last bits, hence the small tolerance here and not the closer comparison used for
    // single lines.
    EXPECT_NEAR(c.type == bankbook::kWithdrawal ? debits - credits : credits - debits, c.amount, 1e-9);
  }
}

// A withdrawal of 1,000.00 over 60 % and 40 %: the header, the lines with their ordinals, the
// cash-flow rows, the month totals, a balanced journal entry, the balance and one number.
TEST_F(AutomaticMovementsTest, WithdrawalWritesEveryTable) {
  // The second line has no comment, to show where its COMENTARIO then comes from.
  add_template("BANCO", "ND", {{"50101", 60, 0, "Cargo principal"}, {"50103", 40, 0, ""}});
  const auto before = everything();
  const double saldo = account_saldo();
  const double month_before = month_debits();
  const std::optional<std::string> number = posting().PROCESAR(document("BANCO", 1000));
  // Fatal, since the next line dereferences the optional.
  ASSERT_TRUE(number) << last_message();
  EXPECT_EQ(xb::alltrim(*number), "LB000006");
  EXPECT_TRUE(messages_->messages().empty()) << last_message();
  // Comparing the whole list also proves that the question was asked exactly once.
  EXPECT_EQ(questions_, std::vector<std::string>{bankbook::kAutomaticQuestion});
  EXPECT_EQ(rows_after("ENC_LIB", {"MOVIMIENTO", "FECHA", "CONCEPTO", "DOCUMENTO", "MONTO", "CAMBIO", "CONSOLIDA",
                                   "USUARIO", "DESCRIP"},
                       before.at("ENC_LIB").size()),
            (std::vector<Row>{{"LB000006", "20261220", "ND", "ND-9001", "1000", "1", "0", "SUP",
                               "Cargos del banco\r\nDiciembre"}}));
  // The template's percentages have become amounts: 60 % of 1,000 is 600 and 40 % is 400. The
  // second comment is the first line of the document's description.
  EXPECT_EQ(rows_after("DET_LIB", {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO", "INDEX_N"},
                       before.at("DET_LIB").size()),
            (std::vector<Row>{{"LB000006", "50101", "600", "0", "Cargo principal", "1"},
                              {"LB000006", "50103", "400", "0", "Cargos del banco", "2"}}));
  EXPECT_EQ(rows_after("DET_LIB3", {"MOVIMIENTO", "DEBITO", "CREDITO"}, before.at("DET_LIB3").size()),
            (std::vector<Row>{{"LB000006", "600", "0"}, {"LB000006", "400", "0"}}));
  EXPECT_EQ(rows_after("DET_LIB4", {"MOVIMIENTO", "FECHA", "CUENTA_CON", "DEBITO"}, before.at("DET_LIB4").size()),
            (std::vector<Row>{{"LB000006", "20261220", "50101", "600"}, {"LB000006", "20261220", "50103", "400"}}));
  // The month totals are compared as a difference, so whatever the demo company already had in
  // December does not matter.
  EXPECT_NEAR(month_debits(), month_before + 1000, 0.005);
  double debits = 0, credits = 0;
  // The template has debits alone, so the credit of 1,000 that balances the entry is added by the
  // posting itself.
  for (const Row& r : rows_after("DET_AS", {"DEBITO", "CREDITO"}, before.at("DET_AS").size())) {
    debits += std::stod(r[0]);
    credits += std::stod(r[1]);
  }
  EXPECT_NEAR(debits, 1000, 0.005);
  EXPECT_NEAR(credits, 1000, 0.005);
  EXPECT_NEAR(account_saldo(), saldo - 1000, 0.005);
  EXPECT_EQ(series_number(), "6");
}

// 100.01 over three thirds: the lines stored add up to the amount, and so does the entry.
TEST_F(AutomaticMovementsTest, ThirdsStoredAddUpToTheAmount) {
  // Account 50101 appears twice, and three rows are expected below: lines on the same account stay
  // apart and keep their own ordinals.
  add_template("TERCIOS", "ND", {{"50101", 33.33, 0, ""}, {"50103", 33.33, 0, ""}, {"50101", 33.34, 0, ""}});
  const auto before = everything();
  ASSERT_TRUE(posting().PROCESAR(document("TERCIOS", 100.01))) << last_message();
  const auto lines = rows_after("DET_LIB", {"DEBITO", "INDEX_N"}, before.at("DET_LIB").size());
  EXPECT_EQ(lines, (std::vector<Row>{{"33.33", "1"}, {"33.33", "2"}, {"33.35", "3"}}));
  long long cents = 0;
  // Rounding each amount to whole cents before adding makes the comparison exact: 3333 + 3333 +
  // 3335 = 10001.
  for (const Row& r : lines) cents += std::llround(std::stod(r[0]) * 100);
  EXPECT_EQ(cents, 10001);
  double debits = 0, credits = 0;
  for (const Row& r : rows_after("DET_AS", {"DEBITO", "CREDITO"}, before.at("DET_AS").size())) {
    debits += std::stod(r[0]);
    credits += std::stod(r[1]);
  }
  EXPECT_NEAR(debits, 100.01, 0.005);
  EXPECT_NEAR(credits, 100.01, 0.005);
}

// Bad input gets its message in the order of the checks and writes nothing.
TEST_F(AutomaticMovementsTest, RefusalsWriteNothing) {
  add_template("BANCO", "ND", {{"50101", 60, 0, ""}, {"50103", 40, 0, ""}});
  // These shares come to 90 %. A gap of that size is refused, unlike the odd cent left by
  // rounding, which goes to the last line.
  add_template("CORTO", "ND", {{"50101", 60, 0, ""}, {"50103", 30, 0, ""}});
  add_template("MINIMO", "ND", {{"50101", 100, 0, ""}}, 0, 5);
  const struct Case {
    const char* name;
    // Applied to a fresh copy of the valid document in each round, so one case's change never
    // reaches the next.
    std::function<void(AutomaticDocument&)> change;
    std::string message;
  } cases[] = {
      {"shares of 90 %", [](AutomaticDocument& d) { d.codigo = "CORTO"; }, bankbook::kMovementSumsDiffer},
      {"a document of 4 where 5 are asked",
       [](AutomaticDocument& d) {
         // Four characters against the five that MINIMO asks for. The accepted document further
         // down has exactly five, so the two together fix the limit.
         d.codigo = "MINIMO";
         d.documento = "1234";
       },
       "Debe de digitar un minimo de          5 caracteres en el documento"},
      {"no bank", [](AutomaticDocument& d) { d.banco = ""; }, "Debe definir un Banco"},
      {"no account", [](AutomaticDocument& d) { d.cuenta = ""; }, "Debe definir una Cuenta"},
      {"no description", [](AutomaticDocument& d) { d.descrip = " "; }, "La descripción no puede definirse en blanco"},
      {"no amount", [](AutomaticDocument& d) { d.monto = 0; }, "Debe de digitar un monto superior a 0"},
      {"no document for the concept", [](AutomaticDocument& d) { d.documento = ""; }, "Falta definir el # de documento"},
      {"over the overdraft", [](AutomaticDocument& d) { d.monto = 2500000; },
       "El monto a girar es mayor al monto permitido por el banco"},
  };
  // One snapshot serves every case, because a refusal must leave the tables exactly as it found
  // them.
  const auto before = everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AutomaticDocument d = document("BANCO", 1000);
    c.change(d);
    // The same posting object takes the whole series of refusals and then a valid document, so a
    // refusal must also leave it ready for the next call.
    EXPECT_FALSE(posting().PROCESAR(d));
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(everything(), before);
  }
  // Cancel to the question writes nothing either; five characters pass.
  answer_ = false;
  EXPECT_FALSE(posting().PROCESAR(document("BANCO", 1000)));
  EXPECT_EQ(everything(), before);
  answer_ = true;
  AutomaticDocument five = document("MINIMO", 1000);
  five.documento = "12345";
  EXPECT_TRUE(posting().PROCESAR(five)) << last_message();
}

// An account without accounting detail: the header and the balance only.
TEST_F(AutomaticMovementsTest, AccountWithoutDetailPostsHeaderAndBalanceOnly) {
  add_template("BANCO", "ND", {{"50101", 60, 0, ""}, {"50103", 40, 0, ""}});
  // Changed before posting() is first called and before the snapshot, so the comparison shows just
  // what the movement writes.
  ASSERT_TRUE(testsupport::set_rows_field("CUEN_LIB", "CUENTA", "CC-200-001", "DETALLE", xb::Value("N")));
  const auto before = everything();
  const double saldo = account_saldo();
  ASSERT_TRUE(posting().PROCESAR(document("BANCO", 1000))) << last_message();
  const auto after = everything();
  EXPECT_EQ(after.at("ENC_LIB").size(), before.at("ENC_LIB").size() + 1);
  // Whole rows are compared, not counts, so a month total changed in place would show as well.
  for (const char* table : {"DET_LIB", "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS", "DET_AS"})
    EXPECT_EQ(after.at(table), before.at(table)) << table;
  EXPECT_NEAR(account_saldo(), saldo - 1000, 0.005);
}

// Each movement takes exactly one number of the account's historic series, and no number is
// lost.
TEST_F(AutomaticMovementsTest, OneSeriesNumberPerMovement) {
  add_template("BANCO", "ND", {{"50101", 60, 0, ""}, {"50103", 40, 0, ""}});
  // The lost numbers are compared with what was there before, so the demo company's own rows in
  // BAD_SRLS do no harm.
  const auto lost = table_rows("BAD_SRLS", {"NUMERO"});
  const std::optional<std::string> first = posting().PROCESAR(document("BANCO", 100));
  EXPECT_EQ(series_number(), "6");
  const std::optional<std::string> second = posting().PROCESAR(document("BANCO", 200));
  ASSERT_TRUE(first && second) << last_message();
  EXPECT_EQ(xb::alltrim(*first), "LB000006");
  EXPECT_EQ(xb::alltrim(*second), "LB000007");
  EXPECT_EQ(series_number(), "7");
  EXPECT_EQ(table_rows("BAD_SRLS", {"NUMERO"}), lost);
}

// A failure anywhere inside the posting leaves every table and the series as they were; the
// next posting takes the same number.
TEST_F(AutomaticMovementsTest, AFailedPostingLeavesTablesAndSeries) {
  add_template("BANCO", "ND", {{"50101", 60, 0, ""}, {"50103", 40, 0, ""}});
  const auto before = everything();
  // The three points lie inside the transaction: at its start, once the journal is open, and after
  // the movement is written. The later the failure, the more there is to roll back.
  for (const AutomaticStep at : {AutomaticStep::TransactionStarted, AutomaticStep::JournalOpened,
                                 AutomaticStep::MovementWritten}) {
    SCOPED_TRACE(int(at));
    // The step is captured by value, and each round replaces the previous hook. The exception must
    // not leave PROCESAR: it comes back as an empty result with a message.
    posting().set_step_hook([at](AutomaticStep s) {
      if (s == at) throw std::runtime_error("injected");
    });
    EXPECT_FALSE(posting().PROCESAR(document("BANCO", 1000)));
    EXPECT_EQ(last_message(), bankbook::kAutomaticPostingFailed);
    // SERIALES is among the compared tables, so this also proves that the number was given back.
    EXPECT_EQ(everything(), before);
  }
  // An empty function removes the hook, so the same posting object can finish normally.
  posting().set_step_hook({});
  const std::optional<std::string> number = posting().PROCESAR(document("BANCO", 1000));
  ASSERT_TRUE(number) << last_message();
  EXPECT_EQ(xb::alltrim(*number), "LB000006");
}

// No usable SERLIB_IMP series refuses before anything is written; so does a number that another
// program wrote between the check and the transaction.
TEST_F(AutomaticMovementsTest, MissingSeriesAndANumberUsedMeanwhileRefuse) {
  add_template("BANCO", "ND", {{"50101", 60, 0, ""}, {"50103", 40, 0, ""}});
  // The account names no series in the first round, and in the second a code that SERIALES does
  // not have. Both must give the same message.
  for (const char* series : {"", "NO-EXISTE"}) {
    SCOPED_TRACE(series);
    ASSERT_TRUE(testsupport::set_rows_field("CUEN_LIB", "CUENTA", "CC-200-001", "SERLIB_IMP", xb::Value(series)));
    // Taken after the change to CUEN_LIB, which is itself one of the compared tables.
    const auto before = everything();
    EXPECT_FALSE(posting().PROCESAR(document("BANCO", 1000)));
    EXPECT_EQ(last_message(), bankbook::missing_series_text("SERLIB_IMP"));
    EXPECT_EQ(everything(), before);
  }
  // The posting object already exists from the rounds above, so it must pick up the restored
  // series in its next call; with the old value the missing-series message would come back.
  ASSERT_TRUE(testsupport::set_rows_field("CUEN_LIB", "CUENTA", "CC-200-001", "SERLIB_IMP", xb::Value("LIB-BN")));
  const auto before = everything();
  // The row is added after the first check has passed, under the number the series gives next, so
  // it is the check inside the transaction that must find it.
  posting().set_step_hook([](AutomaticStep s) {
    if (s != AutomaticStep::TransactionStarted) return;
    testsupport::add_row("ENC_LIB", {{"NEGOCIO", xb::Value("DEMO")},
                                     {"BANCO", xb::Value("BNCR")},
                                     {"CUENTA", xb::Value("CC-200-001")},
                                     {"MOVIMIENTO", xb::Value("LB000006")}});
  });
  EXPECT_FALSE(posting().PROCESAR(document("BANCO", 1000)));
  EXPECT_EQ(last_message(), bankbook::kMovementExists);
  // The hook's own row is gone too, because it was added inside the transaction that was rolled
  // back.
  EXPECT_EQ(everything(), before);
}

// The budget is checked when the company checks its ledger's budget (P_CONTA), not by the bank
// book's own switch; an overrun without approval writes nothing.
TEST_F(AutomaticMovementsTest, TheBudgetFollowsTheLedgerSwitch) {
  add_template("BANCO", "ND", {{"50101", 100, 0, ""}});
  // A budget of 100 for December 2026, which the movement of 1,000 on the same account exceeds.
  testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(2026)}, {"MES", xb::Value(12)},
                                    {"CUENTA", xb::Value("50101")}, {"MONTO", xb::Value(100.0)}});
  int asked = 0;
  // An empty result means that nobody approved the overrun. The counter separates a budget that
  // was not checked from one that was checked and refused.
  form_.approve_overrun = [&](const masters::CHK_PRES& check) -> std::optional<std::string> {
    ++asked;
    EXPECT_EQ(check.module(), "ENTIDA");
    return std::nullopt;
  };
  ASSERT_TRUE(testsupport::set_rows_field("NEGOCIOS", "CODIGO", "DEMO", "P_ENTIDA", xb::Value(1)));
  EXPECT_TRUE(posting().PROCESAR(document("BANCO", 1000))) << last_message();
  EXPECT_EQ(asked, 0) << "the bank book's switch alone asks nothing";
  ASSERT_TRUE(testsupport::set_rows_field("NEGOCIOS", "CODIGO", "DEMO", "P_ENTIDA", xb::Value(0)));
  ASSERT_TRUE(testsupport::set_rows_field("NEGOCIOS", "CODIGO", "DEMO", "P_CONTA", xb::Value(1)));
  posting_.reset();  // the company record is read when the posting opens its tables
  // Taken after the first movement, which was posted, so the comparison covers the refused one
  // alone.
  const auto before = everything();
  EXPECT_FALSE(posting().PROCESAR(document("BANCO", 1000)));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(everything(), before);
}

}  // namespace
