// The demo company set up for the issue of stored cheques: the cheque tables with the payables
// tables, and the rows a pending cheque of the payables program brings (lines with invoice
// account and payment code, an analysis split, a prepared payment of two invoices).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cheques/cheque_posting.h"
#include "core/data/date_time.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/app/cheques/cheque_rows.h"
#include "tests/support/demo_company.h"

namespace cheque_test {

// The tables the issue of stored cheques and their lists open besides the cheque tables.
inline std::vector<std::string> batch_tables() {
  std::vector<std::string> tables = cheque_tables();
  for (const char* t : {"DET_CHE2", "F_PAGAR", "TIPO_PMV", "ENC_PPMV", "DET_PPMV", "DET_PPM2", "ENC_PMVE",
                        "DET_PMVE", "DET_PMV2", "ENC_CXP", "CONJ_REG", "DET_LIB2", "DET_AS2"})
    tables.push_back(t);
  return tables;
}

// With those the lists' entry form and the approval of budget overruns open.
inline std::vector<std::string> list_tables() {
  std::vector<std::string> tables = batch_tables();
  for (const char* t : {"TMP_AS1", "PREDET_P", "USR_REQ", "C_REMOTA", "C_REMOT2", "SOB_LOG", "TMP_CHK"})
    tables.push_back(t);
  return tables;
}

inline const std::vector<std::string>& payables_tables() {
  static const std::vector<std::string> tables = {"ENC_PPMV", "DET_PPMV", "DET_PPM2", "ENC_PMVE",
                                                  "DET_PMVE", "DET_PMV2", "ENC_CXP"};
  return tables;
}

inline xb::Value v(const char* text) { return xb::Value(text); }

// A pending cheque of `amount` on the demo colones account with one expense line; its record.
inline std::uint32_t add_pending(const std::string& number, double amount) {
  const std::uint32_t recno = testsupport::add_row(
      "PENC_CHE", {{"NEGOCIO", v("DEMO")}, {"BANCO", v("BNCR")}, {"CUENTA", v("CC-200-001")},
                   {"CHEQUE", xb::Value(number)}, {"FECHA", xb::Value(xb::make_date(2026, 12, 10))},
                   {"MONTO", xb::Value(amount)}, {"PROVEEDOR", v("P002")},
                   {"NOM_PROVEE", v("Servicios Eléctricos del Valle")}, {"HECHO_POR", v("02")},
                   {"CAMBIO", xb::Value(1.0)}, {"CAMBIO2", xb::Value(-510.0)}, {"DESCRIP", v("Mantenimiento")}});
  testsupport::add_row("PDET_CHE", {{"NEGOCIO", v("DEMO")}, {"BANCO", v("BNCR")}, {"CUENTA", v("CC-200-001")},
                                    {"CHEQUE", xb::Value(number)}, {"CUENTA_CON", v("50101")},
                                    {"DEBITO", xb::Value(amount)}, {"FLUJO", v("OPE3")},
                                    {"INDEX_N", xb::Value(1.0)}});
  return recno;
}

// The second pending cheque, P00002 of 50 000 colones: a line with axis, cost centre, invoice account
// and payment code, an analysis split, and the payment the payables program prepared for it
// over invoices FAC-10 (30 000 owed) and FAC-11 (50 000 owed). Its record.
inline std::uint32_t add_prepared_pending() {
  const std::uint32_t recno = testsupport::add_row(
      "PENC_CHE", {{"NEGOCIO", v("DEMO")}, {"BANCO", v("BNCR")}, {"CUENTA", v("CC-200-001")},
                   {"CHEQUE", v("P00002")}, {"FECHA", xb::Value(xb::make_date(2026, 12, 10))},
                   {"MONTO", xb::Value(50000.0)}, {"PROVEEDOR", v("P002")},
                   {"NOM_PROVEE", v("Servicios Eléctricos del Valle")}, {"HECHO_POR", v("02")},
                   {"CAMBIO", xb::Value(1.0)}, {"CAMBIO2", xb::Value(-510.0)},
                   {"F_CAMBIO", xb::Value(xb::make_date(2026, 12, 9))}, {"PLANILLA", v("PL-7")},
                   {"DESCRIP", v("Abono a facturas")}});
  testsupport::add_row("PDET_CHE", {{"NEGOCIO", v("DEMO")}, {"BANCO", v("BNCR")}, {"CUENTA", v("CC-200-001")},
                                    {"CHEQUE", v("P00002")}, {"CUENTA_CON", v("50101")},
                                    {"DEBITO", xb::Value(50000.0)}, {"PARTIDA", v("0101")}, {"EJE", v("E1")},
                                    {"FLUJO", v("OPE3")}, {"C_COSTO", v("CC-MANT")}, {"COMENTARIO", v("Mantenimiento")},
                                    {"DESCRIP", v("Mantenimiento planta")}, {"CUENTA_FAC", v("20101")},
                                    {"C_PAGO", v("CP1")}, {"INDEX_N", xb::Value(1.0)}});
  testsupport::add_row("PDET_CH2", {{"NEGOCIO", v("DEMO")}, {"BANCO", v("BNCR")}, {"CUENTA", v("CC-200-001")},
                                    {"MOVIMIENTO", v("P00002")}, {"INDEX_N", xb::Value(1.0)},
                                    {"C_ANALIZA", v("DEP")}, {"CODIGO", v("MANT")},
                                    {"DEBITO", xb::Value(50000.0)}});
  testsupport::add_row("SERIALES", {{"NEGOCIO", v("DEMO")}, {"CODIGO", v("ABD")}, {"DESCRIP", v("Abonos")},
                                    {"INDENT", xb::Value(6.0)}, {"NUMERO", xb::Value(0.0)},
                                    {"NUMERO2", xb::Value(999999.0)}, {"MODULO", v("05")}});
  testsupport::add_row("F_PAGAR", {{"NEGOCIO", v("DEMO")}, {"FORMA_PCHK", v("CK")}, {"SERIAL_ABD", v("ABD")}});
  testsupport::add_row("TIPO_PMV", {{"NEGOCIO", v("DEMO")}, {"CODIGO", v("CK")}, {"DESCRIP", v("Cheque")}});
  for (const auto& [invoice, owed] : {std::pair{"FAC-10", 30000.0}, std::pair{"FAC-11", 50000.0}}) {
    testsupport::add_row("ENC_CXP", {{"NEGOCIO", v("DEMO")}, {"DOCUMENTO", v(invoice)}, {"PROVEEDOR", v("P002")},
                                     {"MONEDA", v("01")}, {"MONTO", xb::Value(owed)}, {"SALDO", xb::Value(owed)}});
  }
  testsupport::add_row("ENC_PPMV", {{"NEGOCIO", v("DEMO")}, {"CHEQUE", v("P00002")}, {"MOVIMIENTO", v("PP0001")},
                                    {"PROVEEDOR", v("P002")}});
  for (const auto& [invoice, paid] : {std::pair{"FAC-10", 30000.0}, std::pair{"FAC-11", 20000.0}}) {
    testsupport::add_row("DET_PPMV", {{"NEGOCIO", v("DEMO")}, {"MOVIMIENTO", v("PP0001")},
                                      {"DOCUMENTO", v(invoice)}, {"MONTO", xb::Value(paid)},
                                      {"CONCEPTO", v("AB")}});
  }
  testsupport::add_row("DET_PPM2", {{"NEGOCIO", v("DEMO")}, {"MOVIMIENTO", v("PP0001")},
                                    {"MONTO", xb::Value(50000.0)}, {"BANCO", v("BNCR")},
                                    {"CUENTA", v("CC-200-001")}});
  return recno;
}

// The session on a new folder of the demo company with the batch's tables, set up as the batch
// tests want it: the cheque concept's date range open, today in the active month, and the
// colones account printing nothing.
inline std::unique_ptr<testsupport::DemoCompany> batch_company() {
  auto folder = std::make_unique<testsupport::DemoCompany>(list_tables());
  testsupport::use_demo_company(*folder);
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  set_field("CONCEPT5", "CONCEPTO", "CH", "R_INICIO", xb::Value(9999));
  set_field("CONCEPT5", "CONCEPTO", "CH", "R_FINAL", xb::Value(9999));
  set_field("F_CHEQUE", "NEGOCIO", "DEMO", "MES", xb::Value(double(xb::month(XDATE()))));
  set_field("F_CHEQUE", "NEGOCIO", "DEMO", "ANHO", xb::Value(double(xb::year(XDATE()))));
  set_field("CUEN_LIB", "CUENTA", "CC-200-001", "NPRINT_CHK", xb::Value(1));
  set_field("CUEN_LIB", "CUENTA", "CC-200-001", "PRINT_COMP", xb::Value(0));
  return folder;
}

class BatchFixture : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = batch_company();
    messages_ = std::make_unique<data::MessageRecorder>();
    before_movements_ = rows_of("ENC_LIB", {"CHEQUE"}).size();
  }
  void TearDown() override {
    posting_.reset();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }

  cheques::ChequePosting& posting() {
    if (!posting_) posting_ = std::make_unique<cheques::ChequePosting>(form_);
    return *posting_;
  }
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }

  // A budget of 10 000 colones for account 50101 this month, with the budget check on.
  void overrun_budget() {
    set_field("NEGOCIOS", "CODIGO", "DEMO", "P_CHEQUES", xb::Value(1));
    testsupport::add_row("DET_PRES", {{"NEGOCIO", v("DEMO")}, {"ANO", xb::Value(double(xb::year(XDATE())))},
                                      {"MES", xb::Value(double(xb::month(XDATE())))}, {"CUENTA", v("50101")},
                                      {"MONTO", xb::Value(10000.0)}});
  }

  // Every field of every row of the tables a stored issue writes.
  std::map<std::string, std::vector<Row>> everything() {
    std::map<std::string, std::vector<Row>> out;
    for (const std::string& table : batch_tables()) {
      if (table == "LOG_ROLL") continue;  // a roll-back writes its row there
      out[table] = all_fields(table);
    }
    return out;
  }
  std::map<std::string, std::vector<Row>> payables() {
    std::map<std::string, std::vector<Row>> out;
    for (const std::string& table : payables_tables()) out[table] = all_fields(table);
    return out;
  }
  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
  cheques::ChequeForm form_;
  std::unique_ptr<cheques::ChequePosting> posting_;
  std::size_t before_movements_ = 0;
};

}  // namespace cheque_test
