// The issue of stored cheques in batches on the demo company's tables: pending cheques with and
// without a prepared payables payment, the checks that skip a cheque, a failure that stops the
// batch, recurring templates issued twice, the deletion of a pending cheque, and two
// workstations issuing one pending cheque at once.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/batch_issue.h"
#include "app/cheques/cheque_posting.h"
#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/periods.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/cheques/batch_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/file_signal.h"

namespace {

using cheque_test::account_saldo;
using cheque_test::add_pending;
using cheque_test::add_prepared_pending;
using cheque_test::Row;
using cheque_test::rows_of;
using cheque_test::series_number;
using cheque_test::set_field;
using cheques::BatchFamily;
using cheques::BatchReport;
using cheques::MarkedCheque;

// What the ledger's period check says of a posting today in a company whose accounting period
// is `month`/`year`.
std::string closed_period(int year, int month) {
  return data::posting_date_message(data::PostingDateCheck::Closed, XDATE(), {year, month})->text;
}

class BatchIssueTest : public cheque_test::BatchFixture {
 protected:
  BatchReport issue(BatchFamily family, const std::vector<MarkedCheque>& rows) {
    printed_.clear();
    return cheques::issue_marked(posting(), family, rows, [this](const std::string& n) { printed_.push_back(xb::alltrim(n)); });
  }
  std::vector<std::string> printed_;
};

// Two pending cheques, the second settling a prepared payables payment: each becomes a cheque
// dated today with its lines, analysis split, journal, bank-book movement and balance, keeps
// what the pending rows carried, and the payment is applied; the first touches no payables row.
TEST_F(BatchIssueTest, PendingChequesAreIssuedWithTheirPayment) {
  const std::uint32_t second = add_prepared_pending();
  const auto payables_before = payables();
  // The month's total of the expense account in MES_LIB4.
  const auto month_debit = [] {
    for (const Row& r : rows_of("MES_LIB4", {"CUENTA_CON", "ANO", "MES", "DEBITO"})) {
      if (r[0] == "50101" && r[1] == std::to_string(xb::year(XDATE())) && r[2] == std::to_string(xb::month(XDATE())))
        return std::stod(r[3]);
    }
    return 0.0;
  };
  const double month_before = month_debit();
  const BatchReport first_run = issue(BatchFamily::Pending, {{1, "P00001"}});
  EXPECT_EQ(first_run.issued, (std::vector<std::string>{"000004"})) << last_message();
  EXPECT_EQ(payables(), payables_before) << "a cheque without a prepared payment";
  const BatchReport second_run = issue(BatchFamily::Pending, {{second, "P00002"}});
  EXPECT_EQ(second_run.issued, (std::vector<std::string>{"000005"})) << last_message();
  EXPECT_EQ(printed_, (std::vector<std::string>{"000005"}));
  EXPECT_EQ(cheques::batch_summary(second_run), "");

  const std::string today = xb::dtos(XDATE());
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_CHEQ", {"CHEQUE", "FECHA", "MONTO", "PROVEEDOR", "NOM_PROVEE",
                                                        "HECHO_POR", "USUARIO", "NULO", "CXP", "F_CAMBIO", "PLANILLA"}),
                                   2),
            (std::vector<Row>{
                {"000004", today, "45000", "P002", "Servicios Eléctricos del Valle", "02", "SUP", "", "0", "", ""},
                {"000005", today, "50000", "P002", "Servicios Eléctricos del Valle", "02", "SUP", "", "1", "20261209",
                 "PL-7"}}));
  for (const Row& r : cheque_test::last_rows(rows_of("ENC_CHEQ", {"INFO_USER"}), 2)) EXPECT_NE(r[0], "");
  EXPECT_EQ(cheque_test::last_rows(rows_of("DET_CHEQ", {"CHEQUE", "CUENTA_CON", "DEBITO", "PARTIDA", "FLUJO",
                                                        "C_COSTO", "COMENTARIO", "DESCRIP", "CUENTA_FAC", "C_PAGO"}),
                                   2),
            (std::vector<Row>{
                {"000004", "50101", "45000", "0101", "OPE3", "", "Factura 1311", "Factura 1311", "", ""},
                {"000005", "50101", "50000", "0101", "OPE3", "CC-MANT", "Mantenimiento", "Mantenimiento planta",
                 "20101", "CP1"}}));
  EXPECT_EQ(rows_of("DET_CHE2", {"MOVIMIENTO", "INDEX_N", "C_ANALIZA", "CODIGO", "DEBITO", "BANCO", "CUENTA"}),
            (std::vector<Row>{{"000005", "1", "DEP", "MANT", "50000", "BNCR", "CC-200-001"}}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("DET_CHE3", {"CHEQUE", "FLUJO", "PARTIDA", "C_COSTO", "DEBITO"}), 2),
            (std::vector<Row>{{"000004", "OPE3", "0101", "", "45000"}, {"000005", "OPE3", "0101", "CC-MANT", "50000"}}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("DET_CHE4", {"CHEQUE", "FECHA", "CUENTA_CON", "C_COSTO"}), 1),
            (std::vector<Row>{{"000005", today, "50101", "CC-MANT"}}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_LIB", {"CHEQUE", "FECHA", "MONTO", "USUARIO", "CONCEPTO"}), 2),
            (std::vector<Row>{{"000004", today, "45000", "SUP", "CH"}, {"000005", today, "50000", "SUP", "CH"}}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("DET_LIB3", {"FLUJO", "DEBITO"}), 1), (std::vector<Row>{{"OPE3", "50000"}}));
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), 1942000 - 45000 - 50000);
  EXPECT_DOUBLE_EQ(month_debit(), month_before + 45000 + 50000);
  // The line's axis goes wherever the line goes.
  for (const char* table : {"DET_CHEQ", "DET_CHE3", "DET_CHE4", "DET_LIB", "DET_LIB3", "DET_LIB4"}) {
    EXPECT_EQ(cheque_test::last_rows(rows_of(table, {"EJE"}), 2), (std::vector<Row>{{""}, {"E1"}})) << table;
  }
  // The journal: one entry of type 04 of today, balanced, with the line's budget item, axis and
  // cost centre.
  bool found_line = false;
  for (const Row& r : rows_of("DET_AS", {"CUENTA", "DEBITO", "PARTIDA", "C_COSTO", "EJE"})) {
    if (r[0] == "50101" && r[1] == "50000") {
      found_line = true;
      EXPECT_EQ(r[2], "0101");
      EXPECT_EQ(r[3], "CC-MANT");
      EXPECT_EQ(r[4], "E1");
    }
  }
  EXPECT_TRUE(found_line);

  // The pending rows are gone, with the split.
  EXPECT_TRUE(rows_of("PENC_CHE", {"CHEQUE"}).empty());
  EXPECT_TRUE(rows_of("PDET_CHE", {"CHEQUE"}).empty());
  EXPECT_TRUE(rows_of("PDET_CH2", {"MOVIMIENTO"}).empty());
  // The applied payment, its lines and means; the prepared ones gone.
  EXPECT_EQ(rows_of("ENC_PMVE", {"MOVIMIENTO", "MONEDA", "MONTO", "PROVEEDOR", "NOM_PROV", "FECHA", "CHEQUE"}),
            (std::vector<Row>{{"000001", "01", "50000", "P002", "Servicios Eléctricos del Valle", today, "000005"}}));
  EXPECT_EQ(rows_of("DET_PMVE", {"MOVIMIENTO", "DOCUMENTO", "MONTO", "FECHA", "CONCEPTO", "SALDO"}),
            (std::vector<Row>{{"000001", "000005", "30000", today, "AB", "0"},
                              {"000001", "000005", "20000", today, "AB", "30000"}}));
  EXPECT_EQ(rows_of("DET_PMV2", {"CODIGO", "DESCRIP", "MONTO", "MOVIMIENTO", "BANCO", "CUENTA"}),
            (std::vector<Row>{{"CK", "Cheque", "50000", "000001", "BNCR", "CC-200-001"}}));
  EXPECT_EQ(rows_of("ENC_CXP", {"DOCUMENTO", "SALDO"}), (std::vector<Row>{{"FAC-10", "0"}, {"FAC-11", "30000"}}));
  for (const char* t : {"ENC_PPMV", "DET_PPMV", "DET_PPM2"}) EXPECT_TRUE(rows_of(t, {"NEGOCIO"}).empty()) << t;
}

// The analysis splits of a stored cheque's line go with it: to the cheque (DET_CHE2), to its
// bank-book movement (DET_LIB2, under the movement's number) and to its journal entry (DET_AS2,
// under the index of their journal line, in the accounting currency with double accounting).
TEST_F(BatchIssueTest, AnalysisSplitsReachTheBankBookAndTheJournal) {
  struct Case {
    const char* name;
    BatchFamily family;
    bool doble;  // double accounting, the cheque at rate 2
    std::vector<Row> splits;          // C_ANALIZA, CODIGO, DEBITO, CREDITO as stored
    std::vector<std::string> posted;  // DEBITO of each journal split
  };
  const Case cases[] = {
      {"a pending cheque", BatchFamily::Pending, false,
       {{"DEP", "MANT", "30000", "0"}, {"DEP", "ADMI", "20000", "0"}}, {"30000", "20000"}},
      {"a pending cheque with double accounting", BatchFamily::Pending, true,
       {{"DEP", "MANT", "30000", "0"}, {"DEP", "ADMI", "20000", "0"}}, {"60000", "40000"}},
      {"a recurring template", BatchFamily::Recurring, false,
       {{"DEP", "MANT", "60000", "0"}, {"DEP", "ADMI", "35000", "0"}}, {"60000", "35000"}},
      // A template posts its amounts as stored: double accounting does not apply to it.
      {"a recurring template on an account with double accounting", BatchFamily::Recurring, true,
       {{"DEP", "MANT", "60000", "0"}, {"DEP", "ADMI", "35000", "0"}}, {"60000", "35000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const bool pending = c.family == BatchFamily::Pending;
    const std::uint32_t recno = pending ? add_prepared_pending() : 1;
    const char* stored = pending ? "P00002" : "R00001";
    const char* split_table = pending ? "PDET_CH2" : "XDET_CH2";
    if (pending) {
      set_field("PDET_CH2", "MOVIMIENTO", "P00002", "DEBITO", xb::Value(30000.0));
    } else {
      testsupport::add_row("XDET_CH2", {{"NEGOCIO", cheque_test::v("DEMO")}, {"BANCO", cheque_test::v("BNCR")},
                                        {"CUENTA", cheque_test::v("CC-200-001")}, {"MOVIMIENTO", cheque_test::v(stored)},
                                        {"INDEX_N", xb::Value(1.0)}, {"C_ANALIZA", cheque_test::v("DEP")},
                                        {"CODIGO", cheque_test::v("MANT")}, {"DEBITO", xb::Value(60000.0)}});
    }
    testsupport::add_row(split_table, {{"NEGOCIO", cheque_test::v("DEMO")}, {"BANCO", cheque_test::v("BNCR")},
                                       {"CUENTA", cheque_test::v("CC-200-001")}, {"MOVIMIENTO", cheque_test::v(stored)},
                                       {"INDEX_N", xb::Value(1.0)}, {"C_ANALIZA", cheque_test::v("DEP")},
                                       {"CODIGO", cheque_test::v("ADMI")},
                                       {"DEBITO", xb::Value(std::stod(c.splits[1][2]))}});
    if (c.doble) {
      set_field("CUEN_LIB", "CUENTA", "CC-200-001", "DOBLE_CONT", xb::Value(1));
      set_field(pending ? "PENC_CHE" : "XENC_CHE", "CHEQUE", stored, "CAMBIO", xb::Value(2.0));
    }
    const auto templates_before = rows_of("XDET_CH2", {"MOVIMIENTO", "CODIGO", "DEBITO"});

    const BatchReport report = issue(c.family, {{recno, stored}});
    ASSERT_EQ(report.issued, (std::vector<std::string>{"000004"})) << last_message();

    std::vector<Row> on_cheque, in_bank_book;
    std::string movement;
    for (const Row& r : rows_of("ENC_LIB", {"CHEQUE", "MOVIMIENTO"}))
      if (r[0] == "000004") movement = r[1];
    ASSERT_FALSE(movement.empty());
    for (const Row& s : c.splits) {
      on_cheque.push_back({"BNCR", "CC-200-001", "000004", "1", s[0], s[1], s[2], s[3]});
      in_bank_book.push_back({"BNCR", "CC-200-001", movement, "1", s[0], s[1], s[2], s[3]});
    }
    const std::vector<std::string> split_fields = {"BANCO", "CUENTA", "MOVIMIENTO", "INDEX_N",
                                                   "C_ANALIZA", "CODIGO", "DEBITO", "CREDITO"};
    EXPECT_EQ(rows_of("DET_CHE2", split_fields), on_cheque);
    EXPECT_EQ(rows_of("DET_LIB2", split_fields), in_bank_book);

    // The journal line of 50101 the cheque wrote, and the splits under its index.
    std::string entry, index;
    for (const Row& r : rows_of("DET_AS", {"DOCUMENTO", "CUENTA", "MOVIMIENTO", "INDEX_N"})) {
      if (r[0] != "000004" || r[1] != "50101") continue;
      entry = r[2];
      index = r[3];
    }
    ASSERT_FALSE(entry.empty());
    std::vector<Row> journal;
    for (std::size_t i = 0; i < c.splits.size(); ++i)
      journal.push_back({entry, index, c.splits[i][0], c.splits[i][1], c.posted[i], "0"});
    EXPECT_EQ(rows_of("DET_AS2", {"MOVIMIENTO", "INDEX_N", "C_ANALIZA", "CODIGO", "DEBITO", "CREDITO"}), journal);

    // The pending cheque's splits went with it; the template's stay for the next issue.
    EXPECT_TRUE(rows_of("PDET_CH2", {"MOVIMIENTO"}).empty());
    EXPECT_EQ(rows_of("XDET_CH2", {"MOVIMIENTO", "CODIGO", "DEBITO"}), templates_before);
  }
}

// Each check of the entry form skips the cheque it refuses, with its message, and names it at
// the end; the cheque stays pending and nothing of it is written. The other cheque issues.
TEST_F(BatchIssueTest, EachCheckSkipsTheChequeItRefuses) {
  struct Case {
    const char* name;
    std::function<void(BatchIssueTest&)> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"outside the active month",
       [](BatchIssueTest&) {
         set_field("F_CHEQUE", "NEGOCIO", "DEMO", "OBLIGA_MES", xb::Value(1));
         set_field("F_CHEQUE", "NEGOCIO", "DEMO", "MES", xb::Value(double(xb::month(XDATE()) % 12 + 1)));
       },
       "El cheque a procesar se encuentra fuera del mes activo del módulo"},
      {"the lines do not add up to the amount",
       [](BatchIssueTest&) { set_field("PDET_CHE", "CHEQUE", "P00001", "DEBITO", xb::Value(44000.0)); },
       cheques::kSumsDiffer},
      {"over the overdraft",
       [](BatchIssueTest&) { set_field("CUEN_LIB", "CUENTA", "CC-200-001", "SALDO", xb::Value(-460000.0)); },
       "El monto a girar es mayor al monto permitido por el banco"},
      {"the ledger's period is closed",
       [](BatchIssueTest&) {
         testsupport::add_row("SALDOS", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(double(xb::year(XDATE()) + 1))},
                                         {"MES", xb::Value(1.0)}, {"CUENTA", xb::Value("10102")}});
       },
       closed_period(xb::year(XDATE()) + 1, 1)},
      {"the ledger's posting run is on",
       [](BatchIssueTest&) {
         testsupport::add_row("SALDOS", {{"NEGOCIO", xb::Value("DEMO")}, {"ANO", xb::Value(double(xb::year(XDATE())))},
                                         {"MES", xb::Value(double(xb::month(XDATE())))}, {"CUENTA", xb::Value("10102")}});
         set_field("NEGOCIOS", "CODIGO", "DEMO", "MAYORIZA", xb::Value(1));
       },
       closed_period(xb::year(XDATE()), xb::month(XDATE()))},
      {"the next number is issued already",
       [](BatchIssueTest&) {
         testsupport::add_row("ENC_CHEQ", {{"NEGOCIO", xb::Value("DEMO")}, {"BANCO", xb::Value("BNCR")},
                                           {"CUENTA", xb::Value("CC-200-001")}, {"CHEQUE", xb::Value("000004")}});
       },
       cheques::kChequeExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.prepare(*this);
    const auto before = everything();
    const BatchReport report = issue(BatchFamily::Pending, {{1, "P00001"}});
    EXPECT_TRUE(report.issued.empty());
    EXPECT_EQ(report.refused, (std::vector<std::string>{"P00001"}));
    EXPECT_EQ(report.failed, "");
    if (!c.message.empty()) {
      EXPECT_EQ(last_message(), c.message);
    }
    EXPECT_EQ(cheques::batch_summary(report), "Cheques no emitidos: P00001");
    EXPECT_EQ(everything(), before);
  }
}

// An overrun of the budget waits for the approval: refused without one, issued and logged with
// one.
TEST_F(BatchIssueTest, ABudgetOverrunNeedsTheApproval) {
  for (const bool approved : {false, true}) {
    SCOPED_TRACE(approved ? "approved" : "not approved");
    TearDown();
    form_.approve_overrun = [approved](const masters::CHK_PRES&) {
      return approved ? std::optional<std::string>("AUT1") : std::nullopt;
    };
    SetUp();
    overrun_budget();
    const auto before = everything();
    const BatchReport report = issue(BatchFamily::Pending, {{1, "P00001"}});
    if (!approved) {
      EXPECT_EQ(report.refused, (std::vector<std::string>{"P00001"}));
      EXPECT_EQ(everything(), before);
      continue;
    }
    EXPECT_EQ(report.issued, (std::vector<std::string>{"000004"})) << last_message();
    const auto log = rows_of("DET_AS4", {"CUENTA", "AUTORIZA", "MODULO"});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), (Row{"50101", "AUT1", "04"}));
  }
}

// A failure in the second of three cheques rolls it back and stops: the first is issued whole,
// the second and third stay pending as they were.
TEST_F(BatchIssueTest, AFailureStopsTheBatch) {
  const std::uint32_t second = add_pending("P00002", 1000);
  const std::uint32_t third = add_pending("P00003", 2000);
  int headers = 0;
  posting().set_step_hook([&](cheques::IssueStep s) {
    if (s == cheques::IssueStep::StoredDeleted && ++headers == 2) throw xb::Break();
  });
  const auto pending_before = rows_of("PENC_CHE", {"CHEQUE", "MONTO", "FECHA"});
  const auto lines_before = rows_of("PDET_CHE", {"CHEQUE", "DEBITO"});
  const BatchReport report =
      issue(BatchFamily::Pending, {{1, "P00001"}, {second, "P00002"}, {third, "P00003"}});
  EXPECT_EQ(report.issued, (std::vector<std::string>{"000004"}));
  EXPECT_EQ(report.failed, "P00002");
  EXPECT_EQ(last_message(), cheques::kIssueFailed);
  EXPECT_EQ(cheques::batch_summary(report),
            "La emisión se detuvo en el cheque P00002.\rCheques emitidos: 000004");
  EXPECT_EQ(rows_of("PENC_CHE", {"CHEQUE", "MONTO", "FECHA"}),
            (std::vector<Row>{pending_before[1], pending_before[2]}));
  EXPECT_EQ(rows_of("PDET_CHE", {"CHEQUE", "DEBITO"}), (std::vector<Row>{lines_before[1], lines_before[2]}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_CHEQ", {"CHEQUE", "MONTO"}), 1), (std::vector<Row>{{"000004", "45000"}}));
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_LIB", {"CHEQUE"}), 1), (std::vector<Row>{{"000004"}}));
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), 1942000 - 45000);
  EXPECT_EQ(series_number("CHQ-BN"), "4") << "the failed cheque's number went back";
}

// A pending cheque deleted meanwhile by another workstation is skipped without a message.
TEST_F(BatchIssueTest, APendingChequeGoneIsSkipped) {
  EXPECT_TRUE(posting().DELETE_PENDING(1));
  const std::size_t shown = messages_->messages().size();
  const BatchReport report = issue(BatchFamily::Pending, {{1, "P00001"}});
  EXPECT_TRUE(report.issued.empty());
  EXPECT_EQ(report.gone, (std::vector<std::string>{"P00001"}));
  EXPECT_EQ(messages_->messages().size(), shown);
  EXPECT_EQ(cheques::batch_summary(report), "Cheques ya emitidos o borrados en otra estación: P00001");
}

// Deleting a pending cheque takes its lines and analysis splits with it, and nothing else.
TEST_F(BatchIssueTest, DeletingAPendingChequeDeletesItsSplits) {
  const std::uint32_t second = add_prepared_pending();
  EXPECT_TRUE(posting().DELETE_PENDING(second));
  EXPECT_FALSE(posting().DELETE_PENDING(second)) << "gone already";
  EXPECT_EQ(rows_of("PENC_CHE", {"CHEQUE"}), (std::vector<Row>{{"P00001"}}));
  EXPECT_EQ(rows_of("PDET_CHE", {"CHEQUE"}), (std::vector<Row>{{"P00001"}}));
  EXPECT_TRUE(rows_of("PDET_CH2", {"MOVIMIENTO"}).empty());
}

// A recurring template issued twice gives two cheques alike but for their numbers; the template
// stays as it was.
TEST_F(BatchIssueTest, TemplatesIssuedTwiceGiveIdenticalCheques) {
  const auto template_before = std::vector<std::vector<Row>>{
      rows_of("XENC_CHE", {"CHEQUE", "MONTO", "FECHA", "CONJUNTO"}), rows_of("XDET_CHE", {"CHEQUE", "DEBITO"})};
  EXPECT_EQ(issue(BatchFamily::Recurring, {{1, "R00001"}}).issued, (std::vector<std::string>{"000004"}));
  EXPECT_EQ(issue(BatchFamily::Recurring, {{1, "R00001"}}).issued, (std::vector<std::string>{"000005"}));
  EXPECT_EQ(template_before, (std::vector<std::vector<Row>>{rows_of("XENC_CHE", {"CHEQUE", "MONTO", "FECHA", "CONJUNTO"}),
                                                            rows_of("XDET_CHE", {"CHEQUE", "DEBITO"})}));
  const std::vector<std::string> fields = {"FECHA", "MONTO", "PROVEEDOR", "NOM_PROVEE", "HECHO_POR", "DESCRIP", "CAMBIO"};
  const auto headers = cheque_test::last_rows(rows_of("ENC_CHEQ", fields), 2);
  EXPECT_EQ(headers[0], headers[1]);
  EXPECT_EQ(headers[0][1], "95000");
  const auto lines = cheque_test::last_rows(rows_of("DET_CHEQ", {"CHEQUE", "CUENTA_CON", "DEBITO", "COMENTARIO"}), 2);
  EXPECT_EQ(lines, (std::vector<Row>{{"000004", "50101", "95000", "Contrato de mantenimiento"},
                                     {"000005", "50101", "95000", "Contrato de mantenimiento"}}));
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), 1942000 - 2 * 95000);
}

// Two workstations issue the same marked pending cheque at once: while the other one is in the
// middle of its issue, this one finds the cheque, waits for its lock and then finds it gone. One
// cheque, one movement, one change of the balance.
TEST_F(BatchIssueTest, TwoWorkstationsIssueOnePendingCheque) {
  const std::string go = PATH + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("pending_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, "1"});
  ASSERT_TRUE(other.started());
  posting();  // the tables open before the start
  std::ofstream(go) << "go";
  ASSERT_TRUE(testsupport::wait_for_file(go + ".inside")) << other.output();
  const BatchReport here = issue(BatchFamily::Pending, {{1, "P00001"}});
  EXPECT_EQ(other.wait(std::chrono::minutes(2)), 1) << other.output();
  EXPECT_TRUE(here.issued.empty()) << last_message();
  EXPECT_EQ(here.gone, (std::vector<std::string>{"P00001"})) << last_message();
  EXPECT_EQ(cheque_test::last_rows(rows_of("ENC_CHEQ", {"MONTO", "USUARIO"}), 1), (std::vector<Row>{{"45000", "OTRA"}}));
  EXPECT_EQ(rows_of("ENC_CHEQ", {"CHEQUE"}).size(), 5u) << "the demo company's four and this one";
  EXPECT_EQ(rows_of("ENC_LIB", {"CHEQUE"}).size(), before_movements_ + 1);
  EXPECT_DOUBLE_EQ(account_saldo("BNCR", "CC-200-001"), 1942000 - 45000);
  EXPECT_TRUE(rows_of("PENC_CHE", {"CHEQUE"}).empty());
}

}  // namespace
