// journal_helper header <program folder> <ready file> <go file>
//   another workstation's document: it opens the journal header of type "07" of 05/12/2026 for
//   company DEMO with one line, keeps the header locked, creates the ready file, waits (at most
//   a minute) for the go file, then deletes its header and line, as a cancelled document does,
//   and lets go.

#include <cstdio>
#include <fstream>
#include <string>

#include "app/masters/conta_transaction.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "tests/support/file_signal.h"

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
  CONTA_TRANSACTION entry(enc, det, nullptr, negocios, "07", xb::make_date(2026, 12, 5), "OTRO");
  entry.PROC_DET1("10102", 10, 0, "01", 1, "de la otra estacion");
  const std::string asiento = entry.GET_ASIENTO();
  // Its header and line, held by this workstation.
  auto hold = [&](dbf::Table& t) {
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("MOVIMIENTO").text() == asiento) return t.rlock();
    return false;
  };
  if (!hold(enc->table()) || !hold(det->table())) return 3;
  std::ofstream(argv[3]) << asiento;
  const bool told = testsupport::wait_for_file(argv[4]);
  enc->table().delete_record();
  det->table().delete_record();
  enc->table().unlock_all();
  det->table().unlock_all();
  return told ? 0 : 4;
}
