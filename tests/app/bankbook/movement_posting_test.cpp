// The bank-book movement posting on the demo company's tables: a deposit with every row it
// writes, the refusals that write nothing, a failure inside the posting, the reconciliation's
// back-dated postings with the running balances of the account, and the pending movements saved,
// moved to another account and posted.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/bankbook/movement_posting.h"
#include "app/masters/budget_check.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/bankbook/helper/post_as_a_user.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"

namespace {

using bankbook::MovementDocument;
using bankbook::MovementPosting;

const std::vector<std::string>& movement_tables() {
  static const std::vector<std::string> tables = {
      "NEGOCIOS", "F_CHEQUE", "ENTIDA",   "CUEN_LIB", "HECHOPOR", "CONCEPT5", "LIGAS",
      "DET_LIGA", "CUENTAS",  "PARTIDAS", "DET_PAR2", "FLUJOS",   "DET_CC",   "PENC_LI",
      "PDET_LI",  "PDET_LI2", "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4",
      "MES_LIB4", "ENC_AS",   "DET_AS",   "DET_AS2",  "CLAS_CON", "T_CAMBIO", "MONEDAS",
      "SERIALES", "BAD_SRLS", "LOG_ROLL", "SALDOS",   "DET_PRES", "FAC_PRES", "DET_PRE3",
      "ENC_PRES", "F_INV",    "DET_AS4"};
  return tables;
}

std::string text_of(dbf::Table& t, const std::string& field) {
  const xb::Value v = t.get(field);
  if (v.is_number()) {
    std::string s = xb::alltrim(xb::str(v.number(), 24, 8));
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  if (v.is_date()) return xb::dtos(v.date());
  return xb::alltrim(v.text_or(""));
}

using Row = std::vector<std::string>;

std::vector<Row> rows_of(const std::string& table, const std::vector<std::string>& fields) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  std::vector<Row> out;
  dbf::Table& e = t->table();
  e.set_order(0);
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (e.deleted()) continue;
    Row row;
    for (const auto& f : fields) row.push_back(text_of(e, f));
    out.push_back(row);
  }
  return out;
}

// The last row of `table`; none (a failure) when the table is empty.
Row last_row(const std::string& table, const std::vector<std::string>& fields) {
  const std::vector<Row> rows = rows_of(table, fields);
  if (rows.empty()) {
    ADD_FAILURE() << table << " has no rows";
    return {};
  }
  return rows.back();
}

// The records of the rows of `table` whose MOVIMIENTO is `number`, in record order.
std::vector<std::uint32_t> records_of(const std::string& table, const std::string& number) {
  const data::KeepArea keep;
  data::ScopedTable t(USE(nullptr, table));
  dbf::Table& e = t->table();
  e.set_order(0);
  std::vector<std::uint32_t> out;
  for (e.go_top(); !e.eof(); e.skip(1)) {
    if (!e.deleted() && xb::alltrim(e.get("MOVIMIENTO").text_or("")) == number) out.push_back(e.recno());
  }
  return out;
}

// The credits of a ledger account's month in MES_LIB4 (one row, or none yet).
double month_credit(const std::string& account, int year, int month) {
  double credit = 0;
  for (const Row& r : rows_of("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "CREDITO"})) {
    if (r[0] == account && r[1] == std::to_string(year) && r[2] == std::to_string(month)) {
      credit += std::stod(r[3]);
    }
  }
  return credit;
}

std::map<std::string, std::vector<Row>> everything() {
  std::map<std::string, std::vector<Row>> out;
  for (const std::string& table : movement_tables()) {
    if (table == "LOG_ROLL") continue;  // a roll-back writes its row there
    const data::KeepArea keep;
    std::vector<std::string> fields;
    {
      data::ScopedTable t(USE(nullptr, table));
      for (int i = 1; i <= t->FCount(); ++i) fields.push_back(t->FieldName(i));
    }
    out[table] = rows_of(table, fields);
  }
  return out;
}

std::string number_of(const std::optional<std::string>& number) {
  return number ? xb::alltrim(*number) : "none";
}

// A deposit of 100 000 colones on the demo colones account over two income lines (credits);
// the second line has no comment of its own.
MovementDocument two_line_deposit(xb::Date date = xb::make_date(2026, 12, 20)) {
  MovementDocument doc;
  doc.fecha = date;
  doc.banco = "BNCR";
  doc.cuenta = "CC-200-001";
  doc.concepto = "DP";
  doc.documento = "DEP-2001";
  doc.hecho_por = "01";
  doc.monto = 100000;
  doc.descrip = "Depósito de eventos\r\nSegunda línea";
  doc.cambio = 1;
  doc.cambio2 = -500;
  doc.lines = {
      {"40101", 0, 60000, "", "", "OPE1", "", "Salón", 1},
      {"40101", 0, 40000, "", "", "OPE1", "", "", 2},
  };
  return doc;
}

class MovementPostingTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(movement_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    for (const char* code : {"DP", "ND", "TR"}) {
      set_field("CONCEPT5", "CONCEPTO", code, "R_INICIO", xb::Value(9999));
      set_field("CONCEPT5", "CONCEPTO", code, "R_FINAL", xb::Value(9999));
    }
  }
  void TearDown() override {
    posting_.reset();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  MovementPosting& posting() {
    if (!posting_) posting_ = std::make_unique<MovementPosting>(form_);
    return *posting_;
  }
  static void set_field(const std::string& table, const std::string& key_field,
                        const std::string& key, const std::string& field, const xb::Value& value) {
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, table));
    dbf::Table& e = t->table();
    e.set_order(0);
    bool found = false;
    for (e.go_top(); !e.eof(); e.skip(1)) {
      if (xb::alltrim(e.get(key_field).text_or("")) != key) continue;
      const data::RecordLock lock(t);
      e.put(field, value);
      found = true;
    }
    ASSERT_TRUE(found) << table << " " << key;
  }
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }
  double account_saldo(const char* bank, const char* account) {
    for (const Row& r : rows_of("CUEN_LIB", {"BANCO", "CUENTA", "SALDO"})) {
      if (r[0] == bank && r[1] == account) return std::stod(r[2]);
    }
    ADD_FAILURE() << "no account " << bank << "/" << account;
    return 0;
  }
  // Each movement's running balance against the one before it in ENC_LIB2 order; the last one
  // against the account's balance.
  void expect_running_balances_follow(const char* bank, const char* account) {
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
    dbf::Table& e = t->table();
    const std::string key = xb::padr("DEMO", 15) + xb::padr(bank, 15) + xb::padr(account, 15);
    std::optional<double> previous;
    double last = 0;
    for (e.seek(xb::Value(key), true);
         !e.eof() && e.key_value().text().compare(0, key.size(), key) == 0; e.skip(1)) {
      const std::string c = xb::alltrim(e.get("CONCEPTO").text_or(""));
      const double sign = (c == "DP" || c == "NC" || c == "AN") ? 1 : -1;
      const double saldo = e.get("SALDO").number();
      if (previous) {
        EXPECT_NEAR(saldo, *previous + sign * e.get("MONTO").number(), 0.005)
            << xb::alltrim(e.get("MOVIMIENTO").text_or(""));
      }
      previous = last = saldo;
    }
    EXPECT_NEAR(last, account_saldo(bank, account), 0.005);
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  bankbook::MovementForm form_;
  std::unique_ptr<MovementPosting> posting_;
};

// The deposit against the rows it appends to every table; the journal entry balances.
TEST_F(MovementPostingTest, DepositWritesEveryTable) {
  const auto before = everything();
  const double saldo = account_saldo("BNCR", "CC-200-001");
  const double income = month_credit("40101", 2026, 12);
  MovementDocument doc = two_line_deposit();
  ASSERT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "LB000006") << last_message();
  EXPECT_TRUE(messages_->messages().empty()) << last_message();
  const auto after = everything();
  struct Golden {
    const char* table;
    std::vector<std::string> fields;
    std::vector<Row> rows;
  };
  const Golden golden[] = {
      {"ENC_LIB",
       {"MOVIMIENTO", "FECHA", "CONCEPTO", "DOCUMENTO", "MONTO", "CAMBIO", "CAMBIO2", "CONSOLIDA",
        "HECHO_POR", "USUARIO"},
       {{"LB000006", "20261220", "DP", "DEP-2001", "100000", "1", "-500", "0", "01", "SUP"}}},
      {"DET_LIB",
       {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO", "FLUJO", "INDEX_N"},
       {{"LB000006", "40101", "0", "60000", "Salón", "OPE1", "1"},
        {"LB000006", "40101", "0", "40000", "Depósito de eventos", "OPE1", "2"}}},
      {"DET_LIB3",
       {"MOVIMIENTO", "FLUJO", "DEBITO", "CREDITO"},
       {{"LB000006", "OPE1", "0", "60000"}, {"LB000006", "OPE1", "0", "40000"}}},
      {"DET_LIB4",
       {"MOVIMIENTO", "FECHA", "CUENTA_CON", "DEBITO", "CREDITO", "FLUJO"},
       {{"LB000006", "20261220", "40101", "0", "60000", "OPE1"},
        {"LB000006", "20261220", "40101", "0", "40000", "OPE1"}}},
  };
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.table);
    const auto rows = rows_of(g.table, g.fields);
    ASSERT_EQ(rows.size(), before.at(g.table).size() + g.rows.size());
    EXPECT_EQ(std::vector<Row>(rows.end() - std::ptrdiff_t(g.rows.size()), rows.end()), g.rows);
  }
  // The month's row of the income account, added to where it stood.
  EXPECT_NEAR(month_credit("40101", 2026, 12), income + 100000, 0.005);
  double debits = 0, credits = 0;
  const auto journal = rows_of("DET_AS", {"DEBITO", "CREDITO"});
  ASSERT_GT(journal.size(), before.at("DET_AS").size());
  for (std::size_t i = before.at("DET_AS").size(); i < journal.size(); ++i) {
    debits += std::stod(journal[i][0]);
    credits += std::stod(journal[i][1]);
  }
  EXPECT_NEAR(debits, 100000, 0.005);
  EXPECT_NEAR(credits, 100000, 0.005);
  EXPECT_NEAR(account_saldo("BNCR", "CC-200-001"), saldo + 100000, 0.005);
  expect_running_balances_follow("BNCR", "CC-200-001");
}

// Bad documents are refused with their message and write nothing.
TEST_F(MovementPostingTest, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(MovementDocument&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no bank", [](MovementDocument& d) { d.banco = "NADA"; }, "Verifique el código de Banco "},
      {"no account", [](MovementDocument& d) { d.cuenta = "X"; }, "Verifique el código de la Cuenta"},
      {"no concept", [](MovementDocument& d) { d.concepto = "ZZ"; }, "Verifique el código del Concepto"},
      {"no typist", [](MovementDocument& d) { d.hecho_por = "99"; },
       "Verifique el código del Campo Hecho por"},
      {"no document", [](MovementDocument& d) { d.documento = ""; }, "Falta definir el # de documento"},
      {"typed rate missing", [](MovementDocument& d) { d.concepto = "TR"; d.cambio = 0; },
       "Falta digitar el Tipo de Cambio"},
      {"credits as a withdrawal", [](MovementDocument& d) { d.concepto = "ND"; },
       "La suma de débitos no coincide con los créditos."},
      {"over the overdraft",
       [](MovementDocument& d) {
         d.concepto = "ND";
         d.monto = 2500000;
         d.lines = {{"50101", 2500000, 0, "", "", "OPE3", "", "", 1}};
       },
       "El monto a girar es mayor al monto permitido por el banco"},
  };
  const auto before = everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovementDocument doc = two_line_deposit();
    c.change(doc);
    EXPECT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "none");
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(everything(), before);
  }
}

// A failure inside the posting leaves every table and the series as they were; a retry posts
// under the same number.
TEST_F(MovementPostingTest, AFailedPostingWritesNothing) {
  const auto before = everything();
  for (const bankbook::PostingStep at :
       {bankbook::PostingStep::JournalOpened, bankbook::PostingStep::MovementWritten}) {
    SCOPED_TRACE(int(at));
    posting().set_step_hook([&](bankbook::PostingStep s) {
      if (s == at) throw std::runtime_error("injected");
    });
    MovementDocument doc = two_line_deposit();
    EXPECT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "none");
    EXPECT_EQ(last_message(), bankbook::kPostingFailed);
    EXPECT_EQ(everything(), before);
  }
  posting().set_step_hook({});
  MovementDocument doc = two_line_deposit();
  EXPECT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "LB000006") << last_message();
}

// With budgets checked for the bank book, a line over its account's budget needs the form's
// approval; the approved overrun is logged in DET_AS4 with the movement and its journal entry.
TEST_F(MovementPostingTest, ABudgetOverrunNeedsTheApprovalAndIsLogged) {
  set_field("NEGOCIOS", "CODIGO", "DEMO", "P_ENTIDA", xb::Value(1));
  testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(2026)}, {"MES", xb::Value(12)},
                                    {"CUENTA", xb::Value("50101")}, {"MONTO", xb::Value(100.0)}});
  auto withdrawal = [] {
    MovementDocument doc = two_line_deposit();
    doc.concepto = "ND";
    doc.monto = 1000;
    doc.lines = {{"50101", 1000, 0, "", "", "OPE3", "", "", 1}};
    return doc;
  };
  const std::vector<std::string> fields = {"CUENTA", "TIPO", "MOVIMIENTO", "AUTORIZA", "DOCUMENTO", "DESCRIP",
                                           "COMENTA", "MODULO"};
  std::string concept_text;
  for (const Row& r : rows_of("CONCEPT5", {"NEGOCIO", "CONCEPTO", "DESCRIP"}))
    if (r[0] == "DEMO" && r[1] == "ND") concept_text = r[2];
  const std::size_t logged_before = rows_of("DET_AS4", fields).size();
  int asked = 0;
  std::optional<std::string> answer;
  form_.approve_overrun = [&](const masters::CHK_PRES& check) {
    ++asked;
    EXPECT_EQ(check.module(), "ENTIDA");
    return answer;
  };
  MovementDocument refused = withdrawal();
  EXPECT_EQ(number_of(posting().PROCESS_ASIENTO(refused)), "none");
  EXPECT_EQ(rows_of("DET_AS4", fields).size(), logged_before);
  answer = "02";
  MovementDocument approved = withdrawal();
  const std::string number = number_of(posting().PROCESS_ASIENTO(approved));
  ASSERT_NE(number, "none") << last_message();
  EXPECT_EQ(asked, 2);
  const auto logged = rows_of("DET_AS4", fields);
  ASSERT_EQ(logged.size(), logged_before + 1);
  const auto entry = rows_of("ENC_AS", {"MOVIMIENTO"});
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(logged.back(), (Row{"50101", "07", entry.back()[0], "02", number, concept_text + " " + number,
                                "Depósito de eventos", "07"}));
  EXPECT_GT(std::stod(last_row("DET_AS4", {"SOBREGIRO"})[0]), 0);
}

// Postings from the reconciliation before all movements, between two and on a shared date keep
// every running balance on the rule; a withdrawal within the overdraft is refused there.
TEST_F(MovementPostingTest, ReconciliationPostingsKeepTheRunningBalances) {
  const xb::Date dates[] = {xb::make_date(2026, 11, 2), xb::make_date(2026, 12, 2),
                            xb::make_date(2026, 12, 3)};
  for (const xb::Date date : dates) {
    SCOPED_TRACE(xb::dtos(date));
    const double saldo = account_saldo("BNCR", "CC-200-001");
    MovementDocument doc = two_line_deposit(date);
    doc.conciliar = true;
    ASSERT_NE(number_of(posting().PROCESS_HIST(doc)), "none") << last_message();
    EXPECT_NEAR(account_saldo("BNCR", "CC-200-001"), saldo + 100000, 0.005);
    expect_running_balances_follow("BNCR", "CC-200-001");
  }
  const auto before = everything();
  MovementDocument doc = two_line_deposit();
  doc.conciliar = true;
  doc.concepto = "ND";
  doc.monto = account_saldo("BNCR", "CC-200-001") + 1;
  doc.lines = {{"50101", doc.monto, 0, "", "", "OPE3", "", "", 1}};
  EXPECT_EQ(number_of(posting().PROCESS_HIST(doc)), "none");
  EXPECT_EQ(last_message(), "El monto a girar es mayor al saldo");
  EXPECT_EQ(everything(), before);
}

// A pending movement saved, moved to another account with its splits, and three posted with a
// failure in the second: the first stands posted whole, the other two stay pending untouched.
TEST_F(MovementPostingTest, PendingSaveMoveAndPost) {
  MovementDocument doc = two_line_deposit();
  ASSERT_EQ(number_of(posting().PROCESS_PEND(doc)), "PL000002") << last_message();
  {
    // A split the other program left on the first line.
    const data::KeepArea keep;
    data::ScopedTable s(USE(nullptr, "PDET_LI2"));
    const data::NewRecord added(s);
    s->FieldPut("NEGOCIO", xb::Value("DEMO"));
    s->FieldPut("BANCO", xb::Value("BNCR"));
    s->FieldPut("CUENTA", xb::Value("CC-200-001"));
    s->FieldPut("MOVIMIENTO", xb::Value("PL000002"));
    s->FieldPut("INDEX_N", xb::Value(1));
    s->FieldPut("C_ANALIZA", xb::Value("01"));
    s->FieldPut("CODIGO", xb::Value("A1"));
    s->FieldPut("CREDITO", xb::Value(60000));
  }
  // The demo company holds a pending movement of its own (PL000001), which stays as it is.
  const std::vector<Row> demo_lines = rows_of("PDET_LI", {"CUENTA", "MOVIMIENTO", "CREDITO"});
  const std::vector<std::uint32_t> header = records_of("PENC_LI", "PL000002");
  const std::vector<std::uint32_t> lines = records_of("PDET_LI", "PL000002");
  ASSERT_EQ(header.size(), 1u);
  ASSERT_EQ(lines.size(), 2u);
  doc.mode = bankbook::MovementMode::Pending;
  doc.n_rec = header[0];
  doc.banco = "BCR";
  doc.cuenta = "CD-300-045";
  doc.monto = 100;
  doc.lines = {{"40101", 0, 100, "", "", "OPE1", "", "", 1, lines[0]},
               {"", 0, 0, "", "", "", "", "", 2, lines[1], true}};
  ASSERT_EQ(number_of(posting().PROCESS_PEND(doc)), "PL000001") << last_message();
  EXPECT_EQ(rows_of("PDET_LI2", {"BANCO", "CUENTA", "MOVIMIENTO", "CODIGO"}),
            (std::vector<Row>{{"BCR", "CD-300-045", "PL000001", "A1"}}));
  std::vector<Row> moved_lines;
  for (const Row& r : demo_lines) {
    if (r[1] == "PL000001") moved_lines.push_back(r);
  }
  moved_lines.push_back({"CD-300-045", "PL000001", "100"});
  EXPECT_EQ(rows_of("PDET_LI", {"CUENTA", "MOVIMIENTO", "CREDITO"}), moved_lines);

  // Two more on the colones account, then the three posted with the second failing.
  std::vector<std::uint32_t> records = header;
  for (int n = 0; n < 2; ++n) {
    MovementDocument more = two_line_deposit();
    const std::string number = number_of(posting().PROCESS_PEND(more));
    ASSERT_NE(number, "none") << last_message();
    const std::vector<std::uint32_t> added = records_of("PENC_LI", number);
    ASSERT_EQ(added.size(), 1u) << number;
    records.push_back(added[0]);
  }
  const auto pending_before = rows_of("PENC_LI", {"MOVIMIENTO", "CUENTA"});
  int calls = 0;
  posting().set_step_hook([&](bankbook::PostingStep s) {
    if (s == bankbook::PostingStep::MovementWritten && ++calls == 2) throw std::runtime_error("x");
  });
  const bankbook::PendingRun run = posting().PASAR_HISTORICO(records);
  EXPECT_FALSE(run.complete);
  ASSERT_EQ(run.posted.size(), 1u);
  EXPECT_EQ(xb::alltrim(run.posted[0]), "LB000003");
  EXPECT_NE(last_message().find("LB000003"), std::string::npos) << last_message();
  std::vector<Row> still_pending;
  for (const Row& r : pending_before) {
    if (r != Row{"PL000001", "CD-300-045"}) still_pending.push_back(r);
  }
  ASSERT_EQ(still_pending.size(), pending_before.size() - 1);
  EXPECT_EQ(rows_of("PENC_LI", {"MOVIMIENTO", "CUENTA"}), still_pending);
  EXPECT_EQ(last_row("ENC_LIB", {"MOVIMIENTO", "CUENTA", "CAMBIO2", "USUARIO"}),
            (Row{"LB000003", "CD-300-045", "-500", "SUP"}));
  EXPECT_EQ(last_row("DET_LIB2", {"MOVIMIENTO", "CODIGO", "CREDITO"}),
            (Row{"LB000003", "A1", "60000"}));
  EXPECT_EQ(last_row("DET_LIB3", {"MOVIMIENTO", "FLUJO", "CREDITO"}),
            (Row{"LB000003", "OPE1", "100"}));
  expect_running_balances_follow("BCR", "CD-300-045");
}

// The form hears when the lines are being checked (its wait window), also when they fail.
TEST_F(MovementPostingTest, TheFormHearsTheLinesChecked) {
  std::vector<bool> heard;
  form_.checking_lines = [&](bool on) { heard.push_back(on); };
  const struct {
    const char* name;
    double credit;
    bool passes;
  } cases[] = {{"the lines add up", 40000, true}, {"they do not", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    MovementDocument doc = two_line_deposit();
    doc.lines[1].credito = c.credit;
    EXPECT_EQ(posting().CHECK_SUMAS(doc), c.passes);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  }
}

// Two workstations post deposits on one account at the same time: every movement gets its own
// number, and the account's balance and the running balances add up. A posting whose number
// the other workstation took first is refused ("El Movimiento ya se encuentra definido") and
// tried again, as its cashier would.
TEST_F(MovementPostingTest, TwoWorkstationsPostOnOneAccount) {
  constexpr int kEach = 6;
  const std::string go = PATH + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("movement_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, std::to_string(kEach)});
  ASSERT_TRUE(other.started());
  std::ofstream(go) << "go";
  double posted_here = 0;
  for (int n = 0; n < kEach; ++n) {
    MovementDocument doc = two_line_deposit();
    doc.monto = 2000 + n;
    doc.lines = {{"40101", 0, 2000.0 + n, "", "", "OPE1", "", "", 1}};
    if (!bankbook_test::post_as_a_user(posting(), doc, "LIB-BN", [&] { return last_message(); })) {
      ADD_FAILURE() << "movement " << n << ": " << last_message();
      continue;
    }
    posted_here += doc.monto;
  }
  ASSERT_EQ(other.wait(std::chrono::minutes(2)), 0) << other.output();
  const double posted_there = kEach * 1000 + kEach * (kEach - 1) / 2.0;

  std::vector<std::string> numbers;
  for (const Row& r : rows_of("ENC_LIB", {"CUENTA", "MOVIMIENTO"})) {
    if (r[0] == "CC-200-001") numbers.push_back(r[1]);
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> expected;
  for (int n = 1; n <= 5 + 2 * kEach; ++n) expected.push_back("LB" + xb::padl(std::to_string(n), 6, '0'));
  EXPECT_EQ(numbers, expected);
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), 1942000 + posted_here + posted_there);
  expect_running_balances_follow("BNCR", "CC-200-001");
}

}  // namespace
