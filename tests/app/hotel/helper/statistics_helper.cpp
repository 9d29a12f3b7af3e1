// statistics_helper <program folder> <go file> <times>
//   another workstation booking rooms: it opens the statistics of company DEMO, creates <go
//   file>.ready, waits (at most a minute) for the go file, then adds <times> times one room of class STD, type DBL, from
//   01/01/2027 to 03/01/2027 (reservation type NOR); 0 when it is done.

#include <cstdio>
#include <fstream>
#include <string>

#include "app/hotel/room_statistics.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: statistics_helper <program folder> <go file> <times>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  data::ScopedTable statistics(USE(nullptr, "STAT_TIP", "STAT_TIP4"));
  data::ScopedTable types(USE(nullptr, "E_T_RES", "E_T_RES"));
  hotel::RoomSpan span;
  span.company = "DEMO";
  span.room_class = "STD";
  span.room_type = "DBL";
  span.reservation_type = "NOR";
  span.from = xb::make_date(2027, 1, 1);
  span.to = xb::make_date(2027, 1, 3);
  span.adults = 1;
  std::ofstream(std::string(argv[2]) + ".ready") << "ready";
  if (!testsupport::wait_for_file(argv[2])) return 101;
  for (int i = std::stoi(argv[3]); i > 0; --i) CAMBIAR_STAT(nullptr, span, statistics, types);
  return 0;
}
