#pragma once
// The benchmarks' program folder: the demo company's tables built into an empty folder by the
// data-set tool, and the session of its supervisor on them; and the process's CPU time.

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "tests/tools/mkbases/data_files.h"
#include "tools/mkbases/builder.h"
#include "tools/mkbases/dbf_store.h"

namespace bench {

// CPU seconds of the process so far (user and kernel).
inline double cpu_seconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto seconds = [](const FILETIME& f) {
    return double((std::uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Builds the named tables with the demo company's rows in `folder` (emptied of them first) and
// opens the session of the demo supervisor "SUP" on them, company "DEMO", module "CHK".
inline void open_demo_folder(const std::string& folder, const std::vector<std::string>& tables) {
  mkbases::BuildOptions options;
  options.program_folder = folder;
  options.demo = true;
  options.overwrite = true;
  options.tables = tables;
  options.password_for = [](const std::string&, int) { return std::string("BENCH1"); };
  mkbases::DbfStore store;
  mkbases::build(mkbases_test::project_schema(), &mkbases_test::project_demo(), options, store);
  CreateDirectoryA((folder + "\\TEMP").c_str(), nullptr);

  data::reset_session_globals();
  PATH = folder + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "SUP";
}

}  // namespace bench
