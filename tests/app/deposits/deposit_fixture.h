// The demo company set up for reservation deposits: its tables, an open box at this workstation
// with the station's right to take deposits, and the documents the tests save.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/app/deposits/deposit_documents.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/table_rows.h"

namespace deposit_test {

using testsupport::Row;
using deposits::DepositDocument;

inline const std::vector<std::string>& deposit_tables() {
  static const std::vector<std::string> tables = {
      "NEGOCIOS", "F_HOTEL",  "F_HOTEL3", "F_CHEQUE", "CON_HLIB", "D_C_HLIB", "CUENTAS",
      "MONEDAS",  "HECHOPOR", "ENC_HLIB", "DET_HLIB", "DET_RES8", "DET_RES2", "ENC_RES",
      "T_PAGO",   "LIGAS",    "DET_LIGA", "CUEN_LIB", "CONCEPT5", "ENC_LIB",  "DET_LIB",
      "DET_LIB3", "DET_LIB4", "MES_LIB4", "ENC_AS",   "DET_AS",   "DET_AS2",  "SERIALES",
      "SALDOS",   "T_CAMBIO", "BAD_SRLS", "LOG_ROLL", "AGENCIAS", "ENTIDA",   "CLAS_CON",
      "E_T_RES"};
  return tables;
}

// Every field of every row of the deposit tables (the roll-back log left out).
inline std::map<std::string, std::vector<Row>> everything() {
  std::vector<std::string> tables;
  for (const std::string& t : deposit_tables()) {
    if (t != "LOG_ROLL") tables.push_back(t);
  }
  return testsupport::all_rows(tables);
}

// The session of a cashier at box 01 of the demo company, on a fresh copy of its tables.
inline void open_box_session(const testsupport::DemoCompany& folder) {
  testsupport::use_demo_company(folder);
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = "01";
  XH_CAJAS.kind = 0;
}

// The workstation settings file granting (or not) the station right of box 01.
inline std::string station_ini(const testsupport::DemoCompany& folder, bool authorised) {
  const std::string ini = folder.str() + "KORVANEL.INI";
  std::ofstream(ini) << "[AUT_HCAJA]\r\nDEMO01=" << (authorised ? "1" : "0") << "\r\n";
  return ini;
}

// The tests on a fresh demo company with the box open at this workstation and the station's
// right granted; every message recorded.
class DepositSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(deposit_tables());
    open_box_session(*folder_);
    ini_ = station_ini(*folder_, true);
    messages_ = std::make_unique<data::MessageRecorder>();
  }
  void TearDown() override {
    close_objects();
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  // The test's objects holding tables, closed before the tables are.
  virtual void close_objects() {}
  std::string last_message() const {
    return messages_->messages().empty() ? "" : messages_->messages().back().text;
  }
  // Saves the deposit (failing the test when it is refused) and answers its ENC_HLIB record;
  // the messages recorded start again after it.
  std::uint32_t save(DepositDocument doc) {
    deposits::DepositForm form;
    form.ini_file = ini_;
    {
      deposits::DepositPosting posting(form);
      EXPECT_TRUE(posting.PROCESAR(doc).has_value()) << last_message();
    }
    // The old recorder goes first: it puts back the sink it replaced, the new one then takes over.
    messages_.reset();
    messages_ = std::make_unique<data::MessageRecorder>();
    return std::uint32_t(testsupport::table_rows("ENC_HLIB", {"MOVIMIENTO"}).size());
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

// The same company under a frame on the run's printers, for what the deposits print.
class DepositPrintTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(deposit_tables());
    open_box_session(*folder_);
    XAPPHANDLE = frame;
    ini_ = station_ini(*folder_, true);
  }
  void TearDown() override {
    data::workspace().close_all();
    folder_.reset();
    printtest::FrameTest::TearDown();
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
};

}  // namespace deposit_test
