// deposit_helper <program folder> <go file> <count> <settings file> save|die
//   another workstation taking reservation deposits on the demo company's bank-book concept:
//   "save" waits (at most a minute) for the go file, then saves <count> deposits of 153 000
//   colones, each retried once when it fails, and answers how many it could not save; "die"
//   starts one save and ends the process with code 3 inside its transaction, after the deposit,
//   its movement and its applications were written and before the commit.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/deposits/deposit_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "platform/win32/windows.h"
#include "tests/app/deposits/deposit_documents.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: deposit_helper <program folder> <go file> <count> <ini> save|die\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  XH_CAJAS.open = 1;
  XH_CAJAS.box_code = "01";
  data::recover_interrupted_commits(PATH + "BASES");
  deposits::DepositForm form;
  form.ini_file = argv[4];
  deposits::DepositPosting posting(form);
  if (std::string(argv[5]) == "die") {
    posting.set_step_hook([](deposits::DepositStep s) {
      if (s == deposits::DepositStep::Applied) ExitProcess(3);
    });
    deposits::DepositDocument doc = deposit_test::bank_deposit();
    posting.PROCESAR(doc);
    return 4;
  }
  if (!testsupport::wait_for_file(argv[2])) return 101;
  const int count = std::atoi(argv[3]);
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    deposits::DepositDocument doc = deposit_test::bank_deposit();
    doc.split.clear();
    if (!posting.PROCESAR(doc)) {
      doc = deposit_test::bank_deposit();
      doc.split.clear();
      if (!posting.PROCESAR(doc)) ++failed;
    }
  }
  return failed;
}
