// data_helper hold <dbf> <recno> <milliseconds> <ready file>
//   locks the record (record 0: the whole file, so that appends wait too), creates the ready
//   file, keeps the lock for the time and ends.
// data_helper exclusive <dbf> <ready file> <release file>
//   opens the table exclusively, creates the ready file and keeps the table until the release
//   file appears (a minute at most).
// data_helper serials <program folder> <company> <series> <count> <out file>
//   takes that many numbers from the series and writes them, one a line, then the ready file
//   "<out file>.done".

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/data/serials.h"
#include "core/data/session.h"
#include "platform/dbf/workarea.h"
#include "platform/win32/windows.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 6) {
    dbf::Workspace ws;
    ws.use(argv[2]);
    const auto recno = std::uint32_t(std::atol(argv[3]));
    if (!(recno == 0 ? ws.current().flock() : ws.current().rlock(recno))) return 2;
    std::ofstream(argv[5]) << "ready";
    Sleep(DWORD(std::atol(argv[4])));
    ws.current().unlock_all();
    return 0;
  }
  if (mode == "exclusive" && argc == 5) {
    dbf::Workspace ws;
    dbf::OpenOptions exclusive;
    exclusive.shared = false;
    ws.use(argv[2], exclusive);
    std::ofstream(argv[3]) << "ready";
    for (int i = 0; i < 6000 && GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
    return 0;
  }
  if (mode == "serials" && argc == 7) {
    PATH = std::string(argv[2]) + "\\";
    DEF_RDD = "DBFCDX";
    std::ofstream out(argv[6], std::ios::binary);
    for (int i = 0, n = std::atoi(argv[5]); i < n; ++i) {
      out << GET_NXSERIAL(nullptr, argv[3], argv[4]) << "\n";
    }
    out.close();
    std::ofstream(std::string(argv[6]) + ".done") << "done";
    return 0;
  }
  std::fprintf(stderr, "usage: data_helper hold|serials ...\n");
  return 1;
}
