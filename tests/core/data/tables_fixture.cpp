#include "tests/core/data/tables_fixture.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/win32/windows.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/dbf_store.h"

namespace data_test {

namespace {
PROCESS_INFORMATION helper{};
}

const std::string& built_program_folder() {
  static testsupport::TempDir* dir = [] {
    auto* d = new testsupport::TempDir;
    mkbases::BuildOptions options;
    options.program_folder = d->path().string();
    options.demo = true;
    options.tables = {"CUEN_LIB", "TEST", "LOG_ROLL", "SERIALES", "BAD_SRLS", "TMP_AS1",
                      "T_CAMBIO", "SALDOS", "NEGOCIOS", "MONEDAS", "F_HOTEL3", "VCAJAS", "F_INV"};
    options.password_for = [](const std::string&, int) { return std::string("CLAVE1"); };
    mkbases::DbfStore store;
    mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
    std::filesystem::create_directories(d->path() / "TEMP");
    return d;
  }();
  static const std::string folder = dir->str();
  return folder;
}

void DataSetTest::SetUp() {
  data::reset_session_globals();
  PATH = built_program_folder();
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  messages_ = std::make_unique<data::MessageRecorder>();
  data::set_log_sink([this](const std::string& text) { log_.push_back(text); });
}

void DataSetTest::TearDown() {
  data::workspace().close_all();
  data::set_log_sink(nullptr);
  data::set_temporary_name_clock(nullptr);
  messages_.reset();
  data::reset_session_globals();
}

unsigned rows_of(const std::string& table) {
  dbf::Workspace ws;
  ws.use(PATH + "BASES\\" + table + ".DBF");
  return ws.current().record_count();
}

bool start_helper(const std::string& arguments) {
  const std::string exe = data::program_folder() + "data_helper.exe";
  std::string line = "\"" + exe + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  return CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &helper) != 0;
}

int wait_helper() {
  if (!helper.hProcess) return -1;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(helper.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(helper.hProcess, &code);
  }
  CloseHandle(helper.hProcess);
  CloseHandle(helper.hThread);
  helper = {};
  return int(code);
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
  std::remove(ready.c_str());
  std::remove(release.c_str());
  if (!start_helper("exclusive \"" + table + "\" \"" + ready + "\" \"" + release + "\"") ||
      !wait_for_file(ready))
    return "";
  return release;
}

}  // namespace data_test
