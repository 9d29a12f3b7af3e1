// link_helper <program folder> <company> <count> <go file>
//   another workstation creating account links: once the go file exists it saves `count` links
//   of module "01" of the company, one after the other, and writes each new code on a line of
//   its standard output ("-" for a save that was refused).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/masters/account_links.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: link_helper <program folder> <company> <count> <go>\n");
    return 1;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = argv[2];
  XUSER_ABREVIA = "OTRA";
  if (!testsupport::wait_for_file(argv[4])) return 2;
  masters::NewLink link;
  link.descrip = "de la otra estacion";
  link.module = "01";
  link.shares = masters::company_centres(argv[2]);
  for (int i = 0; i < std::atoi(argv[3]); ++i) {
    const auto code = masters::SAVE_LIGA(argv[2], link);
    std::printf("%s\n", code ? code->c_str() : "-");
  }
  return 0;
}
