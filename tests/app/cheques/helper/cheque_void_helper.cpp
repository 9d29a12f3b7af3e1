// cheque_void_helper <program folder> <go file> <cheque>
//   another workstation voiding a cheque: it opens the void's tables of company DEMO, waits (at
//   most a minute) for the go file, then voids cheque <cheque> of the demo colones account on
//   21/12/2026; 0 when it voided it, 1 when it was refused.

#include <cstdio>
#include <string>

#include "app/cheques/cheque_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cheque_void_helper <program folder> <go file> <cheque>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  cheques::ChequeVoid voider;
  if (!testsupport::wait_for_file(argv[2])) return 101;
  return voider.ANULAR({"BNCR", "CC-200-001", argv[3]}, xb::make_date(2026, 12, 21)) ? 0 : 1;
}
