// journal_helper header <program folder> <ready file> <go file>
//   another workstation's document: it opens the journal header of type "07" of 05/12/2026 for
//   company DEMO with one line, keeps the header locked, creates the ready file, waits (at most
//   a minute) for the go file, then deletes its header and line, as a cancelled document does,
//   and lets go.
// journal_helper put <program folder> <table> <recno> <field> <number>
//   another workstation's change of one number: the record locked, the field written, let go
//   (a cheque lowering an account's balance, a document taking the next number of a series).
// journal_helper answer <program folder> <company> <request id> <state> [<approver>]
//   the approving program of remote overrun requests: the request's row locked, its state
//   (1 approved, 4 refused) and approver written, let go.

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/masters/conta_transaction.h"
#include "core/data/locks.h"
#include "core/data/messages.h"
#include "core/data/tables.h"
#include "core/data/session.h"
#include "platform/win32/windows.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "tests/support/file_signal.h"

namespace {

// The number written into one field of one record, under the record's lock.
void use_folder(const std::string& folder) {
  PATH = folder + "\\";
  DEF_RDD = "DBFCDX";
  EXT_MODULO = "CHK";
}

int put(const std::string& folder, const char* table, const char* recno, const char* field, const char* number) {
  data::MessageRecorder quiet;
  use_folder(folder);
  data::ScopedTable t(USE(nullptr, table));
  t->table().go_to(std::uint32_t(std::atol(recno)));
  const data::RecordLock lock(t);
  t->table().put(field, xb::Value(std::atof(number)));
  return 0;
}

int answer(const std::string& folder, const char* company, const char* id, const char* state, const char* approver) {
  data::MessageRecorder quiet;
  use_folder(folder);
  data::ScopedTable requests(USE(nullptr, "C_REMOTA", "C_REMOTA2"));
  dbf::Table& t = requests->table();
  if (!t.seek(xb::Value(xb::padr(company, 15) + xb::str(std::atof(id), 20, 0)))) return 2;
  const data::RecordLock lock(requests);
  if (!lock.ok()) return 3;
  t.put("ESTADO", xb::Value(std::atof(state)));
  if (approver) t.put("AUTORIZA", xb::Value(std::string(approver)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "put") return put(argv[2], argv[3], argv[4], argv[5], argv[6]);
  if ((argc == 6 || argc == 7) && std::string(argv[1]) == "answer")
    return answer(argv[2], argv[3], argv[4], argv[5], argc == 7 ? argv[6] : nullptr);
  if (argc != 5 || std::string(argv[1]) != "header") {
    std::fprintf(stderr, "usage: journal_helper header <program folder> <ready> <go>\n");
    return 1;
  }
  data::MessageRecorder quiet;
  use_folder(argv[2]);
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
