// log_helper session <program folder> <ready file> <go file>
//   another workstation's session: it writes its login row into LOG_E_S, writes the row's
//   number into the ready file, waits (at most a minute) for the go file, then logs out.
//   Exit code 0: the logout was written into its row; 5: its row was no longer its own and
//   nothing was written; 4: never told to go.

#include <cstdio>
#include <fstream>
#include <string>

#include "app/shell/principal.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "session") {
    std::fprintf(stderr, "usage: log_helper session <program folder> <ready> <go>\n");
    return 1;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[2]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XUSER_ABREVIA = "OTRA";
  const shell::SessionRow row = shell::append_session_row("OTRA ESTACION", "ESTACION2");
  {
    std::ofstream ready(std::string(argv[3]) + ".tmp");
    ready << row.recno;
  }
  // Seen whole or not at all.
  MoveFileA((std::string(argv[3]) + ".tmp").c_str(), argv[3]);
  if (!testsupport::wait_for_file(argv[4])) return 4;
  return shell::write_logout(row) ? 0 : 5;
}
