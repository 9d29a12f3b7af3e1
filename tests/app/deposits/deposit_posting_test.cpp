// The saving of a reservation deposit on the demo company's tables: the checks in their order
// with their messages, the split tolerance, the bank-book and the journal postings with the
// applications, a back-dated deposit's running balances, the all-or-nothing of a failed save,
// a check-only window, and two workstations saving deposits at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/data/transactions.h"
#include "platform/xbase/error.h"
#include "platform/xbase/text.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using deposit_test::everything;
using deposits::DepositDocument;
using deposits::DepositPosting;
using testsupport::Row;
using testsupport::set_rows_field;
using testsupport::table_rows;

class DepositPostingTest : public deposit_test::DepositSessionTest {
 protected:
  void close_objects() override { posting_.reset(); }

  DepositPosting& posting(int xTipo = 0) {
    if (!posting_) {
      deposits::DepositForm form;
      form.ini_file = ini_;
      form.ask = [this](const data::Message& m) {
        questions_.push_back(m.text);
        return answer_;
      };
      form.edit_lines = [this] { ++line_editor_opened_; };
      form.print_receipt = [this](std::uint32_t record) {
        printed_.push_back(record);
        transaction_open_at_print_ = XADSTRANS == 1;
      };
      posting_ = std::make_unique<DepositPosting>(form, xTipo);
    }
    return *posting_;
  }
  static double account_saldo() {
    for (const Row& r : table_rows("CUEN_LIB", {"CUENTA", "SALDO"})) {
      if (r[0] == "CC-200-001") return std::stod(r[1]);
    }
    return -1;
  }
  // Each movement of the colones account in running order: number and stored balance.
  static std::vector<std::pair<std::string, double>> running_balances() {
    const data::KeepArea keep;
    data::ScopedTable t(USE(nullptr, "ENC_LIB", "ENC_LIB2"));
    std::vector<std::pair<std::string, double>> out;
    dbf::Table& e = t->table();
    for (e.go_top(); !e.eof(); e.skip(1)) {
      if (xb::alltrim(e.get("BANCO").text_or("")) != "BNCR") continue;
      out.emplace_back(xb::alltrim(e.get("MOVIMIENTO").text_or("")), e.get("SALDO").number_or(0));
    }
    return out;
  }

  std::unique_ptr<DepositPosting> posting_;
  std::vector<std::string> questions_;
  bool answer_ = true;
  int line_editor_opened_ = 0;
  std::vector<std::uint32_t> printed_;
  bool transaction_open_at_print_ = false;
};

// Every check stops with its own message, in the form's order, and writes nothing.
TEST_F(DepositPostingTest, ChecksRefuseInOrderWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(DepositDocument&)> change;
    std::string message;
    bool opens_line_editor = false;
  };
  const Case cases[] = {
      {"no open box", [](DepositDocument&) { XH_CAJAS.open = 0; }, "No hay Caja Abierta..."},
      {"station without the right",
       [this](DepositDocument&) { deposit_test::station_ini(*folder_, false); },
       "Esta estación no está autorizada para registrar Pre-Pagos"},
      {"no cashier", [](DepositDocument& d) { d.hecho_por = ""; },
       "Falta seleccionar el Encargado de hacer el depósito"},
      {"no concept", [](DepositDocument& d) { d.concepto = "ZZ"; }, "Falta seleccionar el Concepto"},
      {"unknown currency", [](DepositDocument& d) { d.moneda = "07"; }, "Moneda inválida"},
      {"reservation rate zero", [](DepositDocument& d) { d.cambio_res = 0; },
       "El tipo de cambio registrado para la reservación no debe ser igual a cero"},
      {"accounting rate zero", [](DepositDocument& d) { d.cambio_con = 0; },
       "El tipo de cambio registrado para la contabilidad no debe ser igual a cero"},
      {"accounting rate below the currency's minimum",
       [](DepositDocument& d) {
         d.moneda = "02";
         d.cambio_res = 1;
         d.cambio_con = 300;
       },
       "El Tipo de Cambio registrado para Contabilidad debe ser mayor a:     400.00"},
      {"reservation rate below the reservation currency's minimum",
       [](DepositDocument& d) { d.cambio_res = 350; },
       "El Tipo de Cambio registrado para Reservaciones debe ser mayor a:     400.00"},
      {"no amount", [](DepositDocument& d) { d.monto = 0; }, "Debe definir un Monto mayor a Cero"},
      {"no date", [](DepositDocument& d) { d.fecha = xb::Date(); }, "Fecha inválida"},
      {"closed accounting period",
       [](DepositDocument& d) { d.fecha = xb::make_date(2025, 12, 18); },
       "El movimiento no se puede procesar pues se encuentra\r\nfuera del periódo contable"},
      {"outside the active month",
       [](DepositDocument& d) { d.fecha = xb::make_date(2026, 11, 18); },
       "El movimiento a procesar se encuentra fuera del mes activo del módulo"},
      {"outside the active year",
       [](DepositDocument&) { set_rows_field("F_CHEQUE", "NEGOCIO", "DEMO", "ANHO", xb::Value(2027)); },
       "El movimiento a procesar se encuentra fuera del año activo del módulo"},
      {"split above the deposit",
       [](DepositDocument& d) {
         d.split.push_back({"R-1002", "SGL", "0001", "Vargas Luis", 10, 2});
       },
       "El saldo no puede quedar en negativo\r\n    158,100.00"},
      {"split above the reservation",
       [](DepositDocument& d) {
         set_rows_field("CON_HLIB", "CONCEPTO", "DB", "NO_MAYORES", xb::Value(1));
         d.monto = 183600;
         d.lines[0].credito = 183600;
         d.split[0].monto = 900;
       },
       "Depósito de Reservación R-1001 supera el Monto de la Reservación: 300.00.  Aplicado: "
       "360.00\r"},
      {"split short of a deposit that must be applied whole",
       [](DepositDocument& d) {
         set_rows_field("CON_HLIB", "CONCEPTO", "DB", "APLICA_RES", xb::Value(1));
         d.split.push_back({"R-1002", "SGL", "0001", "Vargas Luis", 10, 2});
         d.split[0].monto = 100;
       },
       "Los montos aplicados a las reservas no concuerdan con el monto del Depósito\r\n"
       "     56,100.00"},
      {"journal lines short of the amount (debit side)",
       [](DepositDocument& d) {
         d = deposit_test::cash_deposit();
         d.lines[0].credito = 99;
       },
       "La Contrapartida Contable no suma el monto (D)", true},
      {"journal lines short of the amount (credit side)",
       [](DepositDocument& d) {
         set_rows_field("CON_HLIB", "CONCEPTO", "DC", "TIPO", xb::Value(0));
         d = deposit_test::cash_deposit();
       },
       "La Contrapartida Contable no suma el monto (C)", true},
      {"journal lines that do not close",
       [](DepositDocument& d) {
         set_rows_field("CON_HLIB", "CONCEPTO", "DC", "TIPO_MOV", xb::Value(2));
         d = deposit_test::cash_deposit();
       },
       "La Contrapartida Contable no cierra!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    line_editor_opened_ = 0;
    DepositDocument doc = deposit_test::bank_deposit();
    c.change(doc);
    const auto before = everything();
    EXPECT_FALSE(posting().PROCESAR(doc).has_value());
    ASSERT_EQ(messages_->messages().size(), 1u) << last_message();
    EXPECT_EQ(last_message(), c.message);
    EXPECT_EQ(line_editor_opened_, c.opens_line_editor ? 1 : 0);
    EXPECT_EQ(everything(), before);
  }
}

// A split may use more than the deposit by the hotel's tolerance, never by more.
TEST_F(DepositPostingTest, SplitAboveTheDepositWithinTheToleranceIsAccepted) {
  struct Case {
    double split;
    bool saved;
  } cases[] = {{101.00, true}, {101.01, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    TearDown();
    SetUp();
    DepositDocument doc = deposit_test::cash_deposit();
    doc.split.push_back({"R-1001", "DBL", "0001", "Mora Ana", c.split - 100, 1});
    doc.split[0].monto = 100;
    EXPECT_EQ(posting().PROCESAR(doc).has_value(), c.saved) << last_message();
    if (c.saved) {
      const std::vector<Row> deposit = table_rows("ENC_HLIB", {"SALDO", "VER"});
      ASSERT_EQ(deposit.size(), 1u);
      EXPECT_EQ(deposit[0], (Row{"0", "0"})) << "a balance within the tolerance becomes 0";
    } else {
      EXPECT_EQ(last_message().rfind("El saldo no puede quedar en negativo", 0), 0u);
    }
  }
}

// The bank-book concept posts a movement of its bank concept on its account, with the deposit
// number as MOV_HOTEL and the typed document as DOCUMENTO; the deposit is applied whole.
TEST_F(DepositPostingTest, BankDepositPostsTheMovementAndAppliesTheDeposit) {
  DepositDocument doc = deposit_test::bank_deposit();
  const std::optional<std::string> number = posting().PROCESAR(doc);
  ASSERT_TRUE(number.has_value()) << last_message();
  EXPECT_EQ(xb::alltrim(*number), "00000001");

  const std::vector<Row> deposit = table_rows(
      "ENC_HLIB", {"MOVIMIENTO", "CONCEPTO", "FECHA", "MONEDA", "MONTO", "CAMBIO_RES", "NUM_DEP",
                   "NOMBRE", "SALDO", "SALDO_IN", "COD_RES", "INCLUIDO", "VER", "CAJA",
                   "HECHO_POR", "USUARIO", "ANULADO"});
  ASSERT_EQ(deposit.size(), 1u);
  EXPECT_EQ(deposit[0], (Row{"00000001", "DB", "20261218", "01", "153000", "510", "TR-7788",
                             "Mora Ana", "0", "153000", "R-1001", "1", "0", "01", "01", "SUP", ""}));
  EXPECT_EQ(table_rows("DET_HLIB", {"MOVIMIENTO", "CUENTA_CON", "DEBITO", "CREDITO", "CRED_PORC"}),
            (std::vector<Row>{{"00000001", "20102", "0", "153000", "100"}}));
  EXPECT_EQ(table_rows("DET_RES8", {"COD_RES", "COD_HAB", "ITEM_HAB", "MONTO_PAGO", "MOVIMIENTO",
                                    "DOC_PAGO", "FECHA_CREA", "TIP_PAGO", "USUARIO"}),
            (std::vector<Row>{{"R-1001", "DBL", "0001", "300", "00000001", "TR-7788", "20261218",
                               "10", "SUP"}}));

  const std::vector<Row> movements =
      table_rows("ENC_LIB", {"BANCO", "MOVIMIENTO", "CONCEPTO", "FECHA", "MONTO", "SALDO",
                             "DOCUMENTO", "MOV_HOTEL", "HECHO_POR"});
  EXPECT_EQ(movements.back(), (Row{"BNCR", "LB000006", "DP", "20261218", "153000", "2095000",
                                   "TR-7788", "00000001", "01"}));
  EXPECT_DOUBLE_EQ(account_saldo(), 2095000);
  EXPECT_EQ(table_rows("DET_LIB", {"MOVIMIENTO", "CUENTA_CON", "CREDITO", "DESCRIP"}).back(),
            (Row{"LB000006", "20102", "153000", "Depósitos de reservaciones"}));
  // The account keeps detail: the journal entry of the movement, bank debited, lines credited.
  std::vector<Row> entry;
  for (const Row& r : table_rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "DESCRIP"})) {
    if (r[3].find("TR-7788") != std::string::npos) entry.push_back(r);
  }
  EXPECT_EQ(entry, (std::vector<Row>{{"10102", "153000", "0", "DEPOSITO: TR-7788 Prepago reserva R-1001"},
                                     {"20102", "0", "153000", "DEPOSITO: TR-7788 Prepago reserva R-1001"}}));
  // The concept prints its receipt, after the commit.
  EXPECT_EQ(printed_.size(), 1u);
  EXPECT_FALSE(transaction_open_at_print_);
  // The window is ready for the next deposit.
  EXPECT_TRUE(doc.num_dep.empty());
  EXPECT_TRUE(doc.split.empty());
  EXPECT_EQ(doc.monto, 0);
}

// A deposit dated before the account's last movements leaves each of them with its right
// running balance.
TEST_F(DepositPostingTest, BackDatedDepositRecomputesLaterRunningBalances) {
  DepositDocument doc = deposit_test::bank_deposit();
  doc.fecha = dec(4);
  ASSERT_TRUE(posting().PROCESAR(doc).has_value()) << last_message();
  EXPECT_EQ(running_balances(),
            (std::vector<std::pair<std::string, double>>{{"LB000001", 2500000},
                                                         {"LB000002", 2150000},
                                                         {"LB000006", 2303000},
                                                         {"LB000003", 2177500},
                                                         {"LB000004", 2175000},
                                                         {"LB000005", 2095000}}));
  EXPECT_DOUBLE_EQ(account_saldo(), 2095000);
}

// A journal concept writes the entry alone, at the accounting rate, and remembers the rates.
TEST_F(DepositPostingTest, JournalDepositWritesTheEntryAndNoMovement) {
  const auto movements_before = table_rows("ENC_LIB", {"MOVIMIENTO"});
  DepositDocument doc = deposit_test::cash_deposit();
  ASSERT_TRUE(posting().PROCESAR(doc).has_value()) << last_message();
  EXPECT_EQ(table_rows("ENC_LIB", {"MOVIMIENTO"}), movements_before);
  std::vector<Row> entry;
  for (const Row& r : table_rows("DET_AS", {"CUENTA", "DEBITO", "CREDITO", "MONEDA", "DESCRIP"})) {
    if (r[4].find("EF-01") != std::string::npos) entry.push_back(r);
  }
  EXPECT_EQ(entry, (std::vector<Row>{
                       {"10101", "51000", "0", "01", "EF-01 Depósito de reservación en caja Efectivo"},
                       {"20102", "0", "51000", "01", "EF-01 Depósito de reservación en caja Efectivo"}}));
  EXPECT_EQ(table_rows("ENC_HLIB", {"SALDO", "VER", "COD_RES"}), (std::vector<Row>{{"0", "0", "R-1002"}}));
  EXPECT_EQ(posting().A_CONTA(), (std::vector<std::pair<std::string, double>>{{"02", 510}}));
  EXPECT_EQ(posting().A_RESERVA(), (std::vector<std::pair<std::string, double>>{{"02", 1}}));
  EXPECT_TRUE(printed_.empty()) << "the concept prints no receipt";
}

// A reservation that has deposits already is applied again only when the user agrees.
TEST_F(DepositPostingTest, ReservationWithDepositsAsksBeforeApplyingAgain) {
  DepositDocument first = deposit_test::cash_deposit();
  first.split[0].monto = 50;
  first.monto = 50;
  first.lines[0].credito = 50;
  ASSERT_TRUE(posting().PROCESAR(first).has_value()) << last_message();
  for (const bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    answer_ = agree;
    questions_.clear();
    DepositDocument again = deposit_test::cash_deposit();
    EXPECT_EQ(posting().PROCESAR(again).has_value(), agree);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0],
              "ADVERTENCIA:\r\rLa Reservación R-1002 ya tiene Depósitos aplicados.\r\r\r"
              "Desea continuar y aplicar el Movimiento?");
    EXPECT_EQ(table_rows("ENC_HLIB", {"MOVIMIENTO"}).size(), agree ? 2u : 1u);
  }
}

// A window that only checks, and a station without the right, save nothing.
TEST_F(DepositPostingTest, CheckOnlyWindowWritesNothing) {
  const auto before = everything();
  DepositDocument doc = deposit_test::bank_deposit();
  EXPECT_FALSE(posting(1).PROCESAR(doc).has_value());
  EXPECT_TRUE(messages_->messages().empty()) << last_message();
  EXPECT_EQ(everything(), before);
  EXPECT_EQ(doc.num_dep, "TR-7788") << "the form keeps what it shows";
}

// A save that fails anywhere inside its transaction leaves every table as it was, the series
// number included; the next save works.
TEST_F(DepositPostingTest, FailedSaveLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::optional<deposits::DepositStep> fail_at;
  } cases[] = {{"after the header", deposits::DepositStep::HeaderWritten},
               {"after the bank book", deposits::DepositStep::Posted},
               {"after the applications", deposits::DepositStep::Applied},
               {"at commit", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    printed_.clear();
    const auto before = everything();
    {
      std::optional<data::ScopedLocalCommit> failing_commit;
      if (!c.fail_at) failing_commit.emplace([](dbf::Workspace&) { throw std::runtime_error("disk full"); });
      posting().set_step_hook([&](deposits::DepositStep s) {
        if (c.fail_at == s) throw xb::Break();
      });
      DepositDocument doc = deposit_test::bank_deposit();
      EXPECT_FALSE(posting().PROCESAR(doc).has_value());
      EXPECT_EQ(last_message(), deposits::kDepositFailed);
      EXPECT_EQ(doc.num_dep, "TR-7788") << "a failed save keeps the form";
    }
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(printed_.empty());
    posting().set_step_hook({});
    DepositDocument doc = deposit_test::bank_deposit();
    const auto number = posting().PROCESAR(doc);
    ASSERT_TRUE(number.has_value()) << last_message();
    EXPECT_EQ(xb::alltrim(*number), "00000001");
  }
}

// Two workstations saving deposits at once: every deposit has its own number, each movement
// its own, and the account's balance holds them all.
TEST_F(DepositPostingTest, TwoWorkstationsSaveDepositsWithoutSharingANumber) {
  constexpr int kEach = 5;
  const std::string go = PATH + "TEMP\\go";
  testsupport::ChildProcess other(testsupport::program_beside("deposit_helper"),
                                  {PATH.substr(0, PATH.size() - 1), go, std::to_string(kEach), ini_,
                                   "save"});
  ASSERT_TRUE(other.started());
  std::ofstream(go) << "go";
  for (int n = 0; n < kEach; ++n) {
    DepositDocument doc = deposit_test::bank_deposit();
    doc.split.clear();
    if (!posting().PROCESAR(doc)) {
      doc = deposit_test::bank_deposit();
      doc.split.clear();
      if (!posting().PROCESAR(doc)) ADD_FAILURE() << "deposit " << n << ": " << last_message();
    }
  }
  ASSERT_EQ(other.wait(std::chrono::minutes(2)), 0) << other.output();
  std::vector<std::string> numbers;
  for (const Row& r : table_rows("ENC_HLIB", {"MOVIMIENTO"})) numbers.push_back(r[0]);
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> expected;
  for (int n = 1; n <= 2 * kEach; ++n) expected.push_back(xb::padl(std::to_string(n), 8, '0'));
  EXPECT_EQ(numbers, expected);
  std::vector<std::string> hotel_movements;
  for (const Row& r : table_rows("ENC_LIB", {"MOV_HOTEL"})) {
    if (!r[0].empty()) hotel_movements.push_back(r[0]);
  }
  std::sort(hotel_movements.begin(), hotel_movements.end());
  EXPECT_EQ(hotel_movements, expected);
  EXPECT_DOUBLE_EQ(account_saldo(), 1942000 + 2 * kEach * 153000.0);
}

// A workstation that dies in the middle of a save leaves nothing of it behind: its changes never
// reached the files, and the next program finds the tables as they were.
TEST_F(DepositPostingTest, SaveKilledHalfWayLeavesNothingAfterRecovery) {
  const auto before = everything();
  data::workspace().close_all();
  testsupport::ChildProcess other(testsupport::program_beside("deposit_helper"),
                                  {PATH.substr(0, PATH.size() - 1), "", "1", ini_, "die"});
  ASSERT_TRUE(other.started());
  EXPECT_EQ(other.wait(std::chrono::minutes(1)), 3) << other.output();
  data::recover_interrupted_commits(PATH + "BASES");
  EXPECT_EQ(everything(), before);
  DepositDocument doc = deposit_test::bank_deposit();
  const auto number = posting().PROCESAR(doc);
  ASSERT_TRUE(number.has_value()) << last_message();
  EXPECT_EQ(xb::alltrim(*number), "00000001");
}

}  // namespace
