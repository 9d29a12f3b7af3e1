#include "tests/app/masters/journal_fixture.h"

#include <filesystem>

#include "core/data/locks.h"
#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/dbf_store.h"

namespace journal_test {

void JournalTest::SetUp() {
  data::reset_session_globals();
  folder_ = std::make_unique<testsupport::TempDir>();
  mkbases::BuildOptions options;
  options.program_folder = folder_->path().string();
  options.demo = true;
  options.tables = {"ENC_AS", "DET_AS", "DET_AS2", "NEGOCIOS", "CLAS_CON", "LIGAS", "DET_LIGA",
                    "T_CAMBIO", "SERIALES", "BAD_SRLS", "LOG_ROLL", "MONEDAS"};
  options.password_for = [](const std::string&, int) { return std::string("CLAVE1"); };
  mkbases::DbfStore store;
  mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
  std::filesystem::create_directories(folder_->path() / "TEMP");
  PATH = folder_->str();
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
  messages_ = std::make_unique<data::MessageRecorder>();
  enc_as_ = USE(nullptr, "ENC_AS", "ENC_AS4");
  det_as_ = USE(nullptr, "DET_AS", "DET_AS5");
  det_as2_ = USE(nullptr, "DET_AS2");
  negocios_ = USE(nullptr, "NEGOCIOS", "NEGOCIOS");
  ASSERT_TRUE(negocios_->Seek(xb::Value("DEMO")));
}

void JournalTest::TearDown() {
  end_other_workstation();
  data::workspace().close_all();
  messages_.reset();
  data::reset_session_globals();
  folder_.reset();
}

bool JournalTest::start_other_workstation(const std::string& arguments) {
  const std::string exe = data::program_folder() + "journal_helper.exe";
  std::string command = "\"" + exe + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  other_ = process.hProcess;
  return true;
}

int JournalTest::end_other_workstation() {
  if (!other_) return -1;
  const HANDLE process = HANDLE(other_);
  other_ = nullptr;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return int(code);
}

void JournalTest::set_company(const char* field, const xb::Value& value) {
  data::workspace().select(negocios_->Area);
  LOCK_FOR_MODIFY(negocios_);
  negocios_->FieldPut(field, value);
  UNLOCK_FOR_MODIFY(negocios_);
}

void JournalTest::add_row(const char* table,
                          std::initializer_list<std::pair<const char*, xb::Value>> fields) {
  TableRef t = USE(nullptr, table);
  ADD_NEW_REC(t);
  for (const auto& [name, value] : fields) t->FieldPut(name, value);
  UNLOCK_NEW_REC(t);
  KILLTABLA(t);
}

}  // namespace journal_test
