// cash_box_helper open <program folder> <kind 0-3> <box> <cashier> [<go file>]
//   another workstation opening a box of company DEMO: it waits (at most a minute) for the go
//   file when one is given, then opens the box for the cashier. Exit code 0 when it opened the
//   box, 3 when the opening was refused, 2 on a usage or set-up error.
// cash_box_helper post <program folder> <box> <document>
//   a workstation posting the sales-point box's invoices that dies (exit code 9, at once, with
//   nothing flushed or closed) when it reaches the invoice numbered <document>; exit code 0 when
//   the run ended without reaching it, 3 when it failed.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cashboxes/box_state.h"
#include "app/cashboxes/sales_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "platform/xbase/text.h"
#include "tests/support/file_signal.h"

namespace {

void use_folder(const char* folder) {
  PATH = std::string(folder) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
}

int post(char** argv) {
  use_folder(argv[2]);
  const std::string stop = argv[4];
  const cashboxes::ScopedInvoiceStep die([&stop](const std::string& document) {
    if (xb::rtrim(document) == stop) TerminateProcess(GetCurrentProcess(), 9);
  });
  return cashboxes::PROCESA_FACT("DEMO", argv[3]) ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  data::MessageRecorder quiet;
  if (argc == 5 && std::string(argv[1]) == "post") return post(argv);
  if ((argc != 6 && argc != 7) || std::string(argv[1]) != "open") {
    std::fprintf(stderr,
                 "usage: cash_box_helper open <program folder> <kind> <box> <cashier> [<go file>]\n"
                 "       cash_box_helper post <program folder> <box> <document>\n");
    return 2;
  }
  use_folder(argv[2]);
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
