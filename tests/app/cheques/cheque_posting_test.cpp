// The cheque posting on the demo company's tables: the issue with every row it writes, the
// checks of the document, the pending and recurring savings, the all-or-nothing of a failed
// issue, and two workstations issuing on one account at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"
#include "app/masters/budget_check.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/app/cheques/cheque_rows.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"

namespace {

using cheque_test::two_line_cheque;
using cheques::ChequeDocument;
using cheques::ChequePosting;
using cheque_test::Row;
using cheque_test::rows_of;
using cheque_test::everything;

xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

using cheque_test::account_saldo;
using cheque_test::last_rows;
using cheque_test::series_number;

// The number a saving answered, as the tables show it trimmed; "none" when it stopped.
std::string number_of(const std::optional<std::string>& number) {
  return number ? xb::alltrim(*number) : "none";
}

class ChequePostingTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(cheque_test::cheque_tables());
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    XUSER_ABREVIA = "SUP";
    messages_ = std::make_unique<data::MessageRecorder>();
    // The demo dates stay inside the issue concept's range whatever day the tests run on.
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_INICIO", xb::Value(9999));
    set_field("CONCEPT5", "CONCEPTO", "CH", "R_FINAL", xb::Value(9999));
  }
  void TearDown() override {
    posting_.reset();
    form_ = {};
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  ChequePosting& posting() {
    if (!posting_) posting_ = std::make_unique<ChequePosting>(form_);
    return *posting_;
  }

  // Writes a field of the demo company's rows of a table whose `key_field` is `key`.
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

  // Running balances of an account in ENC_LIB2 order, each checked against the one before it.
  std::vector<double> running_balances(const char* bank, const char* account) {
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
    data::ScopedTable concepts(USE(nullptr, "CONCEPT5", "CONCEPT5"));
    dbf::Table& e = t->table();
    const std::string key = xb::padr("DEMO", 15) + xb::padr(bank, 15) + xb::padr(account, 15);
    std::vector<double> out;
    for (e.seek(xb::Value(key), true); !e.eof() && e.key_value().text().compare(0, key.size(), key) == 0;
         e.skip(1)) {
      out.push_back(e.get("SALDO").number());
    }
    return out;
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  cheques::ChequeForm form_;
  std::unique_ptr<ChequePosting> posting_;
};

// The two-line cheque against the golden rows of every table it writes; the journal entry is
// balanced and the demo company's rows are untouched.
TEST_F(ChequePostingTest, IssueWritesEveryTable) {
  const auto before = everything();
  ChequeDocument doc = two_line_cheque();
  ASSERT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "000004") << last_message();
  EXPECT_TRUE(messages_->messages().empty()) << last_message();
  const auto after = everything();

  struct Golden {
    const char* table;
    std::vector<std::string> fields;
    std::vector<Row> rows;  // the rows the issue appended, in order
  };
  const std::string payee = "Distribuidora La Central S.A.";
  const Golden golden[] = {
      {"ENC_CHEQ",
       {"NEGOCIO", "BANCO", "CUENTA", "CHEQUE", "FECHA", "MONTO", "DESCRIP", "PROVEEDOR",
        "NOM_PROVEE", "HECHO_POR", "CAMBIO", "CAMBIO2", "USUARIO", "NULO", "ENTREGADO"},
       {{"DEMO", "BNCR", "CC-200-001", "000004", "20261220", "150000",
         "Compra de suministros\r\nSegunda línea", "P001", payee, "01", "1", "-510", "SUP", "",
         "0"}}},
      {"DET_CHEQ",
       {"CHEQUE", "BANCO", "CUENTA", "CUENTA_CON", "DEBITO", "CREDITO", "PARTIDA", "FLUJO",
        "COMENTARIO", "DESCRIP", "INDEX_N"},
       {{"000004", "BNCR", "CC-200-001", "50101", "100000", "0", "0101", "OPE3", "Factura 77",
         "Factura 77", "1"},
        {"000004", "BNCR", "CC-200-001", "50102", "50000", "0", "", "OPE3",
         "Compra de suministros", "Compra de suministros", "2"}}},
      {"DET_CHE3",
       {"CHEQUE", "BANCO", "CUENTA", "FLUJO", "DEBITO", "CREDITO", "PARTIDA"},
       {{"000004", "BNCR", "CC-200-001", "OPE3", "100000", "0", "0101"},
        {"000004", "BNCR", "CC-200-001", "OPE3", "50000", "0", ""}}},
      {"DET_CHE4",
       {"CHEQUE", "CUENTA_CON", "DEBITO", "CREDITO", "FLUJO", "FECHA"},
       {{"000004", "50101", "100000", "0", "OPE3", "20261220"},
        {"000004", "50102", "50000", "0", "OPE3", "20261220"}}},
      {"ENC_AS",
       {"NEGOCIO", "FECHA", "TIPO", "CIERRA", "CERRADO", "USUARIO_C"},
       {{"DEMO", "20261220", "04", "1", "0", "SUP"}}},
      {"DET_AS",
       {"CUENTA", "DEBITO", "CREDITO", "MONEDA", "T_CAMBIO", "DESCRIP", "DESCRIP2", "DOCUMENTO",
        "PARTIDA"},
       {{"10102", "0", "150000", "01", "1", payee + " (Chk: 000004)", "", "000004", ""},
        {"50101", "100000", "0", "01", "1", "Factura 77", payee, "000004", "0101"},
        {"50102", "50000", "0", "01", "1", "Compra de suministros", payee, "000004", ""}}},
      {"ENC_LIB",
       {"BANCO", "CUENTA", "MOVIMIENTO", "FECHA", "CONCEPTO", "DESCRIP", "DOCUMENTO", "CHEQUE",
        "MONTO", "CAMBIO", "SALDO", "CONSOLIDA", "HECHO_POR", "USUARIO"},
       {{"BNCR", "CC-200-001", "LB000006", "20261220", "CH",
         "Emisión de cheque #000004 a:Distribuidora La Central", "000004", "000004", "150000",
         "1", "1792000", "0", "01", "SUP"}}},
      {"DET_LIB",
       {"C_BANCO", "CUENTA", "MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "COMENTARIO",
        "DESCRIP", "CHEQUE", "PARTIDA", "FLUJO", "INDEX_N"},
       {{"BNCR", "CC-200-001", "LB000006", "50101", "100000", "0", "", "Factura 77", "000004",
         "0101", "OPE3", "1"},
        {"BNCR", "CC-200-001", "LB000006", "50102", "50000", "0", "", "Compra de suministros",
         "000004", "", "OPE3", "2"}}},
      {"DET_LIB3",
       {"C_BANCO", "CUENTA", "MOVIMIENTO", "FLUJO", "DEBITO", "CREDITO"},
       {{"BNCR", "CC-200-001", "LB000006", "OPE3", "100000", "0"},
        {"BNCR", "CC-200-001", "LB000006", "OPE3", "50000", "0"}}},
      {"DET_LIB4",
       {"C_BANCO", "CUENTA", "MOVIMIENTO", "FECHA", "CUENTA_CON", "DEBITO", "CREDITO", "FLUJO"},
       {{"BNCR", "CC-200-001", "LB000006", "20261220", "50101", "100000", "0", "OPE3"},
        {"BNCR", "CC-200-001", "LB000006", "20261220", "50102", "50000", "0", "OPE3"}}},
  };
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.table);
    const auto rows = rows_of(g.table, g.fields);
    ASSERT_EQ(rows.size(), before.at(g.table).size() + g.rows.size());
    EXPECT_EQ(last_rows(rows, g.rows.size()), g.rows);
  }

  // Changed in place: the month totals (an existing row and a new one), the balance, the series.
  EXPECT_EQ(rows_of("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO", "CREDITO"}),
            (std::vector<Row>{{"40101", "2026", "12", "0", "10150000"},
                              {"20101", "2026", "12", "430000", "0"},
                              {"50101", "2026", "12", "837500", "0"},
                              {"50103", "2026", "12", "2500", "0"},
                              {"50102", "2026", "12", "50000", "0"}}));
  EXPECT_EQ(account_saldo("BNCR", "CC-200-001"), 1792000);
  EXPECT_EQ(series_number("CHQ-BN"), "4");
  EXPECT_EQ(series_number("LIB-BN"), "6");
  EXPECT_EQ(series_number("AS04"), "1");
  // Nothing else changed.
  for (const char* untouched : {"PENC_CHE", "PDET_CHE", "XENC_CHE", "XDET_CHE", "NEGOCIOS",
                                "PROVEE", "CONCEPT5", "T_CAMBIO"}) {
    EXPECT_EQ(after.at(untouched), before.at(untouched)) << untouched;
  }

  double debits = 0, credits = 0;
  for (const Row& r : rows_of("DET_AS", {"DEBITO", "CREDITO"})) {
    debits += std::stod(r[0]);
    credits += std::stod(r[1]);
  }
  EXPECT_DOUBLE_EQ(debits, credits);
}

// The variations of the issue, each against the rows they change.
TEST_F(ChequePostingTest, IssueVariants) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<void(ChequeDocument&)> change;
    std::function<void(const std::map<std::string, std::vector<Row>>& before)> check;
  };
  const Case cases[] = {
      {"an account without accounting detail: header, movement and balance only",
       [] { set_field("CUEN_LIB", "CUENTA", "CC-200-001", "DETALLE", xb::Value("N")); },
       // Lines that do not add up are not looked at.
       [](ChequeDocument& d) { d.lines[0].debito = 1; },
       [this](const auto& before) {
         const auto after = everything();
         EXPECT_EQ(after.at("ENC_CHEQ").size(), before.at("ENC_CHEQ").size() + 1);
         EXPECT_EQ(after.at("ENC_LIB").size(), before.at("ENC_LIB").size() + 1);
         EXPECT_EQ(last_rows(rows_of("ENC_LIB", {"MOVIMIENTO", "SALDO"}), 1),
                   (std::vector<Row>{{"LB000006", "1792000"}}));
         for (const char* same : {"DET_CHEQ", "DET_CHE3", "DET_CHE4", "ENC_AS", "DET_AS",
                                  "DET_LIB", "DET_LIB3", "DET_LIB4", "MES_LIB4"}) {
           EXPECT_EQ(after.at(same), before.at(same)) << same;
         }
         EXPECT_EQ(account_saldo("BNCR", "CC-200-001"), 1792000);
       }},
      {"a rate of -500 on the dollar account is stored as typed and posted at 0.002",
       [] {},
       [](ChequeDocument& d) {
         d.banco = "BCR";
         d.cuenta = "CD-300-045";
         d.monto = 100;
         d.cambio = -500;
         d.cambio2 = 1;
         d.lines = {{"50101", 100, 0, "", "", "OPE3", "", "Repuestos", "", 1}};
       },
       [this](const auto&) {
         EXPECT_EQ(last_rows(rows_of("ENC_CHEQ", {"CHEQUE", "CAMBIO", "CAMBIO2"}), 1),
                   (std::vector<Row>{{"000002", "-500", "1"}}));
         EXPECT_EQ(rows_of("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "MONEDA", "T_CAMBIO"}),
                   (std::vector<Row>{{"10103", "0", "100", "02", "0.002"},
                                     {"50101", "100", "0", "02", "0.002"}}));
         EXPECT_EQ(last_rows(rows_of("ENC_LIB", {"MOVIMIENTO", "CAMBIO", "SALDO"}), 1),
                   (std::vector<Row>{{"LB000003", "0.002", "13700"}}));
         // 737 500 of the demo movements + 100 x 0.002.
         const auto months = rows_of("MES_LIB4", {"CUENTA_CON", "DEBITO"});
         EXPECT_EQ(months[2], (Row{"50101", "737500.2"}));
       }},
      {"a back-dated cheque moves every later running balance",
       [] {},
       [](ChequeDocument& d) {
         d.fecha = dec(4);
         d.monto = 10000;
         d.lines = {{"50101", 10000, 0, "", "", "OPE3", "", "", "", 1}};
       },
       [this](const auto&) {
         EXPECT_EQ(running_balances("BNCR", "CC-200-001"),
                   (std::vector<double>{2500000, 2150000, 2140000, 2014500, 2012000, 1932000}));
         EXPECT_EQ(account_saldo("BNCR", "CC-200-001"), 1932000);
         EXPECT_EQ(running_balances("BCR", "CD-300-045"), (std::vector<double>{15000, 13800}));
       }},
      {"a cheque after every movement keeps the earlier balances",
       [] {},
       [](ChequeDocument&) {},
       [this](const auto&) {
         EXPECT_EQ(running_balances("BNCR", "CC-200-001"),
                   (std::vector<double>{2500000, 2150000, 2024500, 2022000, 1942000, 1792000}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare();
    const auto before = everything();
    ChequeDocument doc = two_line_cheque();
    c.change(doc);
    ASSERT_TRUE(posting().PROCESS_ASIENTO(doc).has_value()) << last_message();
    c.check(before);
  }
}

// The refusals of the checks: the message, nothing written.
TEST_F(ChequePostingTest, RefusedDocumentsWriteNothing) {
  struct Case {
    const char* name;
    std::function<void(ChequeDocument&)> change;
    std::string message;  // "": none
    std::optional<cheques::Field> focus;
    // A line the checks refuse is followed by the issue's own refusal.
    bool then_sums = false;
  };
  const Case cases[] = {
      {"a cent short", [](ChequeDocument& d) { d.monto = 149999.99; }, cheques::kSumsDiffer, {}},
      {"a cent over", [](ChequeDocument& d) { d.monto = 150000.01; }, cheques::kSumsDiffer, {}},
      // Both texts overflow the picture "999,999,999.99" alike; the amounts still differ.
      {"amounts too large for the picture",
       [](ChequeDocument& d) {
         d.monto = 2000000000000;
         d.lines = {{"50101", 2000000000001, 0, "", "", "OPE3", "", "", "", 1}};
       },
       cheques::kSumsDiffer, {}},
      {"no bank", [](ChequeDocument& d) { d.banco = ""; }, "Verifique el código de Banco ",
       cheques::Field::Bank},
      {"an account of another bank", [](ChequeDocument& d) { d.banco = "BCR"; },
       "Verifique el código de la Cuenta", cheques::Field::Account},
      {"no supplier", [](ChequeDocument& d) { d.proveedor = ""; },
       "Verifique el código del Proveedor", cheques::Field::Supplier},
      {"no typist", [](ChequeDocument& d) { d.hecho_por = "99"; },
       "Verifique el código del Campo Hecho por", cheques::Field::Typist},
      {"no date", [](ChequeDocument& d) { d.fecha = xb::Date(); },
       "Falta digitar la fecha de emisión del documento", cheques::Field::Date},
      {"rate 0", [](ChequeDocument& d) { d.cambio = 0; },
       "El Tipo de Cambio no puede ser 0.  Se cambiará a 1", cheques::Field::Rate},
      {"second rate 0", [](ChequeDocument& d) { d.cambio2 = 0; },
       "El Tipo de Cambio #2 no puede ser 0.  Se cambiará a 1", cheques::Field::Rate2},
      {"a blocked account",
       [](ChequeDocument& d) { d.lines[1].cuenta_con = "50103"; d.lines[1].flujo = "FIN1"; },
       "La Cuenta Contable se encuentra bloqueada: 50103", cheques::Field::Grid, true},
      {"an unknown budget item", [](ChequeDocument& d) { d.lines[0].partida = "9999"; },
       "Código de Partida Presupuestaria inexistente: \rLínea: 1\rCódigo: 9999",
       cheques::Field::Grid, true},
      {"no cash-flow code", [](ChequeDocument& d) { d.lines[1].flujo = ""; },
       "Código de Flujo de Caja en blanco.\rLínea: 2\rCuenta: 50102", cheques::Field::Grid, true},
      {"an unknown cash-flow code", [](ChequeDocument& d) { d.lines[1].flujo = "ZZZZ"; },
       "Código de Flujo de Caja inexistente: \rLínea: 2\rCódigo: ZZZZ", cheques::Field::Grid, true},
      {"over the overdraft", [](ChequeDocument& d) {
         d.monto = 2442000.01;
         d.lines = {{"50101", 2442000.01, 0, "", "", "OPE3", "", "", "", 1}};
       },
       "El monto a girar es mayor al monto permitido por el banco", cheques::Field::Bank},
      {"outside the active month, question answered Cancel",
       [](ChequeDocument& d) { d.fecha = xb::make_date(2026, 11, 30); }, "", {}},
  };
  std::vector<cheques::Field> focused;
  form_.focus = [&](cheques::Field f) { focused.push_back(f); };
  set_field("CUENTAS", "CUENTA", "50103", "BLOQUEADO", xb::Value(1));
  const auto before = everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t shown = messages_->messages().size();
    focused.clear();
    ChequeDocument doc = two_line_cheque();
    c.change(doc);
    EXPECT_FALSE(posting().PROCESS_ASIENTO(doc).has_value());
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(c.message);
    if (c.then_sums) expected.push_back(cheques::kSumsDiffer);
    std::vector<std::string> texts;
    for (std::size_t i = shown; i < messages_->messages().size(); ++i) {
      texts.push_back(messages_->messages()[i].text);
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(focused, c.focus ? std::vector<cheques::Field>{*c.focus} : std::vector<cheques::Field>{});
    EXPECT_EQ(everything(), before);
  }
  // A cancelled question stops; an answered one lets the cheque through.
  std::vector<std::string> asked;
  form_.ask = [&](const data::Message& m) {
    asked.push_back(m.text);
    return true;
  };
  posting_.reset();
  ChequeDocument doc = two_line_cheque(xb::make_date(2026, 11, 30));
  EXPECT_TRUE(posting().PROCESS_ASIENTO(doc).has_value()) << last_message();
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "El cheque a procesar se encuentra fuera del mes activo del módulo\r¿Desea Procesarlo?"}));
  // With the active period enforced, the same date is refused.
  set_field("F_CHEQUE", "NEGOCIO", "DEMO", "OBLIGA_MES", xb::Value(1));
  posting_.reset();
  ChequeDocument again = two_line_cheque(xb::make_date(2026, 11, 30));
  EXPECT_FALSE(posting().PROCESS_ASIENTO(again).has_value());
  EXPECT_EQ(last_message(), "El cheque a procesar se encuentra fuera del mes activo del módulo");
}

// With budgets checked for cheques, a line over its account's budget needs the form's approval;
// an approved overrun is logged in DET_AS4 with the cheque, its journal entry and the approver.
TEST_F(ChequePostingTest, ABudgetOverrunNeedsTheApprovalAndIsLogged) {
  struct Case {
    const char* name;
    double budget;                                 // of account 50101 in December
    std::optional<std::optional<std::string>> approval;  // nothing: the form has no approval
    bool asked, issued;
  };
  const Case cases[] = {
      {"within the budget", 10000000, std::optional<std::string>(), false, true},
      {"over, approved", 50000, std::optional<std::string>("02"), true, true},
      {"over, not approved", 50000, std::optional<std::string>(), true, false},
      {"over, nobody to approve", 50000, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    set_field("NEGOCIOS", "CODIGO", "DEMO", "P_CHEQUES", xb::Value(1));
    testsupport::add_row("DET_PRES", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(2026)},
                                      {"MES", xb::Value(12)}, {"CUENTA", xb::Value("50101")},
                                      {"MONTO", xb::Value(c.budget)}});
    const std::size_t logged_before = rows_of("DET_AS4", {"CUENTA"}).size();
    bool asked = false;
    if (c.approval) {
      form_.approve_overrun = [&](const masters::CHK_PRES& check) {
        asked = true;
        EXPECT_EQ(check.module(), "CHEQUES");
        return *c.approval;
      };
    }
    ChequeDocument doc = two_line_cheque();
    const std::optional<std::string> number = posting().PROCESS_ASIENTO(doc);
    EXPECT_EQ(number.has_value(), c.issued) << last_message();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(rows_of("ENC_CHEQ", {"CHEQUE"}).size(), c.issued ? 5u : 4u);
    const auto logged = rows_of("DET_AS4", {"CUENTA", "TIPO", "MOVIMIENTO", "MES", "ANO", "AUTORIZA", "DOCUMENTO",
                                            "DESCRIP", "COMENTA", "MODULO", "USUARIO"});
    if (c.issued && c.asked) {
      ASSERT_EQ(logged.size(), logged_before + 1);
      const auto entry = rows_of("ENC_AS", {"MOVIMIENTO"});
      ASSERT_FALSE(entry.empty());
      const std::string cheque = xb::alltrim(*number);
      EXPECT_EQ(logged.back(), (Row{"50101", "04", entry.back()[0], "12", "2026", "02", cheque,
                                    "Emisión Cheque " + cheque, "Compra de suministros", "04", "SUP"}));
    } else {
      EXPECT_EQ(logged.size(), logged_before);
    }
  }
}

// A rate typed as 0 is set to 1 in the document by the refusal.
TEST_F(ChequePostingTest, ValidarSetsAZeroRateToOne) {
  ChequeDocument doc = two_line_cheque();
  doc.cambio = 0;
  EXPECT_FALSE(posting().VALIDAR(doc));
  EXPECT_EQ(doc.cambio, 1);
  EXPECT_TRUE(posting().VALIDAR(doc));
}

// The rounding line: the difference of the entry's two sides, taken when at most 1 either way.
TEST_F(ChequePostingTest, RedondeoTakesDifferencesUpToOneEitherWay) {
  struct Case {
    const char* name;
    double monto;
    std::vector<double> debits;
    double expected;
  };
  const Case cases[] = {
      {"sides agree", 100, {60, 40}, 0},
      {"lines rounded one cent short", 100, {33.333, 33.333, 33.334}, -0.01},
      {"lines rounded one cent over", 100, {50.005, 50.005}, 0.02},
      {"debits over by exactly 1", 100, {101}, 1},
      {"credits over by exactly 1", 100, {99}, -1},
      {"debits over by more than 1", 100, {101.5}, 0},
      {"credits over by more than 1", 100, {98.5}, 0},
  };
  ChequeDocument doc = two_line_cheque();
  ASSERT_TRUE(posting().VALIDAR(doc));  // stands on the account
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.monto = c.monto;
    doc.lines.clear();
    for (double d : c.debits) doc.lines.push_back({"50101", d, 0, "", "", "OPE3", "", "", "", 1});
    EXPECT_DOUBLE_EQ(posting().REDONDEO(doc, 1), c.expected);
  }
}

// A new pending cheque, then the demo's pending cheque moved to the dollar account: it takes a
// number of that account's pending series, gives its old number back, and its lines and
// analysis splits go with it.
TEST_F(ChequePostingTest, PendingSaveAndMoveToAnotherAccount) {
  ChequeDocument doc = two_line_cheque();
  ASSERT_EQ(number_of(posting().PROCESS_PEND(doc)), "P00002") << last_message();
  EXPECT_EQ(last_rows(rows_of("PENC_CHE", {"BANCO", "CUENTA", "CHEQUE", "MONTO", "NOM_PROVEE",
                                           "CAMBIO2", "FECHA"}),
                      1),
            (std::vector<Row>{{"BNCR", "CC-200-001", "P00002", "150000",
                               "Distribuidora La Central S.A.", "-510", "20261220"}}));
  EXPECT_EQ(last_rows(rows_of("PDET_CHE", {"CHEQUE", "CUENTA_CON", "DEBITO", "COMENTARIO", "INDEX_N"}), 2),
            (std::vector<Row>{{"P00002", "50101", "100000", "Factura 77", "1"},
                              {"P00002", "50102", "50000", "", "2"}}));
  EXPECT_EQ(series_number("PCH-BN"), "2");
  EXPECT_EQ(rows_of("ENC_CHEQ", {"CHEQUE"}).size(), 4u) << "a pending save issues nothing";

  // On fresh tables, where P00001 is still the last number of its series.
  TearDown();
  SetUp();

  // The demo pending cheque P00001 with a split of its line, as the payables program writes it.
  testsupport::add_row("PDET_CH2", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value("BNCR")},
                                    {"CUENTA", xb::Value("CC-200-001")},
                                    {"MOVIMIENTO", xb::Value("P00001")}, {"INDEX_N", xb::Value(1)},
                                    {"C_ANALIZA", xb::Value("DEP")}, {"CODIGO", xb::Value("MANT")},
                                    {"DEBITO", xb::Value(45000)}});
  // The dollar account's pending series stands further on, so that the number changes too.
  set_field("SERIALES", "CODIGO", "PCH-BCR", "NUMERO", xb::Value(4));
  ChequeDocument moved;
  moved.mode = cheques::Mode::Pending;
  moved.n_rec = 1;
  moved.fecha = dec(15);
  moved.banco = "BCR";
  moved.cuenta = "CD-300-045";
  moved.proveedor = "P002";
  moved.hecho_por = "02";
  moved.monto = 45000;
  moved.descrip = "Revisión de luminarias del lobby";
  moved.cambio = -510;
  moved.cambio2 = 1;
  moved.lines = {{"50101", 45000, 0, "0101", "", "OPE3", "", "Factura 1311", "", 1, 1}};
  ASSERT_EQ(number_of(posting().PROCESS_PEND(moved)), "P00005") << last_message();
  EXPECT_EQ(rows_of("PENC_CHE", {"BANCO", "CUENTA", "CHEQUE", "MONTO"})[0],
            (Row{"BCR", "CD-300-045", "P00005", "45000"}));
  EXPECT_EQ(rows_of("PDET_CHE", {"BANCO", "CUENTA", "CHEQUE", "CUENTA_CON", "DEBITO"})[0],
            (Row{"BCR", "CD-300-045", "P00005", "50101", "45000"}));
  EXPECT_EQ(rows_of("PDET_CH2", {"BANCO", "CUENTA", "MOVIMIENTO", "INDEX_N", "DEBITO"}),
            (std::vector<Row>{{"BCR", "CD-300-045", "P00005", "1", "45000"}}));
  EXPECT_EQ(series_number("PCH-BCR"), "5");
  EXPECT_EQ(series_number("PCH-BN"), "0") << "the old number is given back";
  EXPECT_TRUE(rows_of("BAD_SRLS", {"NEGOCIO"}).empty());
}

// A recurring template is saved alike, in its own tables and without cost centres.
TEST_F(ChequePostingTest, RecurringSave) {
  ChequeDocument doc = two_line_cheque();
  ASSERT_EQ(number_of(posting().PROCESS_REGULAR(doc)), "P00002") << last_message();
  EXPECT_EQ(last_rows(rows_of("XENC_CHE", {"CHEQUE", "MONTO"}), 1),
            (std::vector<Row>{{"P00002", "150000"}}));
  EXPECT_EQ(last_rows(rows_of("XDET_CHE", {"CHEQUE", "CUENTA_CON"}), 2),
            (std::vector<Row>{{"P00002", "50101"}, {"P00002", "50102"}}));
  EXPECT_EQ(rows_of("PENC_CHE", {"CHEQUE"}).size(), 1u);
}

// A failure anywhere inside the issue leaves every table and series as it was, with the
// message; a retry then issues exactly one cheque.
TEST_F(ChequePostingTest, AFailedIssueWritesNothingAndARetryIssuesOne) {
  struct Case {
    const char* name;
    std::optional<cheques::IssueStep> fail_at;  // nothing: the commit fails
    std::function<void()> prepare;              // a missing series or a used number instead
    std::string message;
  };
  const Case cases[] = {
      {"after the cheque header", cheques::IssueStep::ChequeWritten, {}, cheques::kIssueFailed},
      {"after the journal entry", cheques::IssueStep::JournalClosed, {}, cheques::kIssueFailed},
      {"at commit", std::nullopt, {}, cheques::kIssueFailed},
      {"no issue series",
       std::nullopt,
       [] { set_field("CUEN_LIB", "CUENTA", "CC-200-001", "SERIAL_IMP", xb::Value("")); },
       "No se encuentra definida la serie de números SERIAL_IMP de la cuenta"},
      {"the bank-book series missing",
       std::nullopt,
       [] { set_field("CUEN_LIB", "CUENTA", "CC-200-001", "SERLIB_IMP", xb::Value("NO-HAY")); },
       "No se encuentra definida la serie de números SERLIB_IMP de la cuenta"},
      {"the movement number taken is used already",
       std::nullopt,
       [] {
         testsupport::add_row("ENC_LIB", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value("BNCR")},
                                          {"CUENTA", xb::Value("CC-200-001")},
                                          {"MOVIMIENTO", xb::Value("LB000006")},
                                          {"FECHA", xb::Value(dec(1))}, {"CONCEPTO", xb::Value("ZZ")}});
       },
       cheques::kChequeExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.prepare) c.prepare();
    const auto before = everything();
    {
      std::optional<data::ScopedLocalCommit> failing_commit;
      if (!c.fail_at && !c.prepare) {
        failing_commit.emplace([](dbf::Workspace&) { throw std::runtime_error("disk full"); });
      }
      posting().set_step_hook([&](cheques::IssueStep s) {
        if (c.fail_at == s) throw xb::Break();
      });
      ChequeDocument doc = two_line_cheque();
      EXPECT_FALSE(posting().PROCESS_ASIENTO(doc).has_value());
      EXPECT_EQ(last_message(), c.message);
    }
    EXPECT_EQ(everything(), before);
    if (c.prepare) continue;
    // The retry.
    posting().set_step_hook({});
    ChequeDocument doc = two_line_cheque();
    EXPECT_EQ(number_of(posting().PROCESS_ASIENTO(doc)), "000004") << last_message();
    EXPECT_EQ(rows_of("ENC_CHEQ", {"CHEQUE"}).size(), before.at("ENC_CHEQ").size() + 1);
    EXPECT_EQ(rows_of("ENC_LIB", {"CHEQUE"}).size(), before.at("ENC_LIB").size() + 1);
    EXPECT_EQ(account_saldo("BNCR", "CC-200-001"), 1792000);
  }
}

// Two workstations issue cheques on one account at the same time: every cheque gets its own
// number, the numbers follow each other, and the balances add up.
TEST_F(ChequePostingTest, TwoWorkstationsIssueOnOneAccount) {
  constexpr int kEach = 6;
  const std::string go = PATH + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("cheque_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, std::to_string(kEach)});
  ASSERT_TRUE(other.started());
  std::ofstream(go) << "go";
  double issued_here = 0;
  for (int n = 0; n < kEach; ++n) {
    ChequeDocument doc = two_line_cheque();
    doc.monto = 2000 + n;
    doc.lines = {{"50101", 2000.0 + n, 0, "", "", "OPE3", "", "", "", 1}};
    if (!posting().PROCESS_ASIENTO(doc) && !posting().PROCESS_ASIENTO(doc)) {
      ADD_FAILURE() << "cheque " << n << ": " << last_message();
      continue;
    }
    issued_here += doc.monto;
  }
  ASSERT_EQ(other.wait(std::chrono::minutes(2)), 0) << other.output();
  const double issued_there = kEach * 1000 + kEach * (kEach - 1) / 2.0;

  std::vector<std::string> numbers;
  for (const Row& r : rows_of("ENC_CHEQ", {"BANCO", "CHEQUE"})) {
    if (r[0] == "BNCR") numbers.push_back(r[1]);
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> expected;
  for (int n = 1; n <= 3 + 2 * kEach; ++n) expected.push_back(xb::padl(std::to_string(n), 6, '0'));
  EXPECT_EQ(numbers, expected);

  const double saldo = 1942000 - issued_here - issued_there;
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), saldo);
  const auto balances = running_balances("BNCR", "CC-200-001");
  ASSERT_EQ(balances.size(), 5u + 2 * kEach);
  // The cheques are dated after every demo movement: each lowers the one before by its amount.
  {
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
    dbf::Table& e = t->table();
    const std::string key = xb::padr("DEMO", 15) + xb::padr("BNCR", 15) + xb::padr("CC-200-001", 15);
    double carried = 1942000;
    int n = 0;
    for (e.seek(xb::Value(key + "20261220"), true);
         !e.eof() && e.key_value().text().compare(0, key.size(), key) == 0; e.skip(1), ++n) {
      carried = xb::round(carried - e.get("MONTO").number(), 2);
      EXPECT_DOUBLE_EQ(e.get("SALDO").number(), carried) << "movement " << n;
    }
    EXPECT_EQ(n, 2 * kEach);
    EXPECT_DOUBLE_EQ(carried, saldo);
  }
  for (const Row& r : rows_of("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO"})) {
    if (r[0] == "50101") {
      EXPECT_DOUBLE_EQ(std::stod(r[3]), 737500 + issued_here + issued_there);
    }
  }
}

}  // namespace
