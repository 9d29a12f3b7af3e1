// cheque_helper <program folder> <go file> <count>
//   another workstation issuing cheques: it opens the cheque tables of company DEMO, waits (at
//   most a minute) for the go file, then issues <count> cheques of 1 000 + n colones on the demo
//   colones account, each retried once when it fails, and answers how many it could not issue.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cheques/cheque_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/cheques/cheque_documents.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: cheque_helper <program folder> <go file> <count>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  cheques::ChequePosting posting;
  if (!testsupport::wait_for_file(argv[2])) return 101;
  const int count = std::atoi(argv[3]);
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    cheques::ChequeDocument doc = cheque_test::two_line_cheque();
    doc.monto = 1000 + n;
    doc.lines = {{"50101", 1000.0 + n, 0, "", "", "OPE3", "", "otra estación", "", 1}};
    if (!posting.PROCESS_ASIENTO(doc) && !posting.PROCESS_ASIENTO(doc)) ++failed;
  }
  return failed;
}
