/*
 * Gives each test a fresh program folder of its own and lets it write and read table rows
 * directly, apart from the code under test. SetUp builds the folder from master_tables() and then
 * sets the session globals; TearDown undoes this in the opposite direction. The record number that
 * add returns is the handle that field, number and deleted take. Each of these readers opens the
 * table anew and closes it on return, so it keeps no table or position between calls.
 */
#include "tests/app/masters/masters_fixture.h"

#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/text.h"

namespace masters_test {

std::vector<std::string> master_tables() {
  return {"NEGOCIOS", "LOG_ROLL", "MONEDAS",  "DET_MON",  "T_CAMBIO", "ENC_CHEQ", "PENC_CHE",
          "PENC_CXP", "ENC_CXP",  "ENC_INV",  "DOCUMENT", "pDOCUMEN", "ENC_PREC", "PENC_PED",
          "ENC_HLIB", "ENTIDA",   "CUEN_LIB", "DET_CHEQ", "DET_CHE2", "DET_CHE3", "DET_CHE4",
          "PDET_CHE", "PDET_CH2", "ENC_LIB",  "DET_LIB",  "DET_LIB2", "DET_LIB3", "DET_LIB4",
          "PENC_LI",  "PDET_LI",  "PDET_LI2", "ENC_CONC", "DET_CONC", "CON_HLIB", "HECHOPOR",
          "FLUJOS",   "DET_CPG",  "CONCEPT5", "F_CHEQUE", "GR_C_LIB", "GR_CONC5", "SERIALES",
          "LIGAS",    "PREDET_P", "CUENTAS",  "DET_CC",   "DET_PAR2", "EJES",
          // the suppliers, the tables their code reaches, and the account links
          "PROVEE",   "RECOD_PB", "F_PAGAR",  "CLAS_CXP", "ENC_PMVE", "CONCEPT9", "CONCEPTR",
          "CONC_COM", "DEF_ART",  "ENC_ACT",  "ENC_COM",  "ENC_CXP2", "ENC_DIFE", "ENC_PPMV",
          "F_PLAN",   "H_F_PLA",  "GASTOS_I", "PENC_PMV", "XENC_AC",  "XENC_CHE", "XENC_DIF",
          "F_FAC",    "D_COMPC",  "DET_LIGA", "C_ANALIZA", "CENTROS", "F_INV",    "TMP_LIGA",
          // the budget-item picker and the approval of budget overruns
          "PARTIDAS", "CLAS_PAR", "DET_PART", "USR_REQ", "C_REMOTA", "C_REMOT2", "SOB_LOG", "DET_PRES",
          "FAC_PRES", "DET_PRE3", "ENC_PRES", "DET_AS", "DET_AS4", "TMP_CHK", "TMP_AS1",
          // the automatic movement templates and their editor's work table
          "E_LIB_AU", "D_LIB_AU", "T_LIB_AU"};
}

void MastersTest::SetUp() {
  folder_ = std::make_unique<testsupport::DemoCompany>(master_tables());
  testsupport::use_demo_company(*folder_);
  // Set after use_demo_company, so these values stand whatever that call puts in the session.
  XU_COMP = kCompany;
  XUSER_ABREVIA = "SUP";
  messages_ = std::make_unique<data::MessageRecorder>();
}

void MastersTest::TearDown() {
  // Tables are closed first and the folder is released last, so none of its files is still open in
  // the workspace when its owner goes.
  data::workspace().close_all();
  messages_.reset();
  data::reset_session_globals();
  folder_.reset();
}

std::uint32_t add(const std::string& table, const Fields& fields) {
  std::vector<std::pair<std::string, xb::Value>> values;
  // Every value goes in as text; rows with numbers or dates are written through
  // testsupport::add_row directly.
  for (const auto& [name, value] : fields) values.emplace_back(name, xb::Value(value));
  return testsupport::add_row(table, values);
}

std::string field(const std::string& table, std::uint32_t recno, const std::string& name) {
  data::ScopedTable t(USE(nullptr, table));
  t->table().go_to(recno);
  // Character fields of a DBF are padded with blanks, so the padding is cut; a value without text
  // reads as "".
  return xb::rtrim(t->table().get(name).text_or(""));
}

bool deleted(const std::string& table, std::uint32_t recno) {
  data::ScopedTable t(USE(nullptr, table));
  t->table().go_to(recno);
  // Deleting a DBF row only marks it, so its record number can still be visited and the mark read.
  return t->table().deleted();
}

double number(const std::string& table, std::uint32_t recno, const std::string& name) {
  data::ScopedTable t(USE(nullptr, table));
  t->table().go_to(recno);
  return t->table().get(name).number();
}

// No separator is added before BASES, so the folder's str() has to end in one.
std::string MastersTest::dbf(const std::string& table) const { return folder_->str() + "BASES\\" + table + ".DBF"; }

}  // namespace masters_test
