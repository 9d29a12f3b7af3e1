// cash_box_helper open <program folder> <kind 0-3> <box> <cashier> [<go file>]
//   another workstation opening a box of company DEMO: it waits (at most a minute) for the go
//   file when one is given, then opens the box for the cashier. Exit code 0 when it opened the
//   box, 3 when the opening was refused, 2 on a usage or set-up error.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cashboxes/box_state.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if ((argc != 6 && argc != 7) || std::string(argv[1]) != "open") {
    std::fprintf(stderr, "usage: cash_box_helper open <program folder> <kind> <box> <cashier> [<go file>]\n");
    return 2;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[2]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  if (argc == 7 && !testsupport::wait_for_file(argv[6])) return 2;
  cashboxes::Opening o;
  o.kind = cashboxes::BoxKind(std::atoi(argv[3]));
  o.company = "DEMO";
  o.box = argv[4];
  o.cashier.code = argv[5];
  const bool opened = cashboxes::open_box(o);
  for (const auto& m : quiet.messages()) std::printf("%s\n", m.text.c_str());
  return opened ? 0 : 3;
}
