// pending_helper <program folder> <go file> <record>
//   another workstation issuing a marked pending cheque: it opens the cheque tables of company
//   DEMO, waits (at most a minute) for the go file, then issues the pending cheque of PENC_CHE
//   record <record> and answers 1 when it issued it, 0 when it found it gone, 10 + the result
//   otherwise. Once its cheque header is written it creates <go file>.inside and holds its
//   transaction (with the pending cheque's lock) for two seconds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cheques/cheque_posting.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/support/file_signal.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pending_helper <program folder> <go file> <record>\n");
    return 100;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[1]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  cheques::ChequePosting posting;
  const std::string go = argv[2];
  posting.set_step_hook([&](cheques::IssueStep s) {
    if (s != cheques::IssueStep::ChequeWritten) return;
    CloseHandle(CreateFileA((go + ".inside").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    testsupport::wait_for_file(go + ".never", std::chrono::seconds(2));
  });
  if (!testsupport::wait_for_file(go)) return 101;
  const cheques::StoredIssue done = posting.ISSUE_PENDING(std::uint32_t(std::atoi(argv[3])));
  switch (done.result) {
    case cheques::StoredResult::Issued: return 1;
    case cheques::StoredResult::Gone: return 0;
    default:
      for (const data::Message& m : quiet.messages()) std::fprintf(stderr, "%s\n", m.text.c_str());
      return 10 + int(done.result);
  }
}
