// journal_helper header <program folder> <ready file> <go file>
//   another workstation's posting: inside a transaction it opens the journal header of type
//   "07" of 05/12/2026 for company DEMO with one line, creates the ready file, waits (at most a
//   minute) for the go file, rolls the posting back and ends.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "app/masters/conta_transaction.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/transactions.h"
#include "core/winbridge/windows.h"
#include "platform/xbase/dates.h"

namespace {

bool wait_for(const std::string& path) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "header") {
    std::fprintf(stderr, "usage: journal_helper header <program folder> <ready> <go>\n");
    return 1;
  }
  data::MessageRecorder quiet;
  PATH = std::string(argv[2]) + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
  XU_COMP = "DEMO";
  XUSER_ABREVIA = "OTRA";
  TableRef enc = USE(nullptr, "ENC_AS", "ENC_AS4");
  TableRef det = USE(nullptr, "DET_AS", "DET_AS5");
  TableRef negocios = USE(nullptr, "NEGOCIOS", "NEGOCIOS");
  if (!negocios->Seek(xb::Value("DEMO"))) return 2;
  if (!START_TRANSACTION(2, 7)) return 3;
  CONTA_TRANSACTION entry(enc, det, nullptr, negocios, "07", xb::make_date(2026, 12, 5), "OTRO");
  entry.PROC_DET1("10102", 10, 0, "01", 1, "de la otra estacion");
  std::ofstream(argv[3]) << entry.GET_ASIENTO();
  const bool told = wait_for(argv[4]);
  ROLLBACK_TRANSACTION();
  return told ? 0 : 4;
}
