// The void of an issued cheque on the demo company's tables: every row of the reversal, the
// request's refusals and its void date, the all-or-nothing of a failed void, and two
// workstations voiding one cheque at once.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"
#include "app/cheques/cheque_void.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/app/cheques/cheque_rows.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"

namespace {

using cheque_test::everything;
using cheque_test::Row;
using cheque_test::rows_of;
using cheques::ChequeKey;
using cheques::ChequeVoid;

xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

const ChequeKey kIssued{"BNCR", "CC-200-001", "000004"};
// The demo cheque that was delivered.
const ChequeKey kDelivered{"BNCR", "CC-200-001", "000001"};

std::vector<Row> last_rows(std::vector<Row> rows, std::size_t n) {
  return std::vector<Row>(rows.end() - std::ptrdiff_t(std::min(n, rows.size())), rows.end());
}

class ChequeVoidTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_INICIO", xb::Value(9999));
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_FINAL", xb::Value(9999));
  }
  void TearDown() override {
    void_.reset();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  static std::vector<std::string> tables() {
    std::vector<std::string> t = cheque_test::cheque_tables();
    t.insert(t.end(), {"DET_CHE2", "DET_LIB2", "DET_AS2"});
    return t;
  }

  // Issues the two-line cheque 000004 on the 20th.
  void issue() {
    cheques::ChequePosting posting;
    cheques::ChequeDocument doc = cheque_test::two_line_cheque();
    ASSERT_TRUE(posting.PROCESS_ASIENTO(doc).has_value()) << last_message();
    messages_.reset();
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  ChequeVoid& voider() {
    if (!void_) void_ = std::make_unique<ChequeVoid>(ask_);
    return *void_;
  }

  static void set_field(const std::string& table, const std::string& key_field, const std::string& key,
                        const std::string& field, const xb::Value& value) {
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
  double account_saldo() {
    for (const Row& r : rows_of("CUEN_LIB", {"CUENTA", "SALDO"})) {
      if (r[0] == "CC-200-001") return std::stod(r[1]);
    }
    return -1;
  }
  // Debit - credit of each ledger account's month in MES_LIB4, in cents; months at 0 left out.
  std::map<std::string, long long> month_nets() {
    std::map<std::string, long long> out;
    for (const Row& r : rows_of("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO", "CREDITO"})) {
      const long long net = std::llround((std::stod(r[3]) - std::stod(r[4])) * 100);
      if (net != 0) out[r[0] + " " + r[1] + "/" + r[2]] = net;
    }
    return out;
  }
  Row cheque_row(const std::string& number, const std::vector<std::string>& fields) {
    std::vector<std::string> with_key = {"BANCO", "CHEQUE"};
    with_key.insert(with_key.end(), fields.begin(), fields.end());
    for (Row r : rows_of("ENC_CHEQ", with_key)) {
      if (r[0] == "BNCR" && r[1] == number) return Row(r.begin() + 2, r.end());
    }
    return {};
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  ChequeVoid::Ask ask_;
  std::unique_ptr<ChequeVoid> void_;
};

// The void of the two-line cheque against the rows it writes: the cheque marked, the balance
// refunded, the movement and its lines on the other sides, the month totals back where the issue
// found them, one balanced journal entry.
TEST_F(ChequeVoidTest, VoidWritesTheReversal) {
  const auto months_before = month_nets();
  issue();
  const auto before = everything(tables());
  ASSERT_TRUE(voider().ANULAR(kIssued, dec(21))) << last_message();
  EXPECT_TRUE(messages_->messages().empty()) << last_message();

  EXPECT_EQ(cheque_row("000004", {"NULO", "DESCRIP", "MONTO"}),
            (Row{"N", "[CHEQUE NULO] Compra de suministros\r\nSegunda línea", "150000"}));
  EXPECT_EQ(account_saldo(), 1942000);
  const std::string payee = "Distribuidora La Central S.A.";
  struct Golden {
    const char* table;
    std::vector<std::string> fields;
    std::vector<Row> rows;
  };
  const Golden golden[] = {
      {"ENC_LIB",
       {"MOVIMIENTO", "FECHA", "CONCEPTO", "DESCRIP", "DOCUMENTO", "CHEQUE", "MONTO", "CAMBIO",
        "CAMBIO2", "SALDO", "CONSOLIDA", "HECHO_POR", "USUARIO"},
       {{"LB000007", "20261221", "AN", "Anulación de cheque  000004         Distribuidora La Central", "000004",
         "000004", "150000", "1", "0.00196078", "1942000", "0", "01", "SUP"}}},
      {"DET_LIB",
       {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO", "DESCRIP", "CHEQUE", "PARTIDA",
        "FLUJO"},
       {{"LB000007", "50101", "0", "100000", "Rev: Factura 77", "Factura 77", "000004", "0101", "OPE3"},
        {"LB000007", "50102", "0", "50000", "Rev: Compra de suministros", "Compra de suministros",
         "000004", "", "OPE3"}}},
      {"DET_LIB3",
       {"MOVIMIENTO", "FLUJO", "DEBITO", "CREDITO", "PARTIDA"},
       {{"LB000007", "OPE3", "0", "100000", "0101"}, {"LB000007", "OPE3", "0", "50000", ""}}},
      {"DET_LIB4",
       {"MOVIMIENTO", "FECHA", "CUENTA_CON", "DEBITO", "CREDITO"},
       {{"LB000007", "20261221", "50101", "0", "100000"},
        {"LB000007", "20261221", "50102", "0", "50000"}}},
      {"DET_AS",
       {"CUENTA", "DEBITO", "CREDITO", "T_CAMBIO", "DESCRIP", "DOCUMENTO"},
       {{"10102", "150000", "0", "1", "Rev.Chk: 000004 " + payee, "LB000007"},
        {"50101", "0", "100000", "1", "Factura 77", "LB000007"},
        {"50102", "0", "50000", "1", "Compra de suministros", "LB000007"}}},
  };
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.table);
    const auto rows = rows_of(g.table, g.fields);
    ASSERT_EQ(rows.size(), before.at(g.table).size() + g.rows.size());
    EXPECT_EQ(last_rows(rows, g.rows.size()), g.rows);
  }
  // Issue and void net to zero in every ledger account's month.
  EXPECT_EQ(month_nets(), months_before);
  double debits = 0, credits = 0;
  for (const Row& r : last_rows(rows_of("DET_AS", {"DEBITO", "CREDITO"}), 3)) {
    debits += std::stod(r[0]);
    credits += std::stod(r[1]);
  }
  EXPECT_DOUBLE_EQ(debits, credits);
  // A void is not voided twice.
  EXPECT_FALSE(voider().ANULAR(kIssued, dec(21)));
  EXPECT_EQ(last_message(), cheques::kVoidedElsewhere);
  EXPECT_FALSE(voider().REQUEST(kIssued, dec(21)).has_value());
  EXPECT_EQ(last_message(), cheques::kAlreadyVoid);
  EXPECT_EQ(account_saldo(), 1942000);
}

// The analysis splits of a voided line are copied on their own sides and posted so.
TEST_F(ChequeVoidTest, AnalysisSplitsKeepTheirSides) {
  testsupport::add_row("DET_CHE2", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value("BNCR")},
                                    {"CUENTA", xb::Value("CC-200-001")}, {"MOVIMIENTO", xb::Value("000001")},
                                    {"INDEX_N", xb::Value(1)}, {"C_ANALIZA", xb::Value("DEP")},
                                    {"CODIGO", xb::Value("COCINA")}, {"DEBITO", xb::Value(350000.0)}});
  ASSERT_TRUE(voider().ANULAR(kDelivered, dec(21))) << last_message();
  EXPECT_EQ(rows_of("DET_LIB2", {"MOVIMIENTO", "INDEX_N", "C_ANALIZA", "CODIGO", "DEBITO", "CREDITO", "BANCO"}),
            (std::vector<Row>{{"LB000006", "1", "DEP", "COCINA", "350000", "0", "BNCR"}}));
}

// A delivered cheque is voided and keeps who took it and when.
TEST_F(ChequeVoidTest, ADeliveredChequeKeepsItsDelivery) {
  const Row delivery = cheque_row("000001", {"ENTREGADO", "FECHA_ENT", "HORA_ENT", "NOM_ENT"});
  ASSERT_EQ(delivery, (Row{"1", "20261204", "15:30:00", "Juan Pérez Mora"}));
  ASSERT_EQ(voider().REQUEST(kDelivered, dec(21)), dec(21)) << last_message();
  ASSERT_TRUE(voider().ANULAR(kDelivered, dec(21))) << last_message();
  EXPECT_EQ(cheque_row("000001", {"NULO"}), (Row{"N"}));
  EXPECT_EQ(cheque_row("000001", {"ENTREGADO", "FECHA_ENT", "HORA_ENT", "NOM_ENT"}), delivery);
  EXPECT_EQ(account_saldo(), 1942000 + 350000);
}

// The request's checks: each refusal with its message, and the void date it proposes.
TEST_F(ChequeVoidTest, RequestRefusesOrProposesTheDate) {
  // The question names the date in the session's date format.
  const auto other_month = [](xb::Date proposed) {
    return "La fecha Actual de su PC no corresponde al Mes Activo de Cheques.\rDesea procesar la anulación con "
           "fecha: " + xb::dtoc(proposed) + "?";
  };
  struct Case {
    const char* name;
    std::function<void()> prepare;
    xb::Date today;
    bool answer;                     // to the date question
    std::optional<xb::Date> date;    // nothing: refused
    std::string message;             // the last message; "" none
  };
  const Case cases[] = {
      {"inside the active month: today", [] {}, dec(21), false, dec(21), ""},
      {"tied to a payables payment",
       [] { set_field("ENC_CHEQ", "CHEQUE", "000001", "CXP", xb::Value(1)); }, dec(21), true,
       std::nullopt, cheques::kPayablesCheque},
      {"another month: the active month's last day, on OK",
       [] {}, xb::make_date(2027, 1, 5), true, dec(31),
       other_month(dec(31))},
      {"another month, Cancel", [] {}, xb::make_date(2027, 1, 5), false, std::nullopt,
       other_month(dec(31))},
      {"active month 2 of a leap year: the 29th",
       [] {
         set_field("F_CHEQUE", "NEGOCIO", "DEMO", "MES", xb::Value(2));
         set_field("F_CHEQUE", "NEGOCIO", "DEMO", "ANHO", xb::Value(2028));
       },
       dec(21), true, xb::make_date(2028, 2, 29),
       other_month(xb::make_date(2028, 2, 29))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare();
    ask_ = [&](const data::Message& m) {
      data::show_message(m);
      return c.answer;
    };
    const auto before = everything(tables());
    EXPECT_EQ(voider().REQUEST(kDelivered, c.today), c.date);
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(everything(tables()), before);
  }
  ask_ = {};
}

// A failure anywhere inside the void leaves every table as it was, with the message; a retry
// then voids the cheque once.
TEST_F(ChequeVoidTest, AFailedVoidWritesNothing) {
  struct Case {
    const char* name;
    std::optional<cheques::VoidStep> fail_at;  // nothing: the commit fails
  };
  const Case cases[] = {
      {"after the cheque was marked", cheques::VoidStep::ChequeMarked},
      {"after the movement was written", cheques::VoidStep::MovementWritten},
      {"at commit", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    issue();
    const auto before = everything(tables());
    {
      std::optional<data::ScopedLocalCommit> failing_commit;
      if (!c.fail_at) failing_commit.emplace([](dbf::Workspace&) { throw std::runtime_error("disk full"); });
      voider().set_step_hook([&](cheques::VoidStep s) {
        if (c.fail_at == s) throw xb::Break();
      });
      EXPECT_FALSE(voider().ANULAR(kIssued, dec(21)));
      EXPECT_EQ(last_message(), cheques::kVoidFailed);
    }
    EXPECT_EQ(everything(tables()), before);
    voider().set_step_hook({});
    EXPECT_TRUE(voider().ANULAR(kIssued, dec(21))) << last_message();
    EXPECT_EQ(account_saldo(), 1942000);
  }
}

// Another workstation voids the cheque after this one found it not void, before it locks it:
// this one is told under the lock, and the account is refunded once.
TEST_F(ChequeVoidTest, AVoidElsewhereAfterTheCheckIsSeenUnderTheLock) {
  const std::string go = PATH + "TEMP\\go";
  std::ofstream(go) << "go";
  int there = -1;
  std::string output;
  voider().set_step_hook([&](cheques::VoidStep s) {
    if (s != cheques::VoidStep::Begun || there != -1) return;
    testsupport::ChildProcess other(testsupport::program_beside("cheque_void_helper"),
                                    {PATH.substr(0, PATH.size() - 1), go, "000001"});
    there = other.started() ? other.wait(std::chrono::minutes(2)) : 102;
    output = other.output();
  });
  EXPECT_FALSE(voider().ANULAR(kDelivered, dec(21)));
  EXPECT_EQ(there, 0) << output;
  EXPECT_EQ(last_message(), cheques::kVoidedElsewhere);
  EXPECT_EQ(account_saldo(), 1942000 + 350000);
  int voids = 0;
  for (const Row& r : rows_of("ENC_LIB", {"CONCEPTO", "CHEQUE"})) voids += r[0] == "AN" && r[1] == "000001";
  EXPECT_EQ(voids, 1);
}

// Two workstations void one cheque at the same time: one of them voids it, the other is told,
// and the account is refunded once.
TEST_F(ChequeVoidTest, TwoWorkstationsVoidOneCheque) {
  const std::string go = PATH + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("cheque_void_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, "000001"});
  ASSERT_TRUE(other.started());
  std::ofstream(go) << "go";
  const bool here = voider().ANULAR(kDelivered, dec(21));
  const int there = other.wait(std::chrono::minutes(2));
  ASSERT_TRUE(there == 0 || there == 1) << other.output();
  EXPECT_NE(here, there == 0) << last_message() << " / " << other.output();
  if (!here) {
    EXPECT_EQ(last_message(), cheques::kVoidedElsewhere);
  }
  EXPECT_EQ(account_saldo(), 1942000 + 350000);
  int voids = 0;
  for (const Row& r : rows_of("ENC_LIB", {"CONCEPTO", "CHEQUE"})) voids += r[0] == "AN" && r[1] == "000001";
  EXPECT_EQ(voids, 1);
  EXPECT_EQ(cheque_row("000001", {"NULO", "DESCRIP"}),
            (Row{"N", "[CHEQUE NULO] Compra de abarrotes y artículos de limpieza"}));
}

}  // namespace
