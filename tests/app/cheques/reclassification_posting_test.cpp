// The counterpart reclassification on the demo company's tables: a cheque of 100 split into 60
// and 40 with every row it rewrites, a deposit movement, the rates it posts at, the refusals and
// an interrupted run, each of which leaves every table as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/cheques/cheque_posting.h"
#include "app/cheques/reclassification_posting.h"
#include "core/data/messages.h"
#include "core/data/periods.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using cheques::ReclassLine;
using cheques::ReclassSource;
using testsupport::Row;
using testsupport::table_rows;

const xb::Date kChequeDate = xb::make_date(2026, 12, 20);
const xb::Date kApplication = xb::make_date(2027, 1, 15);

const std::vector<std::string>& tables() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> t = cheque_test::cheque_tables();
    for (const char* more : {"E_CA_LIB", "D_CA_LIB", "DET_LIB2", "DET_AS2", "PENC_LI", "PDET_LI",
                             "PDET_LI2", "DET_CHE2"}) {
      t.push_back(more);
    }
    return t;
  }();
  return list;
}

// Every table but the roll-back log, which a roll-back writes.
std::map<std::string, std::vector<Row>> everything() {
  std::vector<std::string> list = tables();
  list.erase(std::find(list.begin(), list.end(), "LOG_ROLL"));
  return testsupport::all_rows(list);
}

// The new lines: 60 with a comment of its own, 40 without.
std::vector<ReclassLine> sixty_forty() {
  return {{.cuenta_con = "50102", .debito = 60, .flujo = "OPE3", .comentario = "Luz", .index_n = 1},
          {.cuenta_con = "50103", .debito = 40, .flujo = "FIN1", .index_n = 2}};
}

class ReclassificationPostingTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    for (const char* code : {"CH", "DP"}) {
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999)));
      ASSERT_TRUE(testsupport::set_rows_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999)));
    }
  }
  void TearDown() override {
    posting_.reset();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  cheques::ReclassificationPosting& posting() {
    if (!posting_) posting_ = std::make_unique<cheques::ReclassificationPosting>();
    return *posting_;
  }

  // Issues the cheque of 100; its number and its record.
  std::string issue() {
    cheques::ChequeDocument doc = cheque_test::hundred_cheque(kChequeDate);
    std::optional<std::string> number;
    {
      cheques::ChequePosting cheque_posting;
      number = cheque_posting.PROCESS_ASIENTO(doc);
    }
    EXPECT_TRUE(number) << last_message();
    cheque_ = number ? xb::alltrim(*number) : "";
    cheque_record_ = testsupport::record_where("ENC_CHEQ", "CHEQUE", cheque_);
    movement_ = movement_of(cheque_);
    fresh_messages();
    return cheque_;
  }
  static std::string movement_of(const std::string& cheque) {
    for (const Row& r : table_rows("ENC_LIB", {"CHEQUE", "MOVIMIENTO"})) {
      if (r[0] == cheque) return r[1];
    }
    return "";
  }

  // The messages from here on: the recorder in force goes before the next one takes its place.
  void fresh_messages() {
    messages_.reset();
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }

  // The rows of a table whose `field` is `value`, with the named fields.
  static std::vector<Row> rows_where(const std::string& table, const std::string& field,
                                     const std::string& value, std::vector<std::string> fields) {
    fields.insert(fields.begin(), field);
    std::vector<Row> out;
    for (Row r : table_rows(table, fields)) {
      if (r[0] != value) continue;
      r.erase(r.begin());
      out.push_back(r);
    }
    return out;
  }

  // A ledger account's totals of a month in MES_LIB4: {debit, credit}, "none" without a row.
  static Row month(const std::string& account, int year, int m) {
    for (const Row& r : table_rows("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO", "CREDITO"})) {
      if (r[0] == account && r[1] == std::to_string(year) && r[2] == std::to_string(m)) {
        return {r[3], r[4]};
      }
    }
    return {"none"};
  }

  // The journal entries "04" of the application date: {entry, CIERRA}.
  static std::vector<Row> application_entries() {
    std::vector<Row> out;
    for (const Row& r : table_rows("ENC_AS", {"FECHA", "TIPO", "MOVIMIENTO", "CIERRA"})) {
      if (r[0] == xb::dtos(kApplication) && r[1] == "04") out.push_back({r[2], r[3]});
    }
    return out;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  std::unique_ptr<cheques::ReclassificationPosting> posting_;
  std::string cheque_, movement_;
  std::uint32_t cheque_record_ = 0;
};

// 100 into 60 + 40: the cheque's and the movement's rows replaced, one entry holding the
// reversal and the new lines balanced, the application month's totals corrected and the
// cheque's month untouched, and the change logged with its old and new lines.
TEST_F(ReclassificationPostingTest, ChequeOfHundredIntoSixtyAndForty) {
  issue();
  ASSERT_FALSE(movement_.empty());
  const auto before = everything();

  const std::optional<cheques::ReclassDocument> loaded =
      posting().LOAD(ReclassSource::Cheque, cheque_record_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->numero, cheque_);
  EXPECT_EQ(loaded->monto, 100);
  ASSERT_EQ(loaded->lines.size(), 1u);
  EXPECT_EQ(loaded->lines[0].cuenta_con, "50101");
  EXPECT_EQ(loaded->lines[0].descrip, "Mantenimiento");

  ASSERT_TRUE(posting().PROCESAR(ReclassSource::Cheque, cheque_record_, sixty_forty(),
                                 kApplication))
      << last_message();
  EXPECT_TRUE(messages_->messages().empty()) << last_message();
  const auto after = everything();

  const std::string memo = "Pago de mantenimiento";
  struct Expected {
    const char* table;
    const char* key_field;
    std::string key;
    std::vector<std::string> fields;
    std::vector<Row> rows;
  };
  const Expected expected[] = {
      {"DET_CHEQ", "CHEQUE", cheque_,
       {"CUENTA_CON", "DEBITO", "CREDITO", "FLUJO", "COMENTARIO", "DESCRIP", "INDEX_N"},
       {{"50102", "60", "0", "OPE3", "Luz", "Luz", "1"},
        {"50103", "40", "0", "FIN1", memo, memo, "2"}}},
      {"DET_CHE3", "CHEQUE", cheque_, {"DEBITO", "CREDITO", "FLUJO"},
       {{"60", "0", "OPE3"}, {"40", "0", "FIN1"}}},
      {"DET_CHE4", "CHEQUE", cheque_, {"CUENTA_CON", "DEBITO", "FECHA"},
       {{"50102", "60", "20261220"}, {"50103", "40", "20261220"}}},
      {"DET_LIB", "MOVIMIENTO", movement_,
       {"CHEQUE", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO", "FLUJO", "INDEX_N"},
       {{cheque_, "50102", "60", "0", "Luz", "OPE3", "1"},
        {cheque_, "50103", "40", "0", memo, "FIN1", "2"}}},
      {"DET_LIB3", "MOVIMIENTO", movement_, {"DEBITO", "FLUJO"}, {{"60", "OPE3"}, {"40", "FIN1"}}},
      {"DET_LIB4", "MOVIMIENTO", movement_, {"CUENTA_CON", "DEBITO", "FECHA"},
       {{"50102", "60", "20270115"}, {"50103", "40", "20270115"}}},
      {"E_CA_LIB", "MOVIMIENTO", cheque_, {"BANCO", "CUENTA", "USUARIO"},
       {{"BNCR", "CC-200-001", "SUP"}}},
      {"D_CA_LIB", "MOVIMIENTO", cheque_,
       {"ORIGINAL", "CUENTA_CON", "DEBITO", "CREDITO", "DESCRIP", "COMENTARIO", "INDEX_N", "FLUJO"},
       {{"1", "50101", "100", "0", "Mantenimiento", "Reparación", "1", "OPE3"},
        {"0", "50102", "60", "0", "Servicios públicos", "Luz", "1", "OPE3"},
        {"0", "50103", "40", "0", "Comisiones bancarias", memo, "2", "FIN1"}}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.table);
    EXPECT_EQ(rows_where(e.table, e.key_field, e.key, e.fields), e.rows);
  }

  // One entry on the application date, balanced, holding the reversal and the new lines.
  const std::vector<Row> entries = application_entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0][1], "1");
  EXPECT_EQ(rows_where("DET_AS", "MOVIMIENTO", entries[0][0],
                       {"CUENTA", "DEBITO", "CREDITO", "DOCUMENTO"}),
            (std::vector<Row>{{"50101", "0", "100", movement_},
                              {"50102", "60", "0", movement_},
                              {"50103", "40", "0", movement_}}));

  // The application month: -100 on the old account, +60 and +40 on the new ones; December as
  // the issue left it.
  EXPECT_EQ(month("50101", 2027, 1), (Row{"-100", "0"}));
  EXPECT_EQ(month("50102", 2027, 1), (Row{"60", "0"}));
  EXPECT_EQ(month("50103", 2027, 1), (Row{"40", "0"}));
  std::vector<Row> december_before, december_after;
  for (const Row& r : before.at("MES_LIB4")) {
    if (r[2] == "2026") december_before.push_back(r);
  }
  for (const Row& r : after.at("MES_LIB4")) {
    if (r[2] == "2026") december_after.push_back(r);
  }
  EXPECT_EQ(december_after, december_before);

  // The headers, the bank side, the balances and the cheque's own entry stay as they were.
  for (const char* table : {"ENC_CHEQ", "ENC_LIB", "CUEN_LIB", "DET_CHE2", "DET_LIB2"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(after.at(table), before.at(table));
  }
  const std::vector<Row>& lines_before = before.at("DET_AS");
  const std::vector<Row>& lines_after = after.at("DET_AS");
  ASSERT_EQ(lines_after.size(), lines_before.size() + 3);
  EXPECT_TRUE(std::equal(lines_before.begin(), lines_before.end(), lines_after.begin()));
}

// A deposit movement balances when its credits less its debits give its amount.
TEST_F(ReclassificationPostingTest, DepositMovement) {
  bankbook::MovementDocument deposit = cheque_test::hundred_deposit(kChequeDate);
  std::optional<std::string> number;
  {
    bankbook::MovementPosting movement_posting;
    number = movement_posting.PROCESS_ASIENTO(deposit);
  }
  ASSERT_TRUE(number) << last_message();
  const std::string movement = xb::alltrim(*number);
  const std::uint32_t record = testsupport::record_where("ENC_LIB", "MOVIMIENTO", movement);
  fresh_messages();

  struct Case {
    const char* name;
    std::vector<ReclassLine> lines;
    bool accepted;
  };
  const Case cases[] = {
      {"debits for a deposit", {{.cuenta_con = "40101", .debito = 100, .flujo = "OPE1"}}, false},
      {"credits",
       {{.cuenta_con = "40101", .credito = 70, .flujo = "OPE1", .comentario = "Salón A"},
        {.cuenta_con = "40101", .credito = 30, .flujo = "OPE1"}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = everything();
    EXPECT_EQ(posting().PROCESAR(ReclassSource::Movement, record, c.lines, kApplication),
              c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(last_message(), cheques::kReclassSumsDiffer);
      EXPECT_EQ(everything(), before);
      continue;
    }
    EXPECT_EQ(rows_where("DET_LIB", "MOVIMIENTO", movement,
                         {"CHEQUE", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO"}),
              (std::vector<Row>{{"", "40101", "0", "70", "Salón A"},
                                {"", "40101", "0", "30", "Depósito de eventos"}}));
    EXPECT_EQ(rows_where("D_CA_LIB", "MOVIMIENTO", movement, {"ORIGINAL", "CREDITO"}),
              (std::vector<Row>{{"1", "100"}, {"0", "70"}, {"0", "30"}}));
    // The old credit leaves the application month and the new ones enter it.
    EXPECT_EQ(month("40101", 2027, 1), (Row{"0", "0"}));
    const std::vector<Row> entries = application_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0][1], "1");
  }
}

// The rate the lines go in at: the movement's, converted when negative, else the cheque's.
TEST_F(ReclassificationPostingTest, RateOfMovementElseOfCheque) {
  struct Case {
    double movement_rate, cheque_rate;
    const char* journal_rate;   // DET_AS.T_CAMBIO of the new lines
    std::string month_debit;    // the application month's debit of the 60 line
    std::string month_reversed; // and of the old line of 100, taken out
  };
  const Case cases[] = {
      {3, 2, "3", "180", "-300"},
      {-4, 2, "0.25", "15", "-25"},
      {0, 2, "2", "120", "-200"},
      {0, -5, "0.2", "12", "-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.movement_rate << " / " << c.cheque_rate);
    // Each case on a folder of its own.
    TearDown();
    SetUp();
    issue();
    ASSERT_TRUE(testsupport::set_rows_field("ENC_LIB", "MOVIMIENTO", movement_, "CAMBIO",
                                            xb::Value(c.movement_rate)));
    ASSERT_TRUE(testsupport::set_rows_field("ENC_CHEQ", "CHEQUE", cheque_, "CAMBIO",
                                            xb::Value(c.cheque_rate)));
    ASSERT_TRUE(posting().PROCESAR(ReclassSource::Cheque, cheque_record_, sixty_forty(),
                                   kApplication))
        << last_message();
    const std::vector<Row> entries = application_entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<Row> lines =
        rows_where("DET_AS", "MOVIMIENTO", entries[0][0], {"CUENTA", "DEBITO", "T_CAMBIO"});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), (Row{"50103", "40", c.journal_rate}));
    EXPECT_EQ(month("50102", 2027, 1), (Row{c.month_debit, "0"}));
    EXPECT_EQ(month("50101", 2027, 1), (Row{c.month_reversed, "0"}));
  }
}

// The new lines carry no axis and their axes are not asked for: a budget item with axes passes.
TEST_F(ReclassificationPostingTest, BudgetItemWithAxesNeedsNone) {
  issue();
  testsupport::add_row("DET_PAR2", {{"NEGOCIO", xb::Value("DEMO")},
                                    {"EJE", xb::Value("E1")},
                                    {"TIPO", xb::Value("1")},
                                    {"ANO", xb::Value("2026")},
                                    {"PARTIDA", xb::Value("0101")}});
  std::vector<ReclassLine> lines = sixty_forty();
  lines[0].partida = "0101";
  EXPECT_TRUE(posting().PROCESAR(ReclassSource::Cheque, cheque_record_, lines, kApplication))
      << last_message();
  EXPECT_EQ(rows_where("DET_CHEQ", "CHEQUE", cheque_, {"CUENTA_CON", "PARTIDA", "EJE"}),
            (std::vector<Row>{{"50102", "0101", ""}, {"50103", "", ""}}));
}

// Each refusal says its message and writes nothing.
TEST_F(ReclassificationPostingTest, RefusalsWriteNothing) {
  const xb::Date closed = xb::make_date(2025, 12, 15);
  const std::string closed_text =
      data::posting_date_message(data::PostingDateCheck::Closed, closed, {2026, 1})->text;
  std::vector<ReclassLine> mismatch = sixty_forty();
  mismatch[1].debito = 30;
  struct Case {
    const char* name;
    std::function<void(const std::string& cheque, const std::string& movement)> prepare;
    std::vector<ReclassLine> lines;
    xb::Date application;
    std::string message;
  };
  const Case cases[] = {
      {"mismatch", {}, mismatch, kApplication, cheques::kReclassSumsDiffer},
      {"closed period", {}, sixty_forty(), closed, closed_text},
      {"no date", {}, sixty_forty(), xb::Date{}, cheques::kReclassDateWrong},
      {"blocked account",
       [](const std::string&, const std::string&) {
         ASSERT_TRUE(testsupport::set_rows_field("CUENTAS", "CUENTA", "50103", "BLOQUEADO", xb::Value(1)));
       },
       sixty_forty(), kApplication, "La Cuenta Contable se encuentra bloqueada: 50103"},
      {"no movement",
       [](const std::string&, const std::string& movement) {
         ASSERT_TRUE(testsupport::set_rows_field("ENC_LIB", "MOVIMIENTO", movement, "CHEQUE", xb::Value("X")));
       },
       sixty_forty(), kApplication, cheques::kReclassNoMovement},
      {"void cheque",
       [](const std::string& cheque, const std::string&) {
         ASSERT_TRUE(testsupport::set_rows_field("ENC_CHEQ", "CHEQUE", cheque, "NULO", xb::Value("N")));
       },
       sixty_forty(), kApplication, cheques::kReclassVoid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a folder of its own.
    TearDown();
    SetUp();
    issue();
    if (c.prepare) c.prepare(cheque_, movement_);
    const auto before = everything();
    EXPECT_FALSE(posting().PROCESAR(ReclassSource::Cheque, cheque_record_, c.lines, c.application));
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(everything(), before);
  }
}

// A failure at any step inside the run leaves every table as it was and says so.
TEST_F(ReclassificationPostingTest, InterruptedRunWritesNothing) {
  using cheques::ReclassStep;
  const ReclassStep steps[] = {ReclassStep::JournalWritten, ReclassStep::MovementRewritten,
                               ReclassStep::ChequeRewritten, ReclassStep::Logged};
  issue();
  for (const ReclassStep at : steps) {
    SCOPED_TRACE(int(at));
    const auto before = everything();
    posting().set_step_hook([at](ReclassStep s) {
      if (s == at) throw std::runtime_error("interrupted");
    });
    EXPECT_FALSE(posting().PROCESAR(ReclassSource::Cheque, cheque_record_, sixty_forty(),
                                    kApplication));
    EXPECT_EQ(last_message(), cheques::kReclassFailed);
    EXPECT_EQ(everything(), before);
  }
}

}  // namespace
