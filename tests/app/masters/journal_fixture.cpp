/*
 * Gives journal tests a demo company folder, the open journal and company tables, and a message
 * recorder. A test can also start journal_helper as a second process and collect its exit code.
 */
#include "tests/app/masters/journal_fixture.h"

#include <chrono>

#include "core/data/locks.h"
#include "core/data/session.h"

namespace journal_test {

void JournalTest::SetUp() {
  folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{
      "ENC_AS", "DET_AS", "DET_AS2", "NEGOCIOS", "CLAS_CON", "LIGAS", "DET_LIGA", "T_CAMBIO",
      "SERIALES", "BAD_SRLS", "LOG_ROLL", "MONEDAS"});
  testsupport::use_demo_company(*folder_);
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  messages_ = std::make_unique<data::MessageRecorder>();
  enc_as_ = USE(nullptr, "ENC_AS", "ENC_AS4");
  det_as_ = USE(nullptr, "DET_AS", "DET_AS5");
  det_as2_ = USE(nullptr, "DET_AS2");
  negocios_ = USE(nullptr, "NEGOCIOS", "NEGOCIOS");
  // Leaves the company's record current, which is the one set_company() later writes to.
  ASSERT_TRUE(negocios_->Seek(xb::Value("DEMO")));
}

void JournalTest::TearDown() {
  // The helper is waited for first and the tables are closed next, so both are done before the
  // folder object goes.
  end_other_workstation();
  data::workspace().close_all();
  messages_.reset();
  data::reset_session_globals();
  folder_.reset();
}

bool JournalTest::start_other_workstation(const std::vector<std::string>& arguments) {
  other_.emplace(testsupport::program_beside("journal_helper"), arguments);
  return other_->started();
}

int JournalTest::end_other_workstation() {
  // -1 means no helper is running or its code was already collected, so TearDown can call this
  // again.
  if (!other_) return -1;
  const int code = other_->wait(std::chrono::seconds(60));
  other_.reset();
  return code;
}

void JournalTest::set_company(const char* field, const xb::Value& value) {
  data::workspace().select(negocios_->Area);
  LOCK_FOR_MODIFY(negocios_);
  negocios_->FieldPut(field, value);
  UNLOCK_FOR_MODIFY(negocios_);
}

void JournalTest::add_row(const char* table,
                          std::initializer_list<std::pair<const char*, xb::Value>> fields) {
  testsupport::add_row(table, {fields.begin(), fields.end()});
}

}  // namespace journal_test
