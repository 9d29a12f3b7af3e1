// movement_helper <program folder> <go file> <count>
//   another workstation posting bank-book movements: it opens the posting's tables of company
//   DEMO, waits (at most a minute) for the go file, then posts <count> deposits of 1 000 + n
//   colones dated 20/12/2026 on the demo colones account, each tried again as a cashier would
//   when the test's workstation took its number first, and answers how many it could not post
//   (the messages of the refusals on its standard error).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/bankbook/movement_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/xbase/dates.h"
#include "tests/app/bankbook/helper/post_as_a_user.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: movement_helper <program folder> <go file> <count>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  bankbook::MovementPosting posting;
  if (!testsupport::wait_for_file(argv[2])) return 101;
  const int count = std::atoi(argv[3]);
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    bankbook::MovementDocument doc;
    doc.fecha = xb::make_date(2026, 12, 20);
    doc.banco = "BNCR";
    doc.cuenta = "CC-200-001";
    doc.concepto = "DP";
    doc.documento = "OTRA-" + std::to_string(n);
    doc.hecho_por = "01";
    doc.monto = 1000 + n;
    doc.descrip = "Depósito de otra estación";
    doc.cambio = 1;
    doc.lines = {{"40101", 0, 1000.0 + n, "", "", "OPE1", "", "otra estación", 1}};
    auto last_refusal = [&] { return quiet.messages().empty() ? std::string() : quiet.messages().back().text; };
    if (!bankbook_test::post_as_a_user(posting, doc, "LIB-BN", last_refusal)) {
      ++failed;
      // What refused it, for the test's failure message.
      for (const data::Message& m : quiet.messages()) std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
    }
  }
  return failed;
}
