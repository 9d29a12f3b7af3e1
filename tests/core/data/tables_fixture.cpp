/*
 * Gives each test the same demo data set with a fresh session and recorders, and runs the helper
 * program that plays the other workstation. Tests start the helper, wait for a file it writes, and
 * collect its exit code. Changes to the data files outlast a test, so tests undo what others could
 * trip over.
 */
#include "tests/core/data/tables_fixture.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/win32/windows.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_company.h"

namespace data_test {

namespace {

// One helper at a time: start_helper replaces it, wait_helper collects and clears it, so a second
// wait answers -1.
std::optional<testsupport::ChildProcess> helper;

// Built once per test program; every test of it works on this one folder.
const testsupport::DemoCompany& data_set() {
  static const auto* company = new testsupport::DemoCompany(
      {"CUEN_LIB", "TEST", "LOG_ROLL", "SERIALES", "BAD_SRLS", "TMP_AS1", "T_CAMBIO", "SALDOS",
       "NEGOCIOS", "MONEDAS", "F_HOTEL3", "VCAJAS", "F_INV"});
  return *company;
}

}  // namespace

void DataSetTest::SetUp() {
  testsupport::use_demo_company(data_set());
  messages_ = std::make_unique<data::MessageRecorder>();
  log_sink_ = std::make_unique<data::ScopedLogSink>(
      [this](const std::string& text) { log_.push_back(text); });
}

void DataSetTest::TearDown() {
  // Tables are closed first, while PATH, the recorders and the other globals they were opened with
  // still exist.
  data::workspace().close_all();
  log_sink_.reset();
  messages_.reset();
  data::reset_session_globals();
}

unsigned rows_of(const std::string& table) {
  // A workspace of its own leaves the session's current area and its list of open tables alone.
  dbf::Workspace ws;
  ws.use(PATH + "BASES\\" + table + ".DBF");
  return ws.current().record_count();
}

bool start_helper(const std::vector<std::string>& arguments) {
  helper.emplace(testsupport::program_beside("data_helper"), arguments);
  return helper->started();
}

int wait_helper() {
  if (!helper) return -1;
  const int code = helper->wait(std::chrono::seconds(60));
  helper.reset();
  return code;
}

bool wait_for_file(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string hold_table_elsewhere(const std::string& table) {
  const std::string ready = PATH + "TEMP\\held.ready", release = PATH + "TEMP\\held.release";
  // Stale files would report a table as held too early, or make the helper let go at once.
  std::remove(ready.c_str());
  std::remove(release.c_str());
  if (!start_helper({"exclusive", table, ready, release}) ||
      !wait_for_file(ready))
    return "";
  return release;
}

}  // namespace data_test
